// SPDX-License-Identifier: GPL-3.0-or-later
// A 400 x 400 sticker from a loaded composition of ten turned pictures (with
// their own transparency) and two captions (one outlined): render and encode,
// as 保存并复制 makes its JPEG and the transparent sticker its PNG, each from the
// composition alone (no window). A composition rendered again reuses the
// scaled and turned pictures of its last render; the first render of a
// loaded composition (nothing kept yet) is measured apart.
// Targets: PNG under 8 ms, JPEG under 6.7 ms (median); a first render of a
// composition whose captions have 2,000 outlined letters under 100 ms. Beside the wall clock
// the thread's processor time is shown: on a shared machine the wall clock
// also counts time spent waiting for a processor.
//   QT_QPA_PLATFORM=offscreen ./bench/document/bench_render

#include "document/composition.h"
#include "document/renderer.h"
#include "export/picture_encoder.h"
#include "export/save_and_copy.h"
#include "export/transparent_sticker.h"
#include "kit/font_substitutions.h"
#include "sticker_fixture.h"
#include "bench_timing.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using BenchTiming::Figures;
using BenchTiming::measure;

void report(const char *what, const Figures &figures, double targetMs = 0)
{
    std::printf("%-40s median %7.2f ms   worst %7.2f ms   processor %7.2f ms", what, figures.median, figures.worst,
                figures.cpuMedian);
    if (targetMs > 0)
        std::printf("   target %.1f ms: %s", targetMs, figures.median <= targetMs ? "met" : "MISSED");
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FontSubstitutions::install();
    const Composition sticker = StickerFixture::composition();
    const int rounds = 200;
    std::printf("400 x 400 from a composition of 10 turned pictures and 2 captions, %d rounds\n", rounds);

    QImage picture;
    report("render on white",
           measure(rounds, [&] { picture = Renderer::render(sticker, sticker.canvasSize, sticker.ground); }));
    report("render on a transparent ground",
           measure(rounds, [&] { picture = Renderer::render(sticker, sticker.canvasSize, Qt::transparent); }));

    QByteArray jpeg;
    report("保存并复制: render + JPEG",
           measure(rounds,
                   [&] {
                       PictureEncoder::encodePicture(SaveAndCopy::picture(sticker), PictureEncoder::Jpeg, QString(),
                                                     jpeg, false);
                   }),
           6.7);
    QByteArray png;
    report("transparent sticker: render + cut + PNG",
           measure(rounds, [&] { png = TransparentSticker::encodePng(TransparentSticker::picture(sticker)); }), 8.0);
    Composition whole = sticker;
    whole.outputSize = {0, 0};
    report("transparent sticker, whole canvas: + PNG",
           measure(rounds, [&] { png = TransparentSticker::encodePng(TransparentSticker::picture(whole)); }), 8.0);
    // First renders: each round a composition whose pictures were never drawn.
    const int coldRounds = 20;
    std::vector<Composition> fresh;
    for (int i = 0; i < 2 * coldRounds; ++i)
        fresh.push_back(StickerFixture::fresh(sticker, i));
    int next = 0;
    report("first render + JPEG", measure(coldRounds, [&] {
               PictureEncoder::encodePicture(SaveAndCopy::picture(fresh[static_cast<size_t>(next++)]),
                                             PictureEncoder::Jpeg, QString(), jpeg, false);
           }));
    report("first render + cut + PNG", measure(coldRounds, [&] {
               png = TransparentSticker::encodePng(TransparentSticker::picture(fresh[static_cast<size_t>(next++)]));
           }));
    std::printf("JPEG %lld bytes, PNG %lld bytes\n", static_cast<long long>(jpeg.size()),
                static_cast<long long>(png.size()));

    // A caption of many letters with its outline, most of it past the canvas:
    // only the letters shown are stroked. Each round a caption never drawn
    // before (its words differ), as a file of them is opened and rendered once.
    // Target: under 100 ms (stroking all 2,000 letters took seconds).
    const int longRounds = 10;
    int round = 0;
    report("first render of a 2,000-letter outlined caption", measure(longRounds, [&] {
               Composition outlined = sticker;
               for (Composition::Item &item : outlined.items) {
                   if (item.isPicture())
                       continue;
                   item.text = QString(2000, QChar(0x5B57)) + QString::number(round++);
                   item.outline = Composition::Outline{Qt::white, 3};
               }
               picture = Renderer::render(outlined, outlined.canvasSize, outlined.ground);
           }),
           100);
    return 0;
}
