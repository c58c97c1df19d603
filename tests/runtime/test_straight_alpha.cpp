// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures out of premultiplied alpha: each channel c at alpha a becomes
// c * 255 / a rounded to the nearest level, halves up, whatever processor runs
// it (the halfway channels are where approximate division goes one way or the
// other), and premultiplies back to what it came from.

#include "runtime/straight_alpha.h"

#include <QTest>

class TestStraightAlpha : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void premultipliedPixels_data()
    {
        QTest::addColumn<uint>("premultiplied");
        QTest::addColumn<uint>("expected");
        QTest::newRow("halfway at 204: 157.5 up") << 0xcc7e7e7eu << 0xcc9e9e9eu;
        QTest::newRow("halfway at 170: 127.5 up") << 0xaa550000u << 0xaa800000u;
        QTest::newRow("halfway at 102: 2.5 up") << 0x66010001u << 0x66030003u;
        QTest::newRow("below halfway at 120") << 0x78000a00u << 0x78001500u;  // 21.25
        QTest::newRow("opaque as it is") << 0xff123456u << 0xff123456u;
        QTest::newRow("transparent is all nought") << 0x00000000u << 0x00000000u;
        QTest::newRow("alpha 1, full") << 0x01010101u << 0x01ffffffu;
        // No valid premultiplied pixel: the channel counts as the alpha, never wraps round.
        QTest::newRow("channel above alpha") << 0x64c80000u << 0x64ff0000u;
    }

    void premultipliedPixels()
    {
        QFETCH(uint, premultiplied);
        QFETCH(uint, expected);
        QImage picture(5, 1, QImage::Format_ARGB32_Premultiplied);
        picture.fill(premultiplied);
        const QImage argb = StraightAlpha::converted(picture, QImage::Format_ARGB32);
        QCOMPARE(argb.format(), QImage::Format_ARGB32);
        QCOMPARE(argb.size(), picture.size());
        const QImage rgba = StraightAlpha::converted(picture, QImage::Format_RGBA8888);
        QCOMPARE(rgba.format(), QImage::Format_RGBA8888);
        for (int x = 0; x < picture.width(); ++x) {
            QCOMPARE(argb.pixel(x, 0), QRgb(expected));
            const uchar *bytes = rgba.constScanLine(0) + 4 * x;
            QCOMPARE(int(bytes[0]), qRed(expected));
            QCOMPARE(int(bytes[1]), qGreen(expected));
            QCOMPARE(int(bytes[2]), qBlue(expected));
            QCOMPARE(int(bytes[3]), qAlpha(expected));
        }
    }

    // Every valid premultiplied pixel comes back to itself once premultiplied again.
    void premultipliesBackToItself()
    {
        QImage picture(256, 256, QImage::Format_ARGB32_Premultiplied);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                picture.setPixel(c, a, qRgba(std::min(c, a), a - std::min(c, a), std::min(c, a) / 2, a));
        const QImage argb = StraightAlpha::converted(picture, QImage::Format_ARGB32);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                QCOMPARE(qPremultiply(argb.pixel(c, a)), picture.pixel(c, a));
    }

    // Straight pictures are only rearranged; other premultiplied formats are unpremultiplied too.
    void otherSources()
    {
        QImage straight(3, 2, QImage::Format_ARGB32);
        straight.fill(qRgba(9, 200, 77, 40));  // premultiplied, 9 and 77 would not survive
        QCOMPARE(StraightAlpha::converted(straight, QImage::Format_ARGB32).pixel(2, 1), qRgba(9, 200, 77, 40));
        const QImage rgba = StraightAlpha::converted(straight, QImage::Format_RGBA8888);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rgba.constScanLine(1)), 4),
                 QByteArray("\x09\xc8\x4d\x28", 4));

        QImage otherPremultiplied(2, 2, QImage::Format_RGBA8888_Premultiplied);
        otherPremultiplied.fill(Qt::transparent);
        uchar *pixel = otherPremultiplied.scanLine(0);
        pixel[0] = 0x7e;  // red 126 at alpha 204
        pixel[3] = 0xcc;
        QCOMPARE(StraightAlpha::converted(otherPremultiplied, QImage::Format_ARGB32).pixel(0, 0), 0xcc9e0000u);
    }

    void nothingToConvert()
    {
        QVERIFY(StraightAlpha::converted(QImage(), QImage::Format_ARGB32).isNull());
        QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        QVERIFY(StraightAlpha::converted(picture, QImage::Format_ARGB32_Premultiplied).isNull());
        QVERIFY(StraightAlpha::converted(picture, QImage::Format_RGB888).isNull());
    }
};

QTEST_GUILESS_MAIN(TestStraightAlpha)
#include "test_straight_alpha.moc"
