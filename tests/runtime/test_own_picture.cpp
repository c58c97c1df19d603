// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/own_picture.h"

#include "runtime/picture_completeness.h"
#include "support/allocation_watch.h"
#include "support/guarded_bytes.h"
#include "support/test_animations.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMap>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two frames of 3 x 2: the first all red, the second all blue.
const QByteArray kTwoFrameGif = QByteArray::fromHex(
    "47494638396103000200f00000ff000000000021f904000000000021ff0b4e45545343415045322e3003010000002c00000000030002"
    "00000202845f0021f90400000000002c0000000003000200800000ff0000000202845f003b");

// Gives back an empty array when the writer fails, for instance when no plugin writes the format,
// so a caller has to check for emptiness before it trusts what a refusal or a size tells it. Apart
// from WebP, the writer's default quality applies; use encodedAs() where the quality matters.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Wrapped in a QByteArray so that the text is compared; a bare == between two char pointers
    // would compare addresses.
    if (QByteArray(format) == "webp")
        writer.setQuality(100);  // lossless: the colours come back exactly
    return writer.write(image) ? bytes : QByteArray();
}

// A picture with detail everywhere, so that every format's data runs long and
// a cut lands inside the pixels rather than in a header.
QImage detailed(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The seed is fixed, so each run builds the same pixels, and cuts at a third or a half of the
    // encoded data land in the same place for a given encoder.
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The unsigned product wraps at 32 bits on purpose. From 12345 the first state is
            // 3554416254, and its top byte gives the first pixel a blue of 211. The top byte is
            // used because the low bits of such a generator repeat after a few steps, which would
            // compress well and shorten the data.
            state = state * 1103515245u + 12345u;
            // Red and green are ramps that stay below 255: at width 120 the last column gives 119
            // * 255 / 120 = 252.
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, int(state >> 24)));
        }
    }
    return image;
}

// Like encoded(), but the caller sets the quality: 100 makes a WebP lossless, 80 a lossy one, and
// -1 leaves the writer's default, as the BMP rows do. A failed write gives an empty array here
// too.
QByteArray encodedAs(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

// A JPEG whose APP1 segment right after SOI carries a whole small JPEG, as an
// Exif thumbnail does: its EOI lies early in the file.
QByteArray jpegWithThumbnail()
{
    const QByteArray main = encodedAs(detailed(96, 96), "jpeg", 90);
    const QByteArray thumbnail = encodedAs(detailed(8, 8), "jpeg", 90);
    // The length is passed because the literal holds two NUL bytes; without it the array would end
    // after the four letters.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + thumbnail;
    // A JPEG segment's length counts its own two bytes but not the marker. A payload of 1000 bytes
    // gives 1002, which is written high byte first as 03 EA. The field has 16 bits, so the payload
    // must stay at or below 65533 bytes; the 8 x 8 thumbnail keeps it small.
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xFF\xE1");
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // The first two bytes are SOI, which has to stay in front. The new segment follows it, and
    // then the rest of the main picture unchanged. A check that looked for the first EOI in the
    // file would stop inside this segment and take a cut file for a whole one.
    return main.left(2) + app1 + main.mid(2);
}

// A two-frame GIF made from the fixed one with its trailer cut.
QByteArray gifWithoutTrailer(const QByteArray &gif)
{
    // Drops one byte, which is the trailer only if the GIF ends right there with nothing appended.
    // Both frames stay complete, so the missing trailer is the only sign of the cut.
    return gif.left(gif.size() - 1);
}

// Offers fixed bytes per type, as a clipboard owner does, and counts each
// type's transfers (every QMimeData::data call is one whole copy on X11).
class CountingOffer : public QMimeData
{
public:
    // Filled directly by the tests, not through setData(). The map is sorted by key, so formats()
    // lists the types alphabetically whatever the order of insertion: image/bmp comes before
    // image/png. A test that expects PNG first therefore relies on the order OwnPicture prefers,
    // not on the offer's.
    QMap<QString, QByteArray> offered;
    // Mutable because retrieveData() is const. Counts add up over the object's life, so a test
    // that measures a second call has to clear them first. A type that was not asked for has no
    // entry, and value() reads it as 0.
    mutable QMap<QString, int> transfers;

    QStringList formats() const override { return offered.keys(); }
    bool hasFormat(const QString &type) const override { return offered.contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        // A type that is not offered gives an invalid QVariant and is not counted, so the counters
        // show only real copies.
        if (!offered.contains(type))
            return {};
        ++transfers[type];
        return offered.value(type);
    }
};

// A file of tests/fixtures/hostile/: the hostile inputs and, named by what
// they do, inputs found by fuzzing the decoders.
QByteArray hostile(const QString &name)
{
    QFile file(QStringLiteral(PELMORA_FIXTURES_DIR "/hostile/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// Returns the path even when the file could not be opened, so that calls can be nested in an
// expression; a failed write then shows up in the test that reads the file. The QFile closes as
// the function returns, so the bytes are flushed before the caller uses the path.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

}  // namespace

class TestOwnPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesEachFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("pixel");  // at (2, 1)
        QTest::addColumn<bool>("transparentLeft");

        // The left half is transparent and the right half is opaque green, so (0, 0) tests that
        // transparency survives while (2, 1) falls in the coloured half.
        const QImage half = TestPictures::halfTransparent(4, 2, Qt::green);
        QTest::newRow("png, transparency kept") << TestPictures::png(half) << QSize(4, 2) << QColor(Qt::green) << true;
        QTest::newRow("webp, transparency kept") << encoded(half, "webp") << QSize(4, 2) << QColor(Qt::green) << true;
        QTest::newRow("bmp") << encoded(TestPictures::filled(5, 3, Qt::blue), "bmp") << QSize(5, 3) << QColor(Qt::blue)
                             << false;
        QTest::newRow("jpeg") << encoded(TestPictures::filled(16, 8, Qt::white), "jpeg") << QSize(16, 8)
                              << QColor(Qt::white) << false;
        QTest::newRow("gif, first frame") << kTwoFrameGif << QSize(3, 2) << QColor(Qt::red) << false;
    }
    void takesEachFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QColor, pixel);
        QFETCH(bool, transparentLeft);
        // Catches an encoder that failed before the picture is blamed for it.
        QVERIFY(!bytes.isEmpty());

        const OwnPicture picture = OwnPicture::fromBytes(bytes, QStringLiteral("x"));
        QVERIFY2(picture.accepted(), qPrintable(picture.refusalText()));
        QCOMPARE(picture.picture.size(), size);
        const QColor got = picture.picture.pixelColor(2, 1);
        // The tolerance of 2 for each channel is for JPEG, whose colour conversion and rounding
        // may shift a value slightly. Alpha has to be exactly 255, as the sampled pixel is opaque
        // in each row.
        QVERIFY2(qAbs(got.red() - pixel.red()) <= 2 && qAbs(got.green() - pixel.green()) <= 2
                     && qAbs(got.blue() - pixel.blue()) <= 2 && got.alpha() == 255,
                 qPrintable(got.name(QColor::HexArgb)));
        // Checked both ways: transparency has to survive, and an opaque source must not gain an
        // alpha channel.
        QCOMPARE(picture.picture.hasAlphaChannel(), transparentLeft);
        if (transparentLeft)
            QCOMPARE(picture.picture.pixelColor(0, 0).alpha(), 0);
    }

    void refusesWhatIsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("refusal");
        QTest::newRow("text") << QByteArray("just some words\n") << int(OwnPicture::Refusal::NotAPicture);
        QTest::newRow("empty") << QByteArray() << int(OwnPicture::Refusal::NotAPicture);
        // The 60 bytes hold the 8-byte PNG signature and the 25-byte IHDR chunk, then stop 27
        // bytes into what follows. The format is still recognised, which is why the answer is
        // Incomplete and not NotAPicture.
        QTest::newRow("damaged png") << TestPictures::filledPng(40, 40, Qt::red).left(60)
                                     << int(OwnPicture::Refusal::Incomplete);
        // Qt reads these, but they are not among the formats taken.
        QTest::newRow("svg") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>")
                             << int(OwnPicture::Refusal::NotAPicture);
        // The limit holds for each side on its own and 16384 is included. These pictures are one
        // pixel thick, so neither their area nor their byte count can be what refuses them.
        QTest::newRow("wider than 16384") << TestPictures::filledPng(16385, 1, Qt::red)
                                          << int(OwnPicture::Refusal::TooLarge);
        QTest::newRow("taller than 16384") << TestPictures::filledPng(1, 16385, Qt::red)
                                           << int(OwnPicture::Refusal::TooLarge);
        QTest::newRow("16384 is still taken") << TestPictures::filledPng(16384, 1, Qt::red)
                                              << int(OwnPicture::Refusal::None);
    }
    void refusesWhatIsNoPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, refusal);
        // The name ends in .txt even for the row that is accepted, so the decision has to come
        // from the bytes.
        const OwnPicture picture = OwnPicture::fromBytes(bytes, QStringLiteral("cat.txt"));
        QCOMPARE(int(picture.refusal), refusal);
        // A picture is present exactly when nothing was refused; callers may rely on either test.
        QCOMPARE(picture.picture.isNull(), refusal != int(OwnPicture::Refusal::None));
        if (refusal != int(OwnPicture::Refusal::None))
            QVERIFY(picture.refusalText().contains(QStringLiteral("「cat.txt」")));
    }

    // Data that ends before the picture does is refused, whatever decodes of it.
    void picturesCutShortAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");

        const QImage picture = detailed(120, 90);
        const QByteArray jpeg = encodedAs(picture, "jpeg", 90);
        // Built in place because encodedAs() has no switch for progressive writing. Such a file
        // holds several scans, each refining the whole picture, so a cut in half can still decode
        // to something that looks complete.
        const QByteArray progressive = [&] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(90);
            writer.setProgressiveScanWrite(true);
            return writer.write(picture) ? bytes : QByteArray();
        }();
        const QByteArray thumbnailed = jpegWithThumbnail();
        const QByteArray png = TestPictures::png(picture);
        const QByteArray lossy = encodedAs(picture, "webp", 80);
        const QByteArray lossless = encodedAs(picture, "webp", 100);
        const QByteArray bmp = encodedAs(picture, "bmp", -1);

        QTest::newRow("jpeg whole") << jpeg << true;
        // Bytes after the end are allowed, so the check must find the picture's own end and cannot
        // just look at the last two bytes of the data.
        QTest::newRow("jpeg with bytes after its end") << jpeg + QByteArray(100, 'x') << true;
        QTest::newRow("jpeg cut to a third") << jpeg.left(jpeg.size() / 3) << false;
        // The last two bytes are the EOI marker; the pixel data before them is untouched.
        QTest::newRow("jpeg without its last two bytes") << jpeg.chopped(2) << false;
        // FF DA starts the scan header. For three colour components it takes 14 bytes: 2 for the
        // marker, 2 for the length, 1 for the count, 6 for the components and 3 for the scan's
        // settings. The cut therefore keeps all headers and none of the pixel data.
        QTest::newRow("jpeg headers only") << jpeg.left(jpeg.indexOf("\xFF\xDA") + 14) << false;
        QTest::newRow("progressive jpeg whole") << progressive << true;
        QTest::newRow("progressive jpeg cut in half") << progressive.left(progressive.size() / 2) << false;
        QTest::newRow("jpeg with thumbnail whole") << thumbnailed << true;
        QTest::newRow("jpeg with thumbnail cut to a third") << thumbnailed.left(thumbnailed.size() / 3) << false;
        QTest::newRow("png whole") << png << true;
        // The IEND chunk is 12 bytes: a length of zero, the type and a checksum, 4 bytes each.
        QTest::newRow("png without IEND") << png.chopped(12) << false;
        QTest::newRow("png cut inside IDAT") << png.left(png.size() / 2) << false;
        // The size equals that of the whole file, as a download that reserved its space and then
        // stopped would leave it. A check of the length alone would pass this row.
        QTest::newRow("png with its tail zeroed")
            << png.left(png.size() / 2) + QByteArray(png.size() - png.size() / 2, '\0') << false;
        QTest::newRow("gif whole") << kTwoFrameGif << true;
        QTest::newRow("gif without trailer") << gifWithoutTrailer(kTwoFrameGif) << false;
        QTest::newRow("gif cut inside the second frame") << kTwoFrameGif.chopped(4) << false;
        QTest::newRow("lossy webp whole") << lossy << true;
        QTest::newRow("lossy webp cut short") << lossy.chopped(lossy.size() / 4) << false;
        // A WebP states its size in its RIFF header, so even one missing byte can be told.
        QTest::newRow("lossless webp cut by a byte") << lossless.chopped(1) << false;
        QTest::newRow("bmp whole") << bmp << true;
        QTest::newRow("bmp cut short") << bmp.chopped(bmp.size() / 3) << false;
        // A copy: replacing bytes in it leaves the row with the whole BMP unchanged.
        QByteArray huge = bmp;
        // Both fields become 2147483647, stored low byte first. At three bytes a pixel that is
        // about 1.38e19 bytes, more than a signed 64-bit number holds (about 9.2e18), so a size
        // computed by plain multiplication could wrap and seem to fit the data.
        for (const int at : {18, 22})  // width and height: as large as the header can say
            huge.replace(at, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
        QTest::newRow("bmp claiming more rows than any file holds") << huge << false;
    }
    void picturesCutShortAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        // An encoder that failed would leave an empty or tiny array, and its cut rows would then
        // test nothing about cuts.
        QVERIFY(bytes.size() > 20);

        const OwnPicture picture = OwnPicture::fromBytes(bytes, QStringLiteral("cut.jpg"));
        if (whole) {
            QVERIFY2(picture.accepted(), qPrintable(picture.refusalText()));
            // The rest applies to refused rows only.
            return;
        }
        QCOMPARE(picture.refusal, OwnPicture::Refusal::Incomplete);
        // No partly decoded picture is handed out, even where a decoder would supply one with its
        // missing part filled in.
        QVERIFY(picture.picture.isNull());
        QCOMPARE(picture.refusalText(), QStringLiteral("「cut.jpg」数据不完整"));

        // Pasted and dropped alike: the same bytes on the clipboard, and as a file.
        QMimeData pasted;
        // The type says JPEG for each row, though many hold PNG, GIF, WebP or BMP data, and the
        // file below is named .jpg in the same way. Equal refusals show that the content decides,
        // not the label.
        pasted.setData(QStringLiteral("image/jpeg"), bytes);
        const QList<OwnPicture> fromClipboard = OwnPicture::fromMimeData(pasted);
        QCOMPARE(fromClipboard.size(), 1);
        QCOMPARE(fromClipboard.at(0).refusal, picture.refusal);
        // Has to outlive the fromMimeData() call for the drop, since its destructor deletes the
        // file that the URL points to.
        QTemporaryDir dir;
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(writeFile(dir.filePath(QStringLiteral("cut.jpg")), bytes))});
        const QList<OwnPicture> fromDrop = OwnPicture::fromMimeData(dropped);
        QCOMPARE(fromDrop.size(), 1);
        QCOMPARE(fromDrop.at(0).refusal, picture.refusal);
    }

    // Every cut of a picture, wherever it falls, is told apart from the whole.
    void everyCutOfAPictureEndsEarly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        // Kept small because the test makes one call for each byte of the data.
        const QImage picture = detailed(24, 16);
        QTest::newRow("jpeg") << encodedAs(picture, "jpeg", 90) << QByteArray("jpeg");
        QTest::newRow("png") << TestPictures::png(picture) << QByteArray("png");
        QTest::newRow("gif") << kTwoFrameGif << QByteArray("gif");
        QTest::newRow("webp") << encodedAs(picture, "webp", 80) << QByteArray("webp");
        QTest::newRow("bmp") << encodedAs(picture, "bmp", -1) << QByteArray("bmp");
    }
    void everyCutOfAPictureEndsEarly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QVERIFY(!bytes.isEmpty());
        // The whole picture has to pass first; otherwise a check that always answered yes would
        // satisfy the loop below.
        QVERIFY(!PictureCompleteness::endsEarly(bytes, format));
        // Starts at 0, so empty data also counts as ending early, and stops one byte short of the
        // whole. The view shares the array's memory, so no cut is copied. Only the completeness
        // check runs here, without any decoding, which shows that it finds each cut by itself.
        for (qsizetype size = 0; size < bytes.size(); ++size)
            QVERIFY2(PictureCompleteness::endsEarly(QByteArrayView(bytes).first(size), format),
                     qPrintable(QStringLiteral("%1 of %2 bytes").arg(size).arg(bytes.size())));
    }

    // The cuts a reader decodes without a complaint are the ones that must be caught.
    void cutsThatReadersTakeAreCaught()
    {
        const QByteArray jpeg = encodedAs(detailed(120, 90), "jpeg", 90);
        // One cut loses most of the pixel rows, the other only the end marker.
        for (const QByteArray &cut : {jpeg.left(jpeg.size() / 3), jpeg.chopped(2)}) {
            QImage decoded;
            // Guards the premise: if the reader began to refuse such data by itself, this line
            // would fail and show that the test no longer proves what it is for.
            QVERIFY(decoded.loadFromData(cut));  // taken as whole by the reader
            QCOMPARE(OwnPicture::fromBytes(cut, QStringLiteral("a.jpg")).refusal, OwnPicture::Refusal::Incomplete);
        }
        QCOMPARE(OwnPicture::fromBytes(gifWithoutTrailer(kTwoFrameGif), QStringLiteral("a.gif")).refusal,
                 OwnPicture::Refusal::Incomplete);
    }

    void filesOverTheLimitAreNeverRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.png"));
        // The picture is valid, so a reader that ignored the size would accept the file; the size
        // has to be what refuses it.
        writeFile(path, TestPictures::filledPng(8, 8, Qt::red));
        // A sparse file just over the limit, with a valid PNG at its start.
        QVERIFY(::truncate(QFile::encodeName(path).constData(), OwnPicture::kMaxBytes + 1) == 0);
        // truncate() above lengthens the file without writing data, so one byte over the limit
        // costs little disk space.
        const OwnPicture picture = OwnPicture::fromFile(path);
        QCOMPARE(picture.refusal, OwnPicture::Refusal::TooManyBytes);
        QVERIFY(picture.refusalText().contains(QStringLiteral("64 MB")));
        // The same limit for bytes already in memory. Zeros are no picture either, so the answer
        // also shows that the size is checked before the format is.
        QVERIFY(OwnPicture::fromBytes(QByteArray(OwnPicture::kMaxBytes + 1, '\0'), QStringLiteral("b")).refusal
                == OwnPicture::Refusal::TooManyBytes);
    }

    // Bytes over the limit are refused from the first transfer: no other type
    // of the same offer is fetched, and a detached copy keeps none of them.
    void oversizedOffersStopAtTheFirstType()
    {
        CountingOffer offer;
        offer.offered.insert(QStringLiteral("image/png"), QByteArray(OwnPicture::kMaxBytes + 1, '\0'));
        // These two are valid pictures. If the search went on after the oversized PNG, one of them
        // would be accepted and the mistake would show in the result as well as in the counters.
        offer.offered.insert(QStringLiteral("image/jpeg"), encoded(TestPictures::filled(8, 8, Qt::white), "jpeg"));
        offer.offered.insert(QStringLiteral("image/bmp"), encoded(TestPictures::filled(8, 8, Qt::white), "bmp"));

        const QList<OwnPicture> pasted = OwnPicture::fromMimeData(offer);
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.at(0).refusal, OwnPicture::Refusal::TooManyBytes);
        QVERIFY(pasted.at(0).refusalText().contains(QStringLiteral("64 MB")));
        // The PNG is fetched first although image/bmp sorts ahead of it in the offer, so the order
        // comes from OwnPicture. One transfer is needed to learn the size; the zeros below show
        // that it ends there.
        QCOMPARE(offer.transfers.value(QStringLiteral("image/png")), 1);
        QCOMPARE(offer.transfers.value(QStringLiteral("image/jpeg")), 0);
        QCOMPARE(offer.transfers.value(QStringLiteral("image/bmp")), 0);

        // The counters still hold the transfers of fromMimeData(); without this the PNG's count
        // would be 2 after the next call.
        offer.transfers.clear();
        const std::unique_ptr<QMimeData> copy = OwnPicture::detached(offer);
        QCOMPARE(offer.transfers.value(QStringLiteral("image/png")), 1);
        QCOMPARE(offer.transfers.value(QStringLiteral("image/jpeg")), 0);
        // Adds up what all types of the copy hold. Under 1024 bytes means the oversized data was
        // dropped rather than carried along.
        qsizetype held = 0;
        for (const QString &type : copy->formats())
            held += copy->data(type).size();
        QVERIFY2(held < 1024, qPrintable(QString::number(held)));
        // The copy no longer has the bytes but still reports why they were refused, so a caller
        // that reads it later gets the same answer as from the live offer.
        const QList<OwnPicture> dropped = OwnPicture::fromMimeData(*copy);
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.at(0).refusal, OwnPicture::Refusal::TooManyBytes);

        // Within the limit, every type is still tried in order until one decodes.
        CountingOffer small;
        // Refused as no picture, which, unlike too many bytes, does not end the search: the JPEG
        // after it is tried and taken.
        small.offered.insert(QStringLiteral("image/png"), "not a png");
        small.offered.insert(QStringLiteral("image/jpeg"), encoded(TestPictures::filled(8, 8, Qt::white), "jpeg"));
        const std::unique_ptr<QMimeData> smallCopy = OwnPicture::detached(small);
        const QList<OwnPicture> taken = OwnPicture::fromMimeData(*smallCopy);
        QCOMPARE(taken.size(), 1);
        QVERIFY(taken.at(0).accepted());
    }

    void specialAndMissingFiles()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
        // Opening a pipe for reading normally blocks until something opens it for writing, and
        // nothing does here. The file's kind therefore has to be found out without a blocking
        // open.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(OwnPicture::fromFile(fifo).refusal, OwnPicture::Refusal::NotAPicture);
        QVERIFY(timer.elapsed() < 5000);  // never waits for a writer
        // A directory exists but holds no picture, so it is answered like the pipe; only the path
        // that is gone counts as unreadable.
        QCOMPARE(OwnPicture::fromFile(dir.path()).refusal, OwnPicture::Refusal::NotAPicture);
        const OwnPicture missing = OwnPicture::fromFile(dir.filePath(QStringLiteral("gone.png")));
        QCOMPARE(missing.refusal, OwnPicture::Refusal::Unreadable);
        // The name comes from the path, so the message can still name a file that could not be
        // opened.
        QCOMPARE(missing.name, QStringLiteral("gone.png"));
    }

    void fitsWithoutEnlarging_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("expected");
        // The longer side is brought to 260 and the other follows: 500 * 260 / 1000 = 130.
        QTest::newRow("wide") << QSize(1000, 500) << QSize(260, 130);
        QTest::newRow("tall") << QSize(300, 600) << QSize(130, 260);
        QTest::newRow("small stays") << QSize(100, 50) << QSize(100, 50);
        // 2 * 260 / 4000 is 0.13, which would round down to no height at all and give a null
        // image; each side is kept at 1 or more.
        QTest::newRow("thin line keeps a pixel") << QSize(4000, 2) << QSize(260, 1);
    }
    void fitsWithoutEnlarging()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, expected);
        const QByteArray bytes = TestPictures::filledPng(source.width(), source.height(), Qt::red);
        // The row that is already small enough shows that asking for a fit is what decides whether
        // the source's bytes are kept, not whether the picture was in fact shrunk.
        const OwnPicture picture = OwnPicture::fromBytes(bytes, QStringLiteral("p"), QSize(260, 260));
        QVERIFY(picture.accepted());
        QCOMPARE(picture.picture.size(), expected);
        // Decoded for a fit, the source's bytes are not kept; at its own size they are, exactly.
        QVERIFY(picture.pngBytes.isEmpty());
        const OwnPicture whole = OwnPicture::fromBytes(bytes, QStringLiteral("p"));
        QCOMPARE(whole.picture.size(), source);
        QCOMPARE(whole.pngBytes, bytes);
    }

    void mimeDataPrefersPictureBytesThenFiles()
    {
        QTemporaryDir dir;
        const QString red = writeFile(dir.filePath(QStringLiteral("red.png")), TestPictures::filledPng(4, 4, Qt::red));
        // Text under a .png name: the suffix does not make it a picture.
        const QString text = writeFile(dir.filePath(QStringLiteral("notes.png")), "no picture");
        const QString blue =
            writeFile(dir.filePath(QStringLiteral("blue.bmp")), encoded(TestPictures::filled(4, 4, Qt::blue), "bmp"));

        QMimeData files;
        // The order matters: the result has one entry for each URL, in the same place, refused
        // ones included, and the checks below go by index.
        files.setUrls({QUrl::fromLocalFile(red), QUrl::fromLocalFile(text), QUrl(QStringLiteral("https://x.test/a.png")),
                       QUrl::fromLocalFile(blue)});
        QVERIFY(OwnPicture::offersPictures(files));
        const QList<OwnPicture> listed = OwnPicture::fromMimeData(files);
        QCOMPARE(listed.size(), 4);
        QCOMPARE(listed.at(0).picture.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(listed.at(0).path, red);
        QCOMPARE(listed.at(1).refusal, OwnPicture::Refusal::NotAPicture);
        QCOMPARE(listed.at(2).refusal, OwnPicture::Refusal::NotLocal);
        QCOMPARE(listed.at(3).picture.pixelColor(0, 0), QColor(Qt::blue));

        // Picture bytes win over a list of files.
        QMimeData both;
        // The broken JPEG leaves no entry of its own, because another type of the same offer
        // decodes. The types are alternatives for one picture, while URLs stand for one picture
        // each.
        both.setData(QStringLiteral("image/jpeg"), "broken");
        both.setData(QStringLiteral("image/bmp"), encoded(TestPictures::filled(2, 2, Qt::green), "bmp"));
        both.setUrls({QUrl::fromLocalFile(red)});
        const QList<OwnPicture> fromBytes = OwnPicture::fromMimeData(both);
        QCOMPARE(fromBytes.size(), 1);
        QCOMPARE(fromBytes.at(0).picture.pixelColor(0, 0), QColor(Qt::green));
        // An empty path tells a picture taken from bytes apart from one read from a file.
        QVERIFY(fromBytes.at(0).path.isEmpty());

        // Bytes that do not decode, with no files: the refusal is reported.
        QMimeData broken;
        broken.setData(QStringLiteral("image/png"), "not a png");
        const QList<OwnPicture> refused = OwnPicture::fromMimeData(broken);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).refusal, OwnPicture::Refusal::NotAPicture);

        QMimeData words;
        words.setText(QStringLiteral("hello"));
        QVERIFY(!OwnPicture::offersPictures(words));
        // An empty list means that nothing was offered, unlike the single refused entry above for
        // an offer that failed.
        QVERIFY(OwnPicture::fromMimeData(words).isEmpty());
    }

    // Read with every frame, an animation keeps its own bytes and shows its
    // first frame (fitted, as a still would be); a still is read exactly as
    // with the first frame only.
    void allFramesKeepAnAnimation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A default QSize is invalid and stands for no fit, so the picture keeps its own size.
        QTest::addColumn<QSize>("fit");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QSize>("drawn");
        const QList<QColor> redThenBlue{Qt::red, Qt::blue};
        QTest::newRow("gif") << TestAnimations::gif(QSize(30, 20), redThenBlue) << QSize() << true << QSize(30, 20);
        // 300 x 200 in a box of 150 is halved to 150 x 100. The WebP row below is scaled by 260 /
        // 400, giving 13 x 260.
        QTest::newRow("gif, fitted") << TestAnimations::gif(QSize(300, 200), redThenBlue) << QSize(150, 150) << true
                                     << QSize(150, 100);
        QTest::newRow("webp") << TestAnimations::webp(QSize(30, 20), redThenBlue) << QSize() << true << QSize(30, 20);
        QTest::newRow("webp, fitted") << TestAnimations::webp(QSize(20, 400), redThenBlue) << QSize(260, 260) << true
                                      << QSize(13, 260);
        QTest::newRow("apng") << TestAnimations::apng(QSize(30, 20), redThenBlue) << QSize() << true << QSize(30, 20);
        QTest::newRow("apng, fitted") << TestAnimations::apng(QSize(520, 20), redThenBlue) << QSize(260, 260) << true
                                      << QSize(260, 10);
        // A format that can hold several frames does not make an animation: with one frame it
        // counts as a still, and the same goes for the WebP and APNG rows of one frame.
        QTest::newRow("gif of one frame") << TestAnimations::gif(QSize(30, 20), {Qt::red}) << QSize() << false
                                          << QSize(30, 20);
        // 20 * 10 / 30 is 6.67 and the expected height is 6, so the fit cuts fractions off and
        // does not round.
        QTest::newRow("still gif") << TestAnimations::still(QSize(30, 20), Qt::red, "gif") << QSize(10, 10) << false
                                   << QSize(10, 6);
        QTest::newRow("still webp") << TestAnimations::still(QSize(30, 20), Qt::red, "webp") << QSize() << false
                                    << QSize(30, 20);
        QTest::newRow("webp of one frame")
            << TestAnimations::webp(QSize(30, 20), {Qt::red}) << QSize() << false << QSize(30, 20);
        QTest::newRow("png") << TestPictures::filledPng(30, 20, Qt::red) << QSize(15, 15) << false << QSize(15, 10);
        QTest::newRow("apng of one frame") << TestAnimations::apng(QSize(30, 20), {Qt::red}) << QSize() << false
                                           << QSize(30, 20);
    }
    void allFramesKeepAnAnimation()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, fit);
        QFETCH(bool, animated);
        QFETCH(QSize, drawn);
        QVERIFY(!bytes.isEmpty());

        const OwnPicture all = OwnPicture::fromBytes(bytes, QStringLiteral("a"), fit, OwnPicture::Frames::Checked);
        QVERIFY2(all.accepted(), qPrintable(all.refusalText()));
        QCOMPARE(all.animated, animated);
        // The source's bytes are kept for stills as well, and unscaled even when a fit was asked
        // for; only the drawn picture shrinks.
        QCOMPARE(all.bytes, bytes);
        QCOMPARE(all.picture.size(), drawn);
        // Sampled in the middle, away from edges that scaling may blend. The animations go from
        // red to blue, so a low blue shows that the first frame is drawn. The tolerance allows for
        // lossy encoding.
        const QColor first = all.picture.pixelColor(drawn.width() / 2, drawn.height() / 2);
        QVERIFY2(qAbs(first.red() - 255) <= 2 && first.blue() <= 2 && first.alpha() == 255,
                 qPrintable(first.name(QColor::HexArgb)));

        // For sound data the two modes have to agree; they part only on a broken later frame, as
        // allFramesRefuseABrokenFrame() shows.
        const OwnPicture kept = OwnPicture::fromBytes(bytes, QStringLiteral("a"), fit, OwnPicture::Frames::Kept);
        QVERIFY(kept.accepted());
        QCOMPARE(kept.animated, animated);
        QCOMPARE(kept.bytes, bytes);
        QCOMPARE(kept.picture, all.picture);

        // Without the last argument only the first frame is read: even a real animation is not
        // marked as one, and its bytes are not kept.
        const OwnPicture firstOnly = OwnPicture::fromBytes(bytes, QStringLiteral("a"), fit);
        QVERIFY(firstOnly.accepted());
        QVERIFY(!firstOnly.animated);
        QVERIFY(firstOnly.bytes.isEmpty());
        QCOMPARE(firstOnly.format, all.format);
        // For a still the pixels have to be equal too; for an animation only its size and middle
        // colour are checked.
        if (!animated)
            QCOMPARE(all.picture, firstOnly.picture);
    }

    // A frame past the first that does not decode: the first frame alone reads
    // well, but the animation is refused, as it could not play as made.
    void allFramesRefuseABrokenFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("refusal");
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
        // The last argument is the index of the frame to break, counted from 0: 1 is the second of
        // three frames and 2 the last. The file is complete in itself, so the completeness check
        // passes and only decoding that frame finds the damage.
        QTest::newRow("apng, second frame") << TestAnimations::apng(QSize(16, 16), colours, 1)
                                            << int(OwnPicture::Refusal::Unreadable);
        QTest::newRow("apng, last frame") << TestAnimations::apng(QSize(16, 16), colours, 2)
                                          << int(OwnPicture::Refusal::Unreadable);
        const QByteArray gif = TestAnimations::gif(QSize(16, 16), colours);
        // Here the data itself stops early, so the answer is Incomplete rather than Unreadable.
        QTest::newRow("gif cut in its last frame") << gif.left(gif.size() - 6) << int(OwnPicture::Refusal::Incomplete);
        const QByteArray webp = TestAnimations::webp(QSize(16, 16), colours);
        QTest::newRow("webp cut in its last frame")
            << webp.left(webp.size() - 10) << int(OwnPicture::Refusal::Incomplete);
    }
    void allFramesRefuseABrokenFrame()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, refusal);
        const OwnPicture picture =
            OwnPicture::fromBytes(bytes, QStringLiteral("b"), QSize(), OwnPicture::Frames::Checked);
        QCOMPARE(int(picture.refusal), refusal);
        QVERIFY(picture.bytes.isEmpty());
        QVERIFY(picture.picture.isNull());
        // Only the damaged but complete files have more to show. Cut data is refused in the other
        // modes as well, before the choice of frames matters.
        if (refusal == int(OwnPicture::Refusal::Unreadable)) {
            QVERIFY(OwnPicture::fromBytes(bytes, QStringLiteral("b")).accepted());
            // Kept without checking every frame, it is taken: the broken frame
            // plays as the one before it.
            const OwnPicture kept =
                OwnPicture::fromBytes(bytes, QStringLiteral("b"), QSize(), OwnPicture::Frames::Kept);
            QVERIFY(kept.accepted());
            QVERIFY(kept.animated);
            QCOMPARE(kept.bytes, bytes);
        }
    }

    // Hostile files, read as a paste reads them: refused with their reason or
    // taken at their own size, and never at the cost of what they claim (a few
    // bytes may claim a gigabyte). The bytes end at a page that cannot be read.
    void hostileBytesCostWhatTheyHold_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QSize>("size");  // when taken
        QTest::addColumn<bool>("animated");

        const int first = int(OwnPicture::Frames::First);
        const int kept = int(OwnPicture::Frames::Kept);
        const int checked = int(OwnPicture::Frames::Checked);
        const int none = int(OwnPicture::Refusal::None);
        const int unreadable = int(OwnPicture::Refusal::Unreadable);
        // A screen of 16,191 x 16,191 whose frames draw a few pixels: Qt's
        // reader would take the whole screen, a gigabyte.
        QTest::newRow("GIF, a vast screen, first frame")
            << QStringLiteral("gif_16191px_screen_93B.gif") << first << unreadable << QSize() << false;
        QTest::newRow("GIF, a vast screen, kept")
            << QStringLiteral("gif_16191px_screen_93B.gif") << kept << unreadable << QSize() << false;
        QTest::newRow("GIF, a frame that claims the screen with 7 bytes of data")
            << QStringLiteral("fuzz_gif_frame_claims_screen.gif") << first << unreadable << QSize() << false;
        // The second frame lies off the canvas (x = 2^31 - 1): it plays as the
        // first, and checked, it refuses the animation.
        QTest::newRow("APNG, a frame off the canvas, first frame")
            << QStringLiteral("apng_fctl_offset_overflow.png") << first << none << QSize(8, 8) << false;
        QTest::newRow("APNG, a frame off the canvas, kept")
            << QStringLiteral("apng_fctl_offset_overflow.png") << kept << none << QSize(8, 8) << true;
        QTest::newRow("APNG, a frame off the canvas, checked")
            << QStringLiteral("apng_fctl_offset_overflow.png") << checked << unreadable << QSize() << false;
        QTest::newRow("APNG, a control without data placed past int")
            << QStringLiteral("fuzz_apng_frame_place_overflow.png") << checked << none << QSize(6, 6) << false;
        // Qt's WebP reader would fill the 16,384 x 16,384 canvas as soon as it
        // is asked what the bytes are.
        QTest::newRow("WebP, a vast canvas and two 1 x 1 frames")
            << QStringLiteral("webp_canvas_16384_two_1px_frames.webp") << first << unreadable << QSize() << false;
        // 457 bytes that claim 16,384 x 16,384: Qt's PNG reader would take the
        // whole picture before it finds the data short.
        QTest::newRow("APNG, a canvas its data cannot fill, first frame")
            << QStringLiteral("apng_canvas_16384_unfilled.png") << first << int(OwnPicture::Refusal::Incomplete)
            << QSize() << false;
        // 190 bytes of an animation on a 14,848 x 9,736 screen that its frames
        // reach: every frame is composed on the whole screen, and the reader
        // holds several, over 2 GB in all.
        QTest::newRow("GIF, moving on a screen too large to play, kept")
            << QStringLiteral("fuzz_gif_moving_14848x9736.gif") << kept << int(OwnPicture::Refusal::TooLargeToMove)
            << QSize() << false;
        QTest::newRow("GIF, moving on a screen too large to play, checked")
            << QStringLiteral("fuzz_gif_moving_14848x9736.gif") << checked
            << int(OwnPicture::Refusal::TooLargeToMove) << QSize() << false;
        // The PNG reader refuses an IHDR after the image data.
        QTest::newRow("APNG, a second IHDR of 40000 x 20000")
            << QStringLiteral("apng_late_ihdr_3gb.png") << kept << int(OwnPicture::Refusal::NotAPicture) << QSize()
            << false;
    }

    void hostileBytesCostWhatTheyHold()
    {
        QFETCH(QString, file);
        QFETCH(int, frames);
        QFETCH(int, refusal);
        QFETCH(QSize, size);
        QFETCH(bool, animated);

        // Qt's reader limit as the program leaves it once a large picture was
        // read: only the checks before reading stand between claim and memory.
        const int qtLimit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1024 + 64);
        const GuardedBytes guarded(hostile(file));
        QVERIFY(!guarded.bytes().isEmpty());
        AllocationWatch watch;
        const OwnPicture picture =
            OwnPicture::fromBytes(guarded.bytes(), QStringLiteral("h"), QSize(), OwnPicture::Frames(frames));
        const std::size_t largest = watch.largest();
        QImageReader::setAllocationLimit(qtLimit);
        QCOMPARE(int(picture.refusal), refusal);
        if (refusal == int(OwnPicture::Refusal::None)) {
            QCOMPARE(picture.picture.size(), size);
            QCOMPARE(picture.animated, animated);
        } else {
            QVERIFY(picture.picture.isNull());
            QVERIFY(!picture.refusalText().isEmpty());
        }
        QVERIFY2(largest < std::size_t(64) * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes at once").arg(largest)));
    }

    // A picture of 6,000 x 6,000 has earned its size: it is read whole, past
    // what Qt's readers take by default.
    void aLargePictureIsReadWhole()
    {
        const OwnPicture picture =
            OwnPicture::fromBytes(TestPictures::filledPng(6000, 6000, Qt::blue), QStringLiteral("large.png"));
        QVERIFY2(picture.accepted(), qPrintable(picture.refusalText()));
        QCOMPARE(picture.picture.size(), QSize(6000, 6000));
        QCOMPARE(picture.picture.pixelColor(5999, 5999), QColor(Qt::blue));
    }

    // The allocation watch the tests above rely on sees a large request.
    void theAllocationWatchSeesLargeRequests()
    {
        AllocationWatch watch;
        QImage image(4096, 4096, QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        QVERIFY(watch.largest() >= std::size_t(4096) * 4096 * 4);
    }

    // A program that offers an animation offers a still of it too, often first:
    // asked for every frame, the animation among the types wins, by bytes or by file.
    void mimeDataOffersTheAnimationWhenAskedFor()
    {
        const QByteArray gif = TestAnimations::gif(QSize(8, 8), {Qt::red, Qt::blue});
        const QByteArray still = TestPictures::filledPng(8, 8, Qt::green);
        CountingOffer offer;
        offer.offered.insert(QStringLiteral("image/png"), still);
        offer.offered.insert(QStringLiteral("image/gif"), gif);

        // With only the first frame wanted, the PNG wins by OwnPicture's order of types although
        // image/gif sorts first in the offer.
        const QList<OwnPicture> firstOnly = OwnPicture::fromMimeData(offer);
        QCOMPARE(firstOnly.size(), 1);
        QCOMPARE(firstOnly.at(0).format, QByteArray("png"));
        QCOMPARE(firstOnly.at(0).picture.pixelColor(1, 1), QColor(Qt::green));

        // The GIF replaces the PNG rather than joining it: the types show one picture, so there is
        // still one entry.
        const QList<OwnPicture> all = OwnPicture::fromMimeData(offer, QSize(), OwnPicture::Frames::Checked);
        QCOMPARE(all.size(), 1);
        QVERIFY(all.at(0).animated);
        QCOMPARE(all.at(0).bytes, gif);

        // Stills only: the order of the types decides, as without every frame.
        CountingOffer stills;
        stills.offered.insert(QStringLiteral("image/png"), still);
        stills.offered.insert(QStringLiteral("image/gif"), TestAnimations::still(QSize(8, 8), Qt::red, "gif"));
        const QList<OwnPicture> stillAll = OwnPicture::fromMimeData(stills, QSize(), OwnPicture::Frames::Checked);
        QCOMPARE(stillAll.size(), 1);
        QVERIFY(!stillAll.at(0).animated);
        // Equal to the PNG's bytes, so the still GIF, though looked at for frames, did not
        // displace the preferred type.
        QCOMPARE(stillAll.at(0).bytes, still);
        // Each type is copied over once, however often it is looked at.
        QCOMPARE(stills.transfers.value(QStringLiteral("image/png")), 1);
        // The GIF had to be fetched once to learn that it does not move. The PNG fetched for the
        // same search is reused for the result; a second transfer would make another full copy.
        QCOMPARE(stills.transfers.value(QStringLiteral("image/gif")), 1);

        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("moving.webp")),
                                       TestAnimations::webp(QSize(8, 8), {Qt::red, Qt::blue}));
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(path)});
        // The fit applies to the drawn frame only, so the picture is 4 x 4 while the bytes kept
        // equal the 8 x 8 file on disk.
        const QList<OwnPicture> dropped = OwnPicture::fromMimeData(files, QSize(4, 4), OwnPicture::Frames::Checked);
        QCOMPARE(dropped.size(), 1);
        QVERIFY(dropped.at(0).animated);
        QCOMPARE(dropped.at(0).path, path);
        QCOMPARE(dropped.at(0).picture.size(), QSize(4, 4));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(dropped.at(0).bytes, file.readAll());
    }

    void refusalsMessageListsAFewAndCountsTheRest()
    {
        QList<OwnPicture> pictures;
        pictures.append(OwnPicture::fromBytes(TestPictures::filledPng(2, 2, Qt::red), QStringLiteral("fine.png")));
        // With nothing refused the message is empty, without even its heading, so a caller can
        // test it to decide whether to show anything.
        QCOMPARE(OwnPicture::refusalsMessage(QStringLiteral("头"), pictures), QString());
        for (int i = 1; i <= 7; ++i)
            pictures.append(OwnPicture::fromBytes("x", QStringLiteral("bad%1.txt").arg(i)));
        const QStringList lines = OwnPicture::refusalsMessage(QStringLiteral("头"), pictures).split(QLatin1Char('\n'));
        // A heading, the listed refusals and one line that counts the others. With a limit of 3,
        // seven refusals would give 1 + 3 + 1 = 5 lines and a last line naming 4. The seven here
        // have to stay above kListedRefusals, or there would be no counting line.
        QCOMPARE(lines.size(), 1 + OwnPicture::kListedRefusals + 1);
        QCOMPARE(lines.first(), QStringLiteral("头"));
        QVERIFY(lines.at(1).contains(QStringLiteral("bad1.txt")));
        // The accepted picture is first in the list, yet it is neither named nor counted among the
        // rest.
        QVERIFY(!lines.join(QString()).contains(QStringLiteral("fine.png")));
        QVERIFY(lines.last().contains(QString::number(7 - OwnPicture::kListedRefusals)));

        // A long name is shortened in the middle and keeps its end.
        const OwnPicture longName =
            OwnPicture::fromBytes("x", QStringLiteral("一个名字特别特别特别长的文件第七号.png"));
        const QString text = longName.refusalText();
        QVERIFY2(text.startsWith(QStringLiteral("「一个名字特")), qPrintable(text));
        // The characters right after the ellipsis are fixed exactly, so the suffix, which tells
        // the reader the kind of file, survives the shortening.
        QVERIFY2(text.contains(QStringLiteral("…七号.png」")), qPrintable(text));
    }

    void baseNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << QStringLiteral("cat.jpeg") << QStringLiteral("cat");
        // Only the last suffix goes; earlier dots belong to the name.
        QTest::newRow("two dots") << QStringLiteral("my.cat.webp") << QStringLiteral("my.cat");
        QTest::newRow("no suffix") << QStringLiteral("cat") << QStringLiteral("cat");
        // Nothing stands before the dot, so removing the suffix would leave an empty name; the
        // text after the dot is used instead.
        QTest::newRow("only a suffix") << QStringLiteral(".png") << QStringLiteral("png");
        QTest::newRow("chinese") << QStringLiteral("我的猫.GIF") << QStringLiteral("我的猫");
    }
    void baseNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, base);
        QTemporaryDir dir;
        // The content is a PNG under each name, so the row called .GIF also shows that the base
        // name comes from the path and not from the format found.
        const QString path = writeFile(dir.filePath(file), TestPictures::filledPng(2, 2, Qt::red));
        QCOMPARE(OwnPicture::fromFile(path).baseName(), base);
        // Bytes have no file behind them, so the label given to fromBytes() is not used as a base
        // name and a fixed word takes its place.
        QCOMPARE(OwnPicture::fromBytes(TestPictures::filledPng(2, 2, Qt::red), QStringLiteral("剪贴板")).baseName(),
                 QStringLiteral("图片"));
    }
};

// Runs without a GUI application, so the tests need no display; QImage and QMimeData work without
// one. The moc file is included below because the Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestOwnPicture)
#include "test_own_picture.moc"
