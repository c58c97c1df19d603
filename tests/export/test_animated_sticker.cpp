// SPDX-License-Identifier: GPL-3.0-or-later
// Animated stickers read back by ImageMagick (identify for each stored frame's
// delay, convert -coalesce for the frames as a viewer shows them), compared
// with the renderer's own pictures of the same moments.

#include "document/composition_model.h"
#include "document/picture_frames.h"
#include "document/renderer.h"
#include "export/animated_sticker.h"
#include "export/animation_frames.h"
#include "export/save_and_copy.h"
#include "export/transparent_sticker.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using TestFiles::coalesced;
using TestFiles::readFile;
using TestFiles::Run;
using TestFiles::run;
using TestFiles::writeFile;

using Kind = Composition::Motion::Kind;
using Ground = AnimationFrames::Ground;

// A wide bar, red on the left and blue on the right: turned, it reaches where
// it does not at rest, and each of its moments looks different.
Composition::Item bar(int id, int left, int top, Composition::Motion motion)
{
    QImage image(120, 30, QImage::Format_ARGB32);
    image.fill(QColor(220, 30, 30));
    {
        // The inner block ends this painter before the picture is encoded below.
        QPainter painter(&image);
        painter.fillRect(60, 0, 60, 30, QColor(30, 40, 210));
    }
    Composition::Item item;
    item.id = id;
    item.bytes = TestPictures::png(image);
    // Decoded from the very bytes stored above, so the item's picture and its bytes agree.
    item.picture = Composition::decodePicture(item.bytes);
    item.left = left;
    item.top = top;
    // The layer follows the id, which gives bars added together different layers.
    item.layer = id;
    item.motion = motion;
    return item;
}

// Bars with the given motions side by side on a 200 x 200 canvas.
Composition withMotions(const QList<Composition::Motion> &motions)
{
    Composition composition;
    composition.canvasSize = QSize(200, 200);
    composition.area = QRect(0, 0, 200, 200);
    composition.ground = QColor(250, 240, 200);
    // The id also sets the row: 11 stands at top 30 and 12 at 30 + 60 = 90. As a bar is 30 high,
    // two of them at rest leave 30 pixels between them.
    int id = 11;
    for (const Composition::Motion &motion : motions) {
        composition.items.push_back(bar(id, 40, 30 + 60 * (id - 11), motion));
        ++id;
    }
    return composition;
}

// The mean difference of the colour channels of two pictures of one size, both on white.
double meanDifference(const QImage &a, const QImage &b)
{
    // 255 is the largest mean there can be, so pictures of different sizes fail every upper limit
    // the tests set.
    if (a.size() != b.size())
        return 255;
    QImage x(a.size(), QImage::Format_RGB32);
    QImage y(b.size(), QImage::Format_RGB32);
    x.fill(Qt::white);
    y.fill(Qt::white);
    // Each painter is a temporary that ends with its statement, so drawing is finished before the
    // lines are read. Transparent parts let the white through and so count as white.
    QPainter(&x).drawImage(0, 0, a);
    QPainter(&y).drawImage(0, 0, b);
    qint64 total = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            total += qAbs(qRed(p[col]) - qRed(q[col])) + qAbs(qGreen(p[col]) - qGreen(q[col]))
                + qAbs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Averaged over three channels per pixel: pictures that differ by 255 in red alone give 255 /
    // 3 = 85. The 3.0 keeps the division from being cut to a whole number.
    return static_cast<double>(total) / (3.0 * x.width() * x.height());
}

// The picture the output makes of one moment, as the still outputs make it.
QImage moment(const Composition &composition, Ground ground, qint64 timeMs)
{
    // The transparent side is drawn at the canvas size and left uncut; callers cut it themselves
    // where they need to.
    return ground == Ground::Own ? SaveAndCopy::picture(composition, timeMs)
                                 : Renderer::render(composition, composition.canvasSize, Qt::transparent, timeMs);
}

// Joins what is drawn at 0, 40, 80 ms and so on, one moment per frame: 25 frames reach up to 960
// ms. The result is in canvas coordinates, without a margin.
QRect contentOfAllFrames(const Composition &composition, int frames)
{
    QRect content;
    for (int i = 0; i < frames; ++i)
        content |= TransparentSticker::contentBounds(moment(composition, Ground::Transparent, qint64(i) * 40));
    return content;
}

// A GIF of `count` frames of 40 ms, each flat in a colour of its own.
QByteArray colourGif(int count, QSize size)
{
    QList<AnimationFrame> frames;
    for (int i = 0; i < count; ++i) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(qRgb((i * 37) % 256, (i * 91) % 256, 255 - (i * 53) % 256));
        frames.append({image, 40});
    }
    return Encoder::encode(Encoder::Format::Gif, frames);
}

constexpr int kGifFrames = 30;  // 1.2 s: one loop of the animation is one play of the GIF
constexpr int kGifSide = 64;

// The GIF placed on a canvas whose frames may hold only two of its frames, as
// the frames of a 2048 x 2048 GIF fill a composition's budget.
Composition withLargeGif(const QByteArray &gif)
{
    Composition composition;
    composition.canvasSize = QSize(100, 100);
    composition.area = QRect(0, 0, 100, 100);
    composition.ground = QColor(250, 240, 200);
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    item.kind = Composition::ItemKind::Picture;
    item.bytes = gif;
    item.picture = Composition::decodePicture(gif);
    item.left = 18;
    item.top = 18;
    composition.items.append(item);
    composition.frames = std::make_shared<PictureFrames>(qint64(2) * kGifSide * kGifSide * 4);
    return composition;
}

// Where the canvas's playback is at its k-th frame: half a loop ahead of an
// animation made from the start, so the two want frames far apart.
qint64 playbackMoment(int k)
{
    return 620 + qint64(k) * 40;
}

// What the tests keep of one toast; the callback's two middle strings are dropped.
struct Toast
{
    int timeout = 0;
    QString message;
};

}  // namespace

class TestAnimatedSticker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void framesSplitTheLoop_data()
    {
        QTest::addColumn<qint64>("loop");
        QTest::addColumn<QList<int>>("delays");
        // A loop of 0 still makes one frame, with no delay.
        QTest::newRow("nothing moves") << qint64(0) << QList<int>{0};
        QTest::newRow("two frames") << qint64(80) << QList<int>{40, 40};
        // 90 ms is two full steps of 40 and a remainder of 10, so the delays add up to the loop
        // exactly.
        QTest::newRow("a short last frame") << qint64(90) << QList<int>{40, 40, 10};
    }

    void framesSplitTheLoop()
    {
        QFETCH(qint64, loop);
        QFETCH(QList<int>, delays);
        QCOMPARE(AnimationFrames::frameCountOf(loop), delays.size());
        QList<int> made;
        // The delays are collected first and compared as one list, so a failure in any place or in
        // the number shows up.
        for (int i = 0; i < AnimationFrames::frameCountOf(loop); ++i)
            made.append(AnimationFrames::delayOf(loop, i));
        QCOMPARE(made, delays);
    }

    void gifPlaysOneLoopAt25FramesASecond_data()
    {
        QTest::addColumn<QList<Composition::Motion>>("motions");
        QTest::addColumn<int>("ground");
        QTest::addColumn<int>("frames");
        const Composition::Motion none;
        QTest::newRow("still") << QList<Composition::Motion>{none} << int(Ground::Own) << 1;
        QTest::newRow("still, transparent") << QList<Composition::Motion>{none} << int(Ground::Transparent) << 1;
        // 1000 ms in steps of 40 ms make 25 frames.
        QTest::newRow("spin, a second") << QList<Composition::Motion>{{Kind::Spin, 1000}} << int(Ground::Own) << 25;
        // One loop holds both: the slower period, 2 s.
        QTest::newRow("spin fast, sway slow, transparent")
            << QList<Composition::Motion>{{Kind::Spin, 500}, {Kind::Sway, 2000}} << int(Ground::Transparent) << 50;
        QTest::newRow("shake and breathe")
            << QList<Composition::Motion>{{Kind::Shake, 1000}, {Kind::Breathe, 500}} << int(Ground::Own) << 25;
    }

    // Encodes a composition, then checks the file in two ways: its stored timing with identify,
    // and its pictures against the renderer's for the same moments.
    void gifPlaysOneLoopAt25FramesASecond()
    {
        QFETCH(QList<Composition::Motion>, motions);
        QFETCH(int, ground);
        QFETCH(int, frames);
        const Composition composition = withMotions(motions);
        const auto side = static_cast<Ground>(ground);
        // Checked before encoding, so a wrong loop length is told apart from a wrong file.
        QCOMPARE(AnimationFrames::frameCountOf(AnimationFrames::loopMs(composition)), frames);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.gif"));
        const QByteArray gif = AnimationFrames::encode(composition, side, Encoder::Format::Gif);
        QVERIFY(writeFile(path, gif));
        // %T prints a frame's delay in hundredths of a second, one line per frame, so the number
        // of lines is also the number of stored frames.
        const Run identify = run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%T\n"), path});
        QCOMPARE(identify.exitCode, 0);
        const QStringList delays = identify.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(delays.size(), frames);
        if (frames > 1) {
            // 4 hundredths of a second are the 40 ms of one step. The loops used here are whole
            // multiples of 40, so there is no shorter last frame.
            QCOMPARE(delays, QStringList(frames, QStringLiteral("4")));
            const Run verbose = run(QStringLiteral("identify"), {QStringLiteral("-verbose"), path});
            QVERIFY2(verbose.out.contains(QStringLiteral("Iterations: 0")), "loops forever");
        } else {
            // This is the name of the GIF extension that holds the repeat count; a still has
            // nothing to repeat and must not carry it.
            QVERIFY(!gif.contains("NETSCAPE2.0"));
        }

        // Each frame shows its own moment, i x 40 ms, as the still outputs draw it.
        const QList<QImage> shown = coalesced(path, folder.path());
        QCOMPARE(shown.size(), frames);
        // One rectangle for all frames, since a GIF's frames share one canvas: everything drawn
        // during the loop, widened by the margin on each side. It stays unused for the
        // composition's own ground.
        const QRect cut = side == Ground::Transparent
            ? contentOfAllFrames(composition, frames)
                  .adjusted(-TransparentSticker::kMargin, -TransparentSticker::kMargin, TransparentSticker::kMargin,
                            TransparentSticker::kMargin)
            : QRect();
        for (int i = 0; i < frames; ++i) {
            QImage expected = moment(composition, side, qint64(i) * 40);
            if (side == Ground::Transparent)
                expected = expected.copy(cut);
            // Compared first, so that a wrong cut is reported as a size and not as a colour
            // difference.
            QCOMPARE(shown.at(i).size(), expected.size());
            const double own = meanDifference(shown.at(i), expected);
            // A small mean difference is allowed because a GIF frame has at most 256 colours; a
            // bar in the wrong place goes well beyond it.
            QVERIFY2(own < 3.0, qPrintable(QStringLiteral("frame %1 off by %2").arg(i).arg(own)));
            // Catches a moment that was stored twice. The first frame has none before it to
            // compare with.
            if (i > 0)
                QVERIFY2(meanDifference(shown.at(i), shown.at(i - 1)) > 0.1, "consecutive frames differ");
        }
    }

    // With both size boxes empty the transparent animation is cut around what
    // every frame draws, so the turning bar never leaves the picture, though at
    // rest it is much lower than it is wide.
    void transparentCutHoldsEveryFrame()
    {
        const Composition composition = withMotions({{Kind::Spin, 1000}});
        const QRect atRest = TransparentSticker::contentBounds(moment(composition, Ground::Transparent, 0));
        const QRect all = contentOfAllFrames(composition, 25);
        // The bar is 30 high at rest, so the joined area has to be more than 60 high. Otherwise
        // the checks below would also pass for a cut made from the first frame alone.
        QVERIFY2(all.height() > atRest.height() * 2, "the turn reaches beyond the bar at rest");

        AnimationFrames frames(composition, Ground::Transparent);
        QVERIFY(frames.isValid());
        QList<AnimationFrame> made;
        while (!frames.atEnd()) {
            // A call may return no picture without being the end or a failure, so null images are
            // skipped and atEnd() alone ends the loop.
            const AnimationFrame frame = frames.next();
            if (!frame.image.isNull())
                made.append(frame);
        }
        // Asked after the loop, because reaching the end does not by itself tell success from
        // failure.
        QVERIFY(!frames.failed());
        QCOMPARE(made.size(), 25);
        const int margin = TransparentSticker::kMargin;
        for (const AnimationFrame &frame : made) {
            // Every frame has the same size: the joined content plus the margin on both sides,
            // hence twice in each direction.
            QCOMPARE(frame.image.size(), all.size() + QSize(2 * margin, 2 * margin));
            const QRect content = TransparentSticker::contentBounds(frame.image);
            QVERIFY(!content.isEmpty());
            // The margin must stay clear in every frame, not just in the one that reaches
            // furthest.
            QVERIFY(frame.image.rect().adjusted(margin, margin, -margin, -margin).contains(content));
        }

        // Both boxes filled: every frame is the whole canvas at that size.
        Composition sized = composition;
        // The shape differs from the square canvas on purpose: a result of exactly 100 x 80 shows
        // that neither the cut nor the canvas's proportions were applied.
        sized.outputSize = {100, 80};
        AnimationFrames stretched(sized, Ground::Transparent);
        const AnimationFrame first = stretched.next();
        QCOMPARE(first.image.size(), QSize(100, 80));
        QCOMPARE(first.delayMs, 40);
    }

    // The canvas playing a GIF while its animation is made: each decodes the
    // GIF's frames for itself in order, so neither starts the other's decoder
    // over from the first frame (as one shared decoder would, for every frame
    // of each), and the frames made are those made with nothing playing.
    void playbackAndAnimationDecodeApart_data()
    {
        QTest::addColumn<int>("ground");
        QTest::newRow("own ground") << int(Ground::Own);
        QTest::newRow("transparent") << int(Ground::Transparent);
    }

    void playbackAndAnimationDecodeApart()
    {
        QFETCH(int, ground);
        const auto side = static_cast<Ground>(ground);
        const QByteArray gif = colourGif(kGifFrames, QSize(kGifSide, kGifSide));
        QVERIFY(!gif.isEmpty());
        QList<AnimationFrame> expected;
        {
            AnimationFrames alone(withLargeGif(gif), side);
            while (!alone.atEnd()) {
                const AnimationFrame frame = alone.next();
                if (!frame.image.isNull())
                    expected.append(frame);
            }
        }
        QCOMPARE(expected.size(), kGifFrames);

        // The canvas playing alone, drawn once for each piece of work the animation does.
        const int pieces = side == Ground::Transparent ? 2 * kGifFrames : kGifFrames;
        const Composition played = withLargeGif(gif);
        for (int k = 0; k < pieces; ++k)
            Renderer::render(played, played.canvasSize, Qt::white, playbackMoment(k));
        const qint64 playedAlone = played.frames->framesDecoded();

        const Composition canvas = withLargeGif(gif);
        AnimationFrames frames(canvas, side);
        QList<AnimationFrame> made;
        for (int k = 0; !frames.atEnd(); ++k) {
            Renderer::render(canvas, canvas.canvasSize, Qt::white, playbackMoment(k));
            const AnimationFrame frame = frames.next();
            if (!frame.image.isNull())
                made.append(frame);
        }
        QVERIFY(!frames.failed());
        QCOMPARE(canvas.frames->framesDecoded(), playedAlone);
        // Every frame once for each pass over the loop (the transparent cut
        // measures every frame first).
        QCOMPARE(frames.framesDecoded(), qint64(side == Ground::Transparent ? 2 * kGifFrames : kGifFrames));
        QCOMPARE(made.size(), expected.size());
        for (int i = 0; i < made.size(); ++i) {
            QCOMPARE(made.at(i).delayMs, expected.at(i).delayMs);
            QVERIFY2(made.at(i).image == expected.at(i).image, qPrintable(QStringLiteral("frame %1").arg(i)));
        }
        // What the two keep stays within the one budget.
        QVERIFY(canvas.frames->heldBytes() <= canvas.frames->budgetBytes());
    }

    void sizesBeyondTheLimitMakeNothing_data()
    {
        QTest::addColumn<int>("ground");
        QTest::newRow("own ground") << int(Ground::Own);
        QTest::newRow("transparent") << int(Ground::Transparent);
    }

    void sizesBeyondTheLimitMakeNothing()
    {
        QFETCH(int, ground);
        Composition composition = withMotions({{Kind::Spin, 1000}});
        // 4000 x 4000 is refused and 2000 x 2000 below is accepted, so the limit lies somewhere
        // between them.
        composition.outputSize = {4000, 4000};
        AnimationFrames frames(composition, static_cast<Ground>(ground));
        QVERIFY(!frames.isValid());
        // An invalid source is at its end from the start, so a loop that runs until atEnd() does
        // nothing with it.
        QVERIFY(frames.atEnd());
        QVERIFY(AnimationFrames::encode(composition, static_cast<Ground>(ground), Encoder::Format::Gif).isEmpty());
        composition.outputSize = {2000, 2000};
        // Only the validity is asked for here; no frame is drawn at this size.
        QVERIFY(AnimationFrames(composition, static_cast<Ground>(ground)).isValid());
    }

    // The whole output: the next free n.gif, the file on the clipboard, the
    // toast last; the interface runs on while the frames are encoded.
    void savesTheNextGifAndCopiesIt_data()
    {
        QTest::addColumn<int>("ground");
        QTest::newRow("own ground") << int(Ground::Own);
        QTest::newRow("transparent") << int(Ground::Transparent);
    }

    void savesTheNextGifAndCopiesIt()
    {
        QFETCH(int, ground);
        // The row's ground is part of the name, so both rows start with a folder of their own.
        // Within this test the name hides the helper function run().
        const QString run = m_dir.filePath(QStringLiteral("run-%1").arg(ground));
        CompositionModel model;
        model.setComposition(withMotions({{Kind::Spin, 2000}, {Kind::Bounce, 1000}}));
        AnimatedSticker sticker(run, &model);
        QList<Toast> toasts;
        QString clipboardAtToast;
        // Looks at the clipboard at the moment the toast is shown, which proves that the file was
        // already on it by then.
        sticker.setToastCallback([&](int timeout, const QString &, const QString &, const QString &message) {
            toasts.append({timeout, message});
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            clipboardAtToast =
                data != nullptr && !data->urls().isEmpty() ? data->urls().first().toLocalFile() : QString();
        });
        const QString folder = sticker.pictureFolder();
        // Made ahead of the saving, so that the two files below can be waiting in it.
        QVERIFY(QDir().mkpath(folder));
        // The numbering counts GIFs only, and takes no name in use in any case.
        QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("1.jpg")), "x"));
        // Differs from 1.gif in case alone and still takes the number 1, while 1.jpg takes none;
        // the animation must therefore become 2.gif.
        QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("1.GIF")), "x"));

        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // A timer of 0 fires whenever the event loop gets a turn, so its ticks show whether the
        // loop kept running during the work.
        ticker.start(0);
        // An unset value means the callback has not run, while an empty path means it ran and
        // reported failure. The tests below use the same distinction.
        std::optional<QString> written;
        sticker.saveAndCopy(static_cast<Ground>(ground), [&](const QString &path) { written = path; });
        // The call returns with the work still under way; nothing has handled events yet, so the
        // callback must not have run.
        QVERIFY(!written.has_value());
        QVERIFY(sticker.busy());
        // A second one asked for meanwhile is refused, not started inside the first.
        std::optional<QString> refused;
        sticker.saveAndCopy(static_cast<Ground>(ground), [&](const QString &path) { refused = path; });
        // The refusal arrives during the call itself, with an empty path, and leaves the running
        // animation alone.
        QCOMPARE(refused, std::optional<QString>(QString()));
        // Handles events while it waits, which is what lets the animation go on; it gives up after
        // 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(written.has_value(), 60000);
        ticker.stop();
        QVERIFY2(ticks > 1, "events were handled while the animation was made");
        QVERIFY(!sticker.busy());

        const QString expected = QDir(folder).filePath(QStringLiteral("2.gif"));
        QCOMPARE(*written, expected);
        const QByteArray bytes = readFile(expected);
        // Encoding in one go must give the same bytes as encoding between events, so the result
        // may depend on nothing but the composition and the ground.
        QCOMPARE(bytes,
                 AnimationFrames::encode(model.composition(), static_cast<Ground>(ground), Encoder::Format::Gif));
        // Exactly one, so the refused request showed no toast of its own.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().timeout, AnimatedSticker::kSavedToastMs);
        QCOMPARE(toasts.first().message, QStringLiteral("亲~ 动图已经保存好啦~"));
        QCOMPARE(clipboardAtToast, expected);

        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        // The order counts: a program that takes the first format on offer gets the animation
        // itself, not a link to it.
        QCOMPARE(data->formats().first(), QStringLiteral("image/gif"));
        QCOMPARE(data->data(QStringLiteral("image/gif")), bytes);
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(expected)});
        // The format of GNOME's file manager: the word copy on a line of its own, then the file's
        // URL.
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
                 "copy\n" + QUrl::fromLocalFile(expected).toEncoded());
        QDir(folder).removeRecursively();
    }

    // Saved while the canvas goes on drawing the GIF: the canvas's frames
    // decode nothing for the animation, and the file has the bytes made with
    // nothing playing.
    void savingLeavesTheCanvasFramesAlone()
    {
        const QString run = m_dir.filePath(QStringLiteral("playing"));
        const QByteArray gif = colourGif(kGifFrames, QSize(kGifSide, kGifSide));
        CompositionModel model;
        model.setComposition(withLargeGif(gif));
        const auto drawCanvas = [&model] {
            Renderer::render(model.composition(), model.composition().canvasSize, Qt::white, playbackMoment(0));
        };
        drawCanvas();
        const qint64 decoded = model.composition().frames->framesDecoded();
        QVERIFY(decoded > 0);

        AnimatedSticker sticker(run, &model);
        QTimer playback;
        QObject::connect(&playback, &QTimer::timeout, drawCanvas);
        playback.start(0);
        std::optional<QString> written;
        sticker.saveAndCopy(Ground::Own, [&](const QString &path) { written = path; });
        QTRY_VERIFY_WITH_TIMEOUT(written.has_value(), 60000);
        playback.stop();
        QVERIFY(!written->isEmpty());
        QCOMPARE(model.composition().frames->framesDecoded(), decoded);
        QCOMPARE(readFile(*written), AnimationFrames::encode(withLargeGif(gif), Ground::Own, Encoder::Format::Gif));
        QDir(SaveAndCopy::pictureFolderOf(run)).removeRecursively();
    }

    // Runs two failures on one sticker: a size that is refused before any work, then a folder that
    // cannot be made after the frames are encoded.
    void failuresSayWhyAndWriteNothing()
    {
        const QString run = m_dir.filePath(QStringLiteral("failing"));
        CompositionModel model;
        Composition composition = withMotions({{Kind::Spin, 1000}});
        composition.outputSize = {5000, 5000};
        model.setComposition(composition);
        AnimatedSticker sticker(run, &model);
        QList<Toast> toasts;
        sticker.setToastCallback([&](int timeout, const QString &, const QString &, const QString &message) {
            toasts.append({timeout, message});
        });
        std::optional<QString> written;
        sticker.saveAndCopy(Ground::Own, [&](const QString &path) { written = path; });
        // No events are handled in between, so a size that is too large is reported within the
        // call.
        QCOMPARE(written, std::optional<QString>(QString()));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().timeout, AnimatedSticker::kFailureToastMs);
        QVERIFY(toasts.first().message.contains(QStringLiteral("太大")));
        // Either state is fine: the folder was never made, or it holds nothing.
        QVERIFY(!QDir(sticker.pictureFolder()).exists() || QDir(sticker.pictureFolder()).isEmpty());

        // The picture folder cannot be made (a file stands where it would be):
        // the clipboard still gets the animation and the toast says so.
        QVERIFY(QDir().mkpath(run + QStringLiteral("/cache")));
        QVERIFY(writeFile(run + QStringLiteral("/cache/My picture"), "in the way"));
        // Clears the size that was too large, so that this time only the folder stands in the way.
        composition.outputSize = {};
        model.setComposition(composition);
        // Without this the wait below would end at once on the result of the first attempt.
        written.reset();
        toasts.clear();
        sticker.saveAndCopy(Ground::Own, [&](const QString &path) { written = path; });
        QTRY_VERIFY_WITH_TIMEOUT(written.has_value(), 60000);
        // The path stays empty although the clipboard was filled: it tells whether a file was
        // saved.
        QCOMPARE(*written, QString());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().timeout, AnimatedSticker::kFailureToastMs);
        QCOMPARE(toasts.first().message, QStringLiteral("保存失败了，动图已复制到剪贴板"));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        QVERIFY(data->data(QStringLiteral("image/gif")).startsWith("GIF89a"));
        // No file was written, so there is none to point to; the clipboard carries the bytes
        // alone.
        QVERIFY(!data->hasUrls());
    }

    // Gone while its frames are being encoded: nothing is written, nothing is called.
    void goneMidwayLeavesNothing()
    {
        const QString run = m_dir.filePath(QStringLiteral("gone"));
        CompositionModel model;
        model.setComposition(withMotions({{Kind::Spin, 2000}}));
        // Declared outside the block below, so a callback that came after the sticker's end could
        // still set it.
        bool called = false;
        {
            // Destroyed at the closing brace with its work unfinished, which is the case under
            // test.
            AnimatedSticker sticker(run, &model);
            sticker.setToastCallback([&](int, const QString &, const QString &, const QString &) { called = true; });
            sticker.saveAndCopy(Ground::Own, [&](const QString &) { called = true; });
            QVERIFY(sticker.busy());
            // A few frames are drawn and handed to the encoder.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
        // Gives anything still queued by the destroyed sticker a chance to run, so a late callback
        // would be noticed.
        QCoreApplication::processEvents();
        QVERIFY(!called);
        // The sticker is gone, so the path comes from the run folder by way of the static
        // function.
        const QDir folder(SaveAndCopy::pictureFolderOf(run));
        // Hidden files are listed too, so a leftover partial file under a dotted name would be
        // found. A folder that was never made gives an empty list as well.
        QVERIFY(folder.entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_MAIN(TestAnimatedSticker)
#include "test_animated_sticker.moc"
