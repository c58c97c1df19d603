// SPDX-License-Identifier: GPL-3.0-or-later
// The bounding-box scan against the plain one that looks at every pixel.

#include "export/pixel_bounds.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QTest>

namespace {

using Points = QList<QPoint>;

// Reference answer: unites a 1 x 1 rectangle for each marked point inside the grid. Marks at (6,
// 0) and (0, 4) in a 7 x 5 grid give the whole grid; no mark leaves the null rectangle.
QRect everyPixel(QSize size, const Points &marked)
{
    QRect bounds;
    for (const QPoint &p : marked) {
        if (p.x() >= 0 && p.y() >= 0 && p.x() < size.width() && p.y() < size.height())
            bounds |= QRect(p, QSize(1, 1));
    }
    return bounds;
}

}  // namespace

class TestPixelBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boundsOfTheMarkedPixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Points>("marked");
        // With no pixels the limit on looks is 0 as well, so the scan may not call back even once.
        QTest::newRow("empty grid") << QSize(0, 0) << Points{};
        QTest::newRow("nothing marked") << QSize(7, 5) << Points{};
        QTest::newRow("one pixel") << QSize(7, 5) << Points{{3, 2}};
        QTest::newRow("top-left corner") << QSize(7, 5) << Points{{0, 0}};
        QTest::newRow("bottom-right corner") << QSize(7, 5) << Points{{6, 4}};
        QTest::newRow("opposite corners") << QSize(7, 5) << Points{{6, 0}, {0, 4}};
        // Rows between the first and the last reach further out than either.
        QTest::newRow("wider in the middle") << QSize(9, 6) << Points{{4, 0}, {0, 2}, {8, 3}, {5, 5}};
        // The first marked row already spans columns 1 to 7. The later marks widen nothing, yet
        // row 4 must still count: the answer is 7 x 4 pixels from (1, 1).
        QTest::newRow("inside the known columns only") << QSize(9, 6) << Points{{1, 1}, {7, 1}, {4, 3}, {2, 4}};
        QTest::newRow("one row") << QSize(9, 1) << Points{{2, 0}, {6, 0}};
        QTest::newRow("one column") << QSize(1, 8) << Points{{0, 3}, {0, 5}};
        QTest::newRow("everything") << QSize(3, 3)
                                    << Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    }

    void boundsOfTheMarkedPixels()
    {
        QFETCH(QSize, size);
        QFETCH(Points, marked);
        int looks = 0;
        const QRect found = PixelBounds::of(size.width(), size.height(), [&](int x, int y) {
            ++looks;
            // Only pixels of the grid are looked at.
            if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
                qFatal("looked outside the grid at %d, %d", x, y);
            return marked.contains(QPoint(x, y));
        });
        // QRect compares all its edges, so with nothing marked the scan must return the null
        // rectangle itself, not just some empty one.
        QCOMPARE(found, everyPixel(size, marked));
        // No more looks than the plain scan would need.
        QVERIFY(looks <= size.width() * size.height());
    }

    // Inside a large marked area only the rows around it and its edges are looked at.
    void aLargeAreaLooksAtItsEdges()
    {
        const QSize size(400, 400);
        // The grid has 160000 pixels and the marked area 122400, which leaves 37600 around it. The
        // limit of 80000 looks below can therefore only be met by skipping much of the inside.
        const QRect change(20, 30, 360, 340);
        qint64 looks = 0;
        const QRect found = PixelBounds::of(size.width(), size.height(), [&](int x, int y) {
            ++looks;
            return change.contains(x, y);
        });
        QCOMPARE(found, change);
        QVERIFY2(looks < qint64(size.width()) * size.height() / 2, qPrintable(QString::number(looks)));
    }
};

// Needs no application object: the scan works on numbers and a callback, without clipboard or
// windows.
QTEST_APPLESS_MAIN(TestPixelBounds)
#include "test_pixel_bounds.moc"
