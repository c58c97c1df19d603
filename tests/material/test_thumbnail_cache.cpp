// SPDX-License-Identifier: GPL-3.0-or-later
#include "material/thumbnail_cache.h"

#include "support/test_animations.h"
#include "support/test_pictures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using TestPictures::filledPng;

namespace {

// Creates the file or replaces its content, then pairs the path with the version number 1. That
// number is fixed rather than read from the disk, so two calls with one path give equal Pictures
// even when the bytes differ.
ThumbnailCache::Picture writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    return {path, 1};
}

}  // namespace

// The tests reach ThumbnailCache by two routes. The static decode() is called directly to check
// sizes, colours and refusals of bad input. A cache object is driven by want(), then
// waitForIdle(), then thumbnail(), to check keys, the budget and the queue. The tests share one
// directory, so each uses file names or prefixes of its own, while the rows of a data-driven test
// overwrite one file in turn.
class TestThumbnailCache : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with its content when that is destroyed, so
    // no test has to delete what it wrote.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

private Q_SLOTS:
    void decodedAtTheDrawnSize_data()
    {
        QTest::addColumn<QSize>("own");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<QSize>("made");
        // The longer side fills the 80 x 80 box: 400 shrinks to 80, a fifth, so 200 becomes 40.
        QTest::newRow("wide, fitted") << QSize(400, 200) << false << QSize(80, 40);
        // Height decides here: 100 * 80 / 300 is 26.67, and the expected width is cut down to 26,
        // not rounded to 27.
        QTest::newRow("tall, fitted") << QSize(100, 300) << false << QSize(26, 80);
        // A picture smaller than the box is enlarged, here four times.
        QTest::newRow("small, fitted up") << QSize(20, 20) << false << QSize(80, 80);
        // With stretch the proportions are given up and the picture takes the whole box.
        QTest::newRow("wide, stretched") << QSize(400, 200) << true << QSize(80, 80);
    }

    void decodedAtTheDrawnSize()
    {
        QFETCH(QSize, own);
        QFETCH(bool, stretch);
        QFETCH(QSize, made);
        writeFile(path(QStringLiteral("p.png")), filledPng(own.width(), own.height(), Qt::darkGreen));
        const QImage image = ThumbnailCache::decode(path(QStringLiteral("p.png")), QSize(80, 80), stretch);
        QCOMPARE(image.size(), made);
        // One solid colour must survive the scaling exactly, so the middle pixel is compared
        // without tolerance. Building a QColor from the pixel value drops its alpha, leaving only
        // red, green and blue to compare.
        QCOMPARE(QColor(image.pixel(made.width() / 2, made.height() / 2)), QColor(Qt::darkGreen));
    }

    // An animation's thumbnail is its first frame, at the drawn size; one cut
    // off is no whole picture.
    void animationsShowTheirFirstFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("made");
        QTest::addColumn<QColor>("colour");  // empty: no thumbnail
        // Each frame has a colour of its own, so a thumbnail made from a later frame, or from a
        // mixture, shows in the middle pixel.
        const QList<QColor> frames{Qt::darkGreen, Qt::red, Qt::blue};
        // The GIF is wide and the WebP tall, so one is bound by the box's width (120 x 60 to 80 x
        // 40) and the other by its height (60 x 120 to 40 x 80).
        const QByteArray gif = TestAnimations::gif(QSize(120, 60), frames);
        const QByteArray webp = TestAnimations::webp(QSize(60, 120), frames);
        QTest::newRow("gif") << gif << QSize(80, 40) << QColor(Qt::darkGreen);
        QTest::newRow("webp") << webp << QSize(40, 80) << QColor(Qt::darkGreen);
        QTest::newRow("apng") << TestAnimations::apng(QSize(40, 40), frames) << QSize(80, 80) << QColor(Qt::darkGreen);
        QTest::newRow("still gif") << TestAnimations::still(QSize(30, 30), Qt::blue, "gif") << QSize(80, 80)
                                   << QColor(Qt::blue);
        // The missing bytes lie behind the first frame, the only one a thumbnail shows, yet the
        // result must be null: the end of the file has to be checked too.
        QTest::newRow("gif cut off") << gif.left(gif.size() - 8) << QSize() << QColor();
        // A GIF's trailer is one byte, so every frame is still complete in this row.
        QTest::newRow("gif without its trailer") << gif.left(gif.size() - 1) << QSize() << QColor();
        QTest::newRow("webp cut off") << webp.left(webp.size() - 8) << QSize() << QColor();
    }
    void animationsShowTheirFirstFrame()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, made);
        QFETCH(QColor, colour);
        // The suffix says nothing: the content decides.
        writeFile(path(QStringLiteral("moving.png")), bytes);
        const QImage image = ThumbnailCache::decode(path(QStringLiteral("moving.png")), QSize(80, 80), false);
        // An invalid colour marks a row that must give no thumbnail; its size column is empty and
        // is not looked at.
        if (!colour.isValid()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), made);
        const QColor got = image.pixelColor(made.width() / 2, made.height() / 2);
        // Two steps of slack per channel let a small shift in colour pass: dark green (0, 128, 0)
        // may come back as (2, 126, 0). Red or blue from a later frame is far outside that.
        QVERIFY2(qAbs(got.red() - colour.red()) <= 2 && qAbs(got.green() - colour.green()) <= 2
                     && qAbs(got.blue() - colour.blue()) <= 2,
                 qPrintable(got.name()));
    }

    void whatIsNoWholePictureGivesNothing_data()
    {
        const QByteArray good = filledPng(60, 40, Qt::red);
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture");
        QTest::newRow("cut off") << good.left(good.size() - 20);
        // A PNG's IEND chunk takes 12 bytes: length, type and checksum, 4 each, with no data. All
        // pixel data is still there, and the file is refused nonetheless.
        QTest::newRow("without its end chunk") << good.left(good.size() - 12);
        QTest::newRow("chunk longer than the file") << [&] {
            QByteArray bad = good;
            // The PNG signature takes 8 bytes and the IHDR chunk 25 (4 + 4 + 13 + 4), so byte 33
            // is the highest byte of the next chunk's big-endian length.
            bad[33] = '\x7f';  // the first chunk after IHDR claims ~2 GB
            return bad;
        }();
        QTest::newRow("too large to decode") << [] {
            // A well-formed PNG header of 60,000 x 60,000 pixels.
            QImage small(1, 1, QImage::Format_ARGB32);
            QByteArray bytes = TestPictures::png(small);
            // PNG stores width and height as big-endian 32-bit numbers at offsets 16 and 20,
            // behind the signature (8), the chunk length (4) and its type (4). At 4 bytes a pixel
            // the claimed picture would need 14.4 GB.
            const quint32 side = qToBigEndian<quint32>(60000);
            bytes.replace(16, 4, reinterpret_cast<const char *>(&side), 4);
            bytes.replace(20, 4, reinterpret_cast<const char *>(&side), 4);
            return bytes;
        }();
    }

    void whatIsNoWholePictureGivesNothing()
    {
        QFETCH(QByteArray, bytes);
        writeFile(path(QStringLiteral("bad.png")), bytes);
        QVERIFY(ThumbnailCache::decode(path(QStringLiteral("bad.png")), QSize(80, 80), false).isNull());
    }

    void specialFilesAndHugeFilesGiveNothingAtOnce()
    {
        const QString fifo = path(QStringLiteral("fifo.png"));
        // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang
        // the test here. Reading /dev/zero to its end would never finish either.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(ThumbnailCache::decode(fifo, QSize(80, 80), false).isNull());
        QVERIFY(ThumbnailCache::decode(QStringLiteral("/dev/zero"), QSize(80, 80), false).isNull());
        // A PNG whose file grew past the material limit (sparse) is not read.
        const QString huge = path(QStringLiteral("huge.png"));
        writeFile(huge, filledPng(10, 10, Qt::red));
        QFile file(huge);
        // ReadWrite keeps the PNG at the front of the file; WriteOnly would truncate it. The
        // resize then makes the file 67,108,865 bytes long, one more than 64 MiB.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(64LL * 1024 * 1024 + 1));
        file.close();
        QVERIFY(ThumbnailCache::decode(huge, QSize(80, 80), false).isNull());
    }

    void fuzzedFilesNeverCrashTheDecoder()
    {
        QImage source(64, 48, QImage::Format_ARGB32);
        // The fixed seed gives the same pixels and the same damage on every run, so a round that
        // fails can be repeated.
        QRandomGenerator random(12345);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, random.generate());
        const QByteArray good = TestPictures::png(source);
        const QString target = path(QStringLiteral("fuzz.png"));
        // Counts the rounds that still gave an image. At least one of the 400 must be refused,
        // which shows that the damage reaches the decoder.
        int decoded = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = good;
            const int flips = 1 + random.bounded(8);
            for (int i = 0; i < flips; ++i)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            // Every fifth round, 80 in all, is also cut short. bounded() excludes its limit, so
            // the new length runs from 0, an empty file, to one byte less than the whole.
            if (round % 5 == 0)
                bytes.truncate(random.bounded(bytes.size()));
            writeFile(target, bytes);
            const QImage image = ThumbnailCache::decode(target, QSize(40, 40), false);
            if (!image.isNull()) {
                ++decoded;
                // Only the upper bound is checked, because a flip may have changed the size in the
                // header; the undamaged picture would come out as 40 x 30.
                QVERIFY(image.width() <= 40 && image.height() <= 40);
            }
        }
        // Flips in pixel data that the checksum does not guard still decode.
        QVERIFY(decoded < 400);
    }

    void wantedThumbnailsArriveAndAreHeldByKey()
    {
        ThumbnailCache cache;
        QList<ThumbnailCache::Picture> files;
        // Hues 50 degrees apart, from 0 to 250, give each file a colour of its own, so a thumbnail
        // filed under the wrong key is noticed below.
        for (int i = 0; i < 6; ++i)
            files.append(writeFile(path(QStringLiteral("k%1.png").arg(i)), filledPng(50, 50, QColor::fromHsv(i * 50, 255, 255))));
        QCOMPARE(cache.thumbnail(files.at(0), QSize(30, 30), false, nullptr), ThumbnailCache::State::Pending);
        // The spy has to exist before want(), or signals sent early would be missed. The test
        // fixes no exact number of signals, only that there is at least one.
        QSignalSpy made(&cache, &ThumbnailCache::thumbnailsMade);
        cache.want(files, QSize(30, 30), false);
        cache.waitForIdle();
        QVERIFY(made.count() >= 1);
        for (int i = 0; i < 6; ++i) {
            QImage image;
            QCOMPARE(cache.thumbnail(files.at(i), QSize(30, 30), false, &image), ThumbnailCache::State::Ready);
            QCOMPARE(image.pixel(15, 15), QColor::fromHsv(i * 50, 255, 255).rgb());
        }
        // Another size, or another load's version of the file, is another thumbnail.
        QCOMPARE(cache.thumbnail(files.at(0), QSize(31, 30), false, nullptr), ThumbnailCache::State::Pending);
        ThumbnailCache::Picture changed = files.at(0);
        // Path and content stay the same; the version alone, now 2 instead of 1, makes it a
        // different key.
        ++changed.version;
        QCOMPARE(cache.thumbnail(changed, QSize(30, 30), false, nullptr), ThumbnailCache::State::Pending);
    }

    void theLeastRecentlyShownGoFirstWithinTheBudget()
    {
        // Room for four 20 x 20 thumbnails (1,600 bytes of pixels each).
        ThumbnailCache cache(4 * (1600 + 256) + 100);
        QList<ThumbnailCache::Picture> files;
        for (int i = 0; i < 6; ++i)
            files.append(writeFile(path(QStringLiteral("b%1.png").arg(i)), filledPng(20, 20, Qt::blue)));
        const QSize box(20, 20);
        cache.want(files.mid(0, 4), box, false);
        cache.waitForIdle();
        QCOMPARE(cache.cachedCount(), 4);
        // The workers finish in any order: showing 1, 2, 3 and then 0 makes 1 the
        // least recently shown.
        for (const int i : {1, 2, 3, 0})
            QCOMPARE(cache.thumbnail(files.at(i), box, false, nullptr), ThumbnailCache::State::Ready);
        // The fifth thumbnail needs room, and the cache must drop exactly picture 1, which was
        // asked for longest ago.
        cache.want({files.at(4)}, box, false);
        cache.waitForIdle();
        QCOMPARE(cache.cachedCount(), 4);
        QVERIFY(cache.usedBytes() <= cache.budgetBytes());
        QCOMPARE(cache.thumbnail(files.at(1), box, false, nullptr), ThumbnailCache::State::Pending);
        QCOMPARE(cache.thumbnail(files.at(0), box, false, nullptr), ThumbnailCache::State::Ready);
        QCOMPARE(cache.thumbnail(files.at(4), box, false, nullptr), ThumbnailCache::State::Ready);
    }

    void aNewWishReplacesTheWaitingOnes()
    {
        ThumbnailCache cache;
        // One picture for each worker the machine gives, and more besides: the
        // pictures passed over and the ten the user scrolled to.
        const int workers = cache.workerCount();
        QVERIFY(workers >= 1);
        // With 8 workers there are 198 files and firstWanted is 188. Files 0 to 7 may have been
        // started by the first wish, 8 to 187 must never be made, and 188 to 197 must be ready.
        const int total = workers + 190;
        const int firstWanted = total - 10;
        QList<ThumbnailCache::Picture> files;
        for (int i = 0; i < total; ++i)
            files.append(writeFile(path(QStringLiteral("w%1.png").arg(i)), filledPng(200, 200, Qt::gray)));
        cache.want(files, QSize(40, 40), false);
        // Before the first results come back, the user has scrolled on.
        cache.want(files.mid(firstWanted), QSize(40, 40), false);
        cache.waitForIdle();
        for (int i = firstWanted; i < total; ++i)
            QCOMPARE(cache.thumbnail(files.at(i), QSize(40, 40), false, nullptr), ThumbnailCache::State::Ready);
        // Only what had already started of the first wish was made: at most one
        // picture a worker, the most wanted first; the rest waited and were forgotten.
        QVERIFY2(cache.cachedCount() <= 10 + workers, qPrintable(QString::number(cache.cachedCount())));
        // Starts behind the files that the workers may already have taken; whether those are ready
        // depends on timing, so they are not asked about.
        for (int i = workers; i < firstWanted; ++i)
            QCOMPARE(cache.thumbnail(files.at(i), QSize(40, 40), false, nullptr), ThumbnailCache::State::Pending);
    }
};

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "test_thumbnail_cache.moc"
