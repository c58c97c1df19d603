// SPDX-License-Identifier: GPL-3.0-or-later
// One save-and-copy of a sticker-like 400 x 400 composition, at its own size
// and stretched to 4000 x 4000: the whole operation, then its stages one by one
// (render, JPEG encode, file write, clipboard) and what the first paste costs
// later. Targets: under 30 ms at 400 x 400 and under 400 ms at 4000 x 4000 for
// the whole operation.

#include "document/composition_model.h"
#include "export/caption_window.h"
#include "export/clipboard_copy.h"
#include "export/picture_encoder.h"
#include "export/save_and_copy.h"
#include "kit/font_substitutions.h"
#include "bench_timing.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using BenchTiming::Figures;
using BenchTiming::measure;

// Shaded shapes, outlines and two captions: content with the edges and
// gradients a real sticker has, so the encoder does representative work.
void fill(CompositionModel &model)
{
    for (int i = 0; i < 6; ++i) {
        QImage image(150, 130, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient shade(QPointF(55, 55), 90);
        const QColor colour = QColor::fromHsv((i * 53) % 360, 150, 235);
        shade.setColorAt(0, colour.lighter(130));
        shade.setColorAt(1, colour.darker(125));
        painter.setBrush(shade);
        painter.setPen(QPen(QColor(40, 30, 30), 5));
        painter.drawEllipse(QRectF(5, 5, 140, 120));
        painter.end();
        Composition::Item item;
        item.picture = image;
        item.left = 26 + i * 50;
        item.top = 66 + (i % 3) * 60;
        model.addItem(item);
    }
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(21);
    font.setBold(true);
    Composition::Item caption;
    caption.kind = Composition::ItemKind::Caption;
    caption.font = font;
    caption.text = QStringLiteral("我太难了");
    caption.left = 160;
    caption.top = 25;
    model.addItem(caption);
    caption.text = QStringLiteral("输入文字");
    caption.colour = QColor(220, 30, 30);
    caption.top = 355;
    model.addItem(caption);
}

void report(const char *what, const Figures &figures)
{
    std::printf("  %-28s median %8.2f ms   worst %8.2f ms\n", what, figures.median, figures.worst);
}

void run(const QString &width, const QString &height, int rounds, double targetMs)
{
    QTemporaryDir run;
    CompositionModel model;
    fill(model);
    model.setOutputSize(CaptionWindow::outputSizeFromTexts(width, height));
    SaveAndCopy save(run.path(), &model);
    QCoreApplication::processEvents();

    const int w = width.isEmpty() ? 400 : SaveAndCopy::leadingInteger(width);
    const int h = height.isEmpty() ? 400 : SaveAndCopy::leadingInteger(height);
    std::printf("Output %d x %d, %d rounds\n", w, h, rounds);

    const Figures whole = measure(rounds, [&] { save.saveAndCopy(); });
    const int saved = static_cast<int>(QDir(save.pictureFolder()).entryList({QStringLiteral("*.jpg")}).size());

    // The stages of saveAndCopy, one by one.
    QImage snapshot;
    const Figures snap = measure(rounds, [&] { snapshot = SaveAndCopy::picture(model.composition()); });
    QByteArray jpeg;
    const Figures encode =
        measure(rounds, [&] { PictureEncoder::encodePicture(snapshot, PictureEncoder::Jpeg, QString(), jpeg, false); });
    const QString path = run.filePath(QStringLiteral("write.jpg"));
    const Figures write = measure(rounds, [&] {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(jpeg);
            file.commit();
        }
    });
    const Figures clipboard = measure(rounds, [&] { ClipboardCopy::copyPictureToClipboard(jpeg); });
    // What a paste costs later: the clipboard decodes the JPEG on first request.
    const Figures paste = measure(rounds, [&] {
        ClipboardCopy::copyPictureToClipboard(jpeg);
        (void)QGuiApplication::clipboard()->image();
    });
    report("saveAndCopy (whole)", whole);
    report("  render (and scale)", snap);
    report("  JPEG encode", encode);
    report("  file write", write);
    report("  clipboard", clipboard);
    report("later: first paste (decode)", paste);
    std::printf("  JPEG %lld bytes, %d files saved\n", static_cast<long long>(jpeg.size()), saved);
    std::printf("  target: whole under %.0f ms -> %s\n\n", targetMs, whole.median < targetMs ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FontSubstitutions::install();
    run(QString(), QString(), 40, 30);
    run(QStringLiteral("4000"), QStringLiteral("4000"), 7, 400);
    return 0;
}
