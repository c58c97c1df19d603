// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the real program to its first picture (see CMakeLists.txt).
#include "document/composition_file.h"
#include "sticker_fixture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy because it sorts. The list must not be empty, which main() ensures by asking
// for at least one run; with 30 times the median is the one at index 15.
void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %6.1f ms   least %6.1f ms\n", what, times[times.size() / 2], times.front());
    // Shows each row as soon as it is measured, even when the output goes to a pipe or a file and
    // would be buffered.
    std::fflush(stdout);
}

// Runs the program to its end, `runs` times; false when a run failed.
bool timeRuns(const char *what, const QStringList &arguments, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        // The program's error messages pass straight through to this one's, so the reason for a
        // failed run can be seen.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Started before the process is, so creating it, loading it and its exit all count.
        const Clock::time_point start = Clock::now();
        process.start(QStringLiteral(PELMORA_EXE), arguments);
        // The wait also fails when the program could not be started or is still running after 60
        // seconds. One bad run ends the series without a report.
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::fprintf(stderr, "bench_startup: %s failed\n", what);
            return false;
        }
        times.push_back(msSince(start));
    }
    report(what, times);
    return true;
}

// Without a write function libcurl would print the JPEG to standard output among the figures.
// Claiming the full size tells it that everything was taken.
size_t ignore(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// From the start of `pelmora serve` to the first 200 of a render, `runs` times.
bool timeServe(const QString &templates, int runs)
{
    std::vector<double> toRender;
    const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:\\d+"));
    for (int i = 0; i < runs; ++i) {
        QProcess server;
        server.setStandardErrorFile(QProcess::nullDevice());
        // The time covers the server's start, the wait for its address and the whole first
        // request, including the set-up of the curl handle.
        const Clock::time_point start = Clock::now();
        server.start(QStringLiteral(PELMORA_EXE), {QStringLiteral("serve"), QStringLiteral("--listen"),
                                                   QStringLiteral("127.0.0.1:0"), QStringLiteral("--templates"),
                                                   templates, QStringLiteral("--workers"), QStringLiteral("2")});
        QByteArray out;
        QString base;
        // Gathers the output until the address with the port chosen by the system appears; ends
        // without one when the server exits or is silent for 30 seconds.
        while (base.isEmpty() && server.waitForReadyRead(30000)) {
            out += server.readAllStandardOutput();
            const QRegularExpressionMatch match = address.match(QString::fromUtf8(out));
            if (match.hasMatch())
                base = match.captured(0);
        }
        if (base.isEmpty()) {
            std::fputs("bench_startup: pelmora serve did not start\n", stderr);
            return false;
        }
        const QByteArray url = (base + QStringLiteral("/render/sticker")).toUtf8();
        // No size is given to libcurl, so it measures this text up to its terminating zero, and it
        // reads the array in place during the transfer.
        const char body[] = R"({"texts":["别催了","在画了"],"format":"jpg"})";
        CURL *curl = curl_easy_init();
        curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ignore);
        long status = 0;
        if (curl_easy_perform(curl) == CURLE_OK)
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Taken before the clean-up and the server's shutdown, so neither is counted.
        toRender.push_back(msSince(start));
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        // Each server is stopped before the next one starts, so runs do not compete for the
        // processor. This comes before the status check so that a failed render ends its server
        // too.
        server.terminate();
        server.waitForFinished(60000);
        if (status != 200) {
            std::fputs("bench_startup: the first render failed\n", stderr);
            return false;
        }
    }
    report("pelmora serve to its first render (JPEG)", toRender);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = 30;
    // Stops one short of the end so that a value always follows the name. Text that is not a
    // number gives 0, which max() raises to 1.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    // Set before the application object is built, and inherited by the programs started below, so
    // they need no display either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QTemporaryDir dir;
    // A folder of its own for the server, which keeps the photo composition and the rendered
    // pictures out of its templates.
    const QString templates = dir.filePath(QStringLiteral("templates"));
    QDir().mkpath(templates);
    const QString still = templates + QStringLiteral("/sticker.pelmora");
    Composition composition = StickerFixture::composition();
    if (!CompositionFile::write(still, composition, true))
        return 1;
    // The same with its first picture a JPEG photo (read by Qt's JPEG reader, not libpng).
    QImage photo = StickerFixture::disc(3).convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    {
        // The inner block ends the writer and closes the buffer before `jpeg` is used.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.write(photo);
    }
    // Bytes and decoded picture are replaced together so that they keep matching. The still
    // template is already on disk and keeps its original picture.
    composition.items.first().bytes = jpeg;
    composition.items.first().picture = Composition::decodePicture(jpeg);
    const QString withPhoto = dir.filePath(QStringLiteral("photo.pelmora"));
    if (!CompositionFile::write(withPhoto, composition, true))
        return 1;
    const QString out = dir.filePath(QStringLiteral("out"));
    std::printf("%d runs each\n", runs);
    // The measurements run in this order and stop at the first that fails; any failure makes the
    // exit code 1. Each run writes over the output of the one before.
    const bool ok = timeRuns("pelmora --version", {QStringLiteral("--version")}, runs)
        && timeRuns("pelmora render still -> JPEG", {QStringLiteral("render"), still, QStringLiteral("-o"), out + ".jpg"},
                    runs)
        && timeRuns("pelmora render still -> PNG", {QStringLiteral("render"), still, QStringLiteral("-o"), out + ".png"},
                    runs)
        && timeRuns("pelmora render still with a photo -> JPEG",
                    {QStringLiteral("render"), withPhoto, QStringLiteral("-o"), out + "2.jpg"}, runs)
        && timeServe(templates, runs);
    curl_global_cleanup();
    return ok ? 0 : 1;
}
