/*
 * Checks a picture store that takes encoded image bytes and returns a number, which handle() turns
 * into the handle that stored(), picture() and release() work with. The helpers build the input:
 * well-formed PNG and JPEG bytes, and PNGs with a few bytes overwritten. A data table runs them
 * through one test from bytes to picture, and shorter tests cover scaling, unknown numbers and
 * release. A store must be initialised before addPicture() accepts anything.
 */
#include "kit/image_list_object.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QtTest>

namespace {

QByteArray encoded(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray png(int width, int height)
{
    return TestPictures::filledPng(width, height, Qt::blue);
}

// A PNG whose chunks are intact but whose compressed pixels are garbage.
QByteArray damagedPixels()
{
    QByteArray bytes = png(30, 20);
    const qsizetype idat = bytes.indexOf("IDAT");
    // The offset 4 steps over the letters IDAT to the data. Bytes are overwritten, not inserted,
    // so the chunk lengths still fit.
    for (qsizetype i = idat + 4; i < idat + 14 && i < bytes.size(); ++i)
        bytes[i] = char(0xA5);
    return bytes;
}

// A PNG whose header claims a size no decoder would allocate.
QByteArray hugeClaim()
{
    QByteArray bytes = png(30, 20);
    const qsizetype ihdr = bytes.indexOf("IHDR");
    // PNG numbers are big-endian: 0x000186A0 = 65536 + 34304 + 160 = 100000.
    const char big[8] = {0, 1, char(0x86), char(0xA0), 0, 1, char(0x86), char(0xA0)};  // 100000 x 100000
    bytes.replace(ihdr + 4, 8, QByteArray(big, 8));
    return bytes;
}

}  // namespace

class TestImageListObject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isPicture");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("png") << png(30, 20) << true << true;
        QTest::newRow("jpeg named like a png") << encoded(30, 20, "JPG") << true << true;
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("text named like a picture") << QByteArray("not a picture at all") << false << false;
        // The signature (8 bytes) and the IHDR chunk (25) end at byte 33, so 40 bytes stop seven
        // bytes into the next chunk, inside its type.
        QTest::newRow("png cut off in its header") << png(30, 20).left(40) << false << false;
        // The closing IEND chunk is 12 bytes: length, type and checksum, with no data. Everything
        // before it is still complete.
        QTest::newRow("png cut off before its end") << png(30, 20).chopped(12) << false << false;
        QTest::newRow("size beyond any decoder") << hugeClaim() << false << false;
        // Whole chunks, damaged pixels: listed, but shows as an item without a picture.
        QTest::newRow("damaged pixel data") << damagedPixels() << true << false;
    }

    void addPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isPicture);
        QFETCH(bool, decodes);
        ImageListObject store;
        store.initialise();
        const int number = store.addPicture(bytes);
        if (!isPicture) {
            QCOMPARE(number, -1);
            QCOMPARE(store.pictureCount(), 0);
            return;
        }
        QVERIFY(number >= 0);
        const int handle = store.handle(number);
        QVERIFY(handle >= 0);
        // Checked for the damaged row too: its size is known although picture() below gives a null
        // image.
        QCOMPARE(store.stored(handle).size(), QSize(30, 20));
        QCOMPARE(store.picture(handle).isNull(), !decodes);
        if (decodes)
            QCOMPARE(store.picture(handle).size(), QSize(30, 20));
    }

    void aFixedSizeScalesWithAspectKept()
    {
        ImageListObject store;
        store.initialise(16, 16);
        const int handle = store.handle(store.addPicture(png(40, 20)));
        // The tighter side decides: 16 / 40 = 0.4, and 20 * 0.4 = 8.
        QCOMPARE(store.stored(handle).size(), QSize(16, 8));
        QCOMPARE(store.picture(handle).size(), QSize(16, 8));
    }

    void nothingIsAddedBeforeInitialising()
    {
        ImageListObject store;
        QCOMPARE(store.addPicture(png(4, 4)), -1);
        store.initialise();
        QVERIFY(store.addPicture(png(4, 4)) >= 0);
    }

    void handlesOfUnknownNumbers()
    {
        ImageListObject store;
        store.initialise();
        const int number = store.addPicture(png(4, 4));
        QCOMPARE(store.handle(-1), -1);
        QCOMPARE(store.handle(number + 1), -1);
        // 0 is inside the accepted range of addPicture(), yet the first picture of a store does
        // not get it.
        QCOMPARE(store.handle(0), -1);
        QVERIFY(store.picture(-1).isNull());
    }

    void releasedPicturesAreGoneAndNumbersNeverReused()
    {
        ImageListObject store;
        store.initialise();
        QList<int> handles;
        for (int i = 0; i < 5; ++i)
            handles.append(store.handle(store.addPicture(png(8, 8))));
        QCOMPARE(store.pictureCount(), 5);
        store.release(handles);
        QCOMPARE(store.pictureCount(), 0);
        for (const int handle : std::as_const(handles)) {
            QVERIFY(store.picture(handle).isNull());
            // A handle is passed as a number here; with the store empty, no number may lead to a
            // handle.
            QCOMPARE(store.handle(handle), -1);
        }
        const int next = store.handle(store.addPicture(png(8, 8)));
        QVERIFY(!handles.contains(next));
        store.release(-1);  // unknown handles are ignored
        QCOMPARE(store.pictureCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestImageListObject)
#include "test_image_list_object.moc"
