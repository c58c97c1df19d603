// SPDX-License-Identifier: GPL-3.0-or-later
// The encoders over an animation: 40 frames of 400 x 400, a picture turning and
// bouncing over a caption, on a transparent ground, rendered here with QPainter.
// For GIF and WebP: the time of rendering and encoding every frame, the file's
// bytes, and the mean PSNR of the decoded frames against the rendered ones, both
// composed on white. Targets: GIF under 0.25 s, at most 350 KB, at least 33 dB;
// WebP under 0.30 s, at most 230 KB, at least 34 dB. Beside the wall-clock time
// the processor time is shown, of the thread that renders and of all threads
// (the encoders work on threads of their own too): on a machine shared with
// other work the wall clock also counts the time spent waiting for a processor.
//   QT_QPA_PLATFORM=offscreen ./bench/export/bench_animation [folder to keep the files in]

#include "export/encoder.h"
#include "kit/font_substitutions.h"
#include "runtime/animated_picture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <vector>

namespace {

constexpr int kFrames = 40;
constexpr int kSide = 400;
constexpr int kDelayMs = 40;
constexpr int kRounds = 5;

// A shaded face with a dark outline: what material looks like.
QImage face()
{
    QImage image(180, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(70, 60), 110);
    shade.setColorAt(0, QColor(255, 236, 170));
    shade.setColorAt(0.7, QColor(240, 190, 90));
    shade.setColorAt(1, QColor(200, 130, 60));
    painter.setBrush(shade);
    painter.setPen(QPen(QColor(50, 35, 30), 5));
    painter.drawEllipse(QRectF(6, 6, 168, 168));
    painter.setBrush(QColor(40, 30, 30));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(52, 62, 18, 26));
    painter.drawEllipse(QRectF(110, 62, 18, 26));
    painter.setBrush(QColor(250, 120, 120, 150));
    painter.drawEllipse(QRectF(30, 100, 30, 18));
    painter.drawEllipse(QRectF(120, 100, 30, 18));
    painter.setPen(QPen(QColor(60, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(60, 90, 60, 45), 200 * 16, 140 * 16);
    return image;
}

// The caption, outlined, at the bottom of a transparent layer.
QImage caption()
{
    QImage layer(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(48);
    font.setBold(true);
    QPainterPath text;
    text.addText(0, 0, font, QStringLiteral("我太难了"));
    const QRectF bounds = text.boundingRect();
    text.translate((kSide - bounds.width()) / 2 - bounds.left(), 360 - bounds.bottom());
    painter.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(text);
    return layer;
}

// The caption is drawn once, as a renderer keeps a still layer; the picture over it each frame.
QImage renderFrame(const QImage &captionLayer, const QImage &picture, int index)
{
    QImage frame = captionLayer.copy();
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The picture turns once and bounces twice over the loop.
    const double phase = static_cast<double>(index) / kFrames;
    const double bounce = std::abs(std::sin(phase * 2 * std::numbers::pi)) * 90;
    painter.translate(kSide / 2.0, 200 - bounce + 20);
    painter.rotate(phase * 360);
    painter.drawImage(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
    return frame;
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double threadCpuSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

QImage onWhite(const QImage &picture)
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

double psnr(const QImage &a, const QImage &b)
{
    const QImage x = onWhite(a);
    const QImage y = onWhite(b);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

void run(Encoder::Format format, const char *name, double targetSeconds, qint64 targetBytes, double targetDb,
         const QString &keepFolder)
{
    const QImage picture = face();
    QByteArray bytes;
    QImage captionLayer;
    std::vector<double> times;
    std::vector<double> cpu;
    std::vector<double> allCpu;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuSeconds();
        const double allCpuStart = processCpuSeconds();
        timer.start();
        captionLayer = caption();
        const std::unique_ptr<Encoder> encoder = Encoder::create(format, 0);
        for (int i = 0; i < kFrames; ++i)
            encoder->addFrame(renderFrame(captionLayer, picture, i), kDelayMs);
        bytes = encoder->finish();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        cpu.push_back(threadCpuSeconds() - cpuStart);
        allCpu.push_back(processCpuSeconds() - allCpuStart);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::sort(allCpu.begin(), allCpu.end());
    const double seconds = times[times.size() / 2];
    const double cpuSeconds = cpu[cpu.size() / 2];
    const double allCpuSeconds = allCpu[allCpu.size() / 2];

    double meanDb = 0;
    int decodedFrames = 0;
    const std::unique_ptr<AnimatedPicture> decoded = AnimatedPicture::fromBytes(bytes);
    if (decoded != nullptr) {
        decodedFrames = decoded->frameCount();
        // Frames the encoder merged play longer; compare by time.
        for (int i = 0; i < kFrames; ++i)
            meanDb +=
                psnr(renderFrame(captionLayer, picture, i), decoded->frame(decoded->frameAt(qint64(i) * kDelayMs)));
        meanDb /= kFrames;
    }
    if (!keepFolder.isEmpty()) {
        QFile file(QDir(keepFolder).filePath(QStringLiteral("animation.") + QString::fromLatin1(name).toLower()));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    std::printf(
        "%-5s %6.3f s (processor %6.3f s, all threads %6.3f s)   %7lld bytes (%4lld KB)   mean PSNR on white %5.2f dB"
        "   %d frames stored\n",
        name, seconds, cpuSeconds, allCpuSeconds, static_cast<long long>(bytes.size()),
        static_cast<long long>(bytes.size() / 1000), meanDb, decodedFrames);
    std::printf("      target: under %.2f s %s (processor time %s), at most %lld KB %s, at least %.0f dB %s\n",
                targetSeconds, seconds < targetSeconds ? "met" : "MISSED",
                cpuSeconds < targetSeconds ? "met" : "MISSED", static_cast<long long>(targetBytes / 1000),
                bytes.size() <= targetBytes ? "met" : "MISSED", targetDb, meanDb >= targetDb ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FontSubstitutions::install();
    const QString keep = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("%d frames of %d x %d, %d ms each, median of %d rounds (rendering included)\n", kFrames, kSide, kSide,
                kDelayMs, kRounds);
    {
        const QImage picture = face();
        const double cpuStart = threadCpuSeconds();
        const QImage captionLayer = caption();
        for (int i = 0; i < kFrames; ++i)
            renderFrame(captionLayer, picture, i);
        std::printf("rendering alone: processor %6.3f s\n", threadCpuSeconds() - cpuStart);
    }
    run(Encoder::Format::Gif, "GIF", 0.25, 350000, 33, keep);
    run(Encoder::Format::WebP, "WebP", 0.30, 230000, 34, keep);
    return 0;
}
