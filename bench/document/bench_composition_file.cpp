// SPDX-License-Identifier: GPL-3.0-or-later
// Composition files: save (archive in memory and the file written whole) and
// open (read and checked; the pictures' headers read, their pixels left for the
// first render) of a composition holding 40 pictures of about 200 KB each, and
// that first render, as medians of several runs; then a batch of
// 1,000 caption pairs rendered from one loaded composition as `pelmora render
// --captions` does it (render, encode, write), in pictures per second.
//   QT_QPA_PLATFORM=offscreen ./bench/document/bench_composition_file [pairs, 1000 when not given]

#include "app/render_command.h"
#include "document/composition.h"
#include "document/composition_file.h"
#include "document/recovery.h"
#include "document/renderer.h"
#include "kit/font_substitutions.h"
#include "runtime/content_digest.h"
#include "runtime/new_file.h"
#include "runtime/png_writer.h"
#include "runtime/zip_archive.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// A picture whose PNG is about `bytes` long: a gradient with noise, as photos of faces are.
QByteArray pictureOfAbout(qsizetype bytes, int seed)
{
    // The seed fixes the noise, so picture i is the same on every run of the benchmark and its
    // timings can be compared between runs. The 1 keeps the generator's seed above zero for
    // picture 0.
    QRandomGenerator random(quint32(seed + 1));
    // The side starts at 160 and grows by 16 until the encoded file is long enough. The PNG's
    // length is known only after encoding, so each size is drawn and encoded in full. The result
    // is therefore at least `bytes` long and may overshoot by up to one step of growth.
    int side = 160;
    for (;;) {
        QImage image(side, side, QImage::Format_ARGB32);
        for (int y = 0; y < side; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < side; ++x) {
                // Noise of 0 to 47 per pixel compresses badly, which makes the PNG grow with its
                // area. Near the right edge the sum can pass 255, and the mask wraps it: 250 + 47
                // = 297 becomes 41.
                const int noise = int(random.bounded(48));
                // Alpha runs from 255 down to 192, so the pictures are partly transparent and none
                // can be treated as opaque.
                line[x] = qRgba((x * 255 / side + noise) & 0xFF, (y * 255 / side + noise) & 0xFF,
                                (seed * 40 + noise) & 0xFF, 255 - (x + y) % 64);
            }
        }
        // A new array on each attempt, so the bytes of a smaller try never count towards the
        // length.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        if (png.size() >= bytes)
            return png;
        side += 16;
    }
}

// Sorts its own copy, so the caller's order stays. Needs at least one value; for an even count it
// takes the upper of the middle two. Nine runs give index 4, with four values on each side.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Reads the given clock in milliseconds; only the difference between two readings of the same
// clock means anything here.
double cpuMs(clockid_t which)
{
    timespec now{};
    clock_gettime(which, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Processor time of the whole process (every thread) per run, beside the wall clock: on a machine
// shared with other work the wall clock also counts the time spent waiting for a processor.
std::vector<double> g_cpu;

// Returns the wall time of one run and, as a side effect, adds its processor time to g_cpu. The
// processor figure sums all threads, so it can exceed the wall time when work is done in parallel.
double timeMs(const std::function<void()> &run)
{
    QElapsedTimer clock;
    const double cpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    clock.start();
    run();
    g_cpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore);
    return double(clock.nsecsElapsed()) / 1e6;
}

// The median processor time of the runs timed since the last call.
double cpuMedian()
{
    std::vector<double> values;
    // The swap empties g_cpu, so the next group of runs starts from nothing. A call has to follow
    // each group, or its runs would be mixed into the next group's median.
    values.swap(g_cpu);
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Comes before the first caption font is made and the first render.
    FontSubstitutions::install();
    QTemporaryDir dir;

    Composition composition;
    qint64 pictureBytes = 0;
    for (int i = 0; i < 40; ++i) {
        Composition::Item item;
        // Consecutive ids from the first placement id, one per picture.
        item.id = Composition::kFirstPlacementId + i;
        item.bytes = pictureOfAbout(200 * 1024, i);
        item.picture = Composition::decodePicture(item.bytes);
        // Steps of 37, 53 and 29 taken modulo the range spread the pictures without a random
        // source: picture 9 has left 333 % 300 = 33, top 477 % 300 = 177 and angle 261.
        item.left = (i * 37) % 300;
        item.top = (i * 53) % 300;
        item.angle = (i * 29) % 360;
        item.layer = i;
        pictureBytes += item.bytes.size();
        composition.items.append(item);
    }
    // The captions are appended after the 40 pictures; the batch below relies on that order when
    // it removes items by position.
    for (int id : {Composition::kFirstCaptionId, Composition::kSecondCaptionId}) {
        Composition::Item caption;
        caption.id = id;
        caption.kind = Composition::ItemKind::Caption;
        caption.text = QStringLiteral("第一行字");
        caption.font = QFont(QStringLiteral("黑体"));
        caption.font.setPixelSize(21);
        caption.font.setBold(true);
        caption.outline = Composition::Outline{Qt::white, 2};
        caption.left = 40;
        caption.top = id == Composition::kFirstCaptionId ? 320 : 350;
        // Above the pictures' layers, which run from 0 to 39.
        caption.layer = 100;
        composition.items.append(caption);
    }
    std::printf("composition: 40 pictures, %.1f MB of picture files, two captions\n", double(pictureBytes) / 1e6);

    const QString path = dir.filePath(QStringLiteral("bench.pelmora"));
    std::vector<double> save, open, archive, thumbnail;
    for (int run = 0; run < 9; ++run) {
        // Each run after the first replaces an existing file. A failed save is reported but its
        // time still enters the median, so a printed failure makes the figure meaningless.
        save.push_back(timeMs([&] {
            if (!CompositionFile::write(path, composition, true))
                std::printf("save failed\n");
        }));
    }
    // Taken before the open runs start, so that it covers the saves alone.
    const double saveCpu = cpuMedian();
    for (int run = 0; run < 9; ++run) {
        // The loaded composition is a temporary, so releasing it is part of the measured time.
        open.push_back(timeMs([&] {
            if (!CompositionFile::read(path).ok())
                std::printf("open failed\n");
        }));
    }
    const double openCpu = cpuMedian();
    std::vector<double> firstRender;
    for (int run = 0; run < 9; ++run) {
        // Read again for each run and outside the timing: a composition already rendered would
        // have its pictures decoded, and the figure would no longer be that of a first render.
        const CompositionFile::Loaded opened = CompositionFile::read(path);
        firstRender.push_back(
            timeMs([&] { Renderer::render(opened.composition, opened.composition.canvasSize, Qt::white); }));
    }
    const double firstRenderCpu = cpuMedian();
    for (int run = 0; run < 9; ++run) {
        archive.push_back(timeMs([&] { CompositionFile::toBytes(composition); }));
        thumbnail.push_back(timeMs([&] { CompositionFile::thumbnail(composition); }));
    }
    // The archive and thumbnail runs alternate, so their processor times are mixed; the median is
    // thrown away just to clear g_cpu.
    cpuMedian();
    std::vector<double> hashing, thumbnailPng, zipping, writing;
    {
        // The pictures' own bytes under the names 0 to 39, gathered before timing so that the ZIP
        // figure covers the writing of entries alone.
        QList<ZipArchive::Entry> entries;
        for (const Composition::Item &item : composition.items)
            if (item.isPicture())
                entries.append({QString::number(entries.size()), item.bytes, false});
        // The thumbnail and archive are made once, outside the timing, so that the PNG and file
        // steps are measured without the work that feeds them.
        const QImage small = CompositionFile::thumbnail(composition);
        const QByteArray whole = CompositionFile::toBytes(composition);
        for (int run = 0; run < 9; ++run) {
            hashing.push_back(timeMs([&] {
                for (const Composition::Item &item : composition.items)
                    if (item.isPicture())
                        ContentDigest::sha1Hex(item.bytes);
            }));
            thumbnailPng.push_back(timeMs([&] { PngWriter::encode(small, PngWriter::kQuickDeflateLevel); }));
            zipping.push_back(timeMs([&] { ZipArchive::write(entries); }));
            // Writes a complete archive over the saved file, so the reads further down still find
            // a valid composition at this path.
            writing.push_back(timeMs([&] { NewFile::replace(path, whole); }));
        }
        cpuMedian();
    }
    std::printf("file: %.1f MB\n", double(QFileInfo(path).size()) / 1e6);
    std::printf("save (archive + file written and flushed): %7.1f ms  (target < 50), processor %.1f ms\n", median(save),
                saveCpu);
    // These parts come from separate runs, and some contain others, so they need not add up to the
    // save time.
    std::printf("  of which the archive in memory:          %7.1f ms\n", median(archive));
    std::printf("  of which the thumbnail:                  %7.1f ms\n", median(thumbnail));
    std::printf("  of which its PNG:                        %7.1f ms\n", median(thumbnailPng));
    std::printf("  of which naming the pictures (SHA-1):    %7.1f ms\n", median(hashing));
    std::printf("  of which the pictures' ZIP entries:      %7.1f ms\n", median(zipping));
    std::printf("  of which the file written and flushed:   %7.1f ms\n", median(writing));
    std::printf(
        "open (read, checked, headers read):        %7.1f ms  (target < 50), processor %.1f ms in all threads\n",
        median(open), openCpu);
    std::printf("first render after open (pictures decoded): %6.1f ms, processor %.1f ms in all threads\n",
                median(firstRender), firstRenderCpu);
    {
        std::vector<double> unzip, decode;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Held in memory, so the unpacking figure has no disk reading in it.
        const QByteArray bytes = file.readAll();
        for (int run = 0; run < 5; ++run) {
            unzip.push_back(timeMs([&] { ZipArchive::read(bytes); }));
            decode.push_back(timeMs([&] {
                for (const Composition::Item &item : composition.items)
                    if (item.isPicture())
                        Composition::decodePicture(item.bytes, item.picture.size());
            }));
        }
        std::printf("  of which unpacking:                      %7.1f ms\n", median(unzip));
        std::printf(
            "decoding the pictures one after another:   %7.1f ms (%dx%d each; done side by side at the first render)\n",
            median(decode), composition.items.first().picture.width(), composition.items.first().picture.height());
    }

    // The background save: how long its thread works per change, and that the interface thread is not held.
    {
        Recovery recovery(dir.filePath(QStringLiteral("recovery")));
        QEventLoop loop;
        // Connected before the change is handed in; the loop below has no timeout and ends only on
        // this signal.
        QObject::connect(&recovery, &Recovery::written, &loop, &QEventLoop::quit);
        QElapsedTimer held;
        held.start();
        recovery.changed(composition);
        // Read before the loop runs, so it counts the call to changed() and not the wait for the
        // file.
        const double handIn = double(held.nsecsElapsed()) / 1e6;
        loop.exec();
        std::printf("background save: %.2f ms on the interface thread to hand in a change\n", handIn);
        recovery.finish();
    }

    // A batch of caption pairs from one loaded composition.
    const CompositionFile::Loaded loaded = CompositionFile::read(path);
    Composition batch = loaded.composition;
    // Drops pictures 0 to 29, leaving ten pictures and both captions, 12 of 42 items.
    batch.items.remove(0, 30);  // a sticker-sized composition: ten pictures and the captions
    // Text that is not a number gives 0 from atoi, and the maximum raises that, like a negative
    // count, to 1. This also keeps the division by seconds meaningful.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    for (const RenderCommand::Kind kind : {RenderCommand::Kind::Jpeg, RenderCommand::Kind::Png}) {
        const QString folder =
            dir.filePath(kind == RenderCommand::Kind::Jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
        QDir().mkpath(folder);
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= count; ++i) {
            // item() is dereferenced unchecked, so both captions must still be in the batch. New
            // text each time makes every picture differ: i = 3 gives 第 3 行 and 配字 21.
            batch.item(Composition::kFirstCaptionId)->text = QStringLiteral("第 %1 行").arg(i);
            batch.item(Composition::kSecondCaptionId)->text = QStringLiteral("配字 %1").arg(i * 7);
            const QImage picture = RenderCommand::picture(batch, kind, std::nullopt);
            const QByteArray bytes = RenderCommand::encode(picture, kind);
            // Inside the timing, so the rate includes writing the files, named 1.jpg, 2.jpg and so
            // on.
            NewFile::replace(
                QDir(folder).filePath(QString::number(i))
                    + (kind == RenderCommand::Kind::Jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png")),
                bytes);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        std::printf("batch of %d caption pairs, %s: %.2f s, %.0f pictures per second\n", count,
                    kind == RenderCommand::Kind::Jpeg ? ".jpg" : ".png", seconds, count / seconds);
    }
    return 0;
}
