// SPDX-License-Identifier: GPL-3.0-or-later
// A picture's cut-out drawn by the one renderer: the mask's share of each
// pixel's alpha, the mask scaled to a picture drawn shrunk, every frame of an
// animated picture masked alike, hits only where the mask keeps, and the
// drawn pictures kept apart by their masks.

#include "document/composition.h"
#include "document/item_shape.h"
#include "document/picture_mask.h"
#include "document/renderer.h"
#include "export/encoder.h"
#include "support/placed_items.h"
#include "support/test_pictures.h"

#include <QGuiApplication>
#include <QtTest>

namespace {

// Kept on the left half, dropped on the right.
QImage halfMask(QSize size)
{
    QImage mask(size, QImage::Format_Grayscale8);
    // A new QImage holds uninitialised pixels, so the dropped half has to be cleared before the
    // kept half is written.
    mask.fill(0);
    // Each row goes through scanLine because QImage may pad rows to a 32-bit boundary. An 80-pixel
    // row gets 255 in columns 0 to 39 and stays 0 in 40 to 79; with an odd width the middle column
    // is dropped.
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(mask.scanLine(y), size.width() / 2, uchar(255));
    return mask;
}

using PlacedItems::at;
using PlacedItems::pictureItem;
using PlacedItems::withItem;

}  // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row
// added there.
class TestPictureMask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applyTakesTheMasksShare_data();
    void applyTakesTheMasksShare();
    void theRendererDrawsTheCutOut_data();
    void theRendererDrawsTheCutOut();
    void everyFrameIsCutOutAlike();
    void aCutOutIsHitOnlyWhereItKeeps();
    void masksKeepDrawnPicturesApart();
};

void TestPictureMask::applyTakesTheMasksShare_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("alpha");
    // Expected pixels are premultiplied, to match the format that apply returns for a masked
    // picture.
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("kept") << 255 << 255 << qPremultiply(qRgba(200, 100, 50, 255));
    QTest::newRow("dropped") << 0 << 255 << qRgba(0, 0, 0, 0);
    // The mask's share is 128 / 255, so opaque alpha becomes 128 and red becomes 200 * 128 / 255,
    // about 100.
    QTest::newRow("half") << 128 << 255 << qRgba(100, 50, 25, 128);
    // The two alphas multiply: 128 * 128 / 255 is about 64, and blue is then 50 * 64 / 255, about
    // 12.5, rounded to 13.
    QTest::newRow("half of half") << 128 << 128 << qRgba(50, 25, 13, 64);
}

void TestPictureMask::applyTakesTheMasksShare()
{
    QFETCH(int, keep);
    QFETCH(int, alpha);
    QFETCH(QRgb, expected);
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(QColor(200, 100, 50, alpha));
    QImage mask(4, 3, QImage::Format_Grayscale8);
    mask.fill(uint(keep));
    const QImage result = PictureMask::apply(picture, mask);
    // The format is checked before the cast below, which reads raw 32-bit words with the colours
    // already multiplied by alpha.
    QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb got = reinterpret_cast<const QRgb *>(result.constScanLine(1))[2];
    QCOMPARE(qAlpha(got), qAlpha(expected));
    // Alpha must match exactly, while each colour may be off by one for rounding during
    // premultiplication.
    QVERIFY2(std::abs(qRed(got) - qRed(expected)) <= 1 && std::abs(qGreen(got) - qGreen(expected)) <= 1
                 && std::abs(qBlue(got) - qBlue(expected)) <= 1,
             qPrintable(QString::number(got, 16)));
    // A mask of another size is scaled to the picture: the same share everywhere.
    QImage large(40, 30, QImage::Format_Grayscale8);
    large.fill(uint(keep));
    QCOMPARE(PictureMask::apply(picture, large), result);
    // No mask: the picture as it was.
    QCOMPARE(PictureMask::apply(picture, QImage()), picture);
}

void TestPictureMask::theRendererDrawsTheCutOut_data()
{
    QTest::addColumn<QSize>("drawn");
    // Zoom is in thousandths: 1500 draws an 80 x 60 picture at 120 x 90.
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("flip");
    QTest::newRow("own size") << QSize(80, 60) << 1000 << false;
    QTest::newRow("shrunk") << QSize(40, 30) << 1000 << false;
    QTest::newRow("zoomed") << QSize(80, 60) << 1500 << false;
    QTest::newRow("mirrored") << QSize(80, 60) << 1000 << true;
}

void TestPictureMask::theRendererDrawsTheCutOut()
{
    QFETCH(QSize, drawn);
    QFETCH(int, zoom);
    QFETCH(bool, flip);
    Composition::Item item = pictureItem(TestPictures::filledPng(80, 60, Qt::red), drawn);
    item.zoomH = item.zoomV = zoom;
    item.flipH = flip;
    // The mask keeps the encoded picture's size even in the shrunk row, where the picture is drawn
    // at 40 x 30.
    item.mask = halfMask(QSize(80, 60));
    const Composition composition = withItem(item);
    const QImage sticker = Renderer::render(composition, composition.canvasSize, Qt::white);
    const int width = drawn.width() * zoom / 1000;
    const int height = drawn.height() * zoom / 1000;
    // Samples lie at the quarter points, far from the mask's edge where scaling may blend. Zoomed
    // to 120 wide, kept is 130 and dropped 190; mirrored at 80 wide they are 160 and 120, since
    // the mask must flip with its picture.
    const int kept = flip ? 100 + width * 3 / 4 : 100 + width / 4;
    const int dropped = flip ? 100 + width / 4 : 100 + width * 3 / 4;
    QCOMPARE(at(sticker, composition, kept, 100 + height / 2), qRgb(255, 0, 0));
    QCOMPARE(at(sticker, composition, dropped, 100 + height / 2), qRgb(255, 255, 255));
    // The transparent sticker keeps the cut-out's alpha; the bytes are untouched.
    const QImage clear = Renderer::render(composition, composition.canvasSize, Qt::transparent);
    QCOMPARE(qAlpha(at(clear, composition, dropped, 100 + height / 2)), 0);
    QCOMPARE(composition.items.at(0).bytes, TestPictures::filledPng(80, 60, Qt::red));
}

void TestPictureMask::everyFrameIsCutOutAlike()
{
    QList<AnimationFrame> frames;
    for (const QColor &colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
        frames.append({TestPictures::filled(60, 40, colour), 100});
    Composition::Item item = pictureItem(Encoder::encode(Encoder::Format::Gif, frames));
    item.mask = halfMask(QSize(60, 40));
    const Composition composition = withItem(item);
    QVERIFY(Renderer::moves(composition));
    const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int frame = 0; frame < 3; ++frame) {
        // Times 50, 150 and 250 fall in the middle of the 100-long frames, away from the moments
        // when the frame changes.
        const QImage sticker = Renderer::render(composition, composition.canvasSize, Qt::white, 100 * frame + 50);
        QCOMPARE(at(sticker, composition, 115, 120), colours.at(frame));
        QCOMPARE(at(sticker, composition, 145, 120), qRgb(255, 255, 255));
    }
}

void TestPictureMask::aCutOutIsHitOnlyWhereItKeeps()
{
    Composition::Item item = pictureItem(TestPictures::filledPng(80, 60, Qt::red));
    const ItemShape whole(item);
    // The same point is hit without a mask, so the miss below can only come from the cut-out.
    QVERIFY(whole.hits(QPoint(170, 130)));
    item.mask = halfMask(QSize(80, 60));
    const ItemShape cut(item);
    QVERIFY(cut.hits(QPoint(110, 130)));
    QVERIFY(!cut.hits(QPoint(170, 130)));
}

void TestPictureMask::masksKeepDrawnPicturesApart()
{
    const Composition::Item whole = pictureItem(TestPictures::filledPng(80, 60, Qt::red));
    // Both variants are copied from one item and differ in nothing but the mask, so a differing
    // look or key must come from it.
    Composition::Item cut = whole;
    cut.mask = halfMask(QSize(80, 60));
    Composition::Item other = whole;
    other.mask = halfMask(QSize(80, 60)).mirrored(true, false);
    QVERIFY(!ItemShape::sameLook(whole, cut));
    QVERIFY(!ItemShape::sameLook(cut, other));
    // Equal masks must still count as one look; a comparison that treated any masked item as
    // unique would fail here.
    QVERIFY(ItemShape::sameLook(cut, Composition::Item(cut)));
    QVERIFY(ItemShape::lookKey(whole) != ItemShape::lookKey(cut));
    QVERIFY(ItemShape::lookKey(cut) != ItemShape::lookKey(other));
    // One thread renders both in turn: each with its own mask, not the one drawn before.
    const QImage first = Renderer::render(withItem(cut), QSize(400, 400), Qt::white);
    const QImage second = Renderer::render(withItem(other), QSize(400, 400), Qt::white);
    QCOMPARE(at(first, withItem(cut), 110, 130), qRgb(255, 0, 0));
    // Reusing the first item's drawn picture would leave red here, 10 pixels into the half that
    // the mirrored mask drops.
    QCOMPARE(at(second, withItem(other), 110, 130), qRgb(255, 255, 255));
    QCOMPARE(at(second, withItem(other), 170, 130), qRgb(255, 0, 0));
}

QTEST_MAIN(TestPictureMask)
#include "test_picture_mask.moc"
