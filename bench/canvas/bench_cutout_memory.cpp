// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of one cut-out of a large photo, as the program holds it: the
// photo's JPEG bytes decoded whole as 抠图 decodes them, the 抠图 window open
// on it (its session's proposal), a stroke, and the full-size mask 完成 makes.
// For each phase the peak resident memory above what the bytes alone took
// (VmHWM, reset before the phase), and the resident memory while the window
// stays open. Release build:
//   QT_QPA_PLATFORM=offscreen ./bench/canvas/bench_cutout_memory [width, 8192] [height, 3/4 of it]
// (a picture is decoded up to 64 Mpx: 16384 x 4096 is the widest of that).

#include "canvas/cutout_window.h"
#include "cutout/cutout_photos.h"
#include "document/composition.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

// A figure of /proc/self/status in MiB.
double statusMiB(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    return -1;
}

// Starts counting the peak anew from what is resident now.
void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int side = argc > 1 ? QByteArray(argv[1]).toInt() : 8192;
    const QSize size(side, argc > 2 ? QByteArray(argv[2]).toInt() : side * 3 / 4);
    QByteArray bytes;
    {
        const CutoutPhotos::Photo photo = CutoutPhotos::make(0, size);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo.picture.save(&buffer, "JPEG", 90);
    }
    const double base = statusMiB("VmRSS:");
    std::printf("cut-out of a %d x %d photo (%.1f MiB of JPEG), %.0f MiB resident before; figures above that\n",
                size.width(), size.height(), bytes.size() / 1048576.0, base);

    resetPeak();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<CutoutWindow> window;
    {
        const QImage picture = Composition::decodePicture(bytes);
        window = std::make_unique<CutoutWindow>(picture, QImage());
    }
    std::printf("open (decode, proposal):  %8.0f ms, peak %7.0f MiB, then resident %7.0f MiB\n",
                double(timer.elapsed()), statusMiB("VmHWM:") - base, statusMiB("VmRSS:") - base);

    resetPeak();
    timer.restart();
    const qreal scale = qreal(size.height()) / 900;
    window->session().addStroke(
        {CutoutSession::Brush::Keep, {QPointF(60 * scale, 60 * scale), QPointF(90 * scale, 80 * scale)}, 20 * scale});
    std::printf("a stroke:                 %8.0f ms, peak %7.0f MiB, then resident %7.0f MiB\n",
                double(timer.elapsed()), statusMiB("VmHWM:") - base, statusMiB("VmRSS:") - base);

    resetPeak();
    timer.restart();
    const QImage mask = window->session().mask(CutoutSession::Edge::Soft);
    std::printf("full-size mask (soft):    %8.0f ms, peak %7.0f MiB, then resident %7.0f MiB, %s\n",
                double(timer.elapsed()), statusMiB("VmHWM:") - base, statusMiB("VmRSS:") - base,
                mask.isNull() ? "no mask (no memory for it)" : "made");
    return 0;
}
