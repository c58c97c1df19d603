// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG writer's files decoded by Qt's reader (libpng): every pixel back as it
// was, alpha straight, RGB without an alpha channel for opaque pictures, for
// shapes that take each row filter's edge cases (one pixel, one row, one column,
// noise, gradients). The image data is also inflated by zlib on its own, which
// checks that a large picture's parts were joined into one whole stream.

#include "runtime/png_writer.h"
#include "support/test_animations.h"
#include "support/test_inflate.h"

#include <QPainter>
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

// Flat colour, a band of noise and a band of gradient, at places that differ with
// the seed: the parts of the picture end their deflate blocks at varied bits.
QImage mixed(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(random.bounded(256), random.bounded(256), random.bounded(256), random.bounded(256)));
    const int noiseTop = random.bounded(height);
    const int noiseRows = random.bounded(1, height / 3);
    for (int y = noiseTop; y < std::min(height, noiseTop + noiseRows); ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate());
    }
    QPainter painter(&image);
    QLinearGradient shade(0, 0, width, height);
    shade.setColorAt(0, QColor(random.bounded(256), 0, 90, 200));
    shade.setColorAt(1, QColor(20, random.bounded(256), 240, 60));
    painter.fillRect(QRect(random.bounded(width / 2), random.bounded(height / 2), width / 2, height / 2), shade);
    return image;
}

// Every premultiplied pixel there is: a row for each alpha, every level up to
// it in each channel (red rising, green falling, blue in steps of three).
QImage everyPremultipliedPixel()
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int alpha = 0; alpha < 256; ++alpha) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(alpha));
        for (int x = 0; x < 256; ++x) {
            const int level = x * alpha / 255;
            line[x] = qRgba(level, alpha - level, (3 * x) % (alpha + 1), alpha);
        }
    }
    return image;
}

// The picture with straight alpha as a file must hold it on every processor: a
// premultiplied channel c at alpha a is c * 255 / a rounded to the nearest level,
// halves up (126 at 204 is 157.5: 158).
QImage straight(const QImage &picture)
{
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        return picture.convertToFormat(QImage::Format_ARGB32);
    QImage out(picture.size(), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const int a = qAlpha(p);
            const auto level = [a](int c) { return a == 0 ? 0 : (2 * c * 255 + a) / (2 * a); };
            out.setPixel(x, y, a == 0 ? 0u : qRgba(level(qRed(p)), level(qGreen(p)), level(qBlue(p)), a));
        }
    }
    return out;
}

// The IDAT chunks' contents, in order.
QByteArray imageData(const QByteArray &png)
{
    QByteArray data;
    for (const QByteArray &body : TestAnimations::chunkBodies(png, "IDAT"))
        data += body;
    return data;
}

void verifyComesBack(const QImage &picture, const QByteArray &png, int bpp)
{
    const QByteArray stream = imageData(png);
    const auto rows = TestInflate::inflateWhole(reinterpret_cast<const uchar *>(stream.constData()),
                                                static_cast<size_t>(stream.size()), MAX_WBITS);
    QVERIFY2(rows.has_value(), "the image data is not one whole zlib stream");
    QCOMPARE(rows->size(), size_t(picture.height()) * (size_t(picture.width()) * size_t(bpp) + 1));
    QImage back;
    QVERIFY(back.loadFromData(png, "PNG"));
    QCOMPARE(back.size(), picture.size());
    // Straight alpha: what the picture holds once unpremultiplied.
    QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), straight(picture));
}

}  // namespace

class TestPngWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void palettePicturesComeBackExactly_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("colours");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("one pixel, two colours") << 1 << 1 << 2 << true;
        QTest::newRow("16 colours, some transparent") << 37 << 23 << 16 << true;
        QTest::newRow("256 colours, all opaque") << 131 << 67 << 256 << false;
        QTest::newRow("large, in parts") << 700 << 400 << 256 << true;
    }

    void palettePicturesComeBackExactly()
    {
        // An Indexed8 picture becomes a palette PNG (colour type 3) with its
        // alphas; every pixel decodes to its entry's straight colour.
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, colours);
        QFETCH(bool, alpha);
        QRandomGenerator random(quint32(width * 31 + colours));
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i) {
            const quint32 v = random.generate();
            table.append(alpha ? qRgba(qRed(v), qGreen(v), qBlue(v), i % 3 == 0 ? int(v >> 24) : 255)
                               : (v | 0xFF000000u));
        }
        QImage picture(width, height, QImage::Format_Indexed8);
        picture.setColorTable(table);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.scanLine(y)[x] = uchar(random.bounded(colours));
        const QByteArray png = PngWriter::encode(picture);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(int(static_cast<uchar>(png.at(25))), 3);
        QVERIFY(png.contains("PLTE"));
        QCOMPARE(png.contains("tRNS"), alpha);
        const QImage back = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(back.size(), picture.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QCOMPARE(back.pixel(x, y), table.at(picture.scanLine(y)[x]));
    }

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
        // Rows enough to be packed in parts, split at odd rows; noise is stored
        // uncompressed by the deflater, the gradient packed.
        QTest::newRow("large noise with alpha") << noise(401, 257, true, 6) << 6;
        QTest::newRow("large gradient") << gradient(512, 301) << 6;
        QTest::newRow("large opaque noise") << noise(411, 219, false, 7) << 2;
        QImage premultiplied = gradient(50, 40).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("premultiplied source") << premultiplied << 6;
        QTest::newRow("every premultiplied pixel") << everyPremultipliedPixel() << 6;
    }

    void picturesComeBackExactly()
    {
        QFETCH(QImage, picture);
        QFETCH(int, colourType);
        const QByteArray png = PngWriter::encode(picture);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(int(static_cast<uchar>(png.at(25))), colourType);
        verifyComesBack(picture, png, colourType == 6 ? 4 : 3);
    }

    // Large pictures go in parts packed side by side and joined into one stream:
    // whatever bit each part's last block ends at, the stream inflates whole, and
    // the bytes never depend on which thread packed which part.
    void partsJoinIntoOneStream()
    {
        for (quint32 seed = 1; seed <= 40; ++seed) {
            const QImage picture = mixed(330 + int(seed % 7) * 13, 200 + int(seed % 11) * 9, seed);
            const QByteArray png = PngWriter::encode(picture);
            verifyComesBack(picture, png, 4);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("seed %1").arg(seed)));
            QCOMPARE(PngWriter::encode(picture), png);
        }
    }

    void aNullPictureGivesNothing() { QVERIFY(PngWriter::encode(QImage()).isEmpty()); }

    // An animation whose frames break the format's rules makes no file; the
    // same frames without the fault make one whose first frame reads back as
    // the still picture.
    void anAnimationThatBreaksTheRulesIsRefused_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("none") << 0;
        QTest::newRow("first frame not whole") << 1;
        QTest::newRow("first frame moved") << 2;
        QTest::newRow("a frame past the picture") << 3;
        QTest::newRow("a frame of another format") << 4;
        QTest::newRow("more than 256 colours") << 5;
        QTest::newRow("no frames") << 6;
    }
    void anAnimationThatBreaksTheRulesIsRefused()
    {
        QFETCH(int, fault);
        using Frame = PngWriter::Frame;
        QImage whole(40, 30, QImage::Format_RGBA8888);
        whole.fill(QColor(10, 200, 30, 255));
        QImage part(10, 10, QImage::Format_RGBA8888);
        part.fill(QColor(200, 10, 30, 128));
        QList<Frame> frames{{whole, QPoint(0, 0), 50, Frame::Dispose::None, Frame::Blend::Source},
                            {part, QPoint(30, 20), 50, Frame::Dispose::Background, Frame::Blend::Over}};
        QList<QRgb> palette;
        switch (fault) {
        case 1:
            frames[0].picture = whole.copy(0, 0, 39, 30);
            break;
        case 2:
            frames[0].offset = QPoint(1, 0);
            break;
        case 3:
            frames[1].offset = QPoint(31, 20);
            break;
        case 4:
            frames[1].picture = part.convertToFormat(QImage::Format_ARGB32);
            break;
        case 5:
            palette = QList<QRgb>(257, qRgba(0, 0, 0, 0));
            break;
        case 6:
            frames.clear();
            break;
        default:
            break;
        }
        const QByteArray bytes = PngWriter::encodeAnimation(QSize(40, 30), frames, palette, 0);
        QCOMPARE(bytes.isEmpty(), fault != 0);
        if (fault == 0) {
            const QImage still = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGBA8888);
            QCOMPARE(still, whole);
            QVERIFY(bytes.contains("acTL"));
            QCOMPARE(bytes.count("fcTL"), 2);
            QCOMPARE(bytes.count("fdAT"), 1);
        }
    }
};

QTEST_MAIN(TestPngWriter)
#include "test_png_writer.moc"
