// SPDX-License-Identifier: GPL-3.0-or-later
// Text items: a keystroke into a 200-character text in a box (its layout,
// the fit to the box and the repaint of the area it changed, as the canvas
// does it; aim under 2 ms); a composition of 50 text items with outlines and
// backdrops rendered at 400 x 400 (aim under 8 ms) and drawn at 1024 x 1024
// (aim under 15 ms), each render with words not drawn before; and 40
// captions fitted into their boxes, one sticker each, for the side-by-side
// with Pillow (bench/document/text_against_pillow.py), as medians.
//   QT_QPA_PLATFORM=offscreen ./bench/document/bench_text

#include "bench_timing.h"
#include "document/composition.h"
#include "document/composition_model.h"
#include "document/renderer.h"
#include "document/text_layout.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

using Style = Composition::TextStyle;

const QString kWords = QStringLiteral("今天也是努力搬砖的一天，老板说下班前一定要交，我说好的好的马上就好。");

Composition::Item textItem(const QString &words, int pixels, QSize box)
{
    Composition::Item item;
    item.kind = Composition::ItemKind::Text;
    item.text = words;
    item.font = TextLayout::textFont(QStringLiteral("Noto Sans CJK SC"), pixels, true, false);
    item.colour = Qt::black;
    item.outline = Composition::Outline{Qt::white, 3};
    item.textStyle.box = box;
    return item;
}

// 50 texts of a few words, outlined, on backdrops, over the canvas; `round`
// changes their words so that nothing of an earlier render is reused.
Composition fifty(int round)
{
    Composition composition;
    for (int i = 0; i < 50; ++i) {
        Composition::Item item = textItem(QStringLiteral("表情%1第%2句").arg(round).arg(i), 20, QSize(90, 40));
        item.id = Composition::kFirstPlacementId + i;
        item.left = (i % 5) * 78;
        item.top = (i / 5) * 39;
        item.textStyle.backdrop = Style::Backdrop{QColor(0xFF, 0xE0, 0x66), 4, 8};
        composition.items << item;
    }
    return composition;
}

// The 40 captions of the side-by-side, the same words the Pillow script reads.
QStringList forty()
{
    QStringList captions;
    for (int i = 0; i < 40; ++i)
        captions << kWords.left(6 + (i * 7) % 30);
    return captions;
}

void report(const char *what, const BenchTiming::Figures &figures)
{
    std::printf("%-58s median %8.3f ms  worst %8.3f ms  cpu %8.3f ms\n", what, figures.median, figures.worst,
                figures.cpuMedian);
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);

    {
        // The canvas's model and a 400 x 400 surface painted where it says.
        CompositionModel model;
        const QString typed = kWords.repeated(6).left(200);
        Composition::Item item = textItem(typed.left(150), 36, QSize(300, 220));
        item.left = 50;
        item.top = 90;
        const int id = model.addItem(item);
        QImage surface(400, 400, QImage::Format_ARGB32_Premultiplied);
        QRect changed;
        QObject::connect(&model, &CompositionModel::changed, [&changed](const QRect &area) { changed |= area; });
        const auto keystroke = [&](int round) {
            Composition::Item look = *model.item(id);
            look.text = typed.left(151 + round % 50);
            changed = QRect();
            model.setTextItem(id, look);
            QPainter painter(&surface);
            painter.setClipRect(changed);
            painter.fillRect(changed, Qt::white);
            model.paint(painter, changed);
        };
        report("keystroke into a 200-character boxed text (fit, repaint)", BenchTiming::measure(400, keystroke));
        std::printf("  at 200 characters: drawn at %d px%s\n", model.shape(id).textLayout()->pixelSize,
                    model.shape(id).textLayout()->wrapped ? ", wrapped" : "");
        Composition::Item vertical = *model.item(id);
        vertical.textStyle.writing = Style::Writing::Vertical;
        model.setTextItem(id, vertical);
        report("keystroke into the same text written vertically", BenchTiming::measure(400, keystroke));
    }

    {
        const QRectF canvas(0, 0, 400, 400);
        report("50 outlined texts on backdrops, new words, 400 x 400", BenchTiming::measure(100, [](int round) {
                   Renderer::render(fifty(round), QSize(400, 400), Qt::white);
               }));
        const Composition same = fifty(-1);
        Renderer::render(same, QSize(400, 400), Qt::white);
        report("the same 50 rendered again, 400 x 400",
               BenchTiming::measure(100, [&same](int) { Renderer::render(same, QSize(400, 400), Qt::white); }));
        report("50 outlined texts on backdrops, drawn at 1024 x 1024", BenchTiming::measure(50, [&canvas](int round) {
                   Renderer::renderAt(fifty(1000 + round), canvas, QSize(1024, 1024), Qt::white);
               }));
    }

    {
        // Each caption fitted into a 360 x 110 box at up to 48 px, one sticker each.
        const QStringList captions = forty();
        const auto fitted = [&captions](int round, Style::Writing writing, QSize box) {
            for (int i = 0; i < captions.size(); ++i) {
                Composition composition;
                Composition::Item item = textItem(captions.at(i) + QString::number(round), 48, box);
                item.id = Composition::kFirstPlacementId;
                item.left = 20;
                item.top = 20;
                item.textStyle.writing = writing;
                composition.items << item;
                Renderer::render(composition, QSize(400, 400), Qt::white);
            }
        };
        report("40 captions fitted into 360 x 110 boxes, 40 stickers", BenchTiming::measure(20, [&fitted](int round) {
                   fitted(round, Style::Writing::Horizontal, QSize(360, 110));
               }));
        report("40 captions fitted vertically into 110 x 360, 40 stickers",
               BenchTiming::measure(
                   20, [&fitted](int round) { fitted(round, Style::Writing::Vertical, QSize(110, 360)); }));
    }
    return 0;
}
