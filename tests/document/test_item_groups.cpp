// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition.h"
#include "document/renderer.h"
#include "export/animation_frames.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

namespace {

using Kind = Composition::Motion::Kind;

Composition::Item picture(int id, int width, int height, const QColor &colour, QPoint at, int group)
{
    Composition::Item item;
    item.id = id;
    item.bytes = TestPictures::filledPng(width, height, colour);
    item.picture = Composition::decodePicture(item.bytes);
    item.left = at.x();
    item.top = at.y();
    item.layer = id;
    item.group = group;
    return item;
}

// A red 160 x 160 body at (100, 180) and a green 60 x 40 face on its head,
// both moving alike; grouped or not.
Composition bodyAndFace(Kind kind, bool grouped)
{
    Composition composition;
    Composition::Item body = picture(11, 160, 160, Qt::red, QPoint(100, 180), grouped ? 1 : 0);
    Composition::Item face = picture(12, 60, 40, Qt::green, QPoint(150, 190), grouped ? 1 : 0);
    body.motion = face.motion = {kind, Composition::Motion::kMediumMs};
    composition.items = {body, face};
    return composition;
}

// The box of the pixels close to the colour.
QRect boxOf(const QImage &image, QRgb colour)
{
    QRect box;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            if (std::abs(qRed(pixel) - qRed(colour)) < 40 && std::abs(qGreen(pixel) - qGreen(colour)) < 40
                && std::abs(qBlue(pixel) - qBlue(colour)) < 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The largest change, over the frames, of the face's place relative to the body's.
int largestDrift(const QList<QImage> &frames)
{
    const QImage &first = frames.first();
    const QPoint rest = boxOf(first, qRgb(0, 255, 0)).topLeft() - boxOf(first, qRgb(255, 0, 0)).topLeft();
    int drift = 0;
    for (const QImage &frame : frames) {
        const QPoint offset = boxOf(frame, qRgb(0, 255, 0)).topLeft() - boxOf(frame, qRgb(255, 0, 0)).topLeft();
        drift = std::max(drift, (offset - rest).manhattanLength());
    }
    return drift;
}

}  // namespace

class TestItemGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The motions of a group's items play about the group's bounds: a face
    // on a bouncing body stays on its head in every frame. Apart, each
    // bounces by its own height and the face drifts off.
    void aGroupedFaceStaysOnItsBody_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<bool>("stays");
        QTest::newRow("bounce, grouped") << int(Kind::Bounce) << true << true;
        QTest::newRow("bounce, apart") << int(Kind::Bounce) << false << false;
        QTest::newRow("shake, grouped") << int(Kind::Shake) << true << true;
        QTest::newRow("breathe, apart") << int(Kind::Breathe) << false << false;
    }
    void aGroupedFaceStaysOnItsBody()
    {
        QFETCH(int, kind);
        QFETCH(bool, grouped);
        QFETCH(bool, stays);
        const Composition composition = bodyAndFace(Kind(kind), grouped);
        QList<QImage> frames;
        for (qint64 time = 0; time < Composition::Motion::kMediumMs; time += AnimationFrames::kFrameMs)
            frames << Renderer::render(composition, composition.canvasSize, Qt::white, time);
        // The body really moves.
        QVERIFY(boxOf(frames.at(12), qRgb(255, 0, 0)) != boxOf(frames.first(), qRgb(255, 0, 0)));
        if (stays)
            QVERIFY2(largestDrift(frames) <= 1, qPrintable(QString::number(largestDrift(frames))));
        else
            QVERIFY2(largestDrift(frames) > 5, qPrintable(QString::number(largestDrift(frames))));
    }

    // A group breathes about its own centre: the face grows away from the
    // body's centre with it, both by the same factor.
    void aGroupBreathesAboutItsCentre()
    {
        const Composition composition = bodyAndFace(Kind::Breathe, true);
        const QImage widest = Renderer::render(composition, composition.canvasSize, Qt::white, 500);
        const QRect body = boxOf(widest, qRgb(255, 0, 0));
        const QRect face = boxOf(widest, qRgb(0, 255, 0));
        // At rest the face's top is 10 px below the body's, its left 50 px in.
        const double factor = body.width() / 160.0;
        QVERIFY(factor > 1.05);
        QVERIFY(std::abs(face.top() - body.top() - 10 * factor) <= 1.5);
        QVERIFY(std::abs(face.left() - body.left() - 50 * factor) <= 1.5);
    }

    // The saved animation draws the group as the canvas does: every frame of
    // the GIF, read back, keeps the face on the body.
    void theGifKeepsTheFaceOnTheBody()
    {
        const QByteArray gif =
            AnimationFrames::encode(bodyAndFace(Kind::Bounce, true), AnimationFrames::Ground::Own, Encoder::Format::Gif);
        QVERIFY(!gif.isEmpty());
        QBuffer buffer;
        buffer.setData(gif);
        QImageReader reader(&buffer, "gif");
        QList<QImage> frames;
        for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
            frames << frame;
        // Qt's reader may give the loop a frame short; past the highest moment is enough.
        QVERIFY(frames.size() > 13);
        QVERIFY(boxOf(frames.at(12), qRgb(255, 0, 0)) != boxOf(frames.first(), qRgb(255, 0, 0)));
        QVERIFY2(largestDrift(frames) <= 1, qPrintable(QString::number(largestDrift(frames))));
    }

    void groupMembersAreInDrawingOrder()
    {
        Composition composition = bodyAndFace(Kind::None, true);
        composition.items << picture(13, 10, 10, Qt::blue, QPoint(0, 0), 2) << picture(14, 10, 10, Qt::blue, {}, 1);
        QCOMPARE(composition.groupMembers(1), QList<int>({11, 12, 14}));
        QCOMPARE(composition.groupMembers(2), QList<int>{13});
        QCOMPARE(composition.groupMembers(0), QList<int>());
        QCOMPARE(composition.unusedGroup(), 3);
    }
};

QTEST_MAIN(TestItemGroups)
#include "test_item_groups.moc"
