// SPDX-License-Identifier: GPL-3.0-or-later
// An item's soft shadow: its pixels at the canvas's size and at twice it
// (offset and blur doubled), exactly, under the item and under its outline.

#include "document/renderer.h"
#include "runtime/shape_shadow.h"
#include "support/test_pictures.h"

#include <QGuiApplication>
#include <QtTest>

#include <vector>

namespace {

// A canvas of 120 x 120 holding one opaque red square of `side` at (left, top).
Composition squareOn(int side, int left, int top, std::optional<Composition::ItemShadow> shadow,
                     std::optional<Composition::ItemOutline> outline = std::nullopt)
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
    item.shadow = shadow;
    item.shapeOutline = outline;
    composition.items.append(item);
    return composition;
}

// The shadow's alpha over a w x h picture whose shape is the square
// [left, left + side)² moved by (dx, dy), blurred as ShapeShadow documents,
// each box summed from scratch.
std::vector<int> expectedShadow(int w, int h, int left, int top, int side, int dx, int dy, int blur, int strength)
{
    std::vector<int> values(size_t(w * h), 0);
    for (int y = top + dy; y < top + dy + side; ++y)
        for (int x = left + dx; x < left + dx + side; ++x)
            values[size_t(y * w + x)] = 255;
    int radii[3];
    ShapeShadow::passRadii(blur, radii);
    for (const int r : radii) {
        if (r <= 0)
            continue;
        const int box = 2 * r + 1;
        for (const bool rows : {true, false}) {
            std::vector<int> next(values.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int sum = 0;
                    for (int i = -r; i <= r; ++i) {
                        const int sx = rows ? x + i : x;
                        const int sy = rows ? y : y + i;
                        if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                            sum += values[size_t(sy * w + sx)];
                    }
                    next[size_t(y * w + x)] = (2 * sum + box) / (2 * box);
                }
            values = next;
        }
    }
    for (int &value : values)
        value = (strength * value + 127) / 255;
    return values;
}

// Every pixel of the square is its red, every other the shadow's black at the
// expected alpha.
void checkShadow(const QImage &picture, int left, int top, int side, int dx, int dy, int blur, int strength)
{
    const std::vector<int> alpha =
        expectedShadow(picture.width(), picture.height(), left, top, side, dx, dy, blur, strength);
    int shaded = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const bool square = x >= left && x < left + side && y >= top && y < top + side;
            const QRgb expected =
                square ? qRgba(255, 0, 0, 255) : qPremultiply(qRgba(0, 0, 0, alpha[size_t(y * picture.width() + x)]));
            if (pixel != expected)
                QFAIL(qPrintable(
                    QStringLiteral("(%1, %2) is %3, not %4").arg(x).arg(y).arg(pixel, 8, 16).arg(expected, 8, 16)));
            shaded += !square && qAlpha(pixel) > 0;
        }
    QVERIFY(shaded > 0);
}

}  // namespace

class TestItemShadow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shadowPixelsAtOneAndTwice_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("strength");
        QTest::newRow("the program's own") << 4 << 4 << 6 << 110;
        QTest::newRow("hard, up left") << -3 << -5 << 0 << 255;
        QTest::newRow("soft, right") << 7 << 0 << 11 << 180;
        QTest::newRow("below, widest blur") << 0 << 2 << Composition::ItemShadow::kMaxBlur << 90;
    }

    void shadowPixelsAtOneAndTwice()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, blur);
        QFETCH(int, strength);
        const Composition composition =
            squareOn(20, 50, 40, Composition::ItemShadow{dx, dy, blur, QColor(0, 0, 0, strength)});
        const QImage once = Renderer::render(composition, composition.canvasSize, Qt::transparent);
        QVERIFY(!once.isNull());
        checkShadow(once.convertToFormat(QImage::Format_ARGB32_Premultiplied), 50, 40, 20, dx, dy, blur, strength);
        const QImage twice = Renderer::renderAt(composition, QRectF(0, 0, 120, 120), QSize(240, 240), Qt::transparent);
        QVERIFY(!twice.isNull());
        checkShadow(twice.convertToFormat(QImage::Format_ARGB32_Premultiplied), 100, 80, 40, 2 * dx, 2 * dy, 2 * blur,
                    strength);
    }

    // The shadow lies under the outline as well: the outline's pixels as
    // without a shadow, the shadow past them.
    void theShadowLiesUnderTheOutline()
    {
        const Composition::ItemOutline outline{3, QColor(0, 0, 255)};
        const Composition outlined = squareOn(20, 50, 40, std::nullopt, outline);
        const Composition both = squareOn(20, 50, 40, Composition::ItemShadow{6, 6, 0, QColor(0, 0, 0, 255)}, outline);
        const QImage bare = Renderer::render(outlined, outlined.canvasSize, Qt::transparent);
        const QImage shaded = Renderer::render(both, both.canvasSize, Qt::transparent);
        int under = 0;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x)
                if (qAlpha(bare.pixel(x, y)) == 255) {
                    QCOMPARE(shaded.pixel(x, y), bare.pixel(x, y));
                    ++under;
                }
        QVERIFY(under > 20 * 20);
        // Past the outline's bottom-right corner (it reaches 3 px), the square of outline and shape moved by 6.
        QCOMPARE(shaded.pixel(50 + 20 + 3 + 2, 40 + 20 + 3 + 2), qRgba(0, 0, 0, 255));
        QCOMPARE(qAlpha(bare.pixel(50 + 20 + 3 + 2, 40 + 20 + 3 + 2)), 0);
        QCOMPARE(qAlpha(shaded.pixel(50 - 4, 40 - 4)), 0);
    }

    // A shadow of no strength draws what no shadow draws.
    void aClearShadowIsNone()
    {
        const Composition bare = squareOn(20, 50, 40, std::nullopt);
        const Composition clear = squareOn(20, 50, 40, Composition::ItemShadow{4, 4, 6, QColor(0, 0, 0, 0)});
        QCOMPARE(Renderer::render(clear, clear.canvasSize, Qt::transparent),
                 Renderer::render(bare, bare.canvasSize, Qt::transparent));
    }
};

QTEST_MAIN(TestItemShadow)
#include "test_item_shadow.moc"
