// SPDX-License-Identifier: GPL-3.0-or-later
// ShapeOutline at any width (an item's outline drawn at a large output size
// goes past the sticker border's 20 px): full within the width, none past the
// next pixel, checked against the distance to a single dot counted directly.

#include "runtime/shape_outline.h"

#include <QGuiApplication>
#include <QtTest>

class TestShapeOutline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coverageReachesTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1") << 1;
        QTest::newRow("20") << 20;
        QTest::newRow("25") << 25;
        QTest::newRow("40") << 40;
    }

    // One opaque pixel at (50, 40): a pixel's coverage is full when its
    // centre lies within `width` of the dot's, none from `width` + 1 on,
    // and falls between without rising.
    void coverageReachesTheWidth()
    {
        QFETCH(int, width);
        QImage dot(101, 91, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        dot.setPixel(50, 40, qRgba(0, 0, 0, 255));
        const QImage cover = ShapeOutline::coverage(dot, width);
        QCOMPARE(cover.size(), dot.size());
        for (int y = 0; y < cover.height(); ++y) {
            for (int x = 0; x < cover.width(); ++x) {
                const qint64 d2 = qint64(x - 50) * (x - 50) + qint64(y - 40) * (y - 40);
                const int c = cover.constScanLine(y)[x];
                if (d2 <= qint64(width) * width)
                    QCOMPARE(c, 255);
                else if (d2 >= qint64(width + 1) * (width + 1))
                    QCOMPARE(c, 0);
                else if (c <= 0 || c >= 255)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) at %3 covers %4").arg(x).arg(y).arg(d2).arg(c)));
            }
        }
    }

    // A half-opaque pixel is no shape; a width of 0 or a null picture draws nothing.
    void onlyHalfOpaquePixelsAreTheShape()
    {
        QImage faint(9, 9, QImage::Format_ARGB32_Premultiplied);
        faint.fill(Qt::transparent);
        faint.setPixel(4, 4, qRgba(0, 0, 0, 127));
        const QImage drawn = ShapeOutline::drawn(faint, 3, Qt::white);
        QCOMPARE(drawn, faint);
        faint.setPixel(4, 4, qRgba(0, 0, 0, 128));
        QCOMPARE(qAlpha(ShapeOutline::drawn(faint, 3, Qt::white).pixel(1, 4)), 255);
        QVERIFY(ShapeOutline::coverage(faint, 0).isNull());
        QVERIFY(ShapeOutline::coverage(QImage(), 3).isNull());
        QCOMPARE(ShapeOutline::drawn(faint, 0, Qt::white), faint);
    }
};

QTEST_MAIN(TestShapeOutline)
#include "test_shape_outline.moc"
