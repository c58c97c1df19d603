// SPDX-License-Identifier: GPL-3.0-or-later
// Wall time and peak memory of the real `pelmora render --captions` (see CMakeLists.txt).
#include "document/composition_file.h"
#include "sticker_fixture.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times a whole external command rather than calling the renderer in-process. The main function
// writes a sticker and a caption list into a temporary folder, then builds one command line that
// every run reuses. Each run forks a child, waits for it and returns a Run, which stays not ok
// unless the child exited with status 0. The first failed run ends the program without figures;
// otherwise the runs are sorted by time and summarised in one line.
struct Run
{
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// One run of the command, waited for with its own resource figures.
Run runOnce(const std::vector<std::string> &command)
{
    // These pointers borrow the characters held by the command's strings, so the command must stay
    // unchanged until execvp has read them.
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv.front(), argv.data());
        // Reached only when execvp fails. _exit ends the child without running the parent's exit
        // handlers or flushing its copied stdio buffers, and 127 leaves the run not ok.
        _exit(127);
    }
    Run run;
    if (child < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pairs = 1000;
    int runs = 5;
    QString cpus;
    QString kind = QStringLiteral("jpg");
    const QStringList arguments = app.arguments();
    // Arguments are read as name and value pairs: an unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == u"--pairs")
            pairs = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == u"--runs")
            runs = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == u"--cpus")
            cpus = arguments.at(i + 1);
        else if (arguments.at(i) == u"--kind")
            kind = arguments.at(i + 1);
    }
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("sticker.pelmora"));
    if (!CompositionFile::write(input, StickerFixture::composition(), true)) {
        std::fputs("bench_batch: the sticker cannot be written\n", stderr);
        return 1;
    }
    QByteArray list;
    // The multiplier shares no factor with 10007, so the numbers repeat only after 10007 lines: i
    // = 1 gives 7919, i = 2 gives 15838 % 10007 = 5831.
    for (int i = 0; i < pairs; ++i)
        list += QStringLiteral("第%1张\t不一样的字 %2\n").arg(i + 1).arg(i * 7919 % 10007).toUtf8();
    QFile listFile(folder.filePath(QStringLiteral("list.txt")));
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list) != list.size())
        return 1;
    // Closing flushes Qt's write buffer, so the child process reads the complete list.
    listFile.close();
    const QString out = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    std::vector<std::string> command;
    if (!cpus.isEmpty())
        command = {"taskset", "-c", cpus.toStdString()};
    for (const QString &word : {QStringLiteral(PELMORA_EXE), QStringLiteral("render"), input,
                                QStringLiteral("--captions"), listFile.fileName(), QStringLiteral("-o"),
                                out + QStringLiteral("/%d.") + kind})
        command.push_back(word.toStdString());

    std::vector<Run> results;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(command);
        if (!run.ok) {
            std::fputs("bench_batch: pelmora render failed\n", stderr);
            return 1;
        }
        results.push_back(run);
    }
    std::sort(results.begin(), results.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    const Run &least = results.front();
    // Five runs take index 2, the middle one; four also take index 2, the slower of the middle
    // two.
    const Run &median = results.at(results.size() / 2);
    long peak = 0;
    for (const Run &run : results)
        peak = std::max(peak, run.peakKiB);
    std::printf("render --captions, %d pairs, .%s, cpus %s, %d runs: min %.3f s (%.0f a second), median %.3f s "
                "(%.0f a second), peak RSS %.1f MB\n",
                pairs, qPrintable(kind), cpus.isEmpty() ? "all" : qPrintable(cpus), runs, least.seconds,
                pairs / least.seconds, median.seconds, pairs / median.seconds, peak / 1024.0);
    return 0;
}
