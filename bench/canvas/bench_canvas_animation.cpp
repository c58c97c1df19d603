// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas playing: 40 placed pictures, 10 of them moving (every motion,
// three of them animated GIFs). How long one frame takes: the clock advanced
// and the moving items' reaches drawn again, as the canvas's timer does 25
// times a second; and the whole box drawn at a moment. The target is under
// 4 ms per frame.

#include "canvas/canvas_playback.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "document/composition_model.h"
#include "document/renderer.h"
#include "export/encoder.h"
#include "bench_timing.h"
#include "sticker_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using BenchTiming::Figures;
using BenchTiming::measure;

// Eight frames of 100 ms: the disc of `seed` turning colour.
QByteArray animatedGif(int seed)
{
    QList<AnimationFrame> frames;
    for (int i = 0; i < 8; ++i)
        frames.append({StickerFixture::disc(seed + i * 5), 100});
    return Encoder::encode(Encoder::Format::Gif, frames);
}

void report(const char *what, const Figures &figures)
{
    std::printf("%-56s mean %8.3f ms   median %8.3f ms   worst %8.3f ms\n", what, figures.mean, figures.median,
                figures.worst);
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget owner;
    CanvasWindow canvas(&owner);
    CanvasView &box = *canvas.view();
    CompositionModel &scene = canvas.model();
    CanvasPlayback &playback = box.playback();
    qint64 now = 0;
    playback.setClock([&now] { return now; });

    canvas.bodyPick(StickerFixture::pngOf(StickerFixture::disc(0)));  // the notice card
    scene.removeItem(11);
    QRandomGenerator random(7);
    using Kind = Composition::Motion::Kind;
    const Kind kinds[] = {Kind::Shake, Kind::Spin, Kind::Bounce, Kind::Breathe, Kind::Sway, Kind::Blink};
    const int periods[] = {Composition::Motion::kSlowMs, Composition::Motion::kMediumMs, Composition::Motion::kFastMs};
    int animated = 0;
    for (int i = 0; i < 40; ++i) {
        // Every fourth picture moves; three of the moving ones are animated GIFs.
        const bool moving = i % 4 == 3;
        const bool gif = moving && i % 12 == 3 && i < 36;
        const QByteArray bytes = gif ? animatedGif(i) : StickerFixture::pngOf(StickerFixture::disc(i));
        if (i % 2 == 0)
            canvas.bodyPick(bytes);
        else
            canvas.facePick(bytes);
        const int id = 12 + i;
        scene.moveItem(id, random.bounded(-40, 330), random.bounded(-40, 330));
        if (i % 4 == 1)
            scene.setItemAngle(id, random.bounded(1, 359));
        if (moving)
            scene.setItemMotion(id, {kinds[(i / 4) % 6], periods[(i / 4) % 3]});
        animated += gif;
    }
    int movingCount = 0;
    for (const Composition::Item &item : scene.composition().items)
        movingCount += item.motion.moves();
    std::printf("items: %d, placed pictures: 40, with a motion: %d, animated GIFs: %d, loop %lld ms, playing: %s\n",
                scene.itemCount(), movingCount, animated, static_cast<long long>(Renderer::loopMs(scene.composition())),
                playback.playing() ? "yes" : "no");

    canvas.show();
    QElapsedTimer shown;
    shown.start();
    while (!(canvas.windowHandle() && canvas.windowHandle()->isExposed()) && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    QRegion due;
    QObject::connect(&playback, &CanvasPlayback::frameDue, &playback, [&due](const QRegion &area) { due = area; });
    // One loop first, so the animated pictures' frames are decoded and kept, as
    // they are after the canvas has played a while.
    const int rounds = 600;
    for (int i = 0; i < 150; ++i) {
        now = i * CanvasPlayback::kFrameMs;
        playback.advance();
        box.repaint(due);
    }

    report("frame: clock advanced + moving reaches repainted", measure(rounds, [&](int i) {
        now = (150 + i) * CanvasPlayback::kFrameMs;
        playback.advance();
        box.repaint(due);
    }));
    std::printf("area of one frame: %lld px of %d (%d parts)\n",
                static_cast<long long>([&] {
                    qint64 pixels = 0;
                    for (const QRect &part : due)
                        pixels += static_cast<qint64>(part.width()) * part.height();
                    return pixels;
                }()),
                box.width() * box.height(), static_cast<int>(due.rectCount()));

    report("frame: clock advanced + the whole box repainted", measure(rounds, [&](int i) {
        now = (150 + i) * CanvasPlayback::kFrameMs;
        playback.advance();
        box.repaint();
    }));

    report("moving area alone", measure(rounds, [&](int) { due = playback.movingArea(); }));

    QImage frame(box.size(), QImage::Format_ARGB32_Premultiplied);
    report("composition paint at a moment, whole box, into an image", measure(rounds, [&](int i) {
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        scene.paint(painter, frame.rect(), 0, {}, (150 + i) * CanvasPlayback::kFrameMs);
    }));
    return 0;
}
