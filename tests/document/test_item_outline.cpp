// SPDX-License-Identifier: GPL-3.0-or-later
// An item's outline of its drawn shape: the pixels it colours at the canvas's
// size and at another output size, around a cropped picture and a caption.

#include "document/composition_model.h"
#include "document/renderer.h"
#include "support/test_pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

const QColor kBlue(0, 0, 255);

// A canvas of 120 x 120 holding one opaque red square of `side` at (left, top).
Composition squareOn(int side, int left, int top, std::optional<Composition::ItemOutline> outline)
{
    Composition composition;
    composition.canvasSize = QSize(120, 120);
    composition.area = QRect(0, 0, 120, 120);
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    item.bytes = TestPictures::filledPng(side, side, Qt::red);
    item.picture = Composition::decodePicture(item.bytes);
    item.left = left;
    item.top = top;
    item.shapeOutline = outline;
    composition.items.append(item);
    return composition;
}

// The squared distance from pixel (x, y)'s centre to the nearest centre of a
// pixel of the square [left, left + side) x [top, top + side).
qint64 squaredDistance(int x, int y, int left, int top, int side)
{
    const int dx = std::max({0, left - x, x - (left + side - 1)});
    const int dy = std::max({0, top - y, y - (top + side - 1)});
    return qint64(dx) * dx + qint64(dy) * dy;
}

// Every pixel of `picture` within `width` of the square is the outline's blue
// (or the square's red), every one at `width` + 1 or further transparent.
void checkAround(const QImage &picture, int left, int top, int side, int width)
{
    int coloured = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const qint64 d2 = squaredDistance(x, y, left, top, side);
            if (d2 == 0) {
                QCOMPARE(pixel, qRgba(255, 0, 0, 255));
            } else if (d2 <= qint64(width) * width) {
                if (pixel != kBlue.rgba())
                    QFAIL(
                        qPrintable(QStringLiteral("(%1, %2) is %3, not the outline").arg(x).arg(y).arg(pixel, 8, 16)));
                ++coloured;
            } else if (d2 >= qint64(width + 1) * (width + 1)) {
                if (qAlpha(pixel) != 0)
                    QFAIL(qPrintable(
                        QStringLiteral("(%1, %2) beyond the outline is %3").arg(x).arg(y).arg(pixel, 8, 16)));
            }
        }
    }
    QCOMPARE(coloured > 0, width > 0);
}

}  // namespace

class TestItemOutline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outlineReachesItsWidthAndNoFurther_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("none") << 0;
        QTest::newRow("细") << 3;
        QTest::newRow("中") << 6;
        QTest::newRow("粗") << 10;
        QTest::newRow("widest") << 20;
    }

    void outlineReachesItsWidthAndNoFurther()
    {
        QFETCH(int, width);
        const Composition composition = squareOn(20, 50, 40, Composition::ItemOutline{width, kBlue});
        const QImage picture = Renderer::render(composition, composition.canvasSize, Qt::transparent);
        QVERIFY(!picture.isNull());
        checkAround(picture.convertToFormat(QImage::Format_ARGB32), 50, 40, 20, width);
    }

    // Drawn at twice the canvas's size the outline is twice as wide too.
    void outlineScalesWithTheOutput_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("细") << 3;
        QTest::newRow("粗") << 10;
    }

    void outlineScalesWithTheOutput()
    {
        QFETCH(int, width);
        const Composition composition = squareOn(20, 50, 40, Composition::ItemOutline{width, kBlue});
        const QImage picture =
            Renderer::renderAt(composition, QRectF(0, 0, 120, 120), QSize(240, 240), Qt::transparent);
        QVERIFY(!picture.isNull());
        checkAround(picture.convertToFormat(QImage::Format_ARGB32), 100, 80, 40, 2 * width);
    }

    // An outline of width 0 draws exactly what no outline draws.
    void noWidthIsNoOutline()
    {
        const Composition bare = squareOn(20, 50, 40, std::nullopt);
        const Composition none = squareOn(20, 50, 40, Composition::ItemOutline{0, kBlue});
        QCOMPARE(Renderer::render(none, none.canvasSize, Qt::transparent),
                 Renderer::render(bare, bare.canvasSize, Qt::transparent));
    }

    // After a circle crop the outline follows the circle: the corners of the
    // picture's square stay empty, the ring around the circle is coloured.
    void outlineFollowsACircleCrop()
    {
        constexpr int kWidth = 5;
        Composition composition = squareOn(60, 30, 30, Composition::ItemOutline{kWidth, kBlue});
        composition.items[0].crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(60, 60));
        const QImage picture = Renderer::render(composition, composition.canvasSize, Qt::transparent)
                                   .convertToFormat(QImage::Format_ARGB32);
        const QPointF centre(60, 60);
        const qreal radius = 30;
        int ring = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const qreal r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                const QRgb pixel = picture.pixel(x, y);
                // A pixel's centre a little inside the circle is the picture, just
                // outside it up to the width the outline; the crop's antialiased
                // rim moves the shape's edge by up to a pixel.
                if (r < radius - 1.5) {
                    QCOMPARE(pixel, qRgba(255, 0, 0, 255));
                } else if (r > radius + 1 && r < radius + kWidth - 1.5) {
                    QCOMPARE(pixel, kBlue.rgba());
                    ++ring;
                } else if (r > radius + kWidth + 1.5) {
                    if (qAlpha(pixel) != 0)
                        QFAIL(qPrintable(
                            QStringLiteral("(%1, %2) beyond the ring is %3").arg(x).arg(y).arg(pixel, 8, 16)));
                }
            }
        }
        QVERIFY(ring > 0);
        // The square's corners, inside the picture but far from the circle.
        QCOMPARE(qAlpha(picture.pixel(31, 31)), 0);
        QCOMPARE(qAlpha(picture.pixel(88, 88)), 0);
    }

    // The canvas draws through the model what the renderer draws; giving an
    // item an outline repaints all the outline covers.
    void canvasDrawsWhatTheRendererDraws()
    {
        Composition composition = squareOn(30, 40, 40, std::nullopt);
        CompositionModel model;
        model.setComposition(composition);
        const int id = Composition::kFirstPlacementId;
        QSignalSpy changed(&model, &CompositionModel::changed);
        model.setItemOutline(id, Composition::ItemOutline{10, kBlue});
        QVERIFY(!changed.isEmpty());
        QVERIFY(changed.last().at(0).toRect().contains(QRect(30, 30, 50, 50)));
        QCOMPARE(model.itemOutline(id), (Composition::ItemOutline{10, kBlue}));
        model.setItemOutline(id, Composition::ItemOutline{21, kBlue});  // too wide: kept as it was
        QCOMPARE(model.itemOutline(id)->width, 10);

        QImage canvas(composition.canvasSize, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            model.paint(painter, canvas.rect());
        }
        composition.items[0].shapeOutline = Composition::ItemOutline{10, kBlue};
        const QImage rendered = Renderer::render(composition, composition.canvasSize, Qt::transparent);
        QCOMPARE(canvas, rendered);
        QCOMPARE(QColor::fromRgba(canvas.pixel(31, 55)), kBlue);
    }

    // A caption's outline lies around its letters: pixels the bare caption
    // leaves empty next to them are coloured, none past the width.
    void captionIsOutlinedToo()
    {
        Composition composition;
        composition.canvasSize = QSize(200, 80);
        composition.area = QRect(0, 0, 200, 80);
        Composition::Item caption;
        caption.id = Composition::kFirstCaptionId;
        caption.kind = Composition::ItemKind::Caption;
        caption.text = QStringLiteral("工");
        caption.font.setPixelSize(40);
        caption.colour = Qt::black;
        caption.left = 80;
        caption.top = 10;
        composition.items.append(caption);
        const QImage bare = Renderer::render(composition, composition.canvasSize, Qt::transparent)
                                .convertToFormat(QImage::Format_ARGB32);
        composition.items[0].shapeOutline = Composition::ItemOutline{4, kBlue};
        const QImage outlined = Renderer::render(composition, composition.canvasSize, Qt::transparent)
                                    .convertToFormat(QImage::Format_ARGB32);
        int blue = 0;
        for (int y = 0; y < bare.height(); ++y) {
            for (int x = 0; x < bare.width(); ++x) {
                // The letters lie over their outline: an opaque one shows as it was.
                if (qAlpha(bare.pixel(x, y)) == 255)
                    QCOMPARE(outlined.pixel(x, y), bare.pixel(x, y));
                if (qAlpha(bare.pixel(x, y)) >= 128)
                    continue;
                // Nearest letter pixel (a square search: the caption is small).
                qint64 nearest = std::numeric_limits<qint64>::max();
                for (int v = std::max(0, y - 6); v <= std::min(bare.height() - 1, y + 6); ++v)
                    for (int u = std::max(0, x - 6); u <= std::min(bare.width() - 1, x + 6); ++u)
                        if (qAlpha(bare.pixel(u, v)) >= 128)
                            nearest = std::min(nearest, qint64(u - x) * (u - x) + qint64(v - y) * (v - y));
                if (nearest <= 16 && qAlpha(bare.pixel(x, y)) == 0) {
                    QCOMPARE(outlined.pixel(x, y), kBlue.rgba());
                    ++blue;
                } else if (nearest >= 25) {
                    QCOMPARE(qAlpha(outlined.pixel(x, y)), 0);
                }
            }
        }
        QVERIFY(blue > 0);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestItemOutline test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_item_outline.moc"
