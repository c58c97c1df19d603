// SPDX-License-Identifier: GPL-3.0-or-later
// 保存动图并复制 while the canvas plays a large animated GIF: a 2048 x 2048 GIF
// of 500 frames (made here with giflib, the same bytes on every run) is pasted
// into a shown canvas window, which plays it; the animation is then saved as
// Ctrl+G saves it, and the same animation is made headless (no window, a
// fresh composition, as `pelmora render` makes it).
// Shown: the headless time, the time in the program, their ratio (target at
// most 1.5), the longest wait between two ticks of a 16 ms timer and between
// two paints of the playing canvas during the save (target at most 100 ms),
// and whether the saved file has the headless bytes.
//   QT_QPA_PLATFORM=offscreen ./bench/export/bench_export_while_playing

#include "canvas/canvas_playback.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "document/composition_model.h"
#include "document/picture_frames.h"
#include "export/animated_sticker.h"
#include "export/animation_frames.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 2048;
constexpr int kFrames = 500;
constexpr int kDelayCs = 4;  // 25 frames a second

int appendTo(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Whole frames of a flat ground with a square crossing it and a band sliding
// down, the square's colour changing with each frame; empty when giflib fails.
QByteArray largeGif()
{
    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, appendTo, &error);
    if (gif == nullptr)
        return {};
    ColorMapObject *palette = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        palette->Colors[i] = {GifByteType(i), GifByteType((i * 7) % 256), GifByteType(255 - i)};
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, kSide, kSide, 8, 0, palette) == GIF_OK;
    GifFreeMapObject(palette);
    // Looping forever.
    static const GifByteType kLoop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK
        && EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifByteType> line(kSide);
    for (int frame = 0; ok && frame < kFrames; ++frame) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = kDelayCs;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK
            && EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
        const int square = (frame * 3) % (kSide - 512);
        const int band = (frame * 4) % kSide;
        for (int y = 0; ok && y < kSide; ++y) {
            const bool inBand = y >= band && y < band + 64;
            std::fill(line.begin(), line.end(), GifByteType(inBand ? 200 : 30));
            if (y >= square && y < square + 512)
                std::fill(line.begin() + square, line.begin() + square + 512, GifByteType(1 + frame % 255));
            ok = EGifPutLine(gif, line.data(), kSide) == GIF_OK;
        }
    }
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    return ok ? bytes : QByteArray();
}

// The longest gap between two calls of tick(), from the first one on.
class Gaps
{
public:
    void tick()
    {
        if (m_clock.isValid())
            m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1000000.0);
        m_clock.start();
        ++m_ticks;
    }
    double longestMs() const { return m_longest; }
    int ticks() const { return m_ticks; }

private:
    QElapsedTimer m_clock;
    double m_longest = 0;
    int m_ticks = 0;
};

// Counts the paints of a widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(Gaps &gaps)
        : m_gaps(gaps)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_gaps.tick();
        return QObject::eventFilter(watched, event);
    }

private:
    Gaps &m_gaps;
};

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Each figure as soon as it is known: a slow run may be stopped midway.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QElapsedTimer made;
    made.start();
    const QByteArray gif = largeGif();
    if (gif.isEmpty()) {
        std::fprintf(stderr, "the GIF could not be made\n");
        return 1;
    }
    std::printf("GIF: %d x %d, %d frames, %.1f MB, made in %.1f s\n", kSide, kSide, kFrames, gif.size() / 1e6,
                made.elapsed() / 1000.0);

    QWidget owner;
    CanvasWindow canvas(&owner);
    CompositionModel &model = canvas.model();
    const int before = model.itemCount();
    auto *offered = new QMimeData;
    offered->setData(QStringLiteral("image/gif"), gif);
    QGuiApplication::clipboard()->setMimeData(offered);
    canvas.paste();
    if (model.itemCount() != before + 1) {
        std::fprintf(stderr, "the GIF was not pasted\n");
        return 1;
    }
    std::printf("loop of the animation: %lld ms, %d frames\n",
                static_cast<long long>(AnimationFrames::loopMs(model.composition())),
                AnimationFrames::frameCountOf(AnimationFrames::loopMs(model.composition())));

    // Headless: a composition of its own, no window, nothing decoded before.
    Composition alone = model.composition();
    alone.frames = std::make_shared<PictureFrames>();
    QElapsedTimer headlessClock;
    headlessClock.start();
    const QByteArray headless = AnimationFrames::encode(alone, AnimationFrames::Ground::Own, Encoder::Format::Gif);
    const double headlessMs = headlessClock.nsecsElapsed() / 1e6;
    if (headless.isEmpty()) {
        std::fprintf(stderr, "the headless animation was not made\n");
        return 1;
    }

    // In the program: the canvas shown and playing a while before the save.
    canvas.show();
    QElapsedTimer shown;
    shown.start();
    while (!(canvas.windowHandle() && canvas.windowHandle()->isExposed()) && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    CanvasView &view = *canvas.view();
    Gaps timerGaps;
    Gaps paintGaps;
    PaintWatch watch(paintGaps);
    view.installEventFilter(&watch);
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&timerGaps] { timerGaps.tick(); });
    ticker.start(16);
    timerGaps.tick();
    paintGaps.tick();
    // The canvas playing alone first: what its own frames cost the interface.
    runEvents(3000);
    if (!view.playback().playing()) {
        std::fprintf(stderr, "the canvas does not play the GIF\n");
        return 1;
    }
    std::printf("playing alone for 3 s: longest wait %.1f ms (timer), %.1f ms (%d paints)\n", timerGaps.longestMs(),
                paintGaps.longestMs(), paintGaps.ticks());
    timerGaps = Gaps();
    paintGaps = Gaps();
    timerGaps.tick();
    paintGaps.tick();

    QTemporaryDir run;
    AnimatedSticker sticker(run.path(), &model);

    QString written;
    QEventLoop waiting;
    QElapsedTimer programClock;
    programClock.start();
    sticker.saveAndCopy(AnimatedSticker::Ground::Own, [&](const QString &path) {
        written = path;
        waiting.quit();
    });
    if (sticker.busy())
        waiting.exec();
    const double programMs = programClock.nsecsElapsed() / 1e6;
    timerGaps.tick();
    ticker.stop();
    view.removeEventFilter(&watch);

    QFile file(written);
    const bool same = !written.isEmpty() && file.open(QIODevice::ReadOnly) && file.readAll() == headless;
    const double ratio = programMs / headlessMs;
    const double longest = std::max(timerGaps.longestMs(), paintGaps.longestMs());
    std::printf("headless:                      %9.1f ms\n", headlessMs);
    std::printf("in the program, canvas playing: %9.1f ms\n", programMs);
    std::printf("ratio:                          %9.2f   (target <= 1.5) %s\n", ratio, ratio <= 1.5 ? "met" : "MISSED");
    std::printf("longest wait, 16 ms timer:      %9.1f ms (%d ticks)\n", timerGaps.longestMs(), timerGaps.ticks());
    std::printf("longest wait, canvas paints:    %9.1f ms (%d paints)\n", paintGaps.longestMs(), paintGaps.ticks());
    std::printf("longest interface wait:         %9.1f ms (target <= 100) %s\n", longest,
                longest <= 100 ? "met" : "MISSED");
    std::printf("saved file has the headless bytes: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
