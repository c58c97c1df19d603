// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition_model.h"
#include "document/item_shape.h"
#include "kit/font_substitutions.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// The captions' face: 黑体, bold, 21-pixel characters.
QFont captionFont()
{
    // The size is set in pixels, not points, so it does not follow the screen's resolution and the
    // pixel counts checked below keep their meaning.
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(21);
    font.setWeight(QFont::Bold);
    return font;
}

// Paints the scene on a transparent picture, so each pixel with some alpha was drawn by the scene.
// The helpers below that count and bound pixels rely on this.
QImage render(const CompositionModel &scene, QSize size = QSize(400, 200))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.paint(painter, image.rect());
    painter.end();
    return image;
}

// Counts every pixel that is not fully transparent, the faint ones of smoothed edges included.
int covered(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
    return count;
}

// Grows a rectangle by one pixel at a time. It starts as a null rectangle, which a union ignores,
// so a blank picture gives a null rectangle back.
QRect coveredBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A caption of the given text in red at (left, top).
int addCaption(CompositionModel &scene, const QString &text, int left = 100, int top = 60)
{
    Composition::Item item;
    item.kind = Composition::ItemKind::Caption;
    item.left = left;
    item.top = top;
    item.text = text;
    item.font = captionFont();
    item.colour = Qt::red;
    // The scene hands out the id; the other helpers need it to find the caption again.
    return scene.addItem(item);
}

// Gives the caption an outline (none takes it away), its words and colour kept.
void setOutline(CompositionModel &scene, int id, const std::optional<Composition::Outline> &outline)
{
    // A copy, so the words and font passed on do not refer into the scene while it changes them.
    // The result of the lookup is not checked: the id must be one that addCaption returned.
    const Composition::Item item = *scene.item(id);
    scene.setCaption(id, item.text, item.font, item.colour, outline);
}

// Returns a copy of the outline. The id must name an item in the scene.
std::optional<Composition::Outline> outlineOf(const CompositionModel &scene, int id)
{
    return scene.item(id)->outline;
}

// The ranges checked below follow from this width: 2 to 4 pixels for an edge of 3, and 8 to 10
// once it is zoomed to three times that.
const Composition::Outline kBlackOutline{QColor(Qt::black), 3.0};

}  // namespace

// Most of these tests build two scenes that differ in the outline alone and compare their
// pictures, so whatever differs comes from the outline.
class TestTextOutline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the substitutions are in place before a
    // caption's font is looked up.
    void initTestCase() { FontSubstitutions::install(); }

    // In a process whose screens are not scaled Qt hints each font as the
    // system configures it; the caption's letters are those of drawText there,
    // pixel for pixel, whatever fonts a line takes its letters from.
    void lettersAreThoseOfDrawText_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("italic");
        // 黑体 stands for a Chinese face with Latin letters of its own; DejaVu Sans
        // (hinted lightly by the usual configuration) takes its Chinese from another.
        const QString hei = QStringLiteral("黑体");
        const QString dejaVu = QStringLiteral("DejaVu Sans");
        QTest::newRow("latin") << hei << QStringLiteral("Pelmora gif") << false;
        QTest::newRow("chinese") << hei << QStringLiteral("你好呀") << false;
        QTest::newRow("mixed on one line") << hei << QStringLiteral("Hi 你好 Pelmora 早上好!") << false;
        QTest::newRow("two lines") << hei << QStringLiteral("第一行 one\nsecond 第二行") << false;
        QTest::newRow("italic") << hei << QStringLiteral("Wow 哇 fly") << true;
        QTest::newRow("latin face") << dejaVu << QStringLiteral("Pelmora gif") << false;
        QTest::newRow("latin face, chinese from another")
            << dejaVu << QStringLiteral("Hi 你好 Pelmora 早上好!") << false;
        QTest::newRow("latin face, italic, two lines") << dejaVu << QStringLiteral("Wow 哇\nfly 飞") << true;
    }

    // Draws the caption once through ItemShape and once with plain QPainter calls, then compares
    // the two pictures exactly.
    void lettersAreThoseOfDrawText()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        QFETCH(bool, italic);
        Composition::Item item;
        item.kind = Composition::ItemKind::Caption;
        // No scene takes this item in, so the id is given by hand.
        item.id = Composition::kFirstCaptionId;
        item.text = text;
        item.font = captionFont();
        item.font.setFamily(family);
        item.font.setItalic(italic);
        item.colour = QColor(30, 90, 200);
        const QImage drawn = ItemShape(item).drawnPicture();
        QVERIFY(!drawn.isNull());

        // Takes its size from the shape's picture, so the comparison below is about the letters
        // and where they stand, not about the size.
        QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        for (int pass = 0; pass < 2; ++pass) {  // the second drawing, as the shape's is
            expected.fill(Qt::transparent);
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(item.font);
            painter.setPen(item.colour);
            // drawText places its point on the baseline, so the first line goes one ascent down
            // and each further line one line spacing lower. The item's own font sets these
            // distances, even for letters taken from another font.
            const QFontMetricsF metrics(item.font);
            qreal baseline = metrics.ascent();
            // drawText at a point does not break lines, so the text is split here.
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                painter.drawText(QPointF(0, baseline), line);
                baseline += metrics.lineSpacing();
            }
        }
        // Without this, two blank pictures would pass as equal.
        QVERIFY(covered(expected) > 0);
        // QImage compares formats as well as pixels, so both sides are brought to one format
        // first.
        QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }

    // Draws the same words at the same place with and without the outline and compares the
    // pictures pixel by pixel.
    void outlineCoversMoreAndKeepsTheFill()
    {
        CompositionModel plainScene;
        addCaption(plainScene, QStringLiteral("输入文字 Hi"));
        CompositionModel outlinedScene;
        const int id = addCaption(outlinedScene, QStringLiteral("输入文字 Hi"));
        setOutline(outlinedScene, id, kBlackOutline);

        const QImage plain = render(plainScene);
        const QImage outlined = render(outlinedScene);
        // At least 30 percent more pixels: if the plain caption covers 1000, the outlined one must
        // cover more than 1300.
        QVERIFY2(covered(outlined) > covered(plain) * 13 / 10,
                 qPrintable(QStringLiteral("%1 vs %2").arg(covered(outlined)).arg(covered(plain))));

        // Inside the letters (pixels the plain caption fills completely) the fill stays red.
        int inside = 0;
        int keptRed = 0;
        int black = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb before = plain.pixel(x, y);
                const QRgb after = outlined.pixel(x, y);
                // Counted before the skip below, because much of the edge lies where the plain
                // caption drew nothing.
                if (qAlpha(after) == 255 && qRed(after) < 40 && qGreen(after) < 40 && qBlue(after) < 40)
                    ++black;
                // Half-covered pixels at a letter's rim are left out: there the outline may
                // rightly show through the fill.
                if (before != qRgba(255, 0, 0, 255))
                    continue;
                ++inside;
                keptRed += after == before ? 1 : 0;
            }
        }
        // Enough pixels for the share below to mean something.
        QVERIFY(inside > 200);
        // Whole-number arithmetic: of 250 inside pixels 242 must stay exactly red, so 8 may
        // differ.
        QVERIFY2(keptRed >= inside * 97 / 100, qPrintable(QStringLiteral("%1 of %2").arg(keptRed).arg(inside)));
        // The edge is there, in its colour, around the letters.
        QVERIFY(black > inside / 2);

        // About 3 px on every side of the letters, past the text box where needed.
        const QRect plainBounds = coveredBounds(plain);
        // With the plain letters starting at x = 101 and the outlined ones at 98, the difference
        // is 3; one pixel either way is allowed for smoothing. The lower side is held by the
        // contains check alone.
        const QRect outlinedBounds = coveredBounds(outlined);
        QVERIFY(outlinedBounds.contains(plainBounds));
        QVERIFY(plainBounds.left() - outlinedBounds.left() >= 2 && plainBounds.left() - outlinedBounds.left() <= 4);
        QVERIFY(plainBounds.top() - outlinedBounds.top() >= 2 && plainBounds.top() - outlinedBounds.top() <= 4);
        QVERIFY(outlinedBounds.right() - plainBounds.right() >= 2 && outlinedBounds.right() - plainBounds.right() <= 4);
        // The object's geometry and what hits it do not change.
        QCOMPARE(outlinedScene.itemRect(id), plainScene.itemRect(id));
    }

    // Both captions get the same zoom, so the shift of the left side is the edge's width alone: 3
    // pixels times 3 is 9, give or take one.
    void outlineGrowsWithTheZoom()
    {
        CompositionModel plainScene;
        const int plainId = addCaption(plainScene, QStringLiteral("字"));
        plainScene.setItemZoom(plainId, 3000, 3000);
        CompositionModel outlinedScene;
        const int id = addCaption(outlinedScene, QStringLiteral("字"));
        setOutline(outlinedScene, id, kBlackOutline);
        outlinedScene.setItemZoom(id, 3000, 3000);
        const QRect plainBounds = coveredBounds(render(plainScene));
        const QRect outlinedBounds = coveredBounds(render(outlinedScene));
        const int grown = plainBounds.left() - outlinedBounds.left();
        QVERIFY2(grown >= 8 && grown <= 10, qPrintable(QString::number(grown)));
    }

    // Setting an outline and taking it away must leave no trace in the picture, compared here with
    // a caption that never had one.
    void withoutAnOutlineTextIsDrawnAsBefore()
    {
        CompositionModel plainScene;
        addCaption(plainScene, QStringLiteral("输入文字"));
        CompositionModel scene;
        const int id = addCaption(scene, QStringLiteral("输入文字"));
        QVERIFY(!outlineOf(scene, id).has_value());
        setOutline(scene, id, kBlackOutline);
        setOutline(scene, id, std::nullopt);
        QVERIFY(!outlineOf(scene, id).has_value());
        QCOMPARE(render(scene), render(plainScene));
        // A width of 0 draws no edge either.
        setOutline(scene, id, Composition::Outline{QColor(Qt::black), 0});
        QCOMPARE(render(scene), render(plainScene));
    }

    void outlineGoesAroundNewWordsAndColour()
    {
        CompositionModel scene;
        const int id = addCaption(scene, QStringLiteral("输入文字"));
        setOutline(scene, id, Composition::Outline{QColor(Qt::white), 3.0});
        // setCaption replaces the outline along with the words, so a caller who wants to keep it
        // has to pass the present one in again.
        scene.setCaption(id, QStringLiteral("新的字"), captionFont(), QColor(Qt::green), outlineOf(scene, id));
        QVERIFY(outlineOf(scene, id).has_value());
        QCOMPARE(outlineOf(scene, id)->colour, QColor(Qt::white));
        QCOMPARE(outlineOf(scene, id)->width, 3.0);

        // White edge around green letters.
        const QImage image = render(scene);
        bool white = false;
        bool green = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only opaque, unmixed colours count, so each must fill at least one whole pixel;
                // blends where the edge meets the letters do not.
                white = white || image.pixel(x, y) == qRgba(255, 255, 255, 255);
                green = green || image.pixel(x, y) == qRgba(0, 255, 0, 255);
            }
        }
        QVERIFY(white && green);
    }

    void changedAreasCoverTheOutline()
    {
        CompositionModel scene;
        const int id = addCaption(scene, QStringLiteral("输入文字"));
        // Created after the caption is added, so the signal for adding it is not recorded.
        QSignalSpy changed(&scene, &CompositionModel::changed);
        setOutline(scene, id, kBlackOutline);
        QCOMPARE(changed.size(), 1);
        // Measured from the painted picture, so the announced area is checked against what was
        // really drawn, edge included.
        const QRect drawn = coveredBounds(render(scene));
        QVERIFY(changed.at(0).at(0).toRect().contains(drawn));

        // Moving it away repaints where the edge was; taking the edge away too.
        changed.clear();
        scene.moveItem(id, 200, 120);
        QCOMPARE(changed.size(), 1);
        QVERIFY(changed.at(0).at(0).toRect().contains(drawn));
        // Taken while the edge is still there; once it is removed its extent can no longer be
        // measured.
        const QRect moved = coveredBounds(render(scene));
        changed.clear();
        setOutline(scene, id, std::nullopt);
        QCOMPARE(changed.size(), 1);
        QVERIFY(changed.at(0).at(0).toRect().contains(moved));
    }
};

// Supplies main() with the application object that fonts and text drawing need.
QTEST_MAIN(TestTextOutline)
#include "test_text_outline.moc"
