// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition.h"
#include "document/item_shape.h"
#include "document/renderer.h"
#include "support/test_pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

#include <cstdlib>

namespace {

// The item carries its pixels already decoded, in premultiplied form, together with a PNG of the
// same picture. Left and top are in item coordinates, which lie one pixel right of and below the
// canvas: left 11 is drawn from canvas column 10.
Composition::Item pictureItem(int id, const QImage &picture, int left, int top)
{
    Composition::Item item;
    item.id = id;
    item.kind = Composition::ItemKind::Picture;
    item.picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    item.bytes = TestPictures::png(picture);
    item.left = left;
    item.top = top;
    return item;
}

// Left half red, right half blue: shows which way a picture is mirrored.
QImage twoColours(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // The blue part takes the odd column: a width of 41 would give 20 red columns and 21 blue
    // ones.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// One item's shape drawn on a white canvas as the renderer draws an item
// (clipped to the area, from its corner), without the captions' layout: for
// a caption deliberately far larger than the canvas.
QImage paintedAlone(const Composition::Item &item, QSize canvasSize, const QRect &area)
{
    QImage image(canvasSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    ItemShape(item).paint(painter);
    painter.end();
    return image;
}

}  // namespace

class TestRenderer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groundAndAreaClip_data();
    void groundAndAreaClip();
    void flipMirrorsWholePixels();
    void zoomAndTurnGiveTheDrawnSize_data();
    void zoomAndTurnGiveTheDrawnSize();
    void aTurnedCaptionIsDrawnTurned_data();
    void aTurnedCaptionIsDrawnTurned();
    void drawingOrderPutsLaterItemsOnTop();
    void outputSizeStretchesOrRefuses_data();
    void outputSizeStretchesOrRefuses();
    void captionDrawsItsColourAndOutline();
    void hitsFollowTransparency();
    void decodePictureKeepsTheDrawnSize();
    void renderingAgainGivesTheSamePicture();
    void lettersNoFontHasAreDrawnAsBoxes_data();
    void lettersNoFontHasAreDrawnAsBoxes();
    void aWideOutlineIsNotKeptAsAHugePicture();
    void aLongOutlinedCaptionShowsAlikeWhereverItIsCut();
};

// The ground decides the output format too: an opaque one gives an image without alpha, a
// transparent one keeps alpha.
void TestRenderer::groundAndAreaClip_data()
{
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("white") << QColor(Qt::white) << QImage::Format_RGB32;
    QTest::newRow("transparent") << QColor(Qt::transparent) << QImage::Format_ARGB32_Premultiplied;
}

void TestRenderer::groundAndAreaClip()
{
    QFETCH(QColor, ground);
    QFETCH(QImage::Format, format);
    Composition composition;
    // A green picture reaching past the area's right and bottom edges.
    composition.items << pictureItem(12, TestPictures::filled(100, 100, Qt::green), 350, 350);
    const QImage out = Renderer::render(composition, composition.canvasSize, ground);
    QCOMPARE(out.size(), QSize(400, 400));
    QCOMPARE(out.format(), format);
    // Item pixel (350, 350) sits at canvas (349, 349): the area starts at (-1, -1).
    QCOMPARE(out.pixel(349, 349), QColor(Qt::green).rgb());
    // One pixel up and left of the picture's corner, so an offset wrong by one shows here or in
    // the check before.
    QCOMPARE(out.pixel(348, 348), ground.rgba());
    // The area ends at canvas 395: the strip beyond shows the ground only.
    QCOMPARE(out.pixel(395, 395), QColor(Qt::green).rgb());
    // The picture would reach canvas 448 if it were not cut; column 396 and row 399 are the first
    // and last of the strip left bare.
    QCOMPARE(out.pixel(396, 380), ground.rgba());
    QCOMPARE(out.pixel(380, 399), ground.rgba());
}

void TestRenderer::flipMirrorsWholePixels()
{
    Composition composition;
    Composition::Item item = pictureItem(12, twoColours(40, 20), 11, 11);
    item.flipH = true;
    composition.items << item;
    const QImage out = Renderer::render(composition, composition.canvasSize, Qt::white);
    // Left 11 and a width of 40 cover canvas columns 10 to 49, so the mirrored halves meet between
    // 29 and 30. Checking both sides of the seam and column 50 catches a mirror that is off by one
    // pixel.
    QCOMPARE(out.pixel(10, 10), QColor(Qt::blue).rgb());
    QCOMPARE(out.pixel(29, 29), QColor(Qt::blue).rgb());
    QCOMPARE(out.pixel(30, 10), QColor(Qt::red).rgb());
    QCOMPARE(out.pixel(49, 29), QColor(Qt::red).rgb());
    QCOMPARE(out.pixel(50, 10), QColor(Qt::white).rgb());
}

void TestRenderer::zoomAndTurnGiveTheDrawnSize_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("drawn");
    // Zoom is in thousandths, applied to a picture of 200 by 100.
    QTest::newRow("plain") << 1000 << 0 << QSize(200, 100);
    QTest::newRow("0.65 rounds") << 650 << 0 << QSize(130, 65);
    // 200 × 0.333 is 66.6 and becomes 67; 100 × 0.333 is 33.3 and becomes 33.
    QTest::newRow("0.333 rounds halves up") << 333 << 0 << QSize(67, 33);
    QTest::newRow("quarter turn") << 1000 << 90 << QSize(100, 200);
    // The drawn size is the box around the turned picture: (200 + 100) × 0.7071 is 212.1 on both
    // sides.
    QTest::newRow("45 degrees") << 1000 << 45 << QSize(212, 212);
    // Zoom comes first and gives 100 by 50. Turned by 30 degrees, the width is 100 × 0.866 + 50 ×
    // 0.5 = 111.6, so 112, and the height 100 × 0.5 + 50 × 0.866 = 93.3, so 93.
    QTest::newRow("zoomed and turned") << 500 << 30 << QSize(112, 93);
}

void TestRenderer::zoomAndTurnGiveTheDrawnSize()
{
    QFETCH(int, zoom);
    QFETCH(int, angle);
    QFETCH(QSize, drawn);
    Composition::Item item = pictureItem(12, TestPictures::filled(200, 100, Qt::green), 0, 0);
    item.zoomH = item.zoomV = zoom;
    item.angle = angle;
    QCOMPARE(ItemShape(item).drawn(), drawn);
    // A caption turns as a picture does: its drawn size is its upright box turned.
    Composition::Item caption;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QStringLiteral("字");
    caption.zoomH = caption.zoomV = zoom;
    caption.angle = angle;
    Composition::Item upright = caption;
    upright.angle = 0;
    QCOMPARE(ItemShape(caption).drawn(),
             angle == 0 ? ItemShape(upright).drawn() : ItemShape::turnedBounds(ItemShape(upright).drawn(), angle));
}

void TestRenderer::aTurnedCaptionIsDrawnTurned_data()
{
    QTest::addColumn<int>("angle");
    QTest::newRow("upright") << 0;
    QTest::newRow("30 degrees") << 30;
    QTest::newRow("quarter turn") << 90;
    QTest::newRow("half turn") << 180;
    QTest::newRow("300 degrees") << 300;
}

void TestRenderer::aTurnedCaptionIsDrawnTurned()
{
    // Letters that are solid blocks: their ink is a rectangle, and turned its
    // bounds are that rectangle's turned bounds, about the same centre.
    QFETCH(int, angle);
    const auto inkOf = [](const QImage &image, int *count) {
        QRect ink;
        *count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) > 128 && qAlpha(image.pixel(x, y)) > 128) {
                    ink |= QRect(x, y, 1, 1);
                    ++*count;
                }
        return ink;
    };
    Composition composition;
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QStringLiteral("██");
    caption.font.setPixelSize(30);
    caption.colour = Qt::red;
    caption.left = 150;
    caption.top = 150;
    composition.items << caption;
    int uprightCount = 0;
    const QRect upright = inkOf(Renderer::render(composition, composition.canvasSize, Qt::transparent), &uprightCount);
    QVERIFY(uprightCount > 300);

    composition.items[0].angle = angle;
    const ItemShape shape(composition.items[0]);
    QCOMPARE(shape.drawn(), angle == 0 ? ItemShape(caption).drawn()
                                       : ItemShape::turnedBounds(ItemShape(caption).drawn(), angle));
    int turnedCount = 0;
    const QRect turned = inkOf(Renderer::render(composition, composition.canvasSize, Qt::transparent), &turnedCount);
    const QSize expected = angle == 0 ? upright.size() : ItemShape::turnedBounds(upright.size(), angle);
    QVERIFY2(std::abs(turned.width() - expected.width()) <= 3 && std::abs(turned.height() - expected.height()) <= 3,
             qPrintable(QStringLiteral("ink %1 x %2, expected about %3 x %4")
                            .arg(turned.width())
                            .arg(turned.height())
                            .arg(expected.width())
                            .arg(expected.height())));
    // Inside the turned bounds, turned about the bounds' centre, as much ink as upright.
    const QRect bounds = shape.rect().translated(-1, -1);  // the area's corner is at (-1, -1)
    QVERIFY2(bounds.adjusted(-1, -1, 1, 1).contains(turned),
             qPrintable(QStringLiteral("ink at %1, %2 %3 x %4 in %5, %6 %7 x %8")
                            .arg(turned.x())
                            .arg(turned.y())
                            .arg(turned.width())
                            .arg(turned.height())
                            .arg(bounds.x())
                            .arg(bounds.y())
                            .arg(bounds.width())
                            .arg(bounds.height())));
    const QPointF shift = QRectF(turned).center() - QRectF(shape.rect().translated(-1, -1)).center();
    const QPointF uprightShift = QRectF(upright).center() - QRectF(ItemShape(caption).rect().translated(-1, -1)).center();
    if (angle == 0)
        QCOMPARE(turned, upright);
    else if (angle == 180)
        QVERIFY2(std::abs(shift.x() + uprightShift.x()) <= 1.5 && std::abs(shift.y() + uprightShift.y()) <= 1.5,
                 "a half turn mirrors the ink's place in its box");
    QVERIFY2(std::abs(turnedCount - uprightCount) <= uprightCount / 8,
             qPrintable(QStringLiteral("%1 pixels of ink turned, %2 upright").arg(turnedCount).arg(uprightCount)));
    // The caption is hit on its turned letters' box, not in the bounds' empty corners.
    if (angle == 30) {
        QVERIFY(shape.hits(shape.rect().center()));
        QVERIFY(!shape.hits(shape.rect().topLeft() + QPoint(1, 1)));
    }
}

void TestRenderer::drawingOrderPutsLaterItemsOnTop()
{
    Composition composition;
    // The squares cover canvas pixels -1 to 48 and 24 to 73, so (30, 30) lies in both.
    composition.items << pictureItem(12, TestPictures::filled(50, 50, Qt::red), 0, 0)
                      << pictureItem(13, TestPictures::filled(50, 50, Qt::blue), 25, 25);
    QImage out = Renderer::render(composition, composition.canvasSize, Qt::white);
    QCOMPARE(out.pixel(30, 30), QColor(Qt::blue).rgb());
    // Only the places in the list change, not the ids: afterwards item 12 is drawn over item 13,
    // so list order decides and not the id.
    std::swap(composition.items[0], composition.items[1]);
    out = Renderer::render(composition, composition.canvasSize, Qt::white);
    QCOMPARE(out.pixel(30, 30), QColor(Qt::red).rgb());
}

void TestRenderer::outputSizeStretchesOrRefuses_data()
{
    QTest::addColumn<std::optional<int>>("width");
    QTest::addColumn<std::optional<int>>("height");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("both empty") << std::optional<int>() << std::optional<int>() << QSize(400, 400);
    // A single value is not enough: with the height empty, the width of 100 is ignored as well.
    QTest::newRow("one empty keeps the canvas") << std::optional<int>(100) << std::optional<int>() << QSize(400, 400);
    QTest::newRow("pixels") << std::optional<int>(200) << std::optional<int>(100) << QSize(200, 100);
    // Negative values are percentages of the canvas and 0 leaves that side alone: -50 gives 200 of
    // 400, and the height stays 400.
    QTest::newRow("percent") << std::optional<int>(-50) << std::optional<int>(0) << QSize(200, 400);
    // 1 percent is lifted to 10, which gives 40 of 400.
    QTest::newRow("percent raised to 10") << std::optional<int>(-1) << std::optional<int>(-1) << QSize(40, 40);
    // A refused size is an empty QSize, and rendering at it gives a null image.
    QTest::newRow("too large") << std::optional<int>(100000) << std::optional<int>(100) << QSize();
}

void TestRenderer::outputSizeStretchesOrRefuses()
{
    QFETCH(std::optional<int>, width);
    QFETCH(std::optional<int>, height);
    QFETCH(QSize, pixels);
    Composition composition;
    // The picture fills the whole area, 397 pixels from canvas -1 to 395, so the middle is green
    // however the output is stretched.
    composition.items << pictureItem(12, TestPictures::filled(397, 397, Qt::green), 0, 0);
    composition.outputSize = {width, height};
    QCOMPARE(Renderer::outputPixels(composition), pixels);
    const QImage out = Renderer::render(composition, Renderer::outputPixels(composition), Qt::white);
    QCOMPARE(out.isNull(), pixels.isEmpty());
    if (!pixels.isEmpty())
        QCOMPARE(out.size(), pixels);
    // A refused size has no pixels to read, hence the guard.
    if (!pixels.isEmpty())
        QCOMPARE(out.pixel(pixels.width() / 2, pixels.height() / 2), QColor(Qt::green).rgb());
}

void TestRenderer::captionDrawsItsColourAndOutline()
{
    Composition composition;
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    // Full blocks cover whole pixels, so many have exactly the caption's colour and are not
    // blended at an edge.
    caption.text = QStringLiteral("██");
    caption.font.setPixelSize(30);
    caption.colour = Qt::red;
    caption.left = 100;
    caption.top = 100;
    composition.items << caption;
    const QImage plain = Renderer::render(composition, composition.canvasSize, Qt::transparent);
    // Shifts the box from item coordinates to canvas pixels.
    const QRect box = ItemShape(caption).rect().translated(-1, -1);
    int red = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            red += plain.pixel(x, y) == QColor(Qt::red).rgba() ? 1 : 0;
    QVERIFY2(red > 100, "the caption's letters are drawn in its colour");

    // Changes the composition's own copy of the caption; the box above stays that of the caption
    // without an outline.
    composition.items[0].outline = Composition::Outline{Qt::blue, 3};
    const QImage outlined = Renderer::render(composition, composition.canvasSize, Qt::transparent);
    // The outline paints past the text box on the left, where nothing was before.
    bool blueOutside = false;
    for (int y = box.top(); y <= box.bottom(); ++y)
        blueOutside = blueOutside || qBlue(outlined.pixel(box.left() - 2, y)) > 128;
    QVERIFY(blueOutside);
    // The render without an outline leaves the same column empty at mid-height, so the blue found
    // there comes from the outline.
    QCOMPARE(qAlpha(plain.pixel(box.left() - 2, box.center().y())), 0);
}

void TestRenderer::hitsFollowTransparency()
{
    // Hits are asked in item coordinates, without the shift by one: the picture covers 100 to 139,
    // so 105 falls in its left half and 135 in its right.
    Composition::Item item = pictureItem(12, TestPictures::halfTransparent(40, 40, Qt::green), 100, 100);
    QVERIFY(!ItemShape(item).hits(QPoint(105, 120)));
    QVERIFY(ItemShape(item).hits(QPoint(135, 120)));
    item.flipH = true;
    QVERIFY(ItemShape(item).hits(QPoint(105, 120)));
    QVERIFY(!ItemShape(item).hits(QPoint(135, 120)));
    // Past the right edge at 139, where nothing is hit whichever way the picture is flipped.
    QVERIFY(!ItemShape(item).hits(QPoint(145, 120)));
}

void TestRenderer::decodePictureKeepsTheDrawnSize()
{
    const QByteArray bytes = TestPictures::png(twoColours(600, 300));
    QCOMPARE(Composition::decodePicture(bytes).size(), QSize(600, 300));
    const QImage fitted = Composition::decodePicture(bytes, QSize(260, 130));
    QCOMPARE(fitted.size(), QSize(260, 130));
    QCOMPARE(fitted.format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY(Composition::decodePicture(QByteArray("not a picture")).isNull());
}

// Pictures drawn for one render are kept for the next: a second render, and
// one after a change of look, equal a render of pictures never drawn before.
void TestRenderer::renderingAgainGivesTheSamePicture()
{
    Composition composition;
    Composition::Item item = pictureItem(12, twoColours(120, 60), 40, 50);
    // With a turn and a zoom, the drawn picture differs from the source pixels, so there is a
    // transformed result to keep.
    item.angle = 33;
    item.zoomH = item.zoomV = 700;
    composition.items << item;
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QStringLiteral("字 A");
    caption.font.setPixelSize(24);
    caption.outline = Composition::Outline{Qt::white, 2};
    caption.left = 30;
    caption.top = 300;
    composition.items << caption;

    // Takes the composition by value, so the one under test keeps its already drawn pictures.
    const auto freshly = [](Composition c) {
        for (Composition::Item &i : c.items)
            i.picture = i.picture.copy();  // pictures never drawn before
        return Renderer::render(c, c.canvasSize, Qt::transparent);
    };
    const QImage first = Renderer::render(composition, composition.canvasSize, Qt::transparent);
    QCOMPARE(Renderer::render(composition, composition.canvasSize, Qt::transparent), first);
    QCOMPARE(freshly(composition), first);

    // Changes the look of both items while the picture itself stays the same, so a kept drawing
    // must not be reused for the old flip, angle or text.
    composition.items[0].flipV = true;
    composition.items[0].angle = 200;
    composition.items[1].text = QStringLiteral("字 B");
    const QImage changed = Renderer::render(composition, composition.canvasSize, Qt::transparent);
    // Without a visible difference, the comparison that follows could not tell a stale drawing
    // from a new one.
    QVERIFY(changed != first);
    QCOMPARE(changed, freshly(composition));
}

// A caption with letters of a script no installed font can shape (Bengali and
// Oriya here) is laid out partly in a font Qt makes up, without a file or a
// family; drawing such a run crashed. The letters are drawn as boxes in the
// caption's colour, and the letters beside them as always.
void TestRenderer::lettersNoFontHasAreDrawnAsBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::newRow("Bengali letter") << QStringLiteral("\u0995") << QStringLiteral("Sans");
    QTest::newRow("Oriya mark") << QStringLiteral("\u0B57") << QStringLiteral("DejaVu Sans");
    QTest::newRow("Oriya mark before a CJK letter") << QStringLiteral("\u0B57字") << QStringLiteral("Noto Sans CJK SC");
}

void TestRenderer::lettersNoFontHasAreDrawnAsBoxes()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    Composition composition;
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = text;
    caption.font = QFont(family);
    caption.font.setPixelSize(40);
    caption.colour = Qt::red;
    caption.left = 20;
    caption.top = 20;
    composition.items << caption;
    const QImage image = Renderer::render(composition, composition.canvasSize, Qt::transparent);
    QCOMPARE(image.size(), composition.canvasSize);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += qRed(image.pixel(x, y)) > 128 && qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    QVERIFY2(red > 50, "the caption's letters are drawn");
}

// A caption's kept picture holds its outline's reach too: a wide outline on
// a zoomed caption is drawn through a transform, never kept as a picture of
// tens of megapixels.
void TestRenderer::aWideOutlineIsNotKeptAsAHugePicture()
{
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QStringLiteral("b");
    caption.font.setPixelSize(21);
    caption.zoomH = caption.zoomV = 10000;
    caption.outline = Composition::Outline{Qt::white, 100};
    caption.left = 10;
    caption.top = 10;
    const ItemShape shape(caption);
    QVERIFY(qint64(shape.drawn().width()) * shape.drawn().height() < ItemShape::kCachedPixelLimit);
    const QSize held = shape.paintedRect().size();
    QVERIFY(qint64(held.width()) * held.height() > ItemShape::kCachedPixelLimit);
    const QImage kept = shape.drawnPicture();
    QVERIFY2(qint64(kept.width()) * kept.height() <= ItemShape::kCachedPixelLimit,
             qPrintable(QStringLiteral("%1 x %2 kept").arg(kept.width()).arg(kept.height())));

    // Drawn through its transform it still shows: the outline around the letter.
    Composition composition;
    composition.items << caption;
    const QImage image = Renderer::render(composition, composition.canvasSize, Qt::black);
    QCOMPARE(image.pixelColor(200, 200), QColor(Qt::white));
}

// A caption of many outlined letters is drawn through its transform, and only
// the letters that reach the picture are stroked: the part shown is the same
// as that part of the whole caption drawn on a canvas wide enough for it.
void TestRenderer::aLongOutlinedCaptionShowsAlikeWhereverItIsCut()
{
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QString(200, QChar(0x5B57)) + QStringLiteral("\n") + QString(150, QLatin1Char('W'));
    caption.font = QFont(QStringLiteral("Noto Sans CJK SC"));
    caption.font.setPixelSize(21);
    caption.colour = Qt::red;
    caption.outline = Composition::Outline{Qt::blue, 3};
    caption.top = 100;
    const ItemShape shape(caption);
    QVERIFY(shape.drawn().width() > ItemShape::kCachedCaptionSide);

    constexpr int kCut = 2500;
    const Composition canvas;
    caption.left = -kCut;
    const QImage shown = paintedAlone(caption, canvas.canvasSize, canvas.area);

    const QSize wholeSize(shape.paintedRect().width() + 20, 400);
    caption.left = 0;
    const QImage all = paintedAlone(caption, wholeSize, QRect(QPoint(-1, -1), wholeSize - QSize(3, 3)));

    // Letters are placed a little differently on a row far from the canvas's
    // origin (a few antialiased pixels); a letter or outline left out would
    // differ by the whole colour.
    const QRect compared(0, 0, 396, 396);
    int blue = 0;
    int worst = 0;
    QPoint where;
    for (int y = compared.top(); y <= compared.bottom(); ++y) {
        for (int x = compared.left(); x <= compared.right(); ++x) {
            const QRgb expected = all.pixel(x + kCut, y);
            const QRgb got = shown.pixel(x, y);
            const int difference = std::max({std::abs(qRed(got) - qRed(expected)),
                                             std::abs(qGreen(got) - qGreen(expected)),
                                             std::abs(qBlue(got) - qBlue(expected))});
            if (difference > worst) {
                worst = difference;
                where = QPoint(x, y);
            }
            blue += qBlue(expected) > 200 && qRed(expected) < 100 ? 1 : 0;
        }
    }
    QVERIFY2(worst <= 48, qPrintable(QStringLiteral("pixel (%1, %2) differs by %3").arg(where.x()).arg(where.y()).arg(worst)));
    QVERIFY2(blue > 500, "the outline shows in the part compared");
}

// Makes the application object that fonts and text drawing need before the tests run.
QTEST_MAIN(TestRenderer)
#include "test_renderer.moc"
