// SPDX-License-Identifier: GPL-3.0-or-later
// The soft shadow of a shape: the box passes' radii, the blur against sums
// worked by hand and against a plain reference that adds every box up anew,
// the shadow's offset, strength and colour, and the picture laid over it.

#include "runtime/shape_shadow.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

// The blur as ShapeShadow documents it, each box summed from scratch.
std::vector<int> referenceBlur(std::vector<int> values, int w, int h, int radius)
{
    int radii[3];
    ShapeShadow::passRadii(radius, radii);
    for (const int r : radii) {
        if (r <= 0)
            continue;
        const int box = 2 * r + 1;
        std::vector<int> next(values.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int i = x - r; i <= x + r; ++i)
                    if (i >= 0 && i < w)
                        sum += values[size_t(y * w + i)];
                next[size_t(y * w + x)] = (2 * sum + box) / (2 * box);
            }
        values = next;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int j = y - r; j <= y + r; ++j)
                    if (j >= 0 && j < h)
                        sum += values[size_t(j * w + x)];
                next[size_t(y * w + x)] = (2 * sum + box) / (2 * box);
            }
        values = next;
    }
    return values;
}

QImage grey(const std::vector<int> &values, int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(values[size_t(y * w + x)]);
    return image;
}

}  // namespace

class TestShapeShadow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passRadii_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<QList<int>>("radii");
        QTest::newRow("0") << 0 << QList<int>{0, 0, 0};
        QTest::newRow("1") << 1 << QList<int>{1, 0, 0};
        QTest::newRow("2") << 2 << QList<int>{1, 1, 0};
        QTest::newRow("6") << 6 << QList<int>{2, 2, 2};
        QTest::newRow("7") << 7 << QList<int>{3, 2, 2};
        QTest::newRow("20") << 20 << QList<int>{7, 7, 6};
        QTest::newRow("negative") << -3 << QList<int>{0, 0, 0};
    }

    void passRadii()
    {
        QFETCH(int, radius);
        QFETCH(QList<int>, radii);
        int got[3];
        ShapeShadow::passRadii(radius, got);
        QCOMPARE((QList<int>{got[0], got[1], got[2]}), radii);
    }

    // One dot of 255 blurred over one pixel: a box of three along the row
    // (255 / 3 = 85 each) and then along the columns (85 / 3 = 28.3, 28).
    void aDotByHand()
    {
        QImage dot(7, 7, QImage::Format_Grayscale8);
        dot.fill(0);
        dot.scanLine(3)[3] = 255;
        const QImage once = ShapeShadow::blurred(dot, 1);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool near = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1;
                QCOMPARE(int(once.constScanLine(y)[x]), near ? 28 : 0);
            }
        // Two pixels: two passes of one. Along the rows the 3 x 3 of 28 becomes
        // 9, 19, 28, 19, 9 (28 / 3, 56 / 3, 84 / 3, rounded), then along the columns
        // the middle stays 28, the row above it 19 and the corner (0, 0, 9) 3.
        const QImage twice = ShapeShadow::blurred(dot, 2);
        QCOMPARE(int(twice.constScanLine(3)[3]), 28);
        QCOMPARE(int(twice.constScanLine(2)[3]), 19);
        QCOMPARE(int(twice.constScanLine(1)[3]), 9);
        QCOMPARE(int(twice.constScanLine(1)[1]), 3);
        QCOMPARE(int(twice.constScanLine(0)[0]), 0);
    }

    void blurEqualsTheReference_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one") << 1 << 17 << 9;
        QTest::newRow("three") << 3 << 30 << 21;
        QTest::newRow("seven") << 7 << 40 << 33;
        QTest::newRow("twenty") << 20 << 64 << 50;
        QTest::newRow("wider than the picture") << 20 << 5 << 3;
    }

    void blurEqualsTheReference()
    {
        QFETCH(int, radius);
        QFETCH(int, width);
        QFETCH(int, height);
        QRandomGenerator random(quint32(radius * 1000 + width));
        std::vector<int> values(size_t(width * height));
        for (int &value : values)
            value = random.bounded(3) == 0 ? 255 : int(random.bounded(256));
        const QImage got = ShapeShadow::blurred(grey(values, width, height), radius);
        QCOMPARE(got, grey(referenceBlur(values, width, height, radius), width, height));
    }

    void shadowIsMovedAndColoured_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("down right, grey") << 3 << 2 << QColor(0, 0, 0, 128);
        QTest::newRow("up left, red") << -2 << -1 << QColor(255, 0, 0, 200);
        QTest::newRow("off the picture") << 12 << 0 << QColor(0, 0, 0, 255);
        QTest::newRow("clear") << 1 << 1 << QColor(0, 0, 0, 0);
    }

    void shadowIsMovedAndColoured()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(QColor, colour);
        QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // A 2 x 2 square at (4, 4), half opaque at (5, 5).
        for (int y = 4; y < 6; ++y)
            for (int x = 4; x < 6; ++x)
                picture.setPixel(x, y, x == 5 && y == 5 ? qRgba(0, 0, 128, 128) : qRgba(0, 0, 255, 255));
        const QImage shadow = ShapeShadow::shadow(picture, dx, dy, 0, colour);
        QCOMPARE(shadow.size(), picture.size());
        QCOMPARE(shadow.format(), QImage::Format_ARGB32_Premultiplied);
        const int strength = colour.alpha();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const int fx = x - dx;
                const int fy = y - dy;
                const bool inside = fx >= 4 && fx < 6 && fy >= 4 && fy < 6;
                const int shape = inside ? (fx == 5 && fy == 5 ? 128 : 255) : 0;
                const int a = (strength * shape + 127) / 255;
                const QRgb expected = qRgba((colour.red() * a + 127) / 255, (colour.green() * a + 127) / 255,
                                            (colour.blue() * a + 127) / 255, a);
                if (shadow.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(shadow.pixel(x, y), 8, 16)
                                         .arg(expected, 8, 16)));
            }
    }

    // The picture lies over its shadow: its opaque pixels as they were, the
    // shadow beside them, a clear one under the half-opaque pixel.
    void thePictureLiesOverItsShadow()
    {
        QImage picture(12, 12, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x)
                picture.setPixel(x, y, qRgba(255, 0, 0, 255));
        const QImage drawn = ShapeShadow::drawn(picture, 4, 4, 1, QColor(0, 0, 0, 255));
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x)
                QCOMPARE(drawn.pixel(x, y), qRgba(255, 0, 0, 255));
        const QImage shadow = ShapeShadow::shadow(picture, 4, 4, 1, QColor(0, 0, 0, 255));
        QCOMPARE(drawn.pixel(8, 8), shadow.pixel(8, 8));
        QCOMPARE(qAlpha(drawn.pixel(8, 8)), 255);  // the middle of the moved square stays whole
        // The edge of the moved square, one pixel out: a third of the box along the row, whole along the column.
        QCOMPARE(qAlpha(drawn.pixel(10, 8)), (2 * 255 + 3) / 6);
        QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
        QVERIFY(ShapeShadow::shadow(QImage(), 1, 1, 1, Qt::black).isNull());
    }
};

QTEST_GUILESS_MAIN(TestShapeShadow)
#include "test_shape_shadow.moc"
