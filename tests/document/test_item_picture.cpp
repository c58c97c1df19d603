// SPDX-License-Identifier: GPL-3.0-or-later
// An item's picture decoded when first needed: the size known before, one
// decoding shared by copies (from several threads at once), the key of the
// drawn pictures unchanged by decoding, and a picture that does not decode
// drawing nothing while the item keeps its place and bytes.

#include "document/composition.h"
#include "document/item_picture.h"
#include "document/item_shape.h"
#include "document/renderer.h"
#include "support/test_pictures.h"

#include <QGuiApplication>
#include <QtEndian>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A PNG whose every chunk is whole, with right checksums, but whose pixel data
// is no deflate stream: its header reads, its pixels never decode.
QByteArray pngWithBrokenPixels(int width, int height)
{
    const QByteArray good = TestPictures::filledPng(width, height, Qt::red);
    QByteArray broken = good.left(8);
    for (qsizetype pos = 8; pos + 12 <= good.size();) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(good.constData() + pos));
        const QByteArray type = good.mid(pos + 4, 4);
        QByteArray body = good.mid(pos + 8, length);
        if (type == "IDAT")
            body.fill('\x5a');
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : type + body) {
            crc ^= static_cast<uchar>(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        broken += be32(static_cast<quint32>(body.size())) + type + body + be32(~crc);
        pos += length + 12;
    }
    return broken;
}

}  // namespace

class TestItemPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void givenPicturesAreAtHand()
    {
        const QImage image = TestPictures::filled(7, 5, Qt::blue).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const ItemPicture picture = image;
        QVERIFY(picture.isDecoded());
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), QSize(7, 5));
        QCOMPARE(picture.cacheKey(), image.cacheKey());
        QCOMPARE(picture.image(), image);

        const ItemPicture none;
        QVERIFY(none.isNull());
        QCOMPARE(none.size(), QImage().size());
        QVERIFY(none.image().isNull());
        QVERIFY(ItemPicture(QImage()).isNull());
        QVERIFY(ItemPicture::deferred(QByteArray(), QSize(3, 3)).isNull());
    }

    // A deferred picture gives its size and key at once and its pixels on
    // demand; the pixels are those decodePicture gives at that size.
    void deferredPicturesDecodeOnceWhenNeeded_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("its own size") << QSize(60, 40);
        QTest::newRow("shrunk, as own pictures are") << QSize(30, 17);
    }

    void deferredPicturesDecodeOnceWhenNeeded()
    {
        QFETCH(QSize, size);
        QImage source(60, 40, QImage::Format_ARGB32);
        source.fill(Qt::transparent);
        QPainter(&source).fillRect(30, 0, 30, 40, Qt::magenta);
        const QByteArray bytes = TestPictures::png(source);

        const ItemPicture picture = ItemPicture::deferred(bytes, size);
        const ItemPicture copy = picture;
        QVERIFY(!picture.isDecoded());
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), size);
        const qint64 key = picture.cacheKey();
        QCOMPARE(copy.cacheKey(), key);
        QVERIFY(key != ItemPicture::deferred(bytes, size).cacheKey());
        QVERIFY(!copy.isDecoded());

        const QImage &pixels = copy.image();
        QVERIFY(picture.isDecoded());  // decoded once, for every copy
        QCOMPARE(pixels, Composition::decodePicture(bytes, size));
        QCOMPARE(pixels.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(picture.image().cacheKey(), pixels.cacheKey());
        QCOMPARE(picture.cacheKey(), key);
        QCOMPARE(picture, ItemPicture(Composition::decodePicture(bytes, size)));
    }

    void copiesDecodeOnceFromManyThreads()
    {
        const QByteArray bytes = TestPictures::filledPng(300, 200, Qt::darkCyan);
        for (int round = 0; round < 20; ++round) {
            const ItemPicture picture = ItemPicture::deferred(bytes, QSize(300, 200));
            std::vector<qint64> keys(4, 0);
            std::vector<std::thread> threads;
            for (size_t i = 0; i < keys.size(); ++i) {
                threads.emplace_back([copy = picture, &keys, i] { keys[i] = copy.image().cacheKey(); });
            }
            for (std::thread &thread : threads)
                thread.join();
            for (const qint64 key : keys)
                QCOMPARE(key, picture.image().cacheKey());
        }
    }

    // Drawing and hitting decode; the drawn picture is the same as from a
    // picture decoded beforehand.
    void drawingAndHittingDecode()
    {
        const QByteArray bytes = TestPictures::png(TestPictures::halfTransparent(40, 40, Qt::green));
        Composition deferred;
        Composition::Item item;
        item.id = Composition::kFirstPlacementId;
        item.bytes = bytes;
        item.picture = ItemPicture::deferred(bytes, QSize(40, 40));
        item.left = 100;
        item.top = 100;
        item.angle = 30;
        deferred.items << item;
        Composition decoded = deferred;
        decoded.items[0].picture = Composition::decodePicture(bytes, QSize(40, 40));

        const ItemShape shape(deferred.items[0]);
        QCOMPARE(shape.rect(), ItemShape(decoded.items[0]).rect());
        QVERIFY(!deferred.items[0].picture.isDecoded());
        QCOMPARE(Renderer::render(deferred, deferred.canvasSize, Qt::white),
                 Renderer::render(decoded, decoded.canvasSize, Qt::white));
        QVERIFY(deferred.items[0].picture.isDecoded());

        Composition::Item fresh = item;
        fresh.picture = ItemPicture::deferred(bytes, QSize(40, 40));
        const QPoint opaque = ItemShape(fresh).rect().center() + QPoint(6, 0);
        QVERIFY(ItemShape(fresh).hits(opaque));
        QVERIFY(fresh.picture.isDecoded());
    }

    // A picture whose pixels turn out not to decode draws nothing, is never
    // hit, and keeps its size and bytes: the item is saved as it was.
    void aPictureThatDoesNotDecodeDrawsNothing()
    {
        const QByteArray bytes = pngWithBrokenPixels(50, 30);
        QVERIFY(QImage::fromData(bytes).isNull());
        Composition composition;
        Composition::Item item;
        item.id = Composition::kFirstPlacementId;
        item.bytes = bytes;
        item.picture = ItemPicture::deferred(bytes, QSize(50, 30));
        item.left = 20;
        item.top = 20;
        item.motion = {Composition::Motion::Kind::Spin, 1000};
        composition.items << item;

        const ItemShape shape(item);
        QCOMPARE(shape.rect(), QRect(20, 20, 50, 30));
        for (const QPoint point : {QPoint(30, 30), QPoint(45, 35)})
            QVERIFY(!shape.hits(point));
        QVERIFY(item.picture.isDecoded());
        QVERIFY(item.picture.image().isNull());
        QVERIFY(!item.picture.isNull());
        QCOMPARE(item.picture.size(), QSize(50, 30));

        QImage blank(composition.canvasSize, QImage::Format_RGB32);
        blank.fill(Qt::white);
        for (const qint64 t : {0, 250})
            QCOMPARE(Renderer::render(composition, composition.canvasSize, Qt::white, t), blank);
    }
};

QTEST_MAIN(TestItemPicture)
#include "test_item_picture.moc"
