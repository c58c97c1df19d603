// SPDX-License-Identifier: GPL-3.0-or-later
// Animated pictures decoded lazily: GIF made by ImageMagick, APNG put together
// here chunk by chunk, WebP from the encoder layer; short delays, broken frames,
// timing, the refusals, and the frame budget with a GIF of 2,000 frames.

#include "export/encoder.h"
#include "runtime/animated_picture.h"
#include "runtime/png_writer.h"
#include "support/allocation_watch.h"
#include "support/guarded_bytes.h"
#include "support/test_animations.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

using TestAnimations::be32;
using TestAnimations::chunkBodies;
using TestAnimations::pngChunk;

using Probes = QList<QList<QRgb>>;  // per frame, the colours at kProbePoints
// (1, 1) lies in the green corner patch of the APNG, (12, 4) in its blue patch, which covers x 10
// to 15 and y 2 to 7, and (5, 5) in neither. Moving a point changes what the APNG row must expect.
const QList<QPoint> kProbePoints = {QPoint(1, 1), QPoint(5, 5), QPoint(12, 4)};

// The output path goes in twice: as the last argument, where convert writes, and as the file run()
// is told about. The folder is deleted on return, so nothing but the returned bytes outlives the
// call.
QByteArray imageMagickGif(const QStringList &arguments)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.gif"));
    return TestAnimations::run(QStringLiteral("convert"), QStringList(arguments) << path, path);
}

// The GIF of four flat 20 x 10 frames with delays of 5, 0, 1 and 2 hundredths,
// played twice.
QByteArray fourFrameGif()
{
    // ImageMagick applies -delay to the images named after it, so the delay has to stand before
    // its colour. "lime" is the full green (0, 255, 0) the probes expect; "green" would be a
    // darker one.
    return imageMagickGif({QStringLiteral("-size"), QStringLiteral("20x10"), QStringLiteral("-delay"),
                           QStringLiteral("5"), QStringLiteral("xc:red"), QStringLiteral("-delay"), QStringLiteral("0"),
                           QStringLiteral("xc:lime"), QStringLiteral("-delay"), QStringLiteral("1"),
                           QStringLiteral("xc:blue"), QStringLiteral("-delay"), QStringLiteral("2"),
                           QStringLiteral("xc:white"), QStringLiteral("-loop"), QStringLiteral("2")});
}

// The two delay fields of an fcTL chunk are 16 bits wide, high byte first, unlike the 32-bit
// numbers be32 makes.
QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// One APNG frame as threeFrameApng writes it: the pixels and the values that go into its fcTL
// chunk.
struct ApngPart
{
    QImage image;
    // Top left corner of the image on the canvas; image and offset together must stay inside the
    // 20 x 10 canvas.
    QPoint at;
    // The delay in seconds is numerator / denominator, so 25 / 1000 is 25 ms.
    quint16 delayNumerator;
    quint16 delayDenominator;
    // What happens to the frame's area before the next frame is drawn: 0 leaves it, 1 clears it to
    // transparent.
    char dispose;
    // 0 replaces the area including its alpha, 1 draws over what is there.
    char blend;
};

// A new QImage of a given size has uninitialised pixels, so the fill is what makes the content
// defined.
QImage flat(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// An APNG of 20 x 10: red (10 ms), a blue 6 x 6 at (10, 2) put in place and then
// disposed to the background (25 ms), a green 2 x 2 at the corner blended over
// (3 / 0 s: a denominator of 0 means hundredths). Played three times.
// breakSecond spoils the second frame's data.
QByteArray threeFrameApng(bool breakSecond = false)
{
    // The first part must cover the whole canvas at (0, 0), because its data doubles as the
    // default image of the PNG.
    const QList<ApngPart> parts = {
        {flat(QSize(20, 10), Qt::red), QPoint(0, 0), 1, 100, 0, 0},
        {flat(QSize(6, 6), Qt::blue), QPoint(10, 2), 25, 1000, 1, 0},
        {flat(QSize(2, 2), Qt::green), QPoint(0, 0), 3, 0, 0, 1},
    };
    // The 8-byte signature and the IHDR come from the first frame's own PNG. That IHDR sets the
    // canvas size, and its bit depth and colour type hold for the later frames' data too, so the
    // parts must encode alike.
    const QByteArray first = PngWriter::encode(parts.first().image);
    QByteArray apng = first.left(8) + pngChunk("IHDR", chunkBodies(first, "IHDR").first());
    // The acTL chunk holds the frame count and then the number of plays, both 3 here. It has to
    // come before the first IDAT, or a reader takes the file for a still PNG.
    apng += pngChunk("acTL", be32(static_cast<quint32>(parts.size())) + be32(3));
    // fcTL and fdAT chunks share one running number, while IDAT has none. With one data chunk per
    // frame the order is fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    quint32 sequence = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const ApngPart &part = parts.at(i);
        // Five 32-bit and two 16-bit numbers make 24 bytes; the two single bytes appended next
        // complete the 26 an fcTL body must have.
        QByteArray control = be32(sequence++) + be32(static_cast<quint32>(part.image.width()))
            + be32(static_cast<quint32>(part.image.height())) + be32(static_cast<quint32>(part.at.x()))
            + be32(static_cast<quint32>(part.at.y())) + be16(part.delayNumerator) + be16(part.delayDenominator);
        control.append(part.dispose);
        control.append(part.blend);
        apng += pngChunk("fcTL", control);
        // The chunk body is taken by value, since spoiling it below changes it in place.
        for (QByteArray data : chunkBodies(PngWriter::encode(part.image), "IDAT")) {
            // XOR with a nonzero value is sure to change the byte. It is done before pngChunk
            // wraps the data, so the damage sits in the compressed stream and the chunk layout
            // stays whole.
            if (i == 1 && breakSecond)
                data[data.size() / 2] = static_cast<char>(data.at(data.size() / 2) ^ 0x5A);
            // The first frame goes into plain IDAT chunks; later ones go into fdAT, whose body
            // starts with the sequence number.
            apng += i == 0 ? pngChunk("IDAT", data) : pngChunk("fdAT", be32(sequence++) + data);
        }
    }
    return apng + pngChunk("IEND", QByteArray());
}

// Three full-size frames of 50, 10 and 20 ms, played three times; the middle delay is short enough
// to be lengthened on reading.
QByteArray threeFrameWebp()
{
    return Encoder::encode(
        Encoder::Format::WebP,
        {{flat(QSize(20, 10), Qt::red), 50}, {flat(QSize(20, 10), Qt::green), 10}, {flat(QSize(20, 10), Qt::blue), 20}},
        3);
}

// Gives one colour per entry of kProbePoints. The two must stay equal in length, because the test
// indexes this list by point number.
QList<QRgb> all(QRgb colour)
{
    return {colour, colour, colour};
}

// Compares channel by channel, alpha included. A tolerance of 0 demands equality, as the GIF and
// APNG rows do; the WebP rows allow 8.
bool close(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// A minimal GIF whose screen is width x height with one 1 x 1 image.
QByteArray gifWithScreen(int width, int height)
{
    // The screen size is stored as two 16-bit numbers, low byte first, so neither side may exceed
    // 65535.
    QByteArray gif("GIF89a");
    gif.append(static_cast<char>(width & 0xFF)).append(static_cast<char>(width >> 8));
    gif.append(static_cast<char>(height & 0xFF)).append(static_cast<char>(height >> 8));
    gif.append(QByteArray("\x80\x00\x00", 3));  // a global table of 2 entries
    // The explicit length is needed because the literal holds zero bytes, at which a plain C
    // string would end.
    gif.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    gif.append(QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10));
    gif.append(QByteArray("\x02\x02\x44\x01\x00\x3b", 6));
    return gif;
}

// A file of tests/fixtures/hostile/: the hostile inputs and, named by what
// they do, inputs found by fuzzing the decoders.
QByteArray hostile(const QString &name)
{
    QFile file(QStringLiteral(PELMORA_FIXTURES_DIR "/hostile/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// More than any of the small hostile pictures needs decoded, far less than
// what they claim.
constexpr std::size_t kSmallAllocation = 64 * 1024 * 1024;

}  // namespace

class TestAnimatedPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<int>("loop");
        QTest::addColumn<Probes>("probes");
        QTest::addColumn<int>("tolerance");

        const QRgb red = qRgb(255, 0, 0);
        const QRgb green = qRgb(0, 255, 0);
        const QRgb blue = qRgb(0, 0, 255);
        const QRgb white = qRgb(255, 255, 255);
        // The expected value of a cleared pixel; the test turns any pixel with alpha 0 into this
        // value before comparing.
        const QRgb clear = qRgba(0, 0, 0, 0);

        const QByteArray gif = fourFrameGif();
        // Delays of 0 and 10 ms play as 100 ms; 20 ms is kept.
        QTest::newRow("GIF, short delays") << gif << int(AnimatedPicture::Kind::Gif) << QList<int>{50, 100, 100, 20}
                                           << 2 << Probes{all(red), all(green), all(blue), all(white)} << 0;
        // Cut off inside the last frame: the three whole frames remain.
        QTest::newRow("GIF cut off in its last frame")
            << gif.left(gif.size() - 6) << int(AnimatedPicture::Kind::Gif) << QList<int>{50, 100, 100} << 2
            << Probes{all(red), all(green), all(blue)} << 0;

        // The second frame puts blue under (12, 4) alone. Its area is then cleared, so the third
        // frame has green at (1, 1), the first frame's red at (5, 5) and nothing at (12, 4). The
        // 10 ms delay plays as 100 ms, while 25 and 30 ms are kept.
        QTest::newRow("APNG: sub-rectangles, disposal, blending")
            << threeFrameApng() << int(AnimatedPicture::Kind::Apng) << QList<int>{100, 25, 30} << 3
            << Probes{all(red), {red, red, blue}, {green, red, clear}} << 0;
        // The second frame's data is spoilt: it and every frame after it show the first.
        QTest::newRow("APNG with a broken frame")
            << threeFrameApng(true) << int(AnimatedPicture::Kind::Apng) << QList<int>{100, 25, 30} << 3
            << Probes{all(red), all(red), all(red)} << 0;

        const QByteArray webp = threeFrameWebp();
        QTest::newRow("WebP, a short delay") << webp << int(AnimatedPicture::Kind::WebP) << QList<int>{50, 100, 20} << 3
                                             << Probes{all(red), all(green), all(blue)} << 8;
        // Losing ten bytes costs the third frame, and the two before it must still be offered with
        // their delays.
        QTest::newRow("WebP cut off in its last frame")
            << webp.left(webp.size() - 10) << int(AnimatedPicture::Kind::WebP) << QList<int>{50, 100} << 3
            << Probes{all(red), all(green)} << 8;

        // A still picture counts as one frame of 100 ms with a loop count of 0, so callers can
        // treat it like a moving one.
        QTest::newRow("a still PNG") << PngWriter::encode(flat(QSize(20, 10), Qt::blue))
                                     << int(AnimatedPicture::Kind::Still) << QList<int>{100} << 0 << Probes{all(blue)}
                                     << 0;
    }

    void decodesEveryFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QList<int>, delays);
        QFETCH(int, loop);
        QFETCH(Probes, probes);
        QFETCH(int, tolerance);

        // Starts as a failure, so that None afterwards proves fromBytes set it on success.
        AnimatedPicture::Problem problem = AnimatedPicture::Problem::Unreadable;
        const std::unique_ptr<AnimatedPicture> picture = AnimatedPicture::fromBytes(bytes, 1 << 20, &problem);
        QVERIFY(picture != nullptr);
        QCOMPARE(problem, AnimatedPicture::Problem::None);
        QCOMPARE(int(picture->kind()), kind);
        QCOMPARE(picture->size(), QSize(20, 10));
        // Must hold before the loops below: the probes are listed per expected frame, and a
        // surplus frame would index past their end.
        QCOMPARE(picture->frameCount(), delays.size());
        QCOMPARE(picture->loopCount(), loop);
        QList<int> got;
        for (int i = 0; i < picture->frameCount(); ++i)
            got.append(picture->delayMs(i));
        QCOMPARE(got, delays);

        // Asked in order, then backwards (each frame again from the start), the
        // same frames come out.
        for (const bool backwards : {false, true}) {
            for (int n = 0; n < picture->frameCount(); ++n) {
                // Backwards, four frames are asked for as 3, 2, 1, 0.
                const int i = backwards ? picture->frameCount() - 1 - n : n;
                // Brings the frames of the different decoders to one pixel format before they are
                // read.
                const QImage frame = picture->frame(i).convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(frame.size(), QSize(20, 10));
                for (int p = 0; p < kProbePoints.size(); ++p) {
                    // A fully transparent pixel may carry any colour without showing it, so it is
                    // reduced to 0 and compares equal to the expected clear value.
                    const QRgb pixel =
                        qAlpha(frame.pixel(kProbePoints.at(p))) == 0 ? 0 : frame.pixel(kProbePoints.at(p));
                    QVERIFY2(close(pixel, probes.at(i).at(p), tolerance),
                             qPrintable(QStringLiteral("frame %1 at point %2: %3").arg(i).arg(p).arg(pixel, 8, 16)));
                }
            }
        }
        // An index just outside either end gives a null image.
        QVERIFY(picture->frame(-1).isNull());
        QVERIFY(picture->frame(picture->frameCount()).isNull());
    }

    void frameAtFollowsTheDelaysAndLoops_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<int>("frame");
        // Delays 50, 100, 100, 20: 270 ms a play.
        QTest::newRow("start") << qint64(0) << 0;
        // The frames start at 0, 50, 150 and 250 ms. A frame lasts up to the millisecond before
        // the next start, so 49 is still the first and 50 already the second.
        QTest::newRow("end of the first") << qint64(49) << 0;
        QTest::newRow("second begins") << qint64(50) << 1;
        QTest::newRow("third, lengthened short delay") << qint64(249) << 2;
        QTest::newRow("last") << qint64(269) << 3;
        // 420 ms is 150 ms into the second play, exactly where the third frame starts.
        QTest::newRow("second play") << qint64(270 + 150) << 2;
        // A thousand plays and 60 ms give the second frame, although the file asks for two plays:
        // frameAt wraps the time without stopping at the loop count.
        QTest::newRow("far on") << qint64(270) * 1000 + 60 << 1;
    }

    void frameAtFollowsTheDelaysAndLoops()
    {
        QFETCH(qint64, ms);
        QFETCH(int, frame);
        // Static, so that the GIF is made and opened once and serves all the rows.
        static const std::unique_ptr<AnimatedPicture> picture = AnimatedPicture::fromBytes(fourFrameGif());
        QVERIFY(picture != nullptr);
        QCOMPARE(picture->durationMs(), qint64(270));
        QCOMPARE(picture->frameAt(ms), frame);
    }

    void refusesWhatItCannotTake_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("problem");
        QTest::newRow("words") << QByteArray("no picture at all") << int(AnimatedPicture::Problem::NotAPicture);
        QTest::newRow("GIF screen too wide")
            << gifWithScreen(AnimatedPicture::kMaxSide + 1, 10) << int(AnimatedPicture::Problem::TooLarge);
        // Well formed but for its length: 35 bytes of GIF followed by kMaxBytes zeros, so it is
        // the total size that has to be refused.
        QByteArray huge = gifWithScreen(10, 10);
        huge.append(QByteArray(AnimatedPicture::kMaxBytes, '\0'));
        QTest::newRow("over 64 MB") << huge << int(AnimatedPicture::Problem::TooManyBytes);
        // 33 bytes are the signature (8) and the IHDR chunk (25), and 20 are the acTL chunk. The
        // cut therefore falls just before the first fcTL, leaving an announced animation with no
        // frame.
        QTest::newRow("APNG without any frame data") << threeFrameApng().left(33 + 20) + pngChunk("IEND", QByteArray())
                                                     << int(AnimatedPicture::Problem::Unreadable);
    }

    void refusesWhatItCannotTake()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, problem);
        // Starts as None, so the expected problem can come from nowhere but the call.
        AnimatedPicture::Problem got = AnimatedPicture::Problem::None;
        QVERIFY(AnimatedPicture::fromBytes(bytes, AnimatedPicture::kDefaultBudget, &got) == nullptr);
        QCOMPARE(int(got), problem);
    }

    // Hostile files and one input of each kind that fuzzing found: each is
    // refused with its reason, or opened with every frame of its own size
    // (a broken one showing the frame before it), and none costs more than a
    // small picture would. The bytes end at a page that cannot be read, so a
    // read past them stops the test.
    void hostileBytesAreRefusedOrKeepThePromise_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QSize>("size");       // when opened
        QTest::addColumn<int>("frames");       // when opened
        QTest::addColumn<int>("firstBroken");  // the first frame that shows the one before it; -1 none

        const int none = int(AnimatedPicture::Problem::None);
        const int tooLarge = int(AnimatedPicture::Problem::TooLarge);
        const int unreadable = int(AnimatedPicture::Problem::Unreadable);
        // The header is the first IHDR; one after the image data asking for
        // 40,000 x 20,000 is out of place and changes nothing.
        QTest::newRow("APNG, a second IHDR of 40000 x 20000")
            << QStringLiteral("apng_late_ihdr_3gb.png") << none << QSize(8, 8) << 2 << -1;
        // The second frame's place, x = 2^31 - 1, lies off the canvas.
        QTest::newRow("APNG, a frame off the canvas by int overflow")
            << QStringLiteral("apng_fctl_offset_overflow.png") << none << QSize(8, 8) << 2 << 1;
        QTest::newRow("APNG, a control without data placed past int")
            << QStringLiteral("fuzz_apng_frame_place_overflow.png") << none << QSize(6, 6) << 1 << -1;
        QTest::newRow("APNG, a header of 3,211,270 x 131,078")
            << QStringLiteral("fuzz_apng_header_over_limit.png") << tooLarge << QSize() << 0 << -1;
        // Within the limits, but its 457 bytes could never fill 16,384 x 16,384.
        QTest::newRow("APNG, a canvas its data cannot fill")
            << QStringLiteral("apng_canvas_16384_unfilled.png") << unreadable << QSize() << 0 << -1;
        QTest::newRow("WebP, a canvas of 16,384 x 16,384 and two 1 x 1 frames")
            << QStringLiteral("webp_canvas_16384_two_1px_frames.webp") << unreadable << QSize() << 0 << -1;
        QTest::newRow("WebP, a canvas of 16,776,967 x 255")
            << QStringLiteral("webp_canvas_17gb_request.webp") << tooLarge << QSize() << 0 << -1;
        // Screens of 16,191 x 16,191 and 14,848 x 9,736 whose frames draw a
        // few pixels: the screen is not taken.
        QTest::newRow("GIF, a vast screen and two tiny frames")
            << QStringLiteral("gif_16191px_screen_93B.gif") << unreadable << QSize() << 0 << -1;
        QTest::newRow("GIF, a frame that claims the screen with 7 bytes of data")
            << QStringLiteral("fuzz_gif_frame_claims_screen.gif") << unreadable << QSize() << 0 << -1;
        // Its frames do reach the 14,848 x 9,736 screen, but every frame is
        // composed on the whole screen, several at once: too large to play.
        QTest::newRow("GIF, moving on a screen too large to play")
            << QStringLiteral("fuzz_gif_moving_14848x9736.gif") << int(AnimatedPicture::Problem::TooLargeToMove)
            << QSize() << 0 << -1;
        // The loop block is the last thing in the file: no frame at all.
        QTest::newRow("GIF ending in its loop block")
            << QStringLiteral("gif_netscape_overread.gif") << unreadable << QSize() << 0 << -1;
        QTest::newRow("GIF of a screen ending in its loop block")
            << QStringLiteral("fuzz_gif_ends_in_loop_block.gif") << unreadable << QSize() << 0 << -1;
    }

    void hostileBytesAreRefusedOrKeepThePromise()
    {
        QFETCH(QString, file);
        QFETCH(int, problem);
        QFETCH(QSize, size);
        QFETCH(int, frames);
        QFETCH(int, firstBroken);

        // Qt's reader limit as the program leaves it once a large picture of
        // the user's own was read: only the decoder's checks stand between
        // the claims and the memory.
        const int qtLimit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1024 + 64);
        const GuardedBytes guarded(hostile(file));
        QVERIFY(!guarded.bytes().isEmpty());
        AllocationWatch watch;
        AnimatedPicture::Problem got = AnimatedPicture::Problem::Unreadable;
        const std::unique_ptr<AnimatedPicture> picture = AnimatedPicture::fromBytes(guarded.bytes(), 256 * 1024, &got);
        QCOMPARE(int(got), problem);
        if (problem == int(AnimatedPicture::Problem::None)) {
            QVERIFY(picture != nullptr);
            QCOMPARE(picture->size(), size);
            QCOMPARE(picture->frameCount(), frames);
            QImage before;
            for (int i = 0; i < std::min(40, picture->frameCount()); ++i) {
                const QImage frame = picture->frame(i);
                QVERIFY2(!frame.isNull(), qPrintable(QStringLiteral("frame %1").arg(i)));
                QCOMPARE(frame.size(), size);
                QCOMPARE(picture->brokenSoFar(), firstBroken >= 0 && i >= firstBroken);
                if (i == firstBroken)
                    QCOMPARE(frame, before);
                before = frame;
            }
        } else {
            QVERIFY(picture == nullptr);
        }
        const std::size_t largest = watch.largest();
        QImageReader::setAllocationLimit(qtLimit);
        QVERIFY2(largest < kSmallAllocation, qPrintable(QStringLiteral("%1 bytes at once").arg(largest)));
    }

    // The allocation watch the test above relies on sees a large request.
    void theAllocationWatchSeesLargeRequests()
    {
        AllocationWatch watch;
        QImage image(4096, 4096, QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        QVERIFY(watch.largest() >= std::size_t(4096) * 4096 * 4);
    }

    // A GIF or WebP whose canvas is larger than its frames keeps its canvas
    // while it is no larger than kFreeScreenPixels, or while its frames reach it.
    void aCanvasIsTakenWhereItsFramesReach_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("problem");
        const int none = int(AnimatedPicture::Problem::None);
        const int unearned = int(AnimatedPicture::Problem::Unreadable);
        QTest::newRow("a 1 x 1 frame on 4096 x 4096") << gifWithScreen(4096, 4096) << none;
        QTest::newRow("a 1 x 1 frame on 4097 x 4096") << gifWithScreen(4097, 4096) << unearned;
        QTest::newRow("a 1 x 1 frame on 16384 x 2") << gifWithScreen(16384, 2) << none;
        // The one frame fills all of its 5000 x 4000 screen.
        QTest::newRow("a frame as large as the screen") << TestAnimations::gif(QSize(5000, 4000), {Qt::red}) << none;
        QTest::newRow("WebP, two 1 x 1 frames on 16384 x 16384")
            << hostile(QStringLiteral("webp_canvas_16384_two_1px_frames.webp")) << unearned;
        QTest::newRow("a still WebP of 6000 x 4000")
            << TestAnimations::still(QSize(6000, 4000), Qt::red, "webp") << none;
        QTest::newRow("GIF screen too wide") << gifWithScreen(AnimatedPicture::kMaxSide + 1, 10)
                                             << int(AnimatedPicture::Problem::TooLarge);
        QTest::newRow("words, which are no canvas") << QByteArray("no picture at all") << none;
    }

    void aCanvasIsTakenWhereItsFramesReach()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, problem);
        QCOMPARE(int(AnimatedPicture::canvasProblem(bytes)), problem);
    }

    void opensFilesAsMaterialIsOpened()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("moving.gif"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fourFrameGif());
        // Closing flushes the buffered bytes to disk; before that, fromFile could read a short
        // file.
        file.close();
        AnimatedPicture::Problem problem = AnimatedPicture::Problem::Unreadable;
        const std::unique_ptr<AnimatedPicture> picture = AnimatedPicture::fromFile(path, 1 << 20, &problem);
        QVERIFY(picture != nullptr);
        QCOMPARE(problem, AnimatedPicture::Problem::None);
        QCOMPARE(picture->frameCount(), 4);

        // A folder, and a file that is not there, are no picture to read.
        for (const QString &other : {folder.path(), folder.filePath(QStringLiteral("gone.gif"))}) {
            // Reset on each pass, or the second path would pass on the value left by the first.
            problem = AnimatedPicture::Problem::None;
            QVERIFY(AnimatedPicture::fromFile(other, 1 << 20, &problem) == nullptr);
            QCOMPARE(problem, AnimatedPicture::Problem::Unreadable);
        }
    }

    void aLongGifStaysWithinTheBudget()
    {
        // 2,000 frames of 128 x 128, each its own colour: 125 MiB decoded, about
        // twice the budget of a composition.
        constexpr int kFrames = 2000;
        // Red counts 0 to 255 and green rises by 30 after each 256 frames, so no two frames share
        // a colour. Frame 1999 is (207, 210, 77), and green stays below 256.
        const auto colourOf = [](int i) { return qRgb(i % 256, (i / 256) * 30, 77); };
        const std::unique_ptr<Encoder> encoder = Encoder::create(Encoder::Format::Gif);
        for (int i = 0; i < kFrames; ++i)
            QVERIFY(encoder->addFrame(flat(QSize(128, 128), colourOf(i)), 40));
        const QByteArray gif = encoder->finish();
        QVERIFY(!gif.isEmpty());

        const std::unique_ptr<AnimatedPicture> picture = AnimatedPicture::fromBytes(gif);
        QVERIFY(picture != nullptr);
        QCOMPARE(picture->frameCount(), kFrames);
        const qint64 frameBytes = 128 * 128 * 4;
        // Guards the test itself: were the default budget raised far enough, the frames would all
        // fit and nothing would have to be dropped.
        QVERIFY(frameBytes * kFrames > AnimatedPicture::kDefaultBudget * 3 / 2);
        for (int i = 0; i < kFrames; ++i) {
            const QImage frame = picture->frame(i);
            // The colour is compared on every 97th frame and the last, the budget on all of them.
            if (i % 97 == 0 || i == kFrames - 1)
                QCOMPARE(frame.pixel(64, 64), colourOf(i));
            QVERIFY(picture->heldBytes() <= AnimatedPicture::kDefaultBudget);
        }
        // Held frames as well as ones decoded again, in any order.
        for (const int i : {1999, 3, 1500, 1024, 0})
            QCOMPARE(picture->frame(i).pixel(64, 64), colourOf(i));
        QVERIFY(picture->heldBytes() <= AnimatedPicture::kDefaultBudget);
        // The cache must also be used: after 2,000 frames it may fall short of the budget by at
        // most one frame of 65,536 bytes.
        QVERIFY(picture->heldBytes() >= AnimatedPicture::kDefaultBudget - frameBytes);

        // A small budget holds a few frames and still gives every one.
        const std::unique_ptr<AnimatedPicture> tight = AnimatedPicture::fromBytes(gif, 4 * frameBytes);
        QVERIFY(tight != nullptr);
        // Jumps forwards and back, so frames no longer held have to be decoded again.
        for (const int i : {10, 1999, 2, 700})
            QCOMPARE(tight->frame(i).pixel(64, 64), colourOf(i));
        // Four frames fill this budget exactly, and four different ones were asked for.
        QCOMPARE(tight->heldBytes(), 4 * frameBytes);
    }
};

QTEST_MAIN(TestAnimatedPicture)
#include "test_animated_picture.moc"
