// SPDX-License-Identifier: GPL-3.0-or-later
// A held Ctrl+S: the program as it runs (the composition root, its windows,
// the real toast), on a run folder of its own, gets a Ctrl+S press on the canvas
// every 25 ms, 2,000 of them, as key repeat delivers them. Each press comes from
// the event loop, so a save runs inside another one only when something in a
// save dispatches events. Reports the peak resident memory, the most toast
// windows open at once, the deepest nesting of presses, the time taken, and
// whether every picture on disk is a whole 400 x 400 JPEG. Target: peak under
// 150 MB, one picture a press.

#include "app/application.h"
#include "kit/font_substitutions.h"
#include "runtime/event_pump.h"
#include "windows/toast_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr double kTargetPeakMb = 150;

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

int openToasts()
{
    int open = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ToastWindow *>(widget) != nullptr && widget->isVisible())
            ++open;
    }
    return open;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("PELMORA_CONNECTIVITY", "offline");
    QApplication qapp(argc, argv);
    FontSubstitutions::install();
    const int presses = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    const int gapMs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 25;

    QTemporaryDir run;
    QDir(run.path()).mkpath(QStringLiteral("config"));
    QDir(run.path()).mkpath(QStringLiteral("cache/My picture"));
    QFile config(QDir(run.path()).filePath(QStringLiteral("config/config.ini")));
    if (config.open(QIODevice::WriteOnly))
        config.write("[up]\r\nup=o\r\n");
    config.close();
    const QString pictureFolder = QDir(run.path()).filePath(QStringLiteral("cache/My picture"));

    Application application(run.path());
    application.start();
    QElapsedTimer ready;
    ready.start();
    while (application.mainWindow()->canvasWindow() == nullptr && ready.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QWidget *canvas = application.mainWindow()->canvasWindow();
    if (canvas == nullptr) {
        std::printf("the canvas window did not appear\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const double startMb = peakResidentMb();

    int sent = 0;
    int handled = 0;
    int running = 0;
    int deepest = 0;
    int mostToasts = 0;
    QElapsedTimer clock;
    clock.start();
    // The next repeat is due whatever the present press does, as the X server's
    // key repeat would be.
    std::function<void()> press = [&] {
        if (sent == presses)
            return;
        ++sent;
        QTimer::singleShot(gapMs, &qapp, press);
        ++running;
        deepest = std::max(deepest, running);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"), true);
        QCoreApplication::sendEvent(canvas, &down);
        --running;
        ++handled;
        mostToasts = std::max(mostToasts, openToasts());
        if (handled == presses)
            QTimer::singleShot(0, &qapp, [] { QCoreApplication::quit(); });
    };
    QTimer::singleShot(0, &qapp, press);
    QApplication::exec();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const double peakMb = peakResidentMb();
    application.exitRoutine();

    const qsizetype files = QDir(pictureFolder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
    int whole = 0;
    for (int n = 1; n <= presses; ++n) {
        const QImage picture(QDir(pictureFolder).filePath(QStringLiteral("%1.jpg").arg(n)), "JPEG");
        if (picture.size() == QSize(400, 400))
            ++whole;
    }

    std::printf("%d Ctrl+S presses %d ms apart in %.1f s\n", presses, gapMs, seconds);
    std::printf("  resident memory: %.1f MB before, peak %.1f MB\n", startMb, peakMb);
    std::printf("  most toast windows open at once: %d; deepest nesting of presses: %d\n", mostToasts, deepest);
    std::printf("  pictures: %lld files, %d numbered 1..%d and whole\n", static_cast<long long>(files), whole, presses);
    const bool met = peakMb < kTargetPeakMb && whole == presses && files == presses;
    std::printf("  target: peak under %.0f MB, one whole picture a press -> %s\n", kTargetPeakMb, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
