// SPDX-License-Identifier: GPL-3.0-or-later
// Requests a second, latency and memory of the real `pelmora serve` (see CMakeLists.txt).
#include "document/composition_file.h"
#include "sticker_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// libcurl may hand over one response in several pieces, so each is appended to the QByteArray
// given as CURLOPT_WRITEDATA. Returning anything but the full byte count would make libcurl abort
// the transfer.
size_t keep(char *data, size_t size, size_t count, void *out)
{
    static_cast<QByteArray *>(out)->append(data, qsizetype(size * count));
    return size * count;
}

// One connection: a curl handle kept alive between requests.
class Connection
{
public:
    // Options set here stay on the handle for its whole life, so request() changes only the URL,
    // the method, the headers and the body.
    Connection()
        : m_curl(curl_easy_init())
    {
        m_headers = curl_slist_append(m_headers, "Content-Type: application/json");
        // A header name with nothing after the colon removes a header libcurl would add itself:
        // here the "Expect: 100-continue" that can make a POST wait for an interim answer, which
        // would distort the latencies.
        m_headers = curl_slist_append(m_headers, "Expect:");
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_body);
        // Proxy settings from the environment are bypassed for every host, so the requests go
        // straight to the loopback address.
        curl_easy_setopt(m_curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, 120L);
    }
    ~Connection()
    {
        curl_slist_free_all(m_headers);
        curl_easy_cleanup(m_curl);
    }
    // A copy would free the same handle and header list twice, and the handle keeps a pointer to
    // this object's m_body.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The status of a POST (a GET when `json` is empty); the body in body().
    long request(const QByteArray &url, const QByteArray &json)
    {
        // keep() only appends, so without this the last answer would stay in front of the new one.
        m_body.clear();
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        if (json.isEmpty()) {
            // The handle remembers the previous request: this switches it back from POST, and the
            // next line takes the JSON headers off.
            curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
        } else {
            curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
            curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
            // libcurl keeps only the pointer. That holds because the transfer ends inside this
            // call, while the caller's `json` is still alive.
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, json.constData());
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(json.size()));
        }
        // Stays 0 when the transfer itself fails or times out, so callers that compare with 200
        // count that as a failure too.
        long status = 0;
        if (curl_easy_perform(m_curl) == CURLE_OK)
            curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
    const QByteArray &body() const { return m_body; }

private:
    CURL *m_curl;
    curl_slist *m_headers = nullptr;
    QByteArray m_body;
};

// The number goes into the first caption and the format into the second placeholder: 7 and "png"
// give the texts "第 7 张" and "别催了在画了" with format "png". A new number therefore means new words to
// draw.
QByteArray renderBody(const char *format, int number)
{
    return QStringLiteral(R"({"texts":["第 %1 张","别催了在画了"],"format":"%2"})")
        .arg(number)
        .arg(QString::fromLatin1(format))
        .toUtf8();
}

// Looks for the resident memory line in the text of /metrics; -1 when the request fails or no line
// has that name. The prefix with its trailing space is 30 characters long, hence mid(30) leaves
// just the value.
qint64 residentBytes(Connection &connection, const QByteArray &base)
{
    if (connection.request(base + "/metrics", {}) != 200)
        return -1;
    for (const QByteArray &line : connection.body().split('\n'))
        if (line.startsWith("process_resident_memory_bytes "))
            return line.mid(30).toLongLong();
    return -1;
}

struct Figures
{
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int failed = 0;
};

// `connections` clients, each sending the same request again as soon as it is answered, for `seconds`.
Figures load(const QByteArray &url, const char *format, int connections, double seconds)
{
    // One list for each client, made before the threads start and not resized while they run. Each
    // thread appends only to its own list, so no lock is needed; the failure count is shared and
    // therefore atomic.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
    std::atomic<int> failed{0};
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c)
        clients.emplace_back([&, c] {
            // Made inside the thread because a curl handle must not be used by two threads at
            // once. The first latency of each client includes opening its connection.
            Connection connection;
            const QByteArray body = renderBody(format, 1);
            // The deadline is looked at only between requests, so one already sent is waited for
            // and still counted.
            while (Clock::now() < end) {
                const Clock::time_point start = Clock::now();
                const long status = connection.request(url, body);
                // Failed requests are timed as well, so they are part of the rate and the
                // percentiles as well as of `failed`.
                latencies[std::size_t(c)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                if (status != 200)
                    ++failed;
            }
        });
    const Clock::time_point begun = Clock::now();
    for (std::thread &client : clients)
        client.join();
    // Measured up to the last client's end rather than taken from `seconds`, since the last
    // answers can arrive after the deadline.
    const double took = std::chrono::duration<double>(Clock::now() - begun).count();
    std::vector<double> all;
    for (const auto &one : latencies)
        all.insert(all.end(), one.begin(), one.end());
    std::sort(all.begin(), all.end());
    Figures figures;
    // With a duration of 0 no client may send anything; the zeros are returned before the code
    // below indexes an empty list.
    if (all.empty())
        return figures;
    figures.perSecond = double(all.size()) / took;
    figures.p50Ms = all[all.size() / 2];
    // With 200 latencies the index is 200 * 99 / 100 = 198, the second largest; with a single one
    // it is 0.
    figures.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    figures.failed = failed;
    return figures;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // hardware_concurrency() may return 0 when the count is unknown, so at least one worker is
    // asked for.
    int workers = int(std::max(1u, std::thread::hardware_concurrency()));
    double seconds = 3;
    QString keepFolder;
    bool memoryOnly = false;
    int renders = 5000;
    // This flag has no value, so it is taken out first; left in, it would shift the name and value
    // pairs read below.
    if (arguments.removeAll(QStringLiteral("--memory-only")) > 0)
        memoryOnly = true;
    // Steps over names and values two at a time. Unknown pairs are skipped, and a last name
    // without a value is ignored.
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == u"--workers")
            workers = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == u"--seconds")
            seconds = arguments.at(i + 1).toDouble();
        else if (arguments.at(i) == u"--renders")
            renders = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == u"--keep")
            keepFolder = arguments.at(i + 1);
    }
    QTemporaryDir temporary;
    const QString folder = keepFolder.isEmpty() ? temporary.path() : keepFolder;
    QDir().mkpath(folder);
    if (!CompositionFile::write(folder + QStringLiteral("/sticker.pelmora"), StickerFixture::composition(), true)) {
        std::fputs("bench_serve: the template could not be written\n", stderr);
        return 1;
    }
    // Done once, before load() starts its threads, since global set-up is not thread-safe in every
    // libcurl build.
    curl_global_init(CURL_GLOBAL_DEFAULT);

    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    // Port 0 lets the system choose a free port, so the real address has to be read from the
    // server's output.
    server.start(QStringLiteral(PELMORA_EXE),
                 {QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                  QStringLiteral("--templates"), folder, QStringLiteral("--workers"), QString::number(workers),
                  QStringLiteral("--queue"), QStringLiteral("256")});
    QByteArray out;
    const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:\\d+"));
    QByteArray base;
    // The output can come in pieces, so it is gathered and searched again each time. The loop
    // gives up when the server exits or prints nothing for 30 seconds.
    while (base.isEmpty() && server.waitForReadyRead(30000)) {
        out += server.readAllStandardOutput();
        const QRegularExpressionMatch match = address.match(QString::fromUtf8(out));
        if (match.hasMatch())
            base = match.captured(0).toUtf8();
    }
    if (base.isEmpty()) {
        std::fputs("bench_serve: pelmora serve did not start\n", stderr);
        return 1;
    }
    std::printf("pelmora serve, %d workers, template 400 x 400 (10 pictures, 2 captions), %.0f s a run\n", workers,
                seconds);
    const QByteArray url = base + "/render/sticker";
    if (!memoryOnly)
        std::printf("%-6s %5s %10s %9s %9s %7s\n", "format", "conns", "req/s", "p50 ms", "p99 ms", "failed");
    for (const char *format : {"png", "jpg"}) {
        if (memoryOnly)
            break;
        for (int connections : {1, 8, 64}) {
            const Figures figures = load(url, format, connections, seconds);
            std::printf("%-6s %5d %10.1f %9.2f %9.2f %7d\n", format, connections, figures.perSecond, figures.p50Ms,
                        figures.p99Ms, figures.failed);
        }
    }

    // Memory over renders of words that never come back, at points along the way.
    Connection connection;
    int failed = 0;
    std::printf("resident memory over renders of new words (png and jpg in turn):\n");
    // Odd numbers ask for PNG and even ones for JPEG, each with its own number in the text. With
    // 1200 renders, memory is printed after 100, 1000 and 1200.
    for (int i = 1; i <= renders; ++i) {
        if (connection.request(url, renderBody(i % 2 ? "png" : "jpg", i)) != 200)
            ++failed;
        if (i == 100 || i == 1000 || i % 5000 == 0 || i == renders)
            std::printf("  after %6d: %7.1f MB\n", i, double(residentBytes(connection, base)) / 1e6);
    }
    std::printf("  (%d failed)\n", failed);
    // Asks the server to stop and waits up to a minute, so that it can end before the temporary
    // folder is deleted at the end of main().
    server.terminate();
    server.waitForFinished(60000);
    curl_global_cleanup();
    return 0;
}
