// Times the pickers on generated material and watches the process size.
//   bench_material [work folder]   (a temporary folder when omitted)
// Run from a Release build (-DPELMORA_BUILD_BENCH=ON); prints medians in ms and RSS in MiB.

#include "core/app_state.h"
#include "core/settings_file.h"
#include "kit/icon_list_box.h"
#include "kit/image_list_object.h"
#include "kit/skin_combo_box.h"
#include "material/pickers.h"
#include "runtime/file_listing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// A 200 x 200 picture with alpha and enough detail to compress like drawn material.
QImage materialPicture(int seed)
{
    QRandomGenerator random(static_cast<quint32>(seed) * 2654435761U);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        painter.setPen(QPen(QColor::fromHsv(random.bounded(360), 180, 90), 3));
        painter.setBrush(QColor::fromHsv(random.bounded(360), 120 + random.bounded(100), 230,
                                         150 + random.bounded(100)));
        painter.drawEllipse(QPointF(random.bounded(200), random.bounded(200)), 10 + random.bounded(50),
                            10 + random.bounded(50));
    }
    return image;
}

void writeCategory(const QString &folder, int count, int seedBase)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i)
        materialPicture(seedBase + i).save(folder + QStringLiteral("/%1.png").arg(i, 3, 10, QLatin1Char('0')), "PNG");
}

double rssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

struct Window
{
    explicit Window(const QString &run)
        : settings(run)
    {
        window.resize(1000, 667);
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
        state.imageList->initialise();
        pickers = std::make_unique<Pickers>(state, run, settings, controls);
        window.show();
    }

    void setUp()
    {
        pickers->setUpBodyPictureListAndVariant();
        pickers->setUpFacePictureList();
        pickers->setUpBodyCategories();
        pickers->setUpFaceCategories();
    }

    // Paints the visible part of both picture lists now, as the next frame would.
    void paint()
    {
        controls.bodyPictures->viewport()->repaint();
        controls.facePictures->viewport()->repaint();
    }

    AppState state;
    SettingsFile settings;
    QWidget window;
    Pickers::Controls controls;
    std::unique_ptr<Pickers> pickers;
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    // 1. A category click over 300 pictures of 200 x 200.
    const QString clickRun = work + QStringLiteral("/click");
    writeCategory(clickRun + QStringLiteral("/cache/body/a/no face"), 300, 0);
    writeCategory(clickRun + QStringLiteral("/cache/body/b/no face"), 300, 1000);
    qint64 materialBytes = 0;
    {
        QList<QString> files;
        FileListing::listFiles(clickRun + QStringLiteral("/cache/body/a/no face"), QStringLiteral("*.png"), files, true);
        for (const QString &file : std::as_const(files))
            materialBytes += QFileInfo(file).size();
    }
    std::printf("material: 300 PNG files of 200 x 200, %.1f KiB on average\n", materialBytes / 300.0 / 1024.0);

    {
        Window window(clickRun);
        window.setUp();
        QList<double> listing;
        QList<double> click;
        QList<double> clickAndPaint;
        for (int round = 0; round < 21; ++round) {
            QElapsedTimer timer;
            timer.start();
            QList<QString> files;
            FileListing::listFiles(clickRun + QStringLiteral("/cache/body/b/no face"), QStringLiteral("*.png"), files,
                                   true);
            listing.append(timer.nsecsElapsed() / 1e6);

            timer.restart();
            window.pickers->bodyCategoryClicked(1 + round % 2);
            click.append(timer.nsecsElapsed() / 1e6);
            window.paint();
            clickAndPaint.append(timer.nsecsElapsed() / 1e6);
        }
        std::printf("listing 300 files (pumping after each): median %.2f ms\n", median(listing));
        std::printf("category click, 300 pictures (list, read, check, fill): median %.1f ms\n", median(click));
        std::printf("  with the first paint, which decodes the visible pictures: median %.1f ms (target < 150 ms)\n",
                    median(clickAndPaint));

        // Scrolling through the whole list decodes every picture once.
        IconListBox *list = window.controls.bodyPictures;
        QScrollBar *bar = list->verticalScrollBar();
        QList<double> screens;
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(value);
            list->viewport()->repaint();
            screens.append(timer.nsecsElapsed() / 1e6);
        }
        std::printf("scrolling a page of new pictures into view: median %.1f ms over %d pages; RSS %.1f MiB\n",
                    median(screens), static_cast<int>(screens.size()), rssMiB());
    }

    // 2. Start-up-like scan: 40 body and 40 face categories of 50 pictures each.
    const QString startRun = work + QStringLiteral("/start");
    for (int c = 0; c < 40; ++c) {
        const QString name = QStringLiteral("category %1").arg(c, 2, 10, QLatin1Char('0'));
        writeCategory(startRun + QStringLiteral("/cache/body/") + name + QStringLiteral("/no face"), 50, 5000 + c * 50);
        writeCategory(startRun + QStringLiteral("/cache/face/") + name, 50, 9000 + c * 50);
    }
    {
        QList<double> setUp;
        for (int round = 0; round < 9; ++round) {
            Window window(startRun);
            QElapsedTimer timer;
            timer.start();
            window.setUp();
            window.paint();
            setUp.append(timer.nsecsElapsed() / 1e6);
        }
        std::printf("start-up set-up, 40 + 40 categories of 50 (scan, both first loads, first paint): median %.1f ms\n",
              median(setUp));
    }

    // 3. Memory over 50 clicks back and forth between the two 300-picture categories.
    {
        Window window(clickRun);
        window.setUp();
        QList<double> rss;
        for (int click = 1; click <= 50; ++click) {
            window.pickers->bodyCategoryClicked(1 + click % 2);
            window.paint();
            QCoreApplication::processEvents();
            if (click == 1 || click == 10 || click == 25 || click == 50)
                std::printf("RSS after click %2d: %.1f MiB (pictures held: %d)\n", click, rssMiB(),
                            window.state.imageList->pictureCount());
            rss.append(rssMiB());
        }
        const double settled = rss.at(9);
        const double last = rss.constLast();
        std::printf("RSS growth from click 10 to click 50: %+.1f MiB (flat when within a few MiB)\n", last - settled);
    }
    return 0;
}
