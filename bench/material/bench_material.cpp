// SPDX-License-Identifier: GPL-3.0-or-later
// The material library at real size: categories of 2,000 noisy 256 x 256 PNGs of
// about 400 KB each and a library of 20,000 pictures, made at run time (hard links
// to a pool of distinct files, so the disk holds only the pool).
//   bench_material [work folder]   (a temporary folder when omitted)
// Run from a Release build (-DPELMORA_BUILD_BENCH=ON); prints each figure beside its target.

#include "core/settings_file.h"
#include "kit/icon_list_box.h"
#include "kit/skin_combo_box.h"
#include "material/material_library.h"
#include "material/pickers.h"
#include "runtime/file_listing.h"
#include "bench_timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>


#include <unistd.h>

namespace {

using BenchTiming::median;
using BenchTiming::threadCpuMs;

constexpr int kPool = 48;

// A noisy 256 x 256 picture with 16-bit channels: about 400 KB as a PNG, and as slow
// to decode as real photographs of that size.
QImage noisyPicture(int seed)
{
    // A fixed seed per picture makes every run produce the same pool. The multiplier is odd, so
    // different seeds stay different after wrapping to 32 bits; seed 0 gives 1.
    QRandomGenerator random(static_cast<quint32>(seed) * 2654435761U + 1);
    QImage image(256, 256, QImage::Format_RGBX64);
    // Each pixel is one 64-bit value. The OR sets its top 16 bits, the unused fourth channel,
    // which this format expects to be fully set. The other 48 bits stay random and hardly
    // compress: 65,536 pixels times 6 bytes is about 393 KB, hence the file size.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint64 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate64() | 0xFFFF000000000000ULL;
    }
    return image;
}

// Writes the distinct pictures and returns their paths in number order, which makeCategory indexes
// with its offset.
QStringList makePool(const QString &folder)
{
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < kPool; ++i) {
        const QString path = folder + QStringLiteral("/%1.png").arg(i);
        noisyPicture(i).save(path, "PNG", 100);
        files.append(path);
    }
    return files;
}

// A category folder of `count` pictures, hard links into the pool.
void makeCategory(const QString &folder, const QStringList &pool, int count, int offset)
{
    QDir().mkpath(folder);
    // The offset rotates the pool, and the index wraps when count exceeds it: with i = 50 and
    // offset 7, 0050.png is pool file 57 % 48 = 9. Padding to four digits makes name order equal
    // number order.
    for (int i = 0; i < count; ++i) {
        const QString link = folder + QStringLiteral("/%1.png").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray from = QFile::encodeName(pool.at((i + offset) % pool.size()));
        // A hard link fails across file systems, for instance, or when the name already exists.
        // The copy then stands in; QFile::copy does not overwrite, so a file left by an earlier
        // run in the same work folder stays.
        if (::link(from.constData(), QFile::encodeName(link).constData()) != 0)
            QFile::copy(pool.at((i + offset) % pool.size()), link);
    }
}

// Resident memory of this process in MiB, or -1 when it cannot be read. The kernel reports kB:
// "VmRSS: 153600 kB" loses its label, is trimmed and split at the space, and 153600 / 1024 gives
// 150.
double rssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // Files under /proc report a size of 0, so the text is read whole instead of looping until the
    // end of the file.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Prints one figure beside its limit. The comparison is strict, so a figure equal to the target
// counts as missed; a miss changes only the text, not the exit code.
void verdict(const char *what, double figure, const char *unit, double target)
{
    std::printf("%-62s %9.1f %s   (target < %.0f %s) %s\n", what, figure, unit, target, unit,
                figure < target ? "ok" : "MISSED");
}

// MainWindow's four lists and combo at their places, with the library and the binder.
struct Window
{
    explicit Window(const QString &run)
        : library(run)
        , settings(run)
    {
        window.resize(1000, 667);
        // The window is the parent of each box and deletes it, so the plain pointers in controls
        // are valid only as long as the window.
        const auto list = [this](const QRect &place) {
            auto *box = new IconListBox(&window);
            box->setGeometry(place);
            return box;
        };
        controls.bodyCategories = list(QRect(22, 111, 56, 513));
        controls.bodyPictures = list(QRect(87, 117, 190, 500));
        controls.facePictures = list(QRect(719, 117, 190, 500));
        controls.faceCategories = list(QRect(918, 113, 56, 513));
        controls.bodyVariant = new SkinComboBox(&window);
        // Made only once every pointer in controls is set.
        pickers = std::make_unique<Pickers>(library, settings, controls);
        // The window must be visible: repaint() does nothing on a hidden widget, and the paint
        // timings would measure no drawing.
        window.show();
    }

    void setUp()
    {
        pickers->setUpBodyPictureListAndVariant();
        pickers->setUpFacePictureList();
        pickers->setUpBodyCategories();
        pickers->setUpFaceCategories();
    }

    // Paints the picture lists now, as the next frame would.
    void paint()
    {
        // repaint() draws before it returns, whereas update() would only queue the work, so the
        // drawing falls inside the caller's timing.
        controls.bodyPictures->viewport()->repaint();
        controls.facePictures->viewport()->repaint();
    }

    // Lets the thumbnails that were asked for arrive and be painted.
    void settle()
    {
        // The order matters: first the thumbnail work finishes, then the events queued for this
        // thread are delivered, and only then are the lists painted with the results.
        library.thumbnails().waitForIdle();
        QCoreApplication::processEvents();
        paint();
    }

    // Members are destroyed in reverse order, so the pickers go first, while the library, settings
    // and widgets they were given still exist. Keep pickers last.
    MaterialLibrary library;
    SettingsFile settings;
    QWidget window;
    Pickers::Controls controls;
    std::unique_ptr<Pickers> pickers;
};

}  // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin in the constructor. A value
    // set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Line buffering shows each figure as soon as it is printed, even when the output goes to a
    // pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    // Only the temporary folder is removed at exit; a folder named on the command line keeps its
    // files.
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    // The pool sits under the same work folder as the categories because hard links need one file
    // system.
    const QStringList pool = makePool(work + QStringLiteral("/pool"));
    qint64 poolBytes = 0;
    for (const QString &file : pool)
        poolBytes += QFileInfo(file).size();
    std::printf("material: 256 x 256 noisy PNGs, %.0f KB on average (%d distinct files, hard-linked)\n",
                poolBytes / 1000.0 / kPool, kPool);

    // 1. Two categories of 2,000 pictures.
    const QString bigRun = work + QStringLiteral("/big");
    makeCategory(bigRun + QStringLiteral("/cache/body/a/no face"), pool, 2000, 0);
    // Offset 7 gives the same position in the two categories different pictures: 0000.png is pool
    // file 0 in a and 7 in b.
    makeCategory(bigRun + QStringLiteral("/cache/body/b/no face"), pool, 2000, 7);
    makeCategory(bigRun + QStringLiteral("/cache/face/f"), pool, 60, 3);
    std::printf("2 categories of 2,000 pictures: %.0f MB as files\n", 2 * 2000 * poolBytes / 1e6 / kPool);
    // Taken before the first window exists, as the baseline printed beside the later memory
    // figure.
    const double rssBefore = rssMiB();
    {
        Window window(bigRun);
        window.setUp();
        window.settle();

        QList<double> listing;
        QList<double> repaint;
        for (int round = 0; round < 9; ++round) {
            QElapsedTimer timer;
            timer.start();
            QList<QString> files;
            FileListing::listFiles(bigRun + QStringLiteral("/cache/body/a/no face"), MaterialLibrary::kPicturePatterns,
                                   files, true);
            listing.append(timer.nsecsElapsed() / 1e6);
            // Restarting separates the two measurements, so the repaint does not include the
            // listing.
            timer.restart();
            window.controls.bodyPictures->viewport()->repaint();
            repaint.append(timer.nsecsElapsed() / 1e6);
        }
        std::printf("  listing 2,000 files (pumping events meanwhile): median %.1f ms; a repaint of the list: %.1f ms\n",
                    median(listing), median(repaint));

        QList<double> clickToPaint;
        QList<double> clickToPictures;
        for (int round = 0; round < 21; ++round) {
            QElapsedTimer timer;
            timer.start();
            // The argument alternates 2, 1, 2 and so on, so successive rounds switch category
            // rather than click the same one again.
            window.pickers->bodyCategoryClicked(1 + (round + 1) % 2);
            window.controls.bodyPictures->viewport()->repaint();
            clickToPaint.append(timer.nsecsElapsed() / 1e6);
            // The timer keeps running through settle(), so the second figure contains the first
            // paint plus the wait for the visible thumbnails.
            window.settle();
            clickToPictures.append(timer.nsecsElapsed() / 1e6);
        }
        verdict("2,000-picture category: click to first paint (median)", median(clickToPaint), "ms", 30);
        std::printf("  click to the visible thumbnails painted (median): %.1f ms\n", median(clickToPictures));

        // Scroll to the end one wheel notch (one row) at a time, as fast as the
        // program goes, letting every finished thumbnail arrive between steps.
        IconListBox *list = window.controls.bodyPictures;
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(0);
        // Finishes loading the top of the list first, so that work is not charged to the first
        // scroll step.
        window.settle();
        QList<double> steps;
        QList<double> stepsCpu;
        while (bar->value() < bar->maximum()) {
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = threadCpuMs();
            // The scroll bar clamps the value to its maximum, so the last step may be shorter and
            // the loop ends exactly at the end.
            bar->setValue(bar->value() + bar->singleStep());
            list->viewport()->repaint();
            // Inside the timed step on purpose: handling thumbnails that arrive on this thread
            // counts towards the step's length.
            QCoreApplication::processEvents();
            steps.append(timer.nsecsElapsed() / 1e6);
            stepsCpu.append(threadCpuMs() - cpuBefore);
        }
        window.settle();
        verdict("longest scroll step over the 2,000 pictures", *std::max_element(steps.begin(), steps.end()), "ms",
                16);
        // Sorted in a copy for the percentile. The index uses integer division: 500 steps give
        // 495, and it stays below the size for any non-empty list.
        QList<double> sorted = steps;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %d steps, median %.2f ms, 99th percentile %.2f ms, %d over 16 ms; thumbnails held %d"
                    " (%.1f MiB of a %.0f MiB budget)\n",
                    static_cast<int>(steps.size()), median(steps), sorted.at(sorted.size() * 99 / 100),
                    static_cast<int>(std::count_if(steps.cbegin(), steps.cend(), [](double ms) { return ms > 16; })),
                    window.library.thumbnails().cachedCount(),
                    window.library.thumbnails().usedBytes() / 1048576.0,
                    window.library.thumbnails().budgetBytes() / 1048576.0);
        std::printf("  the same steps in the user-interface thread's own CPU time (what a loaded machine"
                    " cannot stretch): longest %.2f ms, median %.2f ms\n",
                    *std::max_element(stepsCpu.begin(), stepsCpu.end()), median(stepsCpu));
        verdict("resident memory after scrolling to the end", rssMiB(), "MiB", 150);
        std::printf("  (%.1f MiB before the window was made)\n", rssBefore);

        // 3. 50 clicks back and forth between the two large categories.
        QList<double> rss;
        for (int click = 1; click <= 50; ++click) {
            window.pickers->bodyCategoryClicked(1 + click % 2);
            window.settle();
            // Recorded after settling, so each value includes the thumbnails the click loaded.
            // Click n is at index n - 1, which is why click 10 is read as at(9).
            rss.append(rssMiB());
        }
        std::printf("RSS over 50 back-and-forth clicks: click 1 %.1f, 10 %.1f, 25 %.1f, 50 %.1f MiB\n", rss.at(0),
                    rss.at(9), rss.at(24), rss.at(49));
        // Counting from click 10 leaves out growth in the first clicks, while caches may still be
        // filling; what remains should be nearly flat.
        verdict("RSS growth from click 10 to click 50", rss.at(49) - rss.at(9), "MiB", 5);
    }

    // 2. Start-up over 20,000 pictures in 100 categories (50 body, 50 face, 200 each).
    const QString libraryRun = work + QStringLiteral("/library");
    // 50 names times 2 kinds times 200 pictures makes 20,000. The offset moves by one per
    // category, so neighbouring categories start with different pictures.
    for (int c = 0; c < 50; ++c) {
        const QString name = QStringLiteral("category %1").arg(c, 2, 10, QLatin1Char('0'));
        makeCategory(libraryRun + QStringLiteral("/cache/body/") + name + QStringLiteral("/no face"), pool, 200, c);
        makeCategory(libraryRun + QStringLiteral("/cache/face/") + name, pool, 200, c + 1);
    }
    {
        QList<double> firstPaint;
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer timer;
            timer.start();
            // Built inside the timed part, so the figure covers constructing the library, settings
            // and widgets as well as filling and painting them.
            Window window(libraryRun);
            window.setUp();
            window.window.repaint();
            firstPaint.append(timer.nsecsElapsed() / 1e6);
            // Outside the recorded time: outstanding thumbnail work finishes here, before the
            // window is destroyed and the next round starts.
            window.settle();
        }
        verdict("start-up, 20,000 pictures in 100 categories: first paint", median(firstPaint), "ms", 300);
    }
    return 0;
}
