// SPDX-License-Identifier: GPL-3.0-or-later
// A still sticker at 512 x 512 drawn from its pictures' original bytes
// (Renderer::renderAt) against the canvas's 400 x 400 picture enlarged
// (Renderer::render, as the size boxes stretch it): the PSNR of each against a
// reference drawn at 512 from the originals with high-quality scaling (each
// picture resized by ImageMagick's Lanczos filter to the pixels it covers at
// 512 and laid at its place, which the bench's pictures keep on whole pixels),
// and the time of each. Then the platforms' profiles of the program's bench
// sticker through the whole pipeline: the file's bytes, the budget search's
// encodes and the time.
//   QT_QPA_PLATFORM=offscreen ./bench/export/bench_sticker_size [folder to keep the pictures in]

#include "bench_timing.h"
#include "document/renderer.h"
#include "export/sticker_export.h"
#include "kit/font_substitutions.h"
#include "sticker_fixture.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>

namespace {

double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int i = 0; i < x.width(); ++i) {
            const int d[] = {qRed(p[i]) - qRed(q[i]), qGreen(p[i]) - qGreen(q[i]), qBlue(p[i]) - qBlue(q[i])};
            for (const int v : d)
                sum += double(v) * v;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Ten of the bench's blobs, upright (some mirrored), on a grid that puts
// each one's corner on a whole pixel at 512 (canvas pixels in steps of 25
// are 32 pixels there) and its size too (156 canvas pixels are 199.68, drawn
// as 200).
Composition grid()
{
    Composition composition;
    for (int i = 0; i < 10; ++i) {
        Composition::Item item;
        item.id = Composition::kFirstPlacementId + i;
        item.bytes = StickerFixture::blob(i * 37);
        item.picture = Composition::decodePicture(item.bytes);
        item.zoomH = item.zoomV = 650;
        item.flipH = i % 3 == 0;
        // The area starts at (-1, -1): left 1 is canvas pixel 0.
        item.left = 1 + 25 * ((i % 4) * 3 + (i / 4));
        item.top = 1 + 25 * ((i / 4) * 4 + (i % 2));
        item.layer = i;
        composition.items << item;
    }
    return composition;
}

// The reference: each picture resized from its own bytes by ImageMagick
// (Lanczos) to the pixels it covers at 512, mirrored as the item is, laid
// over white in drawing order.
QImage reference(const Composition &composition, int side)
{
    const double scale = double(side) / composition.canvasSize.width();
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QTemporaryDir dir;
    for (const Composition::Item &item : composition.items) {
        const QString in = dir.filePath(QStringLiteral("in.png"));
        const QString out = dir.filePath(QStringLiteral("out.png"));
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly) || file.write(item.bytes) != item.bytes.size())
            return {};
        file.close();
        const int width = int(std::lround(item.picture.width() * item.zoomH / 1000.0 * scale));
        const int height = int(std::lround(item.picture.height() * item.zoomV / 1000.0 * scale));
        QStringList arguments{in, QStringLiteral("-filter"), QStringLiteral("Lanczos"), QStringLiteral("-resize"),
                              QStringLiteral("%1x%2!").arg(width).arg(height)};
        if (item.flipH)
            arguments << QStringLiteral("-flop");
        arguments << QStringLiteral("PNG32:") + out;
        if (QProcess::execute(QStringLiteral("convert"), arguments) != 0)
            return {};
        const QPoint at(int(std::lround((item.left - 1) * scale)), int(std::lround((item.top - 1) * scale)));
        painter.drawImage(at, QImage(out));
    }
    painter.end();
    return picture;
}

// A photo of the user's own (1200 x 1000, soft light under heavy grain), shrunk
// to fit the canvas as the program shrinks one: over WhatsApp's and Signal's
// byte limits at full quality, so the budget search has work to do.
Composition photo()
{
    QImage image(1200, 1000, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525U + 1013904223U;
            const int grain = int(seed >> 24) - 128;
            const auto c = [grain](double v) { return std::clamp(int(v) + grain, 0, 255); };
            line[x] = qRgb(c(120 + 100 * std::sin(x / 90.0)), c(110 + 90 * std::cos(y / 70.0)),
                           c(128 + 80 * std::sin((x + y) / 130.0)));
        }
    }
    Composition composition;
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    item.bytes = StickerFixture::pngOf(image);
    item.picture = Composition::decodePicture(item.bytes, QSize(396, 330));
    item.left = 0;
    item.top = 30;
    composition.items << item;
    return composition;
}

void platforms(const char *title, const Composition &sticker)
{
    std::printf("\n%s for each platform (whole pipeline: cut, draw, border, budget, encode):\n", title);
    for (const StickerProfile &profile : StickerProfile::platforms()) {
        for (const Encoder::Format format : profile.formats) {
            StickerExport::Result result;
            const BenchTiming::Figures time = BenchTiming::measure(3, [&](int round) {
                result = StickerExport::render(StickerFixture::fresh(sticker, 2000 + round), profile, format);
            });
            const char *name = format == Encoder::Format::WebP ? "webp" : format == Encoder::Format::Png ? "png" : "gif";
            std::printf("  %-15s %-4s %8.1f KB  limit %7.1f KB  %2d encode(s)  median %7.2f ms  %s\n",
                        qPrintable(profile.name), name, double(result.bytes.size()) / 1024.0,
                        double(profile.byteLimit) / 1024.0, result.outcome.encodes, time.median,
                        qPrintable(result.report));
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    FontSubstitutions::install();
    const QString keep = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const Composition composition = grid();
    const QRectF canvas(QPointF(0, 0), QSizeF(composition.canvasSize));
    const QSize side(512, 512);

    const QImage lanczos = reference(composition, side.width());
    if (lanczos.isNull()) {
        std::fprintf(stderr, "no reference: ImageMagick's convert is needed\n");
        return 1;
    }
    QImage atSize;
    QImage enlarged;
    constexpr int kRounds = 20;
    // Fresh copies each round: nothing kept from an earlier render.
    const BenchTiming::Figures drawn = BenchTiming::measure(kRounds, [&](int round) {
        atSize = Renderer::renderAt(StickerFixture::fresh(composition, round), canvas, side, Qt::white);
    });
    const BenchTiming::Figures stretched = BenchTiming::measure(kRounds, [&](int round) {
        enlarged = Renderer::render(StickerFixture::fresh(composition, 1000 + round), side, Qt::white);
    });
    std::printf("A still sticker at 512 x 512 against a reference drawn at 512 from the originals (Lanczos):\n");
    std::printf("  drawn at 512 from the originals   PSNR %6.2f dB   median %7.2f ms\n", psnr(atSize, lanczos),
                drawn.median);
    std::printf("  the 400 px picture enlarged        PSNR %6.2f dB   median %7.2f ms\n", psnr(enlarged, lanczos),
                stretched.median);
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        lanczos.save(keep + QStringLiteral("/reference.png"));
        atSize.save(keep + QStringLiteral("/drawn_at_512.png"));
        enlarged.save(keep + QStringLiteral("/enlarged_400.png"));
    }

    platforms("The bench sticker", StickerFixture::composition());
    platforms("A photo", photo());
    return 0;
}
