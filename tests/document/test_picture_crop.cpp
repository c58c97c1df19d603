// SPDX-License-Identifier: GPL-3.0-or-later
// A picture's crop drawn by the one renderer: a circle leaves the corners
// transparent and the centre as it was, each shape keeps what it covers, the
// crop comes after the mask, holds at every drawn and output size and on every
// frame of an animated picture, and is hit only where it keeps the picture.

#include "document/composition.h"
#include "document/item_shape.h"
#include "document/picture_crop.h"
#include "document/renderer.h"
#include "export/encoder.h"
#include "support/placed_items.h"
#include "support/test_pictures.h"

#include <QGuiApplication>
#include <QtTest>

namespace {

using PlacedItems::at;
using PlacedItems::pictureItem;
using PlacedItems::withItem;

// Takes the rect as it comes, in fractions of the picture's sides, without checking it, so a test
// can also build a crop that is not valid.
PictureCrop crop(PictureCrop::Shape shape, const QRectF &rect)
{
    PictureCrop result;
    result.shape = shape;
    result.rect = rect;
    return result;
}

}  // namespace

// QtTest runs each slot once for every row of the slot with the same name plus `_data`, so a test
// and its rows must be renamed together. The renderer and hit tests name points in area
// coordinates and count on the item's top left being at (100, 100).
class TestPictureCrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachShapeKeepsWhatItCovers_data();
    void eachShapeKeepsWhatItCovers();
    void theCentredSquareIsTheLargest_data();
    void theCentredSquareIsTheLargest();
    void anInvalidCropIsNone_data();
    void anInvalidCropIsNone();
    void theRendererDrawsTheCrop_data();
    void theRendererDrawsTheCrop();
    void theCropComesAfterTheMask();
    void everyFrameIsCroppedAlike();
    void aCropIsHitOnlyWhereItKeeps();
    void theCropChangesTheLook();
};

void TestPictureCrop::eachShapeKeepsWhatItCovers_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPoint>("kept");
    QTest::addColumn<QPoint>("dropped");
    using S = PictureCrop::Shape;
    // On a 40 x 40 picture.
    QTest::newRow("circle: corner") << int(S::Circle) << QRectF(0, 0, 1, 1) << QPoint(20, 20) << QPoint(0, 0);
    QTest::newRow("circle: far corner") << int(S::Circle) << QRectF(0, 0, 1, 1) << QPoint(20, 1) << QPoint(39, 39);
    // The circle has its centre at (20, 20) and radius 20. The middle of pixel (4, 4) lies 15.5
    // off on both axes, about 21.9 away, so it goes although it is well inside the square.
    QTest::newRow("circle: near its corner") << int(S::Circle) << QRectF(0, 0, 1, 1) << QPoint(1, 20) << QPoint(4, 4);
    QTest::newRow("rounded: corner") << int(S::Rounded) << QRectF(0, 0, 1, 1) << QPoint(5, 5) << QPoint(0, 0);
    QTest::newRow("rounded: edge's middle kept")
        << int(S::Rounded) << QRectF(0, 0, 1, 1) << QPoint(20, 0) << QPoint(39, 0);
    // A quarter of 40 is 10 and the rect is 20 wide, so columns and rows 10 to 29 stay. The two
    // rows test both sides of those borders: 10 against 9, and 29 against 30.
    QTest::newRow("rectangle: left of it")
        << int(S::Rectangle) << QRectF(0.25, 0.25, 0.5, 0.5) << QPoint(10, 10) << QPoint(9, 20);
    QTest::newRow("rectangle: below it") << int(S::Rectangle) << QRectF(0.25, 0.25, 0.5, 0.5) << QPoint(29, 29)
                                         << QPoint(20, 30);
}

void TestPictureCrop::eachShapeKeepsWhatItCovers()
{
    QFETCH(int, shape);
    QFETCH(QRectF, rect);
    QFETCH(QPoint, kept);
    QFETCH(QPoint, dropped);
    const QImage picture = TestPictures::filled(40, 40, QColor(200, 40, 10));
    const QImage cropped = PictureCrop::apply(picture, crop(PictureCrop::Shape(shape), rect));
    // A crop clears pixels but leaves the picture's size alone; a dropped pixel is transparent,
    // not cut away.
    QCOMPARE(cropped.size(), picture.size());
    QCOMPARE(cropped.pixel(kept), picture.pixel(kept));
    QCOMPARE(qAlpha(cropped.pixel(dropped)), 0);
}

void TestPictureCrop::theCentredSquareIsTheLargest_data()
{
    QTest::addColumn<QSize>("own");
    QTest::addColumn<QRectF>("rect");
    // The square's side is the shorter side, 100, which is 0.5 of the width; the remaining half is
    // split evenly, so it starts at 0.25. For the tall row, 50 of 200 gives 0.25 and a top of
    // 0.375.
    QTest::newRow("wide") << QSize(200, 100) << QRectF(0.25, 0, 0.5, 1);
    QTest::newRow("tall") << QSize(50, 200) << QRectF(0, 0.375, 1, 0.25);
    QTest::newRow("square") << QSize(64, 64) << QRectF(0, 0, 1, 1);
}

void TestPictureCrop::theCentredSquareIsTheLargest()
{
    QFETCH(QSize, own);
    QFETCH(QRectF, rect);
    const PictureCrop centred = PictureCrop::centred(PictureCrop::Shape::Circle, own);
    QCOMPARE(centred.shape, PictureCrop::Shape::Circle);
    QCOMPARE(centred.rect, rect);
    QVERIFY(centred.valid());
}

void TestPictureCrop::anInvalidCropIsNone_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::newRow("empty") << QRectF(0.2, 0.2, 0, 0.5);
    QTest::newRow("past the right") << QRectF(0.5, 0, 0.6, 1);
    QTest::newRow("left of the picture") << QRectF(-0.1, 0, 0.5, 1);
    // This rect covers 0.3 to 0.5 once normalised, which is inside the picture, so it is the
    // negative height itself that has to be refused.
    QTest::newRow("negative height") << QRectF(0, 0.5, 1, -0.2);
}

void TestPictureCrop::anInvalidCropIsNone()
{
    QFETCH(QRectF, rect);
    const PictureCrop bad = crop(PictureCrop::Shape::Circle, rect);
    QVERIFY(!bad.valid());
    const QImage picture = TestPictures::filled(20, 20, Qt::blue);
    // An invalid crop gives the whole picture back, not an empty one.
    QCOMPARE(PictureCrop::apply(picture, bad), picture);
}

void TestPictureCrop::theRendererDrawsTheCrop_data()
{
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("own size") << QSize(80, 80) << 1000 << 1.0;
    // The crop is made for the picture's own 80 x 80 but holds fractions, so the same crop has to
    // fit a drawn size of 40 x 40.
    QTest::newRow("shrunk") << QSize(40, 40) << 1000 << 1.0;
    QTest::newRow("zoomed") << QSize(80, 80) << 1500 << 1.0;
    QTest::newRow("output at 2x") << QSize(80, 80) << 1000 << 2.0;
}

void TestPictureCrop::theRendererDrawsTheCrop()
{
    QFETCH(QSize, drawn);
    QFETCH(int, zoom);
    QFETCH(qreal, scale);
    Composition::Item item = pictureItem(TestPictures::filledPng(80, 80, Qt::red), drawn);
    item.zoomH = item.zoomV = zoom;
    item.crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(80, 80));
    const Composition composition = withItem(item);
    const QSize size(qRound(composition.canvasSize.width() * scale), qRound(composition.canvasSize.height() * scale));
    const QImage sticker =
        Renderer::renderAt(composition, QRectF(QPointF(0, 0), composition.canvasSize), size, Qt::transparent);
    QCOMPARE(sticker.size(), size);
    // Zoom counts in thousandths: 80 at 1500 is drawn 120 wide, growing right and down from the
    // item's left and top.
    const int side = drawn.width() * zoom / 1000;
    // Turns area coordinates into output pixels: the area's offset within the canvas is added
    // first, then the sum is scaled, since the output shows the whole canvas.
    const auto pixel = [&](int x, int y) {
        return sticker.pixel(int((x + composition.area.left()) * scale), int((y + composition.area.top()) * scale));
    };
    QCOMPARE(pixel(100 + side / 2, 100 + side / 2), qRgb(255, 0, 0));
    QCOMPARE(qAlpha(pixel(101, 101)), 0);
    QCOMPARE(qAlpha(pixel(100 + side - 2, 100 + side - 2)), 0);
    // Near the top of the circle but inside it: with a side of 80 this is (140, 110), 30 above the
    // centre against a radius of 40.
    QCOMPARE(pixel(100 + side / 2, 100 + side / 8), qRgb(255, 0, 0));
    // Drawing with a crop leaves the item's stored bytes as they were.
    QCOMPARE(composition.items.at(0).bytes, TestPictures::filledPng(80, 80, Qt::red));
}

void TestPictureCrop::theCropComesAfterTheMask()
{
    // The mask drops the left half; the crop keeps the centre square's circle.
    Composition::Item item = pictureItem(TestPictures::filledPng(80, 80, Qt::red));
    QImage mask(80, 80, QImage::Format_Grayscale8);
    // A QImage made from a size has undefined pixels, so the left half must be cleared before the
    // right half is set to 255.
    mask.fill(0);
    for (int y = 0; y < 80; ++y)
        std::fill_n(mask.scanLine(y) + 40, 40, uchar(255));
    item.mask = mask;
    item.crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(80, 80));
    const Composition composition = withItem(item);
    const QImage sticker = Renderer::render(composition, composition.canvasSize, Qt::transparent);
    // Each point singles out one cause. In the picture they are (60, 40), in the right half and
    // the circle; (20, 40), in the circle but the masked half; and (77, 2), in the right half but
    // about 53 from the centre, past the radius of 40.
    QCOMPARE(at(sticker, composition, 160, 140), qRgb(255, 0, 0));  // both keep it
    QCOMPARE(qAlpha(at(sticker, composition, 120, 140)), 0);        // the mask drops it
    QCOMPARE(qAlpha(at(sticker, composition, 177, 102)), 0);        // the crop drops it
}

void TestPictureCrop::everyFrameIsCroppedAlike()
{
    QList<AnimationFrame> frames;
    for (const QColor &colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
        frames.append({TestPictures::filled(60, 60, colour), 100});
    Composition::Item item = pictureItem(Encoder::encode(Encoder::Format::Gif, frames));
    item.crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(60, 60));
    const Composition composition = withItem(item);
    QVERIFY(Renderer::moves(composition));
    const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int frame = 0; frame < 3; ++frame) {
        // Each frame lasts 100, so 50, 150 and 250 fall in the middle of the three frames, away
        // from the moments they change. On a white ground a cropped corner shows white, while an
        // uncropped one would show the frame's colour.
        const QImage sticker = Renderer::render(composition, composition.canvasSize, Qt::white, 100 * frame + 50);
        QCOMPARE(at(sticker, composition, 130, 130), colours.at(frame));
        QCOMPARE(at(sticker, composition, 101, 101), qRgb(255, 255, 255));
        QCOMPARE(at(sticker, composition, 158, 158), qRgb(255, 255, 255));
    }
}

void TestPictureCrop::aCropIsHitOnlyWhereItKeeps()
{
    Composition::Item item = pictureItem(TestPictures::filledPng(80, 60, Qt::red));
    const ItemShape whole(item);
    QVERIFY(whole.hits(QPoint(101, 101)));
    item.crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(80, 60));
    const ItemShape cut(item);
    QVERIFY(cut.hits(QPoint(140, 130)));
    QVERIFY(!cut.hits(QPoint(101, 101)));  // outside the centred square
    // The centred square spans x 110 to 170 and the circle has its centre at (140, 130) with
    // radius 30. This point is about 40 away, so a test against the crop's rect alone would
    // wrongly hit.
    QVERIFY(!cut.hits(QPoint(112, 101)));  // in the square, outside its circle
}

void TestPictureCrop::theCropChangesTheLook()
{
    Composition::Item a = pictureItem(TestPictures::filledPng(80, 60, Qt::red));
    Composition::Item b = a;
    QVERIFY(ItemShape::sameLook(a, b));
    b.crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(80, 60));
    QVERIFY(!ItemShape::sameLook(a, b));
    QVERIFY(ItemShape::lookKey(a) != ItemShape::lookKey(b));
    // Both crops now have the same rect, 0.75 of the width starting at 0.125, so the shape alone
    // must make the looks and their keys differ.
    a.crop = PictureCrop::centred(PictureCrop::Shape::Rounded, QSize(80, 60));
    QVERIFY(!ItemShape::sameLook(a, b));
    QVERIFY(ItemShape::lookKey(a) != ItemShape::lookKey(b));
}

// The class has Q_OBJECT in a .cpp file, so moc's output has to be included here, after the class
// is complete.
QTEST_MAIN(TestPictureCrop)
#include "test_picture_crop.moc"
