// SPDX-License-Identifier: GPL-3.0-or-later
// The captions' layout: what deciding where the two captions stand costs
// (CaptionLayout::fitted) when they fit and when they are laid out anew, a
// render of 400 x 400 with each, and a caption typed one character at a time
// into a model (the canvas's repaint area included), as medians.
//   QT_QPA_PLATFORM=offscreen ./bench/document/bench_caption_layout

#include "bench_timing.h"
#include "document/caption_layout.h"
#include "document/composition.h"
#include "document/composition_model.h"
#include "document/renderer.h"
#include "kit/font_substitutions.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

Composition captions(const QString &first, const QString &second)
{
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(21);
    font.setBold(true);
    Composition composition;
    int id = Composition::kFirstCaptionId;
    for (const auto &[left, text] : {std::pair{170, first}, std::pair{80, second}}) {
        Composition::Item item;
        item.id = id++;
        item.kind = Composition::ItemKind::Caption;
        item.left = left;
        item.top = 350;
        item.text = text;
        item.font = font;
        item.outline = Composition::Outline{Qt::white, 2};
        composition.items << item;
    }
    return composition;
}

void report(const char *what, const BenchTiming::Figures &figures)
{
    std::printf("%-52s median %8.3f ms  worst %8.3f ms  cpu %8.3f ms\n", what, figures.median, figures.worst,
                figures.cpuMedian);
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    FontSubstitutions::install();
    const Composition fitting = captions(QStringLiteral("别催了"), QStringLiteral("在写了"));
    const QString fifteen = QStringLiteral("一二三四五六七八九十甲乙丙丁戊");
    const Composition laidOut = captions(fifteen, fifteen);
    const Composition veryLong = captions(QString(80, QChar(0x5B57)), QString(60, QLatin1Char('W')));
    constexpr int kRounds = 400;

    report("layout, short captions (stand as placed)",
           BenchTiming::measure(kRounds, [&] { (void)CaptionLayout::fitted(fitting); }));
    report("layout, two 15-character captions",
           BenchTiming::measure(kRounds, [&] { (void)CaptionLayout::fitted(laidOut); }));
    report("layout, two very long captions (shrunk)",
           BenchTiming::measure(kRounds, [&] { (void)CaptionLayout::fitted(veryLong); }));
    report("render 400 x 400, short captions",
           BenchTiming::measure(kRounds, [&] { (void)Renderer::render(fitting, fitting.canvasSize, Qt::white); }));
    report("render 400 x 400, two 15-character captions",
           BenchTiming::measure(kRounds, [&] { (void)Renderer::render(laidOut, laidOut.canvasSize, Qt::white); }));
    report("render 400 x 400, two very long captions",
           BenchTiming::measure(kRounds, [&] { (void)Renderer::render(veryLong, veryLong.canvasSize, Qt::white); }));

    // Typing caption 2 one character at a time, past the point where it runs
    // into caption 1 and off the canvas.
    CompositionModel model;
    model.setComposition(fitting);
    const Composition::Item second = *model.item(Composition::kSecondCaptionId);
    report("a keystroke into caption 2 (model change)", BenchTiming::measure(kRounds, [&](int round) {
               const QString text = QString(1 + round % 40, QChar(0x5B57));
               model.setCaption(Composition::kSecondCaptionId, text, second.font, second.colour, second.outline);
           }));
    return 0;
}
