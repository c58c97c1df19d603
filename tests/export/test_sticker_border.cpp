// SPDX-License-Identifier: GPL-3.0-or-later
// The die-cut border: how far it reaches from the sticker's shape, along the
// axes and on the diagonal, that it lies under the sticker and keeps its colour.

#include "export/sticker_border.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// An 80 x 80 transparent picture holding an opaque 20 x 20 blue square at (30, 30).
QImage square()
{
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(30, 30, 20, 20, QColor(20, 40, 200));
    return image;
}

}  // namespace

class TestStickerBorder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reachesItsWidthFromTheShape_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1") << 1;
        QTest::newRow("5") << 5;
        QTest::newRow("8, WhatsApp's") << 8;
        QTest::newRow("20, the most") << 20;
    }

    void reachesItsWidthFromTheShape()
    {
        QFETCH(int, width);
        const QImage sticker = square();
        const QColor red(230, 20, 20);
        const QImage bordered = StickerBorder::drawn(sticker, width, red);
        QCOMPARE(bordered.size(), sticker.size());
        // k pixels right of the square (its last column is x = 49): covered
        // wholly up to k = width, not at all from k = width + 1.
        for (int k = 1; 49 + k < 80; ++k) {
            const QRgb pixel = bordered.pixel(49 + k, 40);
            if (k <= width)
                QCOMPARE(QColor::fromRgba(pixel), red);
            else
                QCOMPARE(qAlpha(pixel), 0);
        }
        // The same above it.
        QCOMPARE(QColor::fromRgba(bordered.pixel(40, 30 - width)), red);
        QCOMPARE(qAlpha(bordered.pixel(40, 29 - width)), 0);
        // Round at the corners: the pixel k steps off the corner diagonally is
        // k * sqrt(2) away, so it is covered only while that is within reach.
        for (int k = 1; k <= width + 1 && 49 + k < 80; ++k) {
            const double d = k * std::sqrt(2.0);
            const int alpha = qAlpha(bordered.pixel(49 + k, 49 + k));
            if (d <= width)
                QCOMPARE(alpha, 255);
            else if (d >= width + 1)
                QCOMPARE(alpha, 0);
            else
                QCOMPARE(alpha, int(std::lround(255 * (width + 1 - d))));
        }
        // The sticker lies on top, untouched.
        QCOMPARE(bordered.pixel(40, 40), sticker.pixel(40, 40));
    }

    void liesUnderHalfTransparentEdges()
    {
        // A half-transparent green rim on the square's right side is drawn
        // over the border, not replaced by it.
        QImage sticker = square();
        {
            QPainter painter(&sticker);
            painter.fillRect(50, 30, 1, 20, QColor(0, 255, 0, 100));
        }
        const QImage bordered = StickerBorder::drawn(sticker, 4, Qt::white);
        const QColor rim = QColor::fromRgba(bordered.pixel(50, 40));
        QCOMPARE(rim.alpha(), 255);
        QVERIFY(rim.green() == 255 && rim.red() < 255 && rim.red() > 100);
    }

    void noWidthLeavesTheSticker()
    {
        const QImage sticker = square();
        QVERIFY(StickerBorder::drawn(sticker, 0, Qt::white) == sticker);
        QVERIFY(StickerBorder::drawn(sticker, -3, Qt::white) == sticker);
        QVERIFY(StickerBorder::drawn(QImage(), 5, Qt::white).isNull());
    }

    void aWidthPastTheMostIsTheMost()
    {
        const QImage sticker = square();
        QVERIFY(StickerBorder::drawn(sticker, 50, Qt::white)
                == StickerBorder::drawn(sticker, StickerBorder::kMaxWidth, Qt::white));
    }

    void anEmptyPictureGetsNoBorder()
    {
        QImage empty(30, 30, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        const QImage bordered = StickerBorder::drawn(empty, 6, Qt::white);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                QCOMPARE(qAlpha(bordered.pixel(x, y)), 0);
    }
};

QTEST_MAIN(TestStickerBorder)
#include "test_sticker_border.moc"
