// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/still_picture.h"

#include "support/allocation_watch.h"
#include "support/reference_decode.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtTest>

#include <zlib.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fixture(const QString &name)
{
    return QStringLiteral(PELMORA_FIXTURES_DIR "/pictures/") + name;
}

// Our own pictures with few colours, each larger than a list cell.
QStringList lowDepthPictures()
{
    return {fixture(QStringLiteral("palette1bit_red_200x200.png")), fixture(QStringLiteral("palette2bit_200x160.png")),
            fixture(QStringLiteral("palette4bit_120x90.png")), fixture(QStringLiteral("grey1bit_160x120.png"))};
}

// The upright portrait every oriented fixture shows: red above, blue below, a
// green square in the top-left corner. JPEG's colours are near, not exact.
void verifyUpright(const QImage &picture, int tolerance)
{
    QCOMPARE(picture.size(), QSize(24, 48));
    const auto near = [tolerance](QRgb pixel, QColor expected) {
        return std::abs(qRed(pixel) - expected.red()) <= tolerance
            && std::abs(qGreen(pixel) - expected.green()) <= tolerance
            && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
    };
    QVERIFY2(near(picture.pixel(2, 2), Qt::green), "green square top left");
    QVERIFY2(near(picture.pixel(21, 2), Qt::red), "red top right");
    QVERIFY2(near(picture.pixel(2, 14), Qt::red), "red below the square");
    QVERIFY2(near(picture.pixel(2, 45), Qt::blue), "blue bottom left");
    QVERIFY2(near(picture.pixel(21, 45), Qt::blue), "blue bottom right");
}

}  // namespace

class TestStillPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, before any test here has read a picture through Qt: a JPEG's header
    // and pixels come from Qt's JPEG plugin alone, not from every plugin Qt has.
    void aJpegIsReadByItsPluginAlone()
    {
        const QByteArray jpeg = fileBytes(fixture(QStringLiteral("upright_24x48.jpg")));
        QVERIFY(!jpeg.isEmpty());
        const StillPicture::Header header = StillPicture::probe(jpeg);
        QCOMPARE(header.format, QByteArray("jpeg"));
        QVERIFY(!StillPicture::decode(jpeg).isNull());
        QStringList plugins;
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (const qsizetype at = line.indexOf("/imageformats/"); at >= 0 && !plugins.contains(line.mid(at + 14)))
                plugins.append(QString::fromUtf8(line.mid(at + 14)));
        QCOMPARE(plugins, QStringList{QStringLiteral("libqjpeg.so")});
    }

    void signatureFormatNamesWhatTheBytesAnnounce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\nrest", 12) << QByteArray("png");
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0", 4) << QByteArray("jpeg");
        QTest::newRow("gif87a") << QByteArray("GIF87a....") << QByteArray("gif");
        QTest::newRow("gif89a") << QByteArray("GIF89a....") << QByteArray("gif");
        QTest::newRow("webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << QByteArray("webp");
        QTest::newRow("riff, not webp") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << QByteArray();
        QTest::newRow("png cut in its signature") << QByteArray("\x89PNG\r\n", 6) << QByteArray();
        QTest::newRow("jpeg's first two bytes") << QByteArray("\xff\xd8", 2) << QByteArray();
        QTest::newRow("bmp is left to Qt") << QByteArray("BM\x36\0\0\0", 6) << QByteArray();
        QTest::newRow("gif of another version") << QByteArray("GIF90a") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void signatureFormatNamesWhatTheBytesAnnounce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QCOMPARE(StillPicture::signatureFormat(bytes), format);
    }

    // Every valid PngSuite picture, and our low-depth ones, decode as the
    // reference decodes them: at their own size, smaller and larger.
    void validPicturesDecodeAsTheReference_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &path : ReferenceDecode::pngSuite(false) + lowDepthPictures())
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    void validPicturesDecodeAsTheReference()
    {
        QFETCH(QString, path);
        const QImage reference = ReferenceDecode::picture(path);
        QVERIFY2(!reference.isNull(), "convert reads it");
        const QByteArray bytes = fileBytes(path);

        StillPicture::Header header;
        const QImage own = StillPicture::decode(bytes, QSize(), &header);
        QCOMPARE(header.problem, StillPicture::Problem::None);
        QCOMPARE(header.format, QByteArray("png"));
        QCOMPARE(own.size(), reference.size());
        QCOMPARE(StillPicture::probe(bytes).size, reference.size());
        // Exact but for the rounding of 16-bit samples and of premultiplied alpha.
        QVERIFY2(ReferenceDecode::largestDifference(own, reference) <= 2,
                 qPrintable(QString::number(ReferenceDecode::largestDifference(own, reference))));
        // A picture with see-through pixels keeps its alpha channel.
        bool seeThrough = false;
        for (int y = 0; y < reference.height() && !seeThrough; ++y)
            for (int x = 0; x < reference.width() && !seeThrough; ++x)
                seeThrough = qAlpha(reference.pixel(x, y)) != 255;
        if (seeThrough)
            QVERIFY(own.hasAlphaChannel());

        // Half its size, a list cell's and three times its size.
        const QList<QSize> sizes{(reference.size() / 2).expandedTo(QSize(1, 1)),
                                 reference.size().scaled(QSize(40, 40), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                                 reference.size() * 3};
        for (const QSize &size : sizes) {
            const QImage decoded = StillPicture::decode(bytes, size);
            QCOMPARE(decoded.size(), size);
            const int difference =
                ReferenceDecode::largestDifference(decoded, ReferenceDecode::scaled(reference, size));
            QVERIFY2(difference <= 3,
                     qPrintable(QStringLiteral("%1 x %2: %3").arg(size.width()).arg(size.height()).arg(difference)));
        }
    }

    // Every corrupt PngSuite file is refused, each with a problem to tell.
    void corruptPicturesAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &path : ReferenceDecode::pngSuite(true))
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    void corruptPicturesAreRefused()
    {
        QFETCH(QString, path);
        const QByteArray bytes = fileBytes(path);
        QVERIFY(!bytes.isEmpty());
        for (const QSize &size : {QSize(), QSize(8, 8), QSize(100, 100)}) {
            StillPicture::Header header;
            QVERIFY(StillPicture::decode(bytes, size, &header).isNull());
            QVERIFY(header.problem != StillPicture::Problem::None);
        }
    }

    // A tiny GIF or WebP claiming a huge canvas its frames never fill is
    // refused from its structure, by the header read and by the decode (the
    // list's thumbnails and the canvas's pictures), before Qt's reader is let
    // near it, even with Qt's limit as high as a large picture leaves it.
    void hugeCanvasesAreRefusedBeforeTheyAreMade_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("problem");
        const int tooLarge = int(StillPicture::Problem::TooLarge);
        const int unreadable = int(StillPicture::Problem::Unreadable);
        QTest::newRow("GIF, 16,191 px screen") << QStringLiteral("gif_16191px_screen_93B.gif") << unreadable;
        QTest::newRow("GIF, a frame claiming the screen") << QStringLiteral("fuzz_gif_frame_claims_screen.gif")
                                                          << unreadable;
        QTest::newRow("WebP, 17 GB canvas") << QStringLiteral("webp_canvas_17gb_request.webp") << tooLarge;
        QTest::newRow("WebP, 16,384 px canvas of two 1 px frames")
            << QStringLiteral("webp_canvas_16384_two_1px_frames.webp") << unreadable;
    }

    void hugeCanvasesAreRefusedBeforeTheyAreMade()
    {
        QFETCH(QString, file);
        QFETCH(int, problem);
        const QByteArray bytes = fileBytes(QStringLiteral(PELMORA_FIXTURES_DIR "/hostile/") + file);
        QVERIFY(!bytes.isEmpty());
        const int qtLimit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1024 + 64);
        AllocationWatch watch;
        const StillPicture::Header probed = StillPicture::probe(bytes);
        StillPicture::Header decoded;
        const QImage picture = StillPicture::decode(bytes, QSize(85, 85), &decoded);
        const std::size_t largest = watch.largest();
        QImageReader::setAllocationLimit(qtLimit);
        QCOMPARE(int(probed.problem), problem);
        QVERIFY(picture.isNull());
        QCOMPARE(int(decoded.problem), problem);
        QVERIFY2(largest < std::size_t(64) * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes at once").arg(largest)));
    }

    // A picture stored turned shows upright, its size that of the upright
    // picture, at its own size and at a smaller and a larger one.
    void orientationIsApplied_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg, none") << "upright_24x48.jpg" << 1 << 24 << QByteArray("jpeg");
        for (int orientation = 2; orientation <= 8; ++orientation) {
            QTest::addRow("jpeg, %d", orientation)
                << QStringLiteral("oriented%1_24x48.jpg").arg(orientation) << orientation << 24 << QByteArray("jpeg");
        }
        QTest::newRow("png eXIf, 6") << "oriented6_24x48.png" << 6 << 0 << QByteArray("png");
        QTest::newRow("webp EXIF, 6") << "oriented6_24x48.webp" << 6 << 0 << QByteArray("webp");
    }

    void orientationIsApplied()
    {
        QFETCH(QString, name);
        QFETCH(int, orientation);
        QFETCH(int, tolerance);
        QFETCH(QByteArray, format);
        const QByteArray bytes = fileBytes(fixture(name));
        QVERIFY(!bytes.isEmpty());

        const StillPicture::Header probed = StillPicture::probe(bytes);
        QCOMPARE(probed.format, format);
        QCOMPARE(probed.orientation, orientation);
        QCOMPARE(probed.size, QSize(24, 48));

        StillPicture::Header header;
        const QImage upright = StillPicture::decode(bytes, QSize(), &header);
        QCOMPARE(header.orientation, orientation);
        verifyUpright(upright, tolerance);
        // Stored bytes stay as they were: decoding never changes them.
        QCOMPARE(bytes, fileBytes(fixture(name)));

        const QImage larger = StillPicture::decode(bytes, QSize(48, 96));
        QCOMPARE(larger.size(), QSize(48, 96));
        verifyUpright(larger.scaled(24, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), tolerance + 8);
        const QImage smaller = StillPicture::decode(bytes, QSize(12, 24));
        QCOMPARE(smaller.size(), QSize(12, 24));
        verifyUpright(smaller.scaled(24, 48), tolerance + 8);
    }

    // Each orientation turns a picture as EXIF defines it, exactly.
    void orientedTurnsEachWay_data()
    {
        QTest::addColumn<int>("orientation");
        // Where the stored top-left pixel lands, in the 3 x 2 (or 2 x 3) picture shown.
        QTest::addColumn<QPoint>("topLeftGoesTo");
        QTest::addColumn<QPoint>("topRightGoesTo");
        QTest::newRow("1, as stored") << 1 << QPoint(0, 0) << QPoint(2, 0);
        QTest::newRow("2, mirrored") << 2 << QPoint(2, 0) << QPoint(0, 0);
        QTest::newRow("3, half a turn") << 3 << QPoint(2, 1) << QPoint(0, 1);
        QTest::newRow("4, flipped") << 4 << QPoint(0, 1) << QPoint(2, 1);
        QTest::newRow("5, transposed") << 5 << QPoint(0, 0) << QPoint(0, 2);
        QTest::newRow("6, quarter turn clockwise") << 6 << QPoint(1, 0) << QPoint(1, 2);
        QTest::newRow("7, transversed") << 7 << QPoint(1, 2) << QPoint(1, 0);
        QTest::newRow("8, quarter turn back") << 8 << QPoint(0, 2) << QPoint(0, 0);
        QTest::newRow("9, out of range") << 9 << QPoint(0, 0) << QPoint(2, 0);
    }

    void orientedTurnsEachWay()
    {
        QFETCH(int, orientation);
        QFETCH(QPoint, topLeftGoesTo);
        QFETCH(QPoint, topRightGoesTo);
        QImage stored(3, 2, QImage::Format_RGB32);
        stored.fill(Qt::black);
        stored.setPixel(0, 0, qRgb(255, 0, 0));
        stored.setPixel(2, 0, qRgb(0, 0, 255));
        const QImage shown = StillPicture::oriented(stored, orientation);
        QCOMPARE(shown.size(), StillPicture::swapsSides(orientation) ? QSize(2, 3) : QSize(3, 2));
        QCOMPARE(shown.pixel(topLeftGoesTo), qRgb(255, 0, 0));
        QCOMPARE(shown.pixel(topRightGoesTo), qRgb(0, 0, 255));
    }

    // The pictures Qt's PNG reader got wrong: a 16-bit tRNS colour is
    // transparent exactly where the colour is, and nowhere else.
    void sixteenBitTransparentColourIsCutOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("black ground") << "tbbn2c16.png";
        QTest::newRow("grey ground") << "tbgn2c16.png";
    }

    void sixteenBitTransparentColourIsCutOut()
    {
        QFETCH(QString, name);
        const QString path = QStringLiteral(PELMORA_FIXTURES_DIR "/pngsuite/") + name;
        const QImage picture = StillPicture::decode(fileBytes(path));
        const QImage reference = ReferenceDecode::picture(path);
        QCOMPARE(picture.size(), QSize(32, 32));
        QVERIFY(picture.hasAlphaChannel());
        int transparent = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                QCOMPARE(qAlpha(picture.pixel(x, y)), qAlpha(reference.pixel(x, y)));
                transparent += qAlpha(picture.pixel(x, y)) == 0 ? 1 : 0;
            }
        }
        QVERIFY(transparent > 0 && transparent < 32 * 32);
    }

    // Bytes no reader knows, and a PNG header claiming more than the limit.
    void otherBytesAreRefused()
    {
        StillPicture::Header header;
        QVERIFY(StillPicture::decode(QByteArray("not a picture"), QSize(), &header).isNull());
        QCOMPARE(header.problem, StillPicture::Problem::NotAPicture);
        QVERIFY(StillPicture::decode(QByteArray(), QSize(), &header).isNull());
        QCOMPARE(header.problem, StillPicture::Problem::NotAPicture);

        // A whole, well-formed header of 20000 x 20000 pixels: too large, said before any pixel is decoded.
        QByteArray huge("\x89PNG\r\n\x1a\n", 8);
        QByteArray ihdr("IHDR");
        for (const quint32 side : {20000u, 20000u}) {
            for (int shift = 24; shift >= 0; shift -= 8)
                ihdr.append(char((side >> shift) & 0xFF));
        }
        ihdr.append("\x08\x02\x00\x00\x00", 5);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(ihdr.constData()), uInt(ihdr.size())));
        huge.append(QByteArray("\x00\x00\x00\x0d", 4)).append(ihdr);
        for (int shift = 24; shift >= 0; shift -= 8)
            huge.append(char((crc >> shift) & 0xFF));
        QCOMPARE(StillPicture::probe(huge).problem, StillPicture::Problem::TooLarge);
        QVERIFY(StillPicture::decode(huge, QSize(), &header).isNull());
        QCOMPARE(header.problem, StillPicture::Problem::TooLarge);
    }
};

QTEST_GUILESS_MAIN(TestStillPicture)
#include "test_still_picture.moc"
