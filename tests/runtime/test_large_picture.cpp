// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/large_picture.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>

// Checks that pictures made or decoded through LargePicture behave like ordinary QImage objects.
// Creation is tried at small and large sizes for row layout, shared memory and copy on write.
// Decoding is compared with Qt's own result for the same bytes, and input that cannot be honoured
// must give a null image. The tests share no state, and encoded data stays in memory buffers.
class TestLargePicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makesUsablePictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::newRow("small") << QSize(40, 30) << int(QImage::Format_RGB32);
        QTest::newRow("large") << QSize(2500, 2000) << int(QImage::Format_RGB32);
        // 3001 pixels of 3 bytes make 9003 bytes, so each row needs padding, to 9004, to end on a
        // multiple of 4.
        QTest::newRow("large, odd row length") << QSize(3001, 1500) << int(QImage::Format_RGB888);
        QTest::newRow("large with alpha") << QSize(1100, 1000) << int(QImage::Format_ARGB32_Premultiplied);
    }

    void makesUsablePictures()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        // Declared outside the block so that it outlives `picture`.
        QImage copy;
        {
            QImage picture = LargePicture::create(size, QImage::Format(format));
            QVERIFY(!picture.isNull());
            QCOMPARE(picture.size(), size);
            QCOMPARE(picture.format(), QImage::Format(format));
            QCOMPARE(picture.bytesPerLine() % 4, 0);
            QCOMPARE(quintptr(picture.constBits()) % 4, quintptr(0));
            picture.fill(QColor(10, 200, 30));
            // The last pixel lies at the far end of the memory, so a buffer or row length that is
            // too small shows up here.
            picture.setPixelColor(size.width() - 1, size.height() - 1, QColor(255, 0, 0));
            copy = picture;  // shares the memory, which must outlive the first handle
        }
        QCOMPARE(copy.pixelColor(0, 0), QColor(10, 200, 30));
        QCOMPARE(copy.pixelColor(size.width() - 1, size.height() - 1), QColor(255, 0, 0));
        // Shares the pixels until the write below, which must give it its own and leave `copy`
        // unchanged.
        QImage detached = copy;
        detached.setPixelColor(0, 0, QColor(0, 0, 255));
        QCOMPARE(copy.pixelColor(0, 0), QColor(10, 200, 30));
    }

    void readsIntoALargePicture_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << QByteArray("jpeg");
        QTest::newRow("png") << QByteArray("png");
        QTest::newRow("bmp") << QByteArray("bmp");
    }

    void readsIntoALargePicture()
    {
        QFETCH(QByteArray, format);
        QImage source(1800, 1200, QImage::Format_RGB32);
        source.fill(QColor(200, 100, 50));
        source.setPixelColor(1799, 1199, QColor(0, 0, 255));
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QVERIFY(source.save(&out, format.constData()));

        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        const QImage picture = LargePicture::read(reader);
        QCOMPARE(picture.size(), source.size());
        // The reference is a plain decode, not `source`, because JPEG is lossy and would not
        // return the exact colours.
        const QImage plain = QImage::fromData(bytes);
        // Both sides are brought to one format, as the two decoders may choose different ones.
        QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), plain.convertToFormat(QImage::Format_RGB32));
    }

    void readRefusesWhatTheReaderRefuses()
    {
        QByteArray garbage(4000, 'q');
        QBuffer in(&garbage);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        QVERIFY(LargePicture::read(reader).isNull());

        // A header that claims 40000 x 40000 pixels: beyond the readers' limit.
        QImage tiny(1, 1, QImage::Format_RGB32);
        QByteArray bmp;
        QBuffer out(&bmp);
        out.open(QIODevice::WriteOnly);
        QVERIFY(tiny.save(&out, "bmp"));
        // A BMP header keeps the width at byte 18 and the height at byte 22, both little-endian.
        // Only the claim grows; the data still holds one pixel.
        qToLittleEndian<qint32>(40000, bmp.data() + 18);
        qToLittleEndian<qint32>(40000, bmp.data() + 22);
        QBuffer claim(&bmp);
        claim.open(QIODevice::ReadOnly);
        QImageReader liar(&claim);
        QVERIFY(LargePicture::read(liar).isNull());
    }

    void emptyRequestsGiveNull()
    {
        QVERIFY(LargePicture::create(QSize(0, 10), QImage::Format_RGB32).isNull());
        // Two negative sides multiply to a positive 25, so checking the area alone would let this
        // through.
        QVERIFY(LargePicture::create(QSize(-5, -5), QImage::Format_RGB32).isNull());
        // The size is fine here, so the format alone must cause the refusal.
        QVERIFY(LargePicture::create(QSize(3000, 3000), QImage::Format_Invalid).isNull());
    }
};

QTEST_GUILESS_MAIN(TestLargePicture)
#include "test_large_picture.moc"
