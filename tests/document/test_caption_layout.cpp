// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/caption_layout.h"
#include "document/composition.h"
#include "document/composition_model.h"
#include "document/item_shape.h"
#include "document/renderer.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {

// The captions as the canvas starts them: bold 21 px, caption 1 at (170, 350),
// caption 2 at (80, 350); caption 1 red, caption 2 blue, so their ink can be
// told apart.
Composition captions(const QString &first, const QString &second, bool outlined = false)
{
    // The size is set in pixels, not points, so the widths these tests count on do not change with
    // the screen's resolution. A full-width character is about one font size wide, so n of them
    // take roughly n x 21 px.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(21);
    font.setBold(true);
    Composition composition;
    const auto caption = [&](int id, int left, const QString &text, const QColor &colour) {
        Composition::Item item;
        item.id = id;
        item.kind = Composition::ItemKind::Caption;
        item.left = left;
        item.top = 350;
        item.text = text;
        item.font = font;
        item.colour = colour;
        // The black outline widens what is painted but is taken by neither ink predicate below,
        // since its channels are equal. Picture measurements therefore see the coloured fill
        // alone.
        if (outlined)
            item.outline = Composition::Outline{Qt::black, 2};
        return item;
    };
    composition.items << caption(Composition::kFirstCaptionId, 170, first, Qt::red)
                      << caption(Composition::kSecondCaptionId, 80, second, Qt::blue);
    return composition;
}

// Compares channels rather than matching pure red, so smoothed edges count too. Red half blended
// with white, (255, 128, 128), leads by 127 and is taken; a faint (255, 200, 200) leads by 55 and
// is not. White and black lead by 0.
bool reddish(QRgb p)
{
    return qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60;
}

// The mirror of reddish(). No pixel can satisfy both, because red would have to exceed blue and
// blue exceed red, so the two captions are measured independently in one picture.
bool bluish(QRgb p)
{
    return qBlue(p) - qRed(p) > 60 && qBlue(p) - qGreen(p) > 60;
}

// The bounds of the pixels of the picture the predicate takes.
QRect inked(const QImage &image, bool (*ink)(QRgb))
{
    // Starts as a null rectangle, and uniting with a null one gives the other operand, so the
    // first hit sets the bounds. With no hit the result stays empty, which callers check before
    // they compare positions.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Searches the list of items the layout wants drawn differently. An empty result means that the
// caption is drawn as the composition holds it, not that the id is unknown. The item is copied
// out, since the list is a temporary that ends with the loop.
std::optional<Composition::Item> drawnAs(const Composition &composition, int id)
{
    for (const Composition::Item &item : CaptionLayout::fitted(composition))
        if (item.id == id)
            return item;
    return std::nullopt;
}

// Gives the painted bounds whether or not the layout moved the item, falling back to the
// composition's own one. The id must exist in the composition, because that pointer is
// dereferenced without a check.
QRect paintedAs(const Composition &composition, int id)
{
    const std::optional<Composition::Item> moved = drawnAs(composition, id);
    return ItemShape(moved ? *moved : *composition.item(id)).paintedRect();
}

}  // namespace

// Checks the caption layout at three levels: the list CaptionLayout::fitted() returns, the ink in
// a rendered picture, and the areas and item boxes CompositionModel reports. Qt Test runs each
// private slot as a test, and one with a matching _data slot once per row.
class TestCaptionLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows where nothing needs to move. The captions start 90 px apart, and four characters take
    // about 84 px, so caption 2 just stays left of caption 1. Ten characters from 170 end near
    // 380, still inside.
    void captionsThatFitStandAsPlaced_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("outlined");
        QTest::newRow("the starting words") << QStringLiteral("输入文字") << QStringLiteral("输入文字") << false;
        QTest::newRow("three characters each, outlined") << QStringLiteral("别催了") << QStringLiteral("在写了") << true;
        QTest::newRow("caption 2 of four characters") << QStringLiteral("好") << QStringLiteral("一二三四") << false;
        QTest::newRow("caption 1 alone, long but inside")
            << QStringLiteral("一二三四五六七八九十") << QString() << false;
        QTest::newRow("both empty") << QString() << QString() << false;
    }

    void captionsThatFitStandAsPlaced()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, outlined);
        const Composition composition = captions(first, second, outlined);
        QVERIFY(CaptionLayout::fitted(composition).isEmpty());
        // Nothing moves on the canvas either: no area beyond the caption's own
        // is drawn again when one is typed (the sticker pixel fixtures hold the
        // pixels of such captions exactly).
        CompositionModel model;
        model.setComposition(composition);
        QSignalSpy changed(&model, &CompositionModel::changed);
        const Composition::Item &firstItem = *model.item(Composition::kFirstCaptionId);
        // Only the colour changes, so words and layout stay the same while the model still has
        // something to announce. The spy then shows how far the redrawing reaches.
        model.setCaption(Composition::kFirstCaptionId, first, firstItem.font, Qt::darkRed, firstItem.outline);
        QRect redrawn;
        for (const QList<QVariant> &signal : std::as_const(changed))
            redrawn |= signal.first().toRect();
        QVERIFY(!redrawn.intersects(model.shape(Composition::kSecondCaptionId).rect()) || second.isEmpty()
                || first.isEmpty());
    }

    // The batch render's pair 别催了 / 在写了: caption 2 stands left of
    // caption 1 (their places), so the line reads 在写了 别催了.
    void fittingCaptionsKeepTheirOrderOnTheLine()
    {
        const Composition composition = captions(QStringLiteral("别催了"), QStringLiteral("在写了"));
        const QImage image = Renderer::render(composition, composition.canvasSize, Qt::white);
        const QRect first = inked(image, reddish);
        const QRect second = inked(image, bluish);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // Caption 2's last inked column must lie before caption 1's first one, so neither touching
        // nor overlapping ink passes.
        QVERIFY(second.right() < first.left());
        // Integer division compares the tops in bands of 10 px, because different characters start
        // at slightly different heights: 352 and 357 both give 35. A line one font size lower, at
        // 373, gives 37.
        QCOMPARE(first.top() / 10, second.top() / 10);
    }

    // Rows that need a new layout. Fifteen characters take about 315 px and fit on a line once
    // moved, so nothing shrinks, while sixty take about 1260 px and can fit only if made smaller.
    // Six characters from 80 reach about 206, past caption 1's start at 170.
    void captionsThatDoNotFitAreNeverCut_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("outlined");
        QTest::addColumn<bool>("shrunk");  // whether a caption had to be made smaller
        const QString fifteen = QStringLiteral("一二三四五六七八九十甲乙丙丁戊");
        QTest::newRow("two 15-character captions") << fifteen << fifteen << false << false;
        QTest::newRow("two 15-character captions, outlined") << fifteen << fifteen << true << false;
        QTest::newRow("caption 2 runs into caption 1")
            << QStringLiteral("别催了") << QStringLiteral("在写了在写了") << false << false;
        QTest::newRow("caption 1 runs off the right") << QStringLiteral("一二三四五六七八九十甲乙") << QString() << false
                                                      << false;
        QTest::newRow("one very long caption")
            << QString(60, QChar(0x5B57)) << QStringLiteral("在写了") << false << true;
        QTest::newRow("two very long captions, outlined")
            << QString(40, QLatin1Char('W')) << QString(50, QChar(0x5B57)) << true << true;
    }

    void captionsThatDoNotFitAreNeverCut()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, outlined);
        QFETCH(bool, shrunk);
        const Composition composition = captions(first, second, outlined);
        QVERIFY(!CaptionLayout::fitted(composition).isEmpty());
        // Item positions count from the area's own corner, so the area is moved to the origin for
        // this comparison. The picture is measured in canvas pixels, which is why the area keeps
        // its position further down.
        const QRect area(QPoint(0, 0), composition.area.size());
        // Laid out: each painted inside the area, the two clear of each other.
        const QRect one = paintedAs(composition, Composition::kFirstCaptionId);
        const QRect two = paintedAs(composition, Composition::kSecondCaptionId);
        QVERIFY2(area.contains(one), qPrintable(QStringLiteral("caption 1 at %1,%2 %3x%4").arg(one.x()).arg(one.y()).arg(one.width()).arg(one.height())));
        if (!second.isEmpty()) {
            QVERIFY(area.contains(two));
            QVERIFY(!one.intersects(two));
            // On separate lines, the first above.
            QVERIFY(one.bottom() < two.top());
        }
        // Zoom is in thousandths, so 1000 is full size and anything below it means that a caption
        // was made smaller. One shrunk caption is enough to set the flag.
        bool anyShrunk = false;
        for (const Composition::Item &item : CaptionLayout::fitted(composition))
            anyShrunk = anyShrunk || item.zoomH < 1000;
        QCOMPARE(anyShrunk, shrunk);

        // The ink in the picture: disjoint, and clear of the canvas's edges,
        // so no letter is cut.
        const QImage image = Renderer::render(composition, composition.canvasSize, Qt::white);
        const QRect inkedOne = inked(image, reddish);
        const QRect inkedTwo = inked(image, bluish);
        const QRect shown = composition.area.intersected(QRect(QPoint(0, 0), composition.canvasSize));
        QVERIFY(!inkedOne.isEmpty());
        // The visible area is narrowed by one pixel on each side. A letter cut by the edge would
        // leave ink in the outermost row or column, so ink there fails.
        QVERIFY(shown.adjusted(1, 1, -1, -1).contains(inkedOne));
        if (!second.isEmpty()) {
            QVERIFY(!inkedTwo.isEmpty());
            QVERIFY(shown.adjusted(1, 1, -1, -1).contains(inkedTwo));
            QVERIFY(!inkedOne.intersects(inkedTwo));
        }
    }

    // The composition keeps what the user placed; only the drawing moves.
    void theCompositionKeepsThePlaces()
    {
        // Thirty characters take about 630 px, too wide for a line at full size, so the drawn copy
        // has to be shrunk and the difference from the stored item is visible.
        Composition composition = captions(QString(30, QChar(0x5B57)), QStringLiteral("在写了"));
        const Composition before = composition;
        Renderer::render(composition, composition.canvasSize, Qt::white);
        const std::optional<Composition::Item> drawn = drawnAs(composition, Composition::kFirstCaptionId);
        QVERIFY(drawn);
        QCOMPARE(composition.item(Composition::kFirstCaptionId)->left, 170);
        QCOMPARE(composition.item(Composition::kFirstCaptionId)->zoomH, 1000);
        QVERIFY(drawn->zoomH < 1000);
    }

    // Typing a long caption moves the other one on the canvas: both places
    // are drawn again.
    void theCanvasRedrawsACaptionTheOtherMoves()
    {
        const Composition start = captions(QStringLiteral("别催了"), QStringLiteral("在写了"));
        CompositionModel model;
        model.setComposition(start);
        const QRect firstAsPlaced = model.shape(Composition::kFirstCaptionId).paintedRect();
        QSignalSpy changed(&model, &CompositionModel::changed);
        const Composition::Item &second = *model.item(Composition::kSecondCaptionId);
        // Twenty characters from 80 reach about 500 and so run into caption 1, which forces the
        // layout to move a caption whose own item was not edited.
        model.setCaption(Composition::kSecondCaptionId, QString(20, QChar(0x5B57)), second.font, second.colour,
                         second.outline);
        QRect redrawn;
        for (const QList<QVariant> &signal : std::as_const(changed))
            redrawn |= signal.first().toRect();
        const QRect firstNow = paintedAs(model.composition(), Composition::kFirstCaptionId);
        QVERIFY(firstNow != firstAsPlaced);
        // The old place has to be repainted to clear the ink left there, and the new one to show
        // the caption. Missing either leaves a stale or absent caption on the canvas.
        QVERIFY(redrawn.contains(firstAsPlaced));
        QVERIFY(redrawn.contains(firstNow));
        // What is hit and where the handles go is where it is drawn.
        const QRect firstBox = ItemShape(*drawnAs(model.composition(), Composition::kFirstCaptionId)).rect();
        QCOMPARE(model.itemRect(Composition::kFirstCaptionId), firstBox);
        QCOMPARE(model.itemLeft(Composition::kFirstCaptionId), firstBox.left());
        QCOMPARE(model.itemTop(Composition::kFirstCaptionId), firstBox.top());
        QCOMPARE(model.itemAt(firstBox.center()), Composition::kFirstCaptionId);
        QCOMPARE(model.item(Composition::kFirstCaptionId)->top, 350);  // the place it keeps
        // Back to short words: the first caption is drawn where it was placed again.
        changed.clear();
        model.setCaption(Composition::kSecondCaptionId, QStringLiteral("在写了"), second.font, second.colour,
                         second.outline);
        // The union starts over along with the cleared spy. Rectangles left from the first edit
        // would otherwise satisfy the two checks below on their own.
        redrawn = QRect();
        for (const QList<QVariant> &signal : std::as_const(changed))
            redrawn |= signal.first().toRect();
        QVERIFY(CaptionLayout::fitted(model.composition()).isEmpty());
        QVERIFY(redrawn.contains(firstNow));
        QVERIFY(redrawn.contains(firstAsPlaced));
        QCOMPARE(model.itemRect(Composition::kFirstCaptionId), model.shape(Composition::kFirstCaptionId).rect());
    }
};

// Supplies main() with the application object that fonts and painting need. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCaptionLayout)
#include "test_caption_layout.moc"
