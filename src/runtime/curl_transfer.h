// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QUrl>

#include <curl/curl.h>

// One HTTP/1.1 transfer on a libcurl easy handle, driven on the calling (UI)
// thread. While it waits, the progress callback dispatches the thread's pending
// events, so windows keep painting and taking input; any handler may therefore
// run (and even start a transfer of its own) in the middle of perform().
//
// The constructor fixes what every transfer of this program shares: HTTP and
// HTTPS only (redirects included; an https address is never redirected to plain
// http), HTTP/1.1, no proxy from the environment, certificate checks on,
// nothing decoded on the way in. Callers set the rest on handle(). Everything
// taken is released by the destructor, on every path.
//
// Bounds that hold for every transfer, whatever the server does:
//   - an overall deadline, kDeadlineMs (2 minutes) unless set otherwise, from
//     perform() to its end, redirects included. Time spent in event handlers
//     dispatched meanwhile does not count: it is not the server's doing;
//   - what one transfer keeps of a body, setBodyLimit(); past it the transfer
//     ends as a failure with the part up to the limit kept;
//   - abortAll(), the program's quit request, ends every running transfer at
//     its next poll (within kPollMilliseconds of the request returning to the
//     transfer) and makes every later one fail at once.
class CurlTransfer
{
public:
    // How far the transfer got; on failure, the step that failed.
    enum class Phase {
        Connecting,        // resolving, connecting, TLS and proxy tunnel of the current hop
        AwaitingResponse,  // connected: the request goes out, the answer has not yet come
        ReadingBody        // the final response's header block is complete
    };

    // Why the transfer was ended by this class rather than by libcurl.
    enum class Stop { None, IdleTimeout, Deadline, BodyLimit, HeaderLimit, Aborted };

    static constexpr qint64 kDeadlineMs = 120000;
    // The most header bytes one response may send (1 MiB); past it the transfer fails.
    static constexpr qint64 kHeaderLimitBytes = qint64{1} << 20;
    // How long one wait for socket activity lasts before events are dispatched again.
    static constexpr int kPollMilliseconds = 20;

    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    // libcurl initialised and able to speak HTTP.
    static bool libraryAvailable();

    // The quit request: every running transfer ends as a failure (Stop::Aborted)
    // at its next poll, every later one fails before it connects.
    static void abortAll();
    static bool abortRequested();
    // Lets transfers run again after abortAll(); for tests, which go on after a quit.
    static void clearAbort();
    // The deadline that new transfers take; 0 or less restores kDeadlineMs. Tests
    // shorten it so that a server that never ends can be tried in seconds.
    static void setDefaultDeadline(qint64 milliseconds);
    static qint64 defaultDeadline();
    // A PEM file of certificates that new transfers trust instead of the
    // system's store; empty restores the system's. For tests with a TLS
    // server on 127.0.0.1.
    static void setTrustedCertificates(const QString &pemFile);

    bool isValid() const;
    CURL *handle() const;

    // The address to request: scheme, host, port, path and query of url (user
    // information and fragment are never sent). An https address may redirect
    // only to https.
    CURLcode setAddress(const QUrl &url);
    // The plain GET of the program's own reads: always from the network,
    // redirects followed (at most maxRedirects), the connect phase and any later
    // silence limited to timeoutMs each.
    CURLcode setUpPlainGet(const QUrl &url, long timeoutMs, long maxRedirects = 10);

    // Request header lines as sent ("Name: value", "Name;" for an empty value,
    // "Name:" to suppress one of libcurl's own). Kept alive until destruction.
    CURLcode setRequestHeaders(const QList<QByteArray> &lines);
    // Only 301, 302, 303, 307 and 308 answers are followed; any other 3xx is
    // a final response, Location header or not.
    CURLcode setFollowRedirects(bool follow, long maximum = 10);
    // Once connected, the longest time without a byte moving either way (any
    // byte: a header line still incomplete counts); 0 means no limit. The
    // connect phase has CURLOPT_CONNECTTIMEOUT_MS.
    void setIdleTimeout(qint64 milliseconds);
    // The overall deadline of this transfer (see above); 0 or less: none.
    void setDeadline(qint64 milliseconds);
    // The most body bytes kept; 0 means no limit.
    void setBodyLimit(qint64 bytes);

    // Runs the transfer to its end; may be called once.
    CURLcode perform();

    Phase phase() const { return m_phase; }
    // A response that was followed (a redirect) came before the failure.
    bool redirected() const { return m_redirected; }
    // The request body had been handed over completely.
    bool uploadComplete() const;
    Stop stop() const { return m_stop; }
    bool idleTimedOut() const { return m_stop == Stop::IdleTimeout; }

    // The final response's header block as received, every line ending in CR LF
    // and an empty line last; only valid when headerBlockComplete().
    bool headerBlockComplete() const { return m_blockComplete; }
    const QByteArray &headerBlock() const { return m_block; }
    int statusCode() const { return m_status; }
    // The final response's body as far as it came (chunked framing removed),
    // at most the body limit.
    const QByteArray &body() const { return m_body; }

    // 301, 302, 303, 307 and 308: the statuses that send the client elsewhere.
    static bool isRedirectStatus(int status);

private:
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow);
    static int onConnected(void *self, char *remoteIp, char *localIp, int remotePort, int localPort);

    // False when the header block has grown past kHeaderLimitBytes.
    bool headerLine(QByteArray line);
    void noteActivity();
    qint64 idleMilliseconds() const;
    qint64 transferMilliseconds() const;
    // False, with m_stop set, when a bound has run out or a quit was requested.
    bool withinBounds();
    // Dispatches pending events; false when a bound has run out.
    bool keepGoing();

    CURL *m_easy = nullptr;
    CURLM *m_multi = nullptr;
    curl_slist *m_headers = nullptr;

    bool m_followRedirects = false;
    qint64 m_idleTimeout = 0;
    qint64 m_deadline = 0;
    qint64 m_bodyLimit = 0;
    QElapsedTimer m_sinceActivity;
    qint64 m_idleBefore = 0;
    QElapsedTimer m_sinceStart;
    qint64 m_inHandlers = 0;
    curl_off_t m_upTotal = 0;
    curl_off_t m_upNow = 0;
    bool m_performed = false;

    Phase m_phase = Phase::Connecting;
    Stop m_stop = Stop::None;
    bool m_redirected = false;
    QByteArray m_block;
    bool m_blockComplete = false;
    bool m_blockHasLocation = false;
    int m_status = 0;
    QByteArray m_body;
};
