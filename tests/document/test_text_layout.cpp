// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/item_shape.h"
#include "document/renderer.h"
#include "document/text_layout.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

namespace {

using Style = Composition::TextStyle;

// The default box is an invalid QSize, which the layout takes as no box at all: the words then
// keep their font size and the result has their natural size. Tests of fitting pass a real box.
Composition::Item textItem(const QString &words, int pixels = 40, QSize box = QSize())
{
    Composition::Item item;
    item.kind = Composition::ItemKind::Text;
    item.id = Composition::kFirstPlacementId;
    item.text = words;
    item.font = QFont(QStringLiteral("Noto Sans CJK SC"));
    item.font.setPixelSize(pixels);
    item.colour = Qt::black;
    item.textStyle.box = box;
    return item;
}

// The bounds of the pixels that differ from white.
QRect inkBounds(const QImage &image)
{
    // Starts as a null rectangle, which a union ignores. A blank image therefore yields a null
    // result of zero width and height, and the comparisons made with it fail instead of passing by
    // accident.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The item is taken by value and becomes the only one in the composition. Area and output share
// the canvas's size and begin at 0,0, so item coordinates are also pixel coordinates in the image.
QImage renderAlone(Composition::Item item, QSize canvas = QSize(400, 400))
{
    Composition composition;
    composition.canvasSize = canvas;
    composition.area = QRect(QPoint(0, 0), canvas);
    composition.items = {item};
    return Renderer::render(composition, canvas, Qt::white);
}

// A run's box: its advance by the font's height, or in vertical writing an
// upright letter's em square (0.88 of it above the baseline), a turned
// run's capitals and descenders across the column.
QRectF pieceBounds(const TextLayout::Laid &laid, const TextLayout::Piece &piece, bool vertical = false)
{
    // Measured with the font of the finished layout, not the item's, because fitting may have made
    // it smaller.
    const QFontMetricsF metrics(laid.font);
    const qreal length = metrics.horizontalAdvance(piece.text);
    const qreal em = laid.pixelSize;
    // A turned run reads downwards, so its length becomes the height. The tops of its letters
    // point right and its descenders reach left of the origin.
    if (piece.turned)
        return QRectF(piece.origin.x() - metrics.descent(), piece.origin.y(), metrics.capHeight() + metrics.descent(),
                      length);
    if (vertical)
        return QRectF(piece.origin.x(), piece.origin.y() - 0.88 * em, length, em);
    return QRectF(piece.origin.x(), piece.origin.y() - metrics.ascent(), length, metrics.height());
}

}  // namespace

// Tests text layout in two ways: some read the pieces and sizes that lay() returns, others render
// an item on white and examine the pixels. Letter sizes and widths come from the font named in
// textItem(), so the numeric limits below assume that it is installed.
class TestTextLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitsItsBox_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("writing");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("lowest");  // the fitted size lies in lowest..highest
        QTest::addColumn<int>("highest");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<bool>("overflow");
        const int h = int(Style::Writing::Horizontal);
        const int v = int(Style::Writing::Vertical);
        // 11 characters repeated 20 times. The overflow rows repeat them 4 times more, which makes
        // 880.
        const QString longWords = QStringLiteral("今天也是努力搬砖的一天").repeated(20);  // 220 characters
        QTest::newRow("fits as it is") << QStringLiteral("你好") << h << QSize(300, 100) << 40 << 40 << false << false;
        QTest::newRow("no box, never fitted")
            << QStringLiteral("很长很长很长很长很长很长很长很长") << h << QSize() << 40 << 40 << false << false;
        // Ten characters in a width of 200 leave at most 20 pixels each, which sets the upper
        // limit. The lower one gives the font's own measures some room.
        QTest::newRow("one line shrinks")
            << QStringLiteral("一二三四五六七八九十") << h << QSize(200, 100) << 15 << 20 << false << false;
        // The upper limit of 39 only demands that the words became smaller than the 40 they
        // started with; wrapping decides where in the range they end.
        QTest::newRow("shrinks to the floor, then wraps")
            << longWords << h << QSize(300, 300) << Style::kFloorPixels << 39 << true << false;
        QTest::newRow("overflows at the floor") << longWords.repeated(4) << h << QSize(60, 40) << Style::kFloorPixels
                                                << Style::kFloorPixels << true << true;
        QTest::newRow("vertical fits") << QStringLiteral("竖排") << v << QSize(100, 200) << 40 << 40 << false << false;
        // The same sum as for the single line, now taken along the height: ten characters in 200
        // pixels.
        QTest::newRow("vertical shrinks")
            << QStringLiteral("一二三四五六七八九十") << v << QSize(100, 200) << 15 << 20 << false << false;
        QTest::newRow("vertical wraps into columns")
            << longWords << v << QSize(300, 300) << Style::kFloorPixels << 39 << true << false;
        // Width and height of the box are exchanged against the horizontal row, so the columns
        // meet the same shortage as the lines did.
        QTest::newRow("vertical overflows") << longWords.repeated(4) << v << QSize(40, 60) << Style::kFloorPixels
                                            << Style::kFloorPixels << true << true;
    }

    void fitsItsBox()
    {
        QFETCH(QString, words);
        QFETCH(int, writing);
        QFETCH(QSize, box);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        QFETCH(bool, wrapped);
        QFETCH(bool, overflow);
        const int v = int(Style::Writing::Vertical);
        Composition::Item item = textItem(words, 40, box);
        item.textStyle.writing = Style::Writing(writing);
        const TextLayout::Laid laid = TextLayout::lay(item);
        QVERIFY2(laid.pixelSize >= lowest && laid.pixelSize <= highest, qPrintable(QString::number(laid.pixelSize)));
        QCOMPARE(laid.wrapped, wrapped);
        QCOMPARE(laid.overflow, overflow);
        QVERIFY(!laid.pieces.isEmpty());
        if (box.isValid()) {
            // With a box the size reported is the box itself, whether the words shrank, wrapped or
            // overflowed.
            QCOMPARE(laid.size, box);
            if (!overflow) {
                // Every run of letters stands inside the box.
                const QRectF inside = QRectF(QPointF(0, 0), QSizeF(box)).adjusted(-1, -1, 1, 1);
                // The box is widened by one pixel on each side to allow for rounding. Overflowing
                // words are left out because they are bound to stand outside it.
                for (const TextLayout::Piece &piece : laid.pieces)
                    QVERIFY2(inside.contains(pieceBounds(laid, piece, writing == v)), qPrintable(piece.text));
                // And at one pixel more the words would not have fitted unwrapped.
                if (laid.pixelSize < 40 && !wrapped) {
                    // Shows that the size chosen was the largest possible. The copy is laid
                    // without a box so that nothing shrinks it again: if 20 was chosen for ten
                    // characters, 21 makes them about 210 pixels long, too much for 200.
                    Composition::Item larger = item;
                    larger.font.setPixelSize(laid.pixelSize + 1);
                    larger.textStyle.box = QSize();
                    const QSize natural = TextLayout::lay(larger).size;
                    QVERIFY(natural.width() > box.width() || natural.height() > box.height());
                }
            }
        } else {
            // The row without a box is one long horizontal line, so its natural size must be wider
            // than high.
            QVERIFY(laid.size.width() > laid.size.height());
        }
    }

    void theFloorHoldsEvenInATinyBox()
    {
        // A box of 4x4 cannot hold even one letter at the smallest size allowed. The layout must
        // stop at that floor and report the overflow, neither shrinking further nor enlarging the
        // box.
        const TextLayout::Laid laid = TextLayout::lay(textItem(QStringLiteral("放不下的字"), 40, QSize(4, 4)));
        QCOMPARE(laid.pixelSize, Style::kFloorPixels);
        QVERIFY(laid.overflow);
        QCOMPARE(laid.size, QSize(4, 4));
    }

    void linesAreAligned_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("expectedShift");  // -1 short line left, 0 centred, 1 right
        QTest::newRow("left") << int(Style::Align::Left) << -1;
        QTest::newRow("centre") << int(Style::Align::Centre) << 0;
        QTest::newRow("right") << int(Style::Align::Right) << 1;
    }

    void linesAreAligned()
    {
        QFETCH(int, align);
        QFETCH(int, expectedShift);
        // At 30 pixels the long line takes about 150 of the 300 pixels and the short one about 30.
        // Both have room to move, so each alignment gives clearly different positions.
        Composition::Item item = textItem(QStringLiteral("短\n长长长长长"), 30, QSize(300, 200));
        item.textStyle.align = Style::Align(align);
        const TextLayout::Laid laid = TextLayout::lay(item);
        // A horizontal line is one piece, so the line break alone accounts for the two.
        QCOMPARE(laid.pieces.size(), 2);
        const QRectF shortLine = pieceBounds(laid, laid.pieces.at(0));
        const QRectF longLine = pieceBounds(laid, laid.pieces.at(1));
        QVERIFY(shortLine.top() < longLine.top());
        switch (expectedShift) {
        case -1:
            QCOMPARE(shortLine.left(), longLine.left());
            QVERIFY(longLine.left() < 40);  // at the box's left
            break;
        case 0:
            // Both centres are compared with 150, half the box, and not just with each other: two
            // lines centred on one another could still sit at the wrong place.
            QVERIFY(std::abs(shortLine.center().x() - 150) < 1.5);
            QVERIFY(std::abs(longLine.center().x() - 150) < 1.5);
            break;
        default:
            QVERIFY(std::abs(shortLine.right() - longLine.right()) < 0.5);
            // Equal right edges alone would also hold for lines pushed together elsewhere, so the
            // long line must also end within 40 pixels of the box's right side.
            QVERIFY(longLine.right() > 260);
        }
    }

    void lineSpacingSpreadsTheLines()
    {
        Composition::Item item = textItem(QStringLiteral("一\n二"), 30);
        const TextLayout::Laid normal = TextLayout::lay(item);
        item.textStyle.lineSpacing = 200;
        const TextLayout::Laid wide = TextLayout::lay(item);
        // The gap is the distance between two baselines. Any offset above the first line cancels
        // out, so a spacing of 200 must give twice the default gap almost exactly.
        const qreal normalGap = normal.pieces.at(1).origin.y() - normal.pieces.at(0).origin.y();
        const qreal wideGap = wide.pieces.at(1).origin.y() - wide.pieces.at(0).origin.y();
        QVERIFY(std::abs(wideGap - 2 * normalGap) < 0.01);
        QVERIFY(wide.size.height() > normal.size.height());
    }

    void verticalColumnsRunRightToLeft()
    {
        Composition::Item item = textItem(QStringLiteral("一二三\n四五六"), 30);
        item.textStyle.writing = Style::Writing::Vertical;
        const TextLayout::Laid laid = TextLayout::lay(item);
        // Upright letters are separate pieces, listed in reading order: 0 to 2 form the first
        // column and 3 to 5 the second.
        QCOMPARE(laid.pieces.size(), 6);
        // 一 above 二 in the right column, 四 above 五 in the left one.
        QCOMPARE(laid.pieces.at(0).text, QStringLiteral("一"));
        QCOMPARE(laid.pieces.at(3).text, QStringLiteral("四"));
        // The first column must lie more than one letter, 30 pixels, to the right of the second,
        // or the two would overlap.
        QVERIFY(laid.pieces.at(0).origin.x() > laid.pieces.at(3).origin.x() + 30);
        QCOMPARE(laid.pieces.at(3).origin.y(), laid.pieces.at(0).origin.y());
        QCOMPARE(laid.pieces.at(0).origin.x(), laid.pieces.at(1).origin.x());
        // Within a column the next letter begins at least one letter's height further down.
        QVERIFY(laid.pieces.at(1).origin.y() >= laid.pieces.at(0).origin.y() + 30);
        QVERIFY(laid.size.height() > laid.size.width());
    }

    void verticalPunctuationTakesItsVerticalForm_data()
    {
        QTest::addColumn<QString>("mark");
        // The expected values are Unicode's presentation forms for vertical text, kept as ints so
        // that a failure prints a number.
        QTest::addColumn<int>("form");
        QTest::newRow("、") << QStringLiteral("、") << 0xFE11;
        QTest::newRow("。") << QStringLiteral("。") << 0xFE12;
        QTest::newRow("，") << QStringLiteral("，") << 0xFE10;
        QTest::newRow("！") << QStringLiteral("！") << 0xFE15;
        QTest::newRow("？") << QStringLiteral("？") << 0xFE16;
        QTest::newRow("（") << QStringLiteral("（") << 0xFE35;
        QTest::newRow("）") << QStringLiteral("）") << 0xFE36;
        QTest::newRow("「") << QStringLiteral("「") << 0xFE41;
        QTest::newRow("」") << QStringLiteral("」") << 0xFE42;
        QTest::newRow("…") << QStringLiteral("…") << 0xFE19;
    }

    void verticalPunctuationTakesItsVerticalForm()
    {
        QFETCH(QString, mark);
        QFETCH(int, form);
        // The text is converted to UCS-4 because verticalForm works on whole code points, not on
        // the UTF-16 units of a QString.
        QCOMPARE(int(TextLayout::verticalForm(mark.toUcs4().at(0))), form);
        Composition::Item item = textItem(QStringLiteral("好") + mark, 30);
        item.textStyle.writing = Style::Writing::Vertical;
        const TextLayout::Laid laid = TextLayout::lay(item);
        QCOMPARE(laid.pieces.size(), 2);
        // The mapping must also reach the layout: the second piece carries the replaced character
        // itself and stands upright, since the form is already meant for a column.
        QCOMPARE(int(laid.pieces.at(1).text.toUcs4().at(0)), form);
        QVERIFY(!laid.pieces.at(1).turned);
        // Written across, the mark stays itself.
        item.textStyle.writing = Style::Writing::Horizontal;
        QCOMPARE(TextLayout::lay(item).pieces.at(0).text, QStringLiteral("好") + mark);
    }

    void verticalLatinIsTurned()
    {
        Composition::Item item = textItem(QStringLiteral("我爱Qt6"), 30);
        item.textStyle.writing = Style::Writing::Vertical;
        const TextLayout::Laid laid = TextLayout::lay(item);
        // Each Chinese letter is a piece of its own, while the Latin letters and the digit stay
        // together as one turned run: two and one make three.
        QCOMPARE(laid.pieces.size(), 3);
        QVERIFY(!laid.pieces.at(0).turned);
        QCOMPARE(laid.pieces.at(2).text, QStringLiteral("Qt6"));
        QVERIFY(laid.pieces.at(2).turned);
        // The turned run starts below the two upright letters.
        QVERIFY(laid.pieces.at(2).origin.y() >= 60 - 0.01);
    }

    void simplifiedFormsWhateverTheLocale()
    {
        // A default constructed QLocale is a copy of the current default. It is put back before
        // the first check, because a failing QCOMPARE leaves the function at once and would pass
        // the Japanese setting on to the tests that follow.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        // DejaVu Sans has no Chinese letters, so they must come from a fallback font. Under a
        // Japanese locale that could be one with Japanese letter shapes.
        const QFont font = TextLayout::drawingFont(QFont(QStringLiteral("DejaVu Sans")), 30);
        QTextLayout layout(QStringLiteral("表情骨"), font);
        // QTextLayout has no glyph runs until a line has been created between beginLayout and
        // endLayout.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QLocale::setDefault(before);
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // A single run means that all three letters came from one font, so checking the first is
        // enough.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.at(0).rawFont().familyName(), QStringLiteral("Noto Sans CJK SC"));
    }

    void emojiIsDrawnInColour()
    {
        Composition::Item item = textItem(QStringLiteral("表情😂"), 60);
        item.left = 20;
        item.top = 20;
        const QImage image = renderAlone(item);
        // The laughing face is yellow: red and green high, blue low.
        int yellow = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Blue has to be low as well, or the white ground would count as yellow.
                if (qRed(pixel) > 200 && qGreen(pixel) > 120 && qBlue(pixel) < 90)
                    ++yellow;
            }
        QVERIFY2(yellow > 300, qPrintable(QString::number(yellow)));
        // And the two letters are drawn in black left of it.
        int dark = 0;
        // The region is that of the two letters: they start at x = 20 and take 60 pixels each,
        // which ends at 140, where the emoji begins.
        for (int y = 20; y < 100; ++y)
            for (int x = 20; x < 140; ++x)
                dark += qGray(image.pixel(x, y)) < 60 ? 1 : 0;
        QVERIFY(dark > 200);
    }

    void verticalTextIsTallerThanWide()
    {
        Composition::Item item = textItem(QStringLiteral("竖着写的字"), 40);
        item.left = 100;
        item.top = 20;
        item.textStyle.writing = Style::Writing::Vertical;
        const QRect ink = inkBounds(renderAlone(item));
        // Five letters in a column are roughly five times as high as wide, so a factor of 3 leaves
        // room for the gaps around the ink. The same words written across must show the reverse.
        QVERIFY(ink.height() > 3 * ink.width());
        // Five letters of 40 pixels span about 200. More than 160, the height of four, shows that
        // all of them were drawn.
        QVERIFY(ink.height() > 160);
        item.textStyle.writing = Style::Writing::Horizontal;
        const QRect across = inkBounds(renderAlone(item));
        QVERIFY(across.width() > 3 * across.height());
    }

    void turnedTextDrawsTurned()
    {
        Composition::Item item = textItem(QStringLiteral("转过来的字"), 40);
        item.left = 100;
        item.top = 100;
        const ItemShape upright(item);
        item.angle = 90;
        const ItemShape turned(item);
        // A quarter turn exchanges width and height exactly, so the sizes can be compared without
        // a tolerance.
        QCOMPARE(turned.drawn(), upright.drawn().transposed());
        const QRect ink = inkBounds(renderAlone(item));
        QVERIFY(ink.height() > 3 * ink.width());
        // Hit anywhere in its turned box, not outside it.
        QVERIFY(turned.hits(turned.rect().center()));
        // At 45 degrees the rectangle around the item has empty corners. A point just inside such
        // a corner must miss, which shows that hits() follows the turned box and not the rectangle
        // around it.
        item.angle = 45;
        const ItemShape slanted(item);
        QVERIFY(slanted.hits(slanted.rect().center()));
        QVERIFY(!slanted.hits(slanted.rect().topLeft() + QPoint(1, 1)));
    }

    void backdropAndOutlineAreDrawn()
    {
        Composition::Item item = textItem(QStringLiteral("底框"), 40);
        item.left = 50;
        item.top = 50;
        // White letters, a red outline and a blue backdrop can be told apart by colour. The ground
        // is white too, so white pixels may only be counted inside the box, where the backdrop
        // hides the ground.
        item.colour = Qt::white;
        item.outline = Composition::Outline{Qt::red, 3};
        item.textStyle.backdrop = Style::Backdrop{QColor(0, 0, 255), 10, 0};
        const ItemShape shape(item);
        const QImage image = renderAlone(item);
        // The backdrop fills the item's whole box, padding included.
        QCOMPARE(image.pixel(shape.rect().left() + 2, shape.rect().top() + 2), qRgb(0, 0, 255));
        // The words' height is rounded up to whole pixels and 10 pixels of padding are added above
        // and below. Taking off 1e-6 keeps a floating point remainder from adding a pixel:
        // 48.0000001 must give 48, not 49.
        QCOMPARE(shape.rect().height(), int(std::ceil(TextLayout::lay(item).words.height() - 1e-6)) + 20);
        int red = 0;
        int white = 0;
        for (int y = shape.rect().top(); y <= shape.rect().bottom(); ++y)
            for (int x = shape.rect().left(); x <= shape.rect().right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Red is counted with a margin because smoothed edges blend it with blue or white,
                // while white must match exactly.
                red += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60 ? 1 : 0;
                white += pixel == qRgb(255, 255, 255) ? 1 : 0;
            }
        QVERIFY(red > 50);
        QVERIFY(white > 50);
        // Outside the box nothing is drawn.
        QCOMPARE(image.pixel(shape.rect().left() - 3, shape.rect().top() - 3), qRgb(255, 255, 255));
    }

    void renderAtDrawsAtTheOutputSize()
    {
        Composition::Item item = textItem(QStringLiteral("清楚"), 20);
        item.left = 10;
        item.top = 10;
        Composition composition;
        composition.items = {item};
        // The source is 400 units wide and the output 1600 pixels, a factor of 4. Both images end
        // up with the same size and the letters in the same place, so their pixels can be
        // compared.
        const QRectF source(0, 0, 400, 400);
        const QImage large = Renderer::renderAt(composition, source, QSize(1600, 1600), Qt::white);
        const QImage stretched = Renderer::render(composition, QSize(400, 400), Qt::white)
                                     .scaled(1600, 1600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Drawn at four times the size the letters have hard edges: many
        // pixels are fully black, where the stretched picture has few.
        const auto black = [](const QImage &image) {
            // The first 300 pixels each way are enough: the item begins at 10 x 4 = 40 and its two
            // letters of 80 pixels end near 200.
            int count = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x)
                    count += qGray(image.pixel(x, y)) < 16 ? 1 : 0;
            return count;
        };
        // A ratio is required instead of a fixed count, since the number of black pixels depends
        // on the font. Both counts are printed on failure.
        QVERIFY2(black(large) > 2 * black(stretched),
                 qPrintable(QStringLiteral("%1 %2").arg(black(large)).arg(black(stretched))));
    }
};

// Text layout needs a running GUI application for its fonts, and the main() made here creates it
// before the first test.
QTEST_MAIN(TestTextLayout)
#include "test_text_layout.moc"
