// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG writer's files decoded by Qt's reader (libpng): every pixel back as it
// was, alpha straight, RGB without an alpha channel for opaque pictures, for
// shapes that take each row filter's edge cases (one pixel, one row, one column,
// noise, gradients).

#include "runtime/png_writer.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QImage noise(int width, int height, bool alpha, quint32 seed)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const quint32 v = random.generate();
            image.setPixel(x, y, alpha ? v : (v | 0xFF000000u));
        }
    }
    return image;
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 3 & 0xFF, y * 5 & 0xFF, (x + y) & 0xFF, (x * 7 + 40) & 0xFF));
    }
    return image;
}

}  // namespace

class TestPngWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picturesComeBackExactly_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("colourType");  // 2 RGB, 6 RGBA
        QTest::newRow("one pixel, half transparent") << noise(1, 1, true, 1) << 6;
        QTest::newRow("one row of noise") << noise(97, 1, true, 2) << 6;
        QTest::newRow("one column of noise") << noise(1, 83, true, 3) << 6;
        QTest::newRow("noise with alpha") << noise(131, 67, true, 4) << 6;
        QTest::newRow("opaque noise") << noise(64, 64, false, 5) << 2;
        QTest::newRow("gradient, alpha varying") << gradient(300, 120) << 6;
        // Rows enough to be filtered on two processors, split at an odd row.
        QTest::newRow("large noise with alpha") << noise(401, 257, true, 6) << 6;
        QTest::newRow("large gradient") << gradient(512, 301) << 6;
        QImage premultiplied = gradient(50, 40).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("premultiplied source") << premultiplied << 6;
    }

    void picturesComeBackExactly()
    {
        QFETCH(QImage, picture);
        QFETCH(int, colourType);
        const QByteArray png = PngWriter::encode(picture);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(int(static_cast<uchar>(png.at(25))), colourType);
        QImage back;
        QVERIFY(back.loadFromData(png, "PNG"));
        QCOMPARE(back.size(), picture.size());
        // Straight alpha: what the picture holds once unpremultiplied.
        const QImage expected = picture.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), expected);
    }

    void aNullPictureGivesNothing()
    {
        QVERIFY(PngWriter::encode(QImage()).isEmpty());
    }
};

QTEST_MAIN(TestPngWriter)
#include "test_png_writer.moc"
