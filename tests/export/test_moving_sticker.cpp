// SPDX-License-Identifier: GPL-3.0-or-later
// Moving stickers for the platforms: APNG through the PNG writer, VP9 WebM,
// the moving byte budget and a loop too long for its platform. Every file is
// read back by another program (ffmpeg, ffprobe, apngdis, webpmux, identify).
#include "document/composition.h"
#include "export/apng_encoder.h"
#include "export/byte_budget.h"
#include "export/pack_export.h"
#include "export/sticker_export.h"
#include "export/sticker_profile.h"
#include "export/webm_encoder.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

#include <sched.h>

using Format = Encoder::Format;

namespace {

// A file left by an earlier data row is truncated on opening, so no old tail survives behind
// shorter new bytes. The QFile closes as it goes out of scope, which flushes it before the caller
// starts another program on the path.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Run
{
    // Stays at -1 when the program cannot start, runs out of time or crashes, so a comparison with
    // 0 fails in each of these cases.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Blocks until the program ends, for at most three minutes. QProcess keeps collecting both output
// streams during the wait, so a decoder that writes many megabytes of raw frames does not stall on
// a full pipe. A program that could not be started ends the wait at once.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(180000))
        return result;
    // An exit code has a meaning after a normal exit alone; a crash is turned into -1 here.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Every frame of a file as ffmpeg decodes it, straight RGBA, one after the other.
QList<QImage> ffmpegFrames(const QString &path, QSize size, const QStringList &before = {})
{
    // The arguments in `before` stand ahead of -i, so ffmpeg applies them to the input; that is
    // how a caller picks the decoder. Passthrough keeps ffmpeg from repeating or dropping frames
    // to reach an even rate, which would spoil the comparison by index.
    const Run decoded = run(QStringLiteral("ffmpeg"),
                            before
                                + QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                              QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                                              QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                              QStringLiteral("-pix_fmt"), QStringLiteral("rgba"), QStringLiteral("-")});
    QList<QImage> frames;
    if (decoded.code != 0)
        return frames;
    // Raw video has no headers, so frames are told apart by their size alone: 120 x 90 pixels of 4
    // bytes make 43200 bytes a frame. The given size must be the file's real one and not empty, or
    // the cuts fall in the wrong places.
    const qsizetype each = qsizetype(size.width()) * size.height() * 4;
    // An incomplete frame at the end is left out. The QImage made here only borrows the process
    // output, so it is deep-copied before that buffer goes away with `decoded`.
    for (qsizetype at = 0; at + each <= decoded.out.size(); at += each)
        frames.append(QImage(reinterpret_cast<const uchar *>(decoded.out.constData() + at), size.width(), size.height(),
                             size.width() * 4, QImage::Format_RGBA8888)
                          .copy());
    return frames;
}

// How long an animation plays, as ffprobe adds up its packets' durations.
double playedSeconds(const QString &path)
{
    // With csv=p=0 each packet prints its bare duration on a line of its own. The empty piece
    // after the last line break converts to 0 and adds nothing; a failed probe gives 0 seconds.
    const Run probe =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("packet=duration_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    double seconds = 0;
    for (const QByteArray &line : probe.out.split('\n'))
        seconds += line.trimmed().toDouble();
    return seconds;
}

// Counting frames makes ffprobe decode the whole stream, which fills in nb_read_frames. That count
// and the durations arrive as JSON strings while width and height are numbers, hence the different
// conversions in the tests. Output that is not JSON gives an empty object, whose fields read as 0
// or as empty strings.
QJsonObject ffprobe(const QString &path)
{
    const Run probe = run(QStringLiteral("ffprobe"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                           QStringLiteral("-show_streams"), QStringLiteral("-show_format"), QStringLiteral("-of"),
                           QStringLiteral("json"), path});
    return QJsonDocument::fromJson(probe.out).object();
}

// The fcTL chunks of an APNG: dispose and blend of each frame.
struct Control
{
    // The part of the canvas that the frame's own pixels cover.
    QRect rect;
    // What happens to that part after the frame was shown: 0 leaves it, 1 clears it to
    // transparent, 2 brings back what was there before.
    int dispose = 0;
    // 0 replaces the pixels of the part, alpha included; 1 lays the frame over them.
    int blend = 0;
};
// Walks the chunks in file order, starting behind the 8 bytes of the PNG signature. A chunk is a
// length, a type, the data and a checksum, so 12 bytes surround the data, and fewer than 12 left
// end the walk. Checksums are not looked at.
QList<Control> controlsOf(const QByteArray &png)
{
    QList<Control> controls;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "fcTL") {
            // The body starts with a sequence number, followed by width at 4, height at 8, x at 12
            // and y at 16. QRect wants the position first, so the offsets are read out of order.
            // The two bytes at 24 and 25 come after the delay's numerator and denominator.
            const char *body = png.constData() + at + 8;
            controls.append({QRect(int(qFromBigEndian<quint32>(body + 12)), int(qFromBigEndian<quint32>(body + 16)),
                                   int(qFromBigEndian<quint32>(body + 4)), int(qFromBigEndian<quint32>(body + 8))),
                             uchar(body[24]), uchar(body[25])});
        }
        // The length counts the data alone: an fcTL of 26 bytes moves the walk on by 38.
        at += 12 + qsizetype(length);
    }
    return controls;
}

// RGBA8888 keeps its bytes in the order red, green, blue, alpha on any machine and does not
// multiply the colours by alpha. Callers can therefore index the channels as bytes, which ARGB32
// with its native words would not allow.
QImage straight(const QImage &picture)
{
    return picture.convertToFormat(QImage::Format_RGBA8888);
}

// The largest difference of a channel between two straight pictures, where either is visible.
int largestDifference(const QImage &a, const QImage &b)
{
    // The loops run over the size of `a`, so `b` has to be at least as large.
    const QImage x = straight(a);
    const QImage y = straight(b);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < 4 * x.width(); i += 4) {
            // Where both pixels are fully transparent their colour cannot be seen, and an encoder
            // may change it freely. If just one of them is transparent the pixel counts, and its
            // alpha alone then gives a difference of up to 255.
            if (p[i + 3] == 0 && q[i + 3] == 0)
                continue;
            for (int c = 0; c < 4; ++c)
                largest = std::max(largest, std::abs(int(p[i + c]) - int(q[i + c])));
        }
    }
    return largest;
}

// A square moving over a transparent ground; `vanish` empties the last frames,
// `soft` makes the square half transparent.
QList<AnimationFrame> scene(QSize size, int count, bool vanish, bool soft)
{
    QList<AnimationFrame> frames;
    for (int i = 0; i < count; ++i) {
        QImage frame(size, QImage::Format_ARGB32);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        // This bar is the same in each frame, so an encoder that stores changes has something to
        // leave out. It spans x from 4 to 23 and the first squares overlap it, so a soft square
        // also mixes with an opaque colour.
        painter.fillRect(QRect(4, 4, 20, size.height() - 8), QColor(30, 160, 60));
        // With `vanish` the square is missing from the last frame alone, and the bar stays. Pixels
        // that were opaque one frame earlier must then become transparent, which blending over the
        // old picture cannot do.
        if (!(vanish && i == count - 1))
            painter.fillRect(QRect(10 + 7 * i, 12 + 3 * i, 40, 30),
                             soft ? QColor(200, 20, 20, 128) : QColor(200, 20, 20));
        // Drawing has to be finished before the image is shared with the list.
        painter.end();
        frames.append({frame, 40});
    }
    return frames;
}

// A composition whose picture of coloured noise turns; a caption stays.
Composition moving(int periodMs, bool noise = false)
{
    Composition composition;
    QImage picture(160, 120, QImage::Format_ARGB32);
    picture.fill(QColor(40, 120, 220));
    if (noise) {
        // The fixed seed gives the same noise on each run, so the encoded sizes, and with them the
        // outcome of the budget search, do not change by chance.
        QRandomGenerator random(7);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y,
                                 qRgb(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))));
    } else {
        QPainter painter(&picture);
        painter.fillRect(20, 20, 60, 40, QColor(250, 200, 30));
    }
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    // The item carries both the PNG bytes and the picture decoded from them, so the two agree.
    item.bytes = TestPictures::png(picture);
    item.picture = Composition::decodePicture(item.bytes);
    item.left = 120;
    item.top = 140;
    // One turn takes `periodMs`, so this single item sets the length of the loop. Tests that need
    // several periods append further items.
    item.motion = {Composition::Motion::Kind::Spin, periodMs};
    composition.items = {item};
    return composition;
}

}  // namespace

// Qt Test runs each slot once for each row of the slot with the same name and `_data`. Tests share
// nothing but the temporary directory. Rows of one test may reuse a file name there, so a file
// must be read before the next row writes it.
class TestMovingSticker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failure here stops the run before any test tries to write a file.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A colour count of 0 asks for full RGBA, and other values set the size of the palette.
    // Together with the two ways of losing opacity, the rows cover frames that can be laid over
    // the old picture and frames that cannot.
    void apngShowsEveryFrameAsGiven_data()
    {
        QTest::addColumn<int>("colours");
        QTest::addColumn<bool>("vanish");
        QTest::addColumn<bool>("soft");
        QTest::newRow("rgba, moving") << 0 << false << false;
        QTest::newRow("rgba, vanishing") << 0 << true << false;
        QTest::newRow("rgba, half transparent") << 0 << false << true;
        QTest::newRow("palette 256, vanishing") << 256 << true << false;
        QTest::newRow("palette 16, half transparent") << 16 << false << true;
    }
    void apngShowsEveryFrameAsGiven()
    {
        QFETCH(int, colours);
        QFETCH(bool, vanish);
        QFETCH(bool, soft);
        const QSize size(120, 90);
        const QList<AnimationFrame> frames = scene(size, 8, vanish, soft);
        ApngEncoder encoder(0, colours);
        for (const AnimationFrame &frame : frames)
            QVERIFY(encoder.addFrame(frame.image, frame.delayMs));
        const QByteArray bytes = encoder.finish();
        QVERIFY(!bytes.isEmpty());
        const QString file = m_dir.filePath(QStringLiteral("scene.png"));
        QVERIFY(writeAll(file, bytes));

        // After the first, whole frame, each stores less than the picture.
        const QList<Control> controls = controlsOf(bytes);
        // The counts match because no two neighbouring frames of the scene are equal; a repeated
        // frame would be merged into the one before it.
        QCOMPARE(controls.size(), frames.size());
        QCOMPARE(controls.first().rect, QRect(QPoint(0, 0), size));
        for (qsizetype i = 1; i < controls.size(); ++i)
            QVERIFY(controls.at(i).rect.width() * controls.at(i).rect.height() < size.width() * size.height());
        // Pixels that turn transparent are cleared by a disposal or stored in place.
        if (vanish || soft) {
            // Laying a transparent or half transparent pixel over an opaque one leaves the old
            // colour visible. Such a change therefore needs a cleared area or a frame that
            // replaces its pixels.
            QVERIFY(std::any_of(controls.cbegin(), controls.cend(),
                                [](const Control &c) { return c.dispose == 1 || c.blend == 0; }));
        }
        // Opaque squares can be laid over the old picture, so at least one later frame is expected
        // to do that. The search skips the first frame, which has nothing beneath it, and soft
        // scenes are exempt because blending would mix in the old square.
        if (!soft)
            QVERIFY(std::any_of(controls.cbegin() + 1, controls.cend(), [](const Control &c) { return c.blend == 1; }));

        // ffmpeg's APNG decoder composes the frames; each is the frame given
        // (within the palette's error where there is one).
        const QList<QImage> decoded = ffmpegFrames(file, size);
        QCOMPARE(decoded.size(), frames.size());
        // Full colour has to come back exact. A palette of 256 may be off by 2 in a channel, and
        // one of 16 by 40.
        const int tolerance = colours == 0 ? 0 : colours >= 256 ? 2 : 40;
        for (qsizetype i = 0; i < frames.size(); ++i)
            QVERIFY2(largestDifference(decoded.at(i), frames.at(i).image) <= tolerance, qPrintable(QString::number(i)));
        // Frame to frame, ffmpeg and apngdis agree.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("apngdis"))));
        const QString copy = m_dir.filePath(QStringLiteral("apngdis/scene.png"));
        // QFile::copy refuses to overwrite, so the copy made by an earlier row has to go first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(file, copy));
        // The frames are written beside the input as f1.png, f2.png and so on. That is why the
        // copy lives in a directory of its own. Eight frames keep the numbers to one digit, as the
        // names read below expect.
        QCOMPARE(run(QStringLiteral("apngdis"), {copy, QStringLiteral("f")}).code, 0);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QImage frame(m_dir.filePath(QStringLiteral("apngdis/f%1.png").arg(i + 1)));
            QVERIFY(!frame.isNull());
            // The two decoders must match exactly, even with a palette: the tolerance above is for
            // the encoder's choice of colours, not for how the frames are put together.
            QCOMPARE(largestDifference(frame, decoded.at(i)), 0);
        }
    }

    void aFrameThatRepeatsLengthensTheOneBefore()
    {
        QList<AnimationFrame> frames = scene(QSize(60, 60), 3, false, false);
        // The first picture now comes twice in a row. Four frames of 40 ms go in and three are
        // stored, the first of them lasting 80 ms, so the total stays at 160 ms.
        frames.insert(1, frames.at(0));
        ApngEncoder encoder(0, 0);
        for (const AnimationFrame &frame : frames)
            QVERIFY(encoder.addFrame(frame.image, frame.delayMs));
        const QByteArray bytes = encoder.finish();
        QCOMPARE(controlsOf(bytes).size(), 3);
        const QString file = m_dir.filePath(QStringLiteral("repeat.png"));
        QVERIFY(writeAll(file, bytes));
        const QJsonObject probe = ffprobe(file);
        QCOMPARE(probe[QStringLiteral("streams")].toArray().at(0)[QStringLiteral("nb_read_frames")].toString(),
                 QStringLiteral("3"));
        // QCOMPARE compares doubles with a small relative tolerance, so a sum of decimal fractions
        // can equal 0.16 here.
        QCOMPARE(playedSeconds(file), 0.16);
    }

    void webmKeepsItsAlphaAsBrowsersReadIt_data()
    {
        QTest::addColumn<bool>("transparent");
        QTest::newRow("transparent") << true;
        QTest::newRow("opaque") << false;
    }
    void webmKeepsItsAlphaAsBrowsersReadIt()
    {
        QFETCH(bool, transparent);
        const QSize size(128, 96);
        QList<AnimationFrame> frames;
        for (int i = 0; i < 15; ++i) {
            QImage frame(size, QImage::Format_ARGB32);
            frame.fill(transparent ? QColor(Qt::transparent) : QColor(Qt::white));
            QPainter painter(&frame);
            // The square moves 4 pixels a frame and ends at x = 66 to 105, within y = 20 to 59.
            // The two sample points below rely on this.
            painter.fillRect(QRect(10 + 4 * i, 20, 40, 40), QColor(220, 40, 40));
            painter.end();
            // 1000 / 15 is 66 in whole milliseconds; every third frame gets 67, so the encoder has
            // to deal with uneven delays.
            frames.append({frame, 1000 / 15 + (i % 3 == 0 ? 1 : 0)});
        }
        WebmEncoder encoder(80);
        for (const AnimationFrame &frame : frames)
            QVERIFY(encoder.addFrame(frame.image, frame.delayMs));
        const QByteArray bytes = encoder.finish();
        QVERIFY(!bytes.isEmpty());
        const QString file = m_dir.filePath(QStringLiteral("clip.webm"));
        QVERIFY(writeAll(file, bytes));

        const QJsonObject probe = ffprobe(file);
        const QJsonArray streams = probe[QStringLiteral("streams")].toArray();
        QCOMPARE(streams.size(), 1);  // no sound
        const QJsonObject video = streams.at(0).toObject();
        QCOMPARE(video[QStringLiteral("codec_name")].toString(), QStringLiteral("vp9"));
        QCOMPARE(video[QStringLiteral("width")].toInt(), size.width());
        QCOMPARE(video[QStringLiteral("height")].toInt(), size.height());
        QCOMPARE(video[QStringLiteral("nb_read_frames")].toString(), QStringLiteral("15"));
        // A tag that is not there reads as an empty string, so an opaque clip must carry no
        // alpha_mode at all.
        QCOMPARE(video[QStringLiteral("tags")][QStringLiteral("alpha_mode")].toString(),
                 transparent ? QStringLiteral("1") : QString());
        QVERIFY(std::abs(probe[QStringLiteral("format")][QStringLiteral("duration")].toString().toDouble() - 1.005)
                < 0.01);

        // libvpx's decoder through ffmpeg reads the alpha stream from the blocks.
        const QList<QImage> decoded = ffmpegFrames(file, size, {QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9")});
        QCOMPARE(decoded.size(), frames.size());
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QImage &frame = decoded.at(i);
            // The middle of the square in frame i: it starts at 10 + 4 * i and 20 and is 40 wide
            // and high. Far from the edges, the lossy coding blurs the colour least.
            const QColor inside = frame.pixelColor(30 + 4 * int(i), 40);
            // The limits are loose because VP9 is lossy here and the colours pass through YUV.
            QVERIFY2(std::abs(inside.red() - 220) < 24 && inside.green() < 64 && inside.alpha() > 240,
                     qPrintable(inside.name(QColor::HexArgb)));
            // Right of and below each position the square takes, so this pixel shows the ground in
            // all 15 frames.
            const QColor outside = frame.pixelColor(110, 85);
            if (transparent)
                QVERIFY2(outside.alpha() < 16, qPrintable(outside.name(QColor::HexArgb)));
            else
                QVERIFY(outside.alpha() == 255 && outside.red() > 230 && outside.blue() > 230);
        }
    }

    // Each platform's moving sticker, read back by another program, keeps its rules.
    // The encoder's threads are a fixed number, so its bytes are the same
    // on every run and however many processors the program may use: here
    // once on all of them and once pinned to the first one it has (the
    // encoder's threads start from this thread and keep its mask).
    void webmIsTheSameOnAnyNumberOfProcessors()
    {
        const QSize size(200, 160);
        QList<QImage> frames;
        for (int i = 0; i < 12; ++i) {
            QImage frame(size, QImage::Format_ARGB32);
            // The ground switches between clear and half transparent on each frame, so the alpha
            // changes over the whole area and gives its encoder real work each time.
            frame.fill(i % 2 == 0 ? QColor(Qt::transparent) : QColor(250, 250, 240, 128));
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(40 + 15 * i, 120, 200));
            painter.drawEllipse(QRectF(10 + 9 * i, 20 + 3 * i, 70, 60));
            painter.end();
            frames.append(frame);
        }
        // Each call uses a new encoder on the same frames, so no state carries over. A refused
        // frame gives empty bytes, which the check on the first result turns into a failure.
        const auto encode = [&frames]() {
            WebmEncoder encoder(70);
            for (const QImage &frame : frames) {
                if (!encoder.addFrame(frame, 40))
                    return QByteArray();
            }
            return encoder.finish();
        };
        cpu_set_t all;
        // Process id 0 stands for the calling thread. Its mask is saved to find a processor it may
        // use and to restore it afterwards.
        QCOMPARE(sched_getaffinity(0, sizeof(all), &all), 0);
        const QByteArray first = encode();
        QVERIFY(!first.isEmpty());
        // The second encode under the same mask tests repeatability by itself, before the number
        // of processors changes.
        QCOMPARE(encode(), first);
        int one = 0;
        // The thread is running, so its mask holds at least one processor and the search ends.
        // Processor 0 need not be in it, for example in a container with a restricted set.
        while (!CPU_ISSET(one, &all))
            ++one;
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        CPU_SET(one, &pinned);
        QCOMPARE(sched_setaffinity(0, sizeof(pinned), &pinned), 0);
        const QByteArray onOne = encode();
        // The mask is restored before the results are compared, because a failing QCOMPARE leaves
        // the function at once and would keep the later tests on one processor.
        QCOMPARE(sched_setaffinity(0, sizeof(all), &all), 0);
        QCOMPARE(onOne, first);
    }

    void everyPlatformGetsItsMovingSticker_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Format>("format");
        QTest::newRow("telegram webm") << "telegram" << Format::Webm;
        QTest::newRow("telegram-emoji webm") << "telegram-emoji" << Format::Webm;
        QTest::newRow("whatsapp webp") << "whatsapp" << Format::WebP;
        QTest::newRow("signal png") << "signal" << Format::Png;
        QTest::newRow("line png") << "line" << Format::Png;
        QTest::newRow("discord png") << "discord" << Format::Png;
        QTest::newRow("discord gif") << "discord" << Format::Gif;
    }
    void everyPlatformGetsItsMovingSticker()
    {
        QFETCH(QString, name);
        QFETCH(Format, format);
        // The rows must name platforms the lookup knows, since its result is dereferenced
        // directly.
        const StickerProfile profile = *StickerProfile::platform(name);
        const StickerProfile moving = profile.forMoving();
        // The local `moving` hides the helper of the same name, hence the leading `::`. The plain
        // profile goes in, and the result is then held to the limits of its moving form.
        const StickerExport::Result result = StickerExport::render(::moving(1000), profile, format);
        QVERIFY2(!result.bytes.isEmpty(), qPrintable(result.report));
        QVERIFY(result.bytes.size() < moving.byteLimit);
        QVERIFY(result.frames > 1);
        QVERIFY(result.report.contains(QStringLiteral("帧动图")));
        const QString suffix = format == Format::Webm ? QStringLiteral("webm")
            : format == Format::WebP                  ? QStringLiteral("webp")
            : format == Format::Gif                   ? QStringLiteral("gif")
                                                      : QStringLiteral("png");
        const QString file = m_dir.filePath(name + QLatin1Char('.') + suffix);
        QVERIFY(writeAll(file, result.bytes));

        // Both branches below fill these three values from the file itself, so the checks after
        // them are the same for all formats.
        QSize size;
        double seconds = 0;
        int frames = 0;
        if (format == Format::WebP) {
            // webpmux lists the frames; the first is whole.
            const Run info = run(QStringLiteral("webpmux"), {QStringLiteral("-info"), file});
            QCOMPARE(info.code, 0);
            const QStringList lines = QString::fromUtf8(info.out).split(QLatin1Char('\n'));
            // A first line such as "Canvas size: 512 x 512" leaves "512 x 512" behind the colon,
            // and the outer two of its three words are the numbers.
            const QStringList canvas = lines.first().section(QLatin1Char(':'), 1).trimmed().split(QLatin1Char(' '));
            size = QSize(canvas.first().toInt(), canvas.last().toInt());
            qsizetype first = -1;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Rows are padded on the left, so they are trimmed first. The colon keeps row 11
                // from passing for row 1.
                if (lines.at(i).trimmed().startsWith(QStringLiteral("1:"))) {
                    first = i;
                    break;
                }
            }
            QVERIFY(first > 0);
            // The columns are padded with runs of spaces; simplified() makes each run one space,
            // so the fields can be counted: 0 is the number with its colon and 6 the duration.
            const QStringList fields = lines.at(first).simplified().split(QLatin1Char(' '));
            // No.: width height alpha x_offset y_offset duration ...
            QCOMPARE(fields.at(1).toInt(), size.width());
            QCOMPARE(fields.at(2).toInt(), size.height());
            QCOMPARE(fields.at(4).toInt(), 0);
            QCOMPARE(fields.at(5).toInt(), 0);
            // The table ends at the first line without a colon. A row of 40 ms adds 0.04 to the
            // seconds and 1 to the frames.
            for (qsizetype i = first; i < lines.size() && lines.at(i).contains(QLatin1Char(':')); ++i) {
                seconds += lines.at(i).simplified().split(QLatin1Char(' ')).at(6).toDouble() / 1000.0;
                ++frames;
            }
        } else {
            const QJsonObject probe = ffprobe(file);
            const QJsonObject video = probe[QStringLiteral("streams")].toArray().at(0).toObject();
            size = QSize(video[QStringLiteral("width")].toInt(), video[QStringLiteral("height")].toInt());
            frames = video[QStringLiteral("nb_read_frames")].toString().toInt();
            seconds = format == Format::Webm
                ? probe[QStringLiteral("format")][QStringLiteral("duration")].toString().toDouble()
                : playedSeconds(file);
            if (format == Format::Webm) {
                QCOMPARE(probe[QStringLiteral("streams")].toArray().size(), 1);
                QCOMPARE(video[QStringLiteral("codec_name")].toString(), QStringLiteral("vp9"));
                QCOMPARE(video[QStringLiteral("tags")][QStringLiteral("alpha_mode")].toString(), QStringLiteral("1"));
            }
            if (format == Format::Png)
                QCOMPARE(video[QStringLiteral("codec_name")].toString(), QStringLiteral("apng"));
        }
        // The exporter's own count has to match what another program finds in the file.
        QCOMPARE(frames, result.frames);
        // The way a profile fits its box decides which sides are bound: LongerSide fixes one side,
        // Exact both, and AtMost sets upper limits.
        switch (profile.fit) {
        case StickerProfile::Fit::LongerSide:
            QCOMPARE(std::max(size.width(), size.height()), moving.box.width());
            break;
        case StickerProfile::Fit::Exact:
            QCOMPARE(size, moving.box);
            break;
        case StickerProfile::Fit::AtMost:
            QVERIFY(size.width() <= moving.box.width() && size.height() <= moving.box.height());
            break;
        case StickerProfile::Fit::SizeBoxes:
        case StickerProfile::Fit::SizeBoxesCut:
            QFAIL("a platform's profile cuts");
        }
        // 0 means that the platform sets no limit. The extra millisecond absorbs rounding in the
        // summed durations.
        if (profile.moving.maxMs > 0)
            QVERIFY(seconds <= double(profile.moving.maxMs) / 1000.0 + 0.001);
        QVERIFY(std::abs(seconds - 1.0) < 0.05);
        // Delays are stored in coarse steps in some formats, so the measured rate may lie slightly
        // above the nominal one; half a frame a second is allowed for it.
        QVERIFY(double(frames) / seconds <= profile.framesPerSecond + 0.5);
        // The lower bound is checked only for platforms that also set an upper one.
        if (profile.moving.maxFrames > 0)
            QVERIFY(frames >= profile.moving.minFrames && frames <= profile.moving.maxFrames);
    }

    // `duration` is how long the sticker plays and `source` how much of the composition it shows,
    // both in milliseconds. A cut prefers the latest moment within the limit at which some item
    // starts again: periods of 800 and 1200 under a limit of 2000 restart at 800, 1200 and 1600,
    // so 1600 is kept.
    void aLoopTooLongIsCutOrSpedUp_data()
    {
        QTest::addColumn<QList<int>>("periods");
        QTest::addColumn<qint64>("maxMs");
        QTest::addColumn<int>("tooLong");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("source");
        using T = StickerExport::TooLong;
        QTest::newRow("fits") << QList<int>{1000} << qint64(3000) << int(T::Cut) << qint64(1000) << qint64(1000);
        // 1 s and 2.5 s make 5 s; within 3 s only one of them starts again at a time, latest at 3 s.
        QTest::newRow("cut, one of two") << QList<int>{1000, 2500} << qint64(3000) << int(T::Cut) << qint64(3000)
                                         << qint64(3000);
        // 0.8 s and 1.2 s make 2.4 s: both start again at 2.4 s, within 2.5 s only at... 2.4 s itself.
        QTest::newRow("cut, both") << QList<int>{800, 1200} << qint64(2000) << int(T::Cut) << qint64(1600)
                                   << qint64(1600);
        // Nothing starts again within 3000 ms, so the cut falls on the limit itself while the
        // source length stays at the full 4000.
        QTest::newRow("cut, none fits") << QList<int>{4000} << qint64(3000) << int(T::Cut) << qint64(3000)
                                        << qint64(4000);
        // The whole common loop of 5000 ms is kept and played in 3000, so nothing jumps where it
        // starts over.
        QTest::newRow("speed") << QList<int>{1000, 2500} << qint64(3000) << int(T::Speed) << qint64(3000)
                               << qint64(5000);
    }
    void aLoopTooLongIsCutOrSpedUp()
    {
        QFETCH(QList<int>, periods);
        QFETCH(qint64, maxMs);
        QFETCH(int, tooLong);
        QFETCH(qint64, duration);
        QFETCH(qint64, source);
        Composition composition = moving(periods.first());
        for (qsizetype i = 1; i < periods.size(); ++i) {
            // Each further period gets a copy of the first item with an id of its own and another
            // kind of motion. The common loop then depends on all the periods.
            Composition::Item item = composition.items.first();
            item.id = composition.items.first().id + int(i);
            item.left = 20;
            item.motion = {Composition::Motion::Kind::Sway, periods.at(i)};
            composition.items.append(item);
        }
        const StickerExport::Timing timing = StickerExport::timing(composition, maxMs, StickerExport::TooLong(tooLong));
        QCOMPARE(timing.durationMs, duration);
        QCOMPARE(timing.sourceMs, source);
        // The note must be empty exactly when the loop is left as it was. The row with 1000 and
        // 2500 plays 3000 from a source of 3000, yet it needs a note because one item is cut
        // mid-way; the number of periods tells it apart.
        QCOMPARE(timing.note.isEmpty(), duration == source && source == periods.first() && periods.size() == 1);
    }

    void aSpedUpStickerPlaysItsWholeLoopWithinTheLimit()
    {
        // Signal takes 3 s; a loop of 4.5 s plays in 3 s at its frame rate.
        const StickerProfile signal = *StickerProfile::platform(QStringLiteral("signal"));
        StickerExport::Options options;
        options.tooLong = StickerExport::TooLong::Speed;
        const StickerExport::Result result = StickerExport::render(moving(4500), signal, Format::Png, options);
        QVERIFY2(!result.bytes.isEmpty(), qPrintable(result.report));
        QVERIFY(result.report.contains(QStringLiteral("加快")));
        const QString file = m_dir.filePath(QStringLiteral("fast.png"));
        QVERIFY(writeAll(file, result.bytes));
        const QJsonObject probe = ffprobe(file);
        QVERIFY(std::abs(playedSeconds(file) - 3.0) < 0.01);
        QCOMPARE(probe[QStringLiteral("streams")].toArray().at(0)[QStringLiteral("nb_read_frames")].toString().toInt(),
                 result.frames);
        // 3 s at 25 frames a second, or 40 ms each. Keeping the source's own 4.5 s at that rate
        // would take more frames than this.
        QCOMPARE(result.frames, 75);
    }

    void aStickerOverItsBudgetGivesUpColoursRateAndSize()
    {
        // Turning noise does not fit Signal's 300 KB in full colour: the
        // budget gives things up, says which, and the file fits.
        const StickerProfile signal = *StickerProfile::platform(QStringLiteral("signal"));
        const StickerExport::Result result = StickerExport::render(moving(2000, true), signal, Format::Png);
        QVERIFY2(!result.bytes.isEmpty(), qPrintable(result.report));
        QVERIFY(result.bytes.size() < signal.moving.byteLimit);
        // The first attempt must be over the limit; otherwise the search would have had nothing to
        // do and the checks below would prove little.
        QVERIFY(result.outcome.firstBytes >= signal.moving.byteLimit);
        const QStringList changes = ByteBudget::changes(result.outcome);
        QVERIFY(!changes.isEmpty());
        QVERIFY(result.outcome.colours > 0);
        // The report has to contain the changes joined by the full-width comma, so a different
        // separator or order there breaks this check.
        QVERIFY(result.report.contains(changes.join(QStringLiteral("，"))));
        const QString file = m_dir.filePath(QStringLiteral("noise.png"));
        QVERIFY(writeAll(file, result.bytes));
        const QJsonObject probe = ffprobe(file);
        QCOMPARE(probe[QStringLiteral("streams")].toArray().at(0)[QStringLiteral("nb_read_frames")].toString().toInt(),
                 result.frames);
    }

    // A limit nothing can reach gives no file and says how small it got;
    // every encode the search made was over the limit.
    void aStickerThatCannotFitGivesNoFile_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("webm") << Format::Webm;
        QTest::newRow("webp") << Format::WebP;
        QTest::newRow("apng") << Format::Apng;
        QTest::newRow("gif") << Format::Gif;
    }
    void aStickerThatCannotFitGivesNoFile()
    {
        QFETCH(Format, format);
        QRandomGenerator random(3);
        // The search calls this again for each size and rate it tries. The sides never go below 16
        // pixels, and half a second is drawn: 24 a second gives 12 frames of 41 ms, and 12 gives 6
        // of 83 ms. The generator is captured by reference, so its noise continues from call to
        // call and frames do not repeat.
        const auto draw = [&random](qreal scale, int rate) {
            QList<AnimationFrame> frames;
            const int side = std::max(16, int(160 * scale));
            for (int i = 0; i < rate / 2; ++i) {
                QImage frame(side, side, QImage::Format_ARGB32);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        frame.setPixel(x, y, random.generate() | 0xff000000U);
                frames.append({frame, 1000 / rate});
            }
            return frames;
        };
        // Even at the floor of 16 pixels, six frames hold 4608 bytes of random colour, about three
        // times this limit.
        const qint64 limit = 1500;
        const ByteBudget::Outcome outcome = ByteBudget::fitMoving(format, limit, {24, 12}, 0, draw);
        QVERIFY(!outcome.fits);
        QVERIFY(outcome.bytes.isEmpty());
        // The smallest attempt is kept although it failed, so that the report can name a size.
        QVERIFY(outcome.smallestBytes >= limit);
        // More than one encode shows that the search tried to give something up before it stopped.
        QVERIFY(outcome.encodes > 1);
        QVERIFY(ByteBudget::report(outcome).contains(QStringLiteral("没有写文件")));
    }

    void aMovingPackHoldsThePlatformsMovingStickers_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("telegram") << "telegram"
                                  << ".webm";
        QTest::newRow("whatsapp") << "whatsapp"
                                  << ".webp";
        QTest::newRow("signal") << "signal"
                                << ".png";
        QTest::newRow("line") << "line"
                              << ".png";
    }
    void aMovingPackHoldsThePlatformsMovingStickers()
    {
        QFETCH(QString, platform);
        QFETCH(QString, suffix);
        PackExport::Input input;
        input.title = QStringLiteral("动");
        input.author = QStringLiteral("我");
        // The loops last 1000, 1500 and 2000 ms, so the three stickers of a pack differ in length.
        for (int i = 0; i < 3; ++i)
            input.stickers.append({moving(1000 + 500 * i), QStringLiteral("m"), {}});
        const PackExport::Result result = PackExport::build(input, PackExport::rules(platform)->platform);
        QVERIFY2(result.ok(), qPrintable(result.error));
        for (int i = 0; i < 3; ++i) {
            const PackExport::Row &row = result.rows.at(i);
            // Files are numbered from 01 in the order of the input, such as 01.webm. The fixed
            // zero in the pattern is enough for fewer than ten stickers.
            QCOMPARE(row.file, QStringLiteral("0%1").arg(i + 1) + suffix);
            QVERIFY(row.change.startsWith(QStringLiteral("动图 ")));
            const QByteArray &bytes = result.files.at(i).bytes;
            // The platform goes in front because packs share their file names: signal and line
            // both have a 01.png.
            const QString file = m_dir.filePath(platform + row.file);
            QVERIFY(writeAll(file, bytes));
            if (suffix == u".webp") {
                const Run info = run(QStringLiteral("webpmux"), {QStringLiteral("-info"), file});
                // Required first, since empty output from a failed webpmux would pass the negative
                // check that follows.
                QVERIFY(info.out.contains("Number of frames"));
                // The line break is part of the match, so 12 frames are not mistaken for 1.
                QVERIFY(!info.out.contains("Number of frames: 1\n"));
            } else {
                const QJsonObject probe = ffprobe(file);
                QVERIFY(probe[QStringLiteral("streams")]
                            .toArray()
                            .at(0)[QStringLiteral("nb_read_frames")]
                            .toString()
                            .toInt()
                        > 1);
            }
        }
    }

private:
    // Deleted with everything in it when the test object is destroyed.
    QTemporaryDir m_dir;
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it for the program to link.
QTEST_MAIN(TestMovingSticker)
#include "test_moving_sticker.moc"
