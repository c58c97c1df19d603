// SPDX-License-Identifier: GPL-3.0-or-later
// One transparent-sticker save of the benchmarks' sticker (bench/fixture: ten
// turned pictures with their own transparency and two captions, one outlined):
// the whole operation, cut to content and at a typed size, then its stages one
// by one (render, cut, PNG encode, file write, clipboard), and the sticker of a
// composition nothing was kept of (first render). Targets: the whole operation
// under 15 ms at the canvas's size; the first render with cut and PNG at most 8 ms. Beside the wall-clock time the
// processor time of the thread is shown: on a machine shared with other work
// the wall clock also counts the time the thread waited for a processor.
//   QT_QPA_PLATFORM=offscreen ./bench/export/bench_transparent_sticker [folder]
// With a folder, the sticker cut to content is left there as raw straight RGBA
// (sticker-WxH.rgba) beside its PNG (sticker.png), for png_against_pillow.py.

#include "document/composition_model.h"
#include "document/renderer.h"
#include "export/caption_window.h"
#include "export/clipboard_copy.h"
#include "export/transparent_sticker.h"
#include "kit/font_substitutions.h"
#include "sticker_fixture.h"
#include "bench_timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using BenchTiming::Figures;
using BenchTiming::measure;

void report(const char *what, const Figures &figures)
{
    std::printf("  %-28s median %8.2f ms   worst %8.2f ms   processor %8.2f ms\n", what, figures.median, figures.worst,
                figures.cpuMedian);
}

void run(const QString &width, const QString &height, int rounds, double targetMs, double firstTargetMs,
         const QString &dumpFolder = {})
{
    QTemporaryDir folder;
    CompositionModel scene;
    scene.setComposition(StickerFixture::composition());

    const Composition::OutputSize size = CaptionWindow::outputSizeFromTexts(width, height);
    scene.setOutputSize(size);
    TransparentSticker sticker(folder.path(), &scene);
    QCoreApplication::processEvents();

    std::printf("Size boxes \"%s\" x \"%s\", %d rounds\n", qPrintable(width), qPrintable(height), rounds);
    const Figures whole = measure(rounds, [&] { sticker.saveAndCopy(); });
    const int saved = static_cast<int>(QDir(sticker.pictureFolder()).entryList({QStringLiteral("*.png")}).size());

    // Each round a composition whose pictures and captions were never drawn, as
    // after opening a file or a fresh edit.
    std::vector<Composition> fresh;
    for (int i = 0; i < rounds; ++i) {
        Composition composition = StickerFixture::fresh(scene.composition(), i);
        composition.outputSize = size;
        fresh.push_back(std::move(composition));
    }
    size_t next = 0;
    QByteArray firstPng;
    const Figures first = measure(rounds, [&] {
        firstPng = TransparentSticker::encodePng(TransparentSticker::picture(fresh[next++]));
    });
    size_t nextRender = 0;
    const Figures firstRender = measure(rounds, [&] {
        Renderer::render(StickerFixture::fresh(fresh[nextRender++], 1), scene.composition().canvasSize,
                         Qt::transparent);
    });

    QImage rendered;
    const Figures render = measure(rounds, [&] {
        rendered = Renderer::render(scene.composition(), scene.composition().canvasSize, Qt::transparent);
    });
    QImage sized;
    const Figures cut = measure(rounds, [&] { sized = TransparentSticker::sizedSticker(rendered, size); });
    QByteArray png;
    const Figures encode = measure(rounds, [&] { png = TransparentSticker::encodePng(sized); });
    QImage flat;
    const Figures flatten = measure(rounds, [&] { flat = TransparentSticker::flattenedOnWhite(sized); });
    const QString writeFolder = folder.filePath(QStringLiteral("write"));
    QDir().mkpath(writeFolder);
    const Figures write = measure(rounds, [&] { TransparentSticker::writeNextSticker(writeFolder, png); });
    const Figures clipboard = measure(rounds, [&] { ClipboardCopy::copyTransparentPicture(png, flat); });

    if (!dumpFolder.isEmpty()) {
        const QImage straight = sized.convertToFormat(QImage::Format_RGBA8888);
        QFile raw(QDir(dumpFolder)
                      .filePath(QStringLiteral("sticker-%1x%2.rgba").arg(straight.width()).arg(straight.height())));
        if (raw.open(QIODevice::WriteOnly)) {
            for (int y = 0; y < straight.height(); ++y)
                raw.write(reinterpret_cast<const char *>(straight.constScanLine(y)), qint64(straight.width()) * 4);
        }
        QFile file(QDir(dumpFolder).filePath(QStringLiteral("sticker.png")));
        if (file.open(QIODevice::WriteOnly))
            file.write(png);
    }
    report("saveAndCopy (whole)", whole);
    report("first render + cut + PNG", first);
    report("  first render alone", firstRender);
    report("  render", render);
    report("  cut or scale", cut);
    report("  PNG encode", encode);
    report("  flatten on white", flatten);
    report("  file write", write);
    report("  clipboard", clipboard);
    std::printf("  sticker %d x %d, PNG %lld bytes, %d files saved\n", sized.width(), sized.height(),
                static_cast<long long>(png.size()), saved);
    if (targetMs > 0)
        std::printf("  target: whole under %.0f ms -> %s (processor time %s)\n", targetMs,
                    whole.median < targetMs ? "met" : "MISSED", whole.cpuMedian < targetMs ? "met" : "MISSED");
    if (firstTargetMs > 0)
        std::printf("  target: first render + cut + PNG at most %.0f ms -> %s (processor time %s)\n", firstTargetMs,
                    first.median <= firstTargetMs ? "met" : "MISSED",
                    first.cpuMedian <= firstTargetMs ? "met" : "MISSED");
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FontSubstitutions::install();
    run(QString(), QString(), 40, 15, 8, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    run(QStringLiteral("400"), QStringLiteral("400"), 40, 15, 0);
    run(QStringLiteral("1000"), QStringLiteral("1000"), 10, 0, 0);
    return 0;
}
