#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <curl/curl.h>

// One HTTP/1.1 transfer on a libcurl easy handle, driven on the calling (UI)
// thread. While it waits, the progress callback dispatches the thread's pending
// events, so windows keep painting and taking input; any handler may therefore
// run (and even start a transfer of its own) in the middle of perform().
//
// The constructor fixes what every transfer of this program shares: HTTP and
// HTTPS only (redirects included), HTTP/1.1, no proxy from the environment,
// certificate checks on, nothing decoded on the way in. Callers set the rest
// on handle(). Everything taken is released by the destructor, on every path.
class CurlTransfer
{
public:
    // How far the transfer got; on failure, the step that failed.
    enum class Phase {
        Connecting,        // resolving, connecting, TLS and proxy tunnel of the current hop
        AwaitingResponse,  // connected: the request goes out, the answer has not yet come
        ReadingBody        // the final response's header block is complete
    };

    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    // libcurl initialised and able to speak HTTP.
    static bool libraryAvailable();

    bool isValid() const;
    CURL *handle() const;

    // Request header lines as sent ("Name: value", "Name;" for an empty value,
    // "Name:" to suppress one of libcurl's own). Kept alive until destruction.
    CURLcode setRequestHeaders(const QList<QByteArray> &lines);
    CURLcode setFollowRedirects(bool follow, long maximum = 10);
    // Once connected, the longest time without a byte moving either way;
    // 0 means no limit. The connect phase has CURLOPT_CONNECTTIMEOUT_MS.
    void setIdleTimeout(qint64 milliseconds);

    // Runs the transfer to its end; may be called once.
    CURLcode perform();

    Phase phase() const { return m_phase; }
    // A response that was followed (a redirect) came before the failure.
    bool redirected() const { return m_redirected; }
    // The request body had been handed over completely.
    bool uploadComplete() const;
    bool idleTimedOut() const { return m_idleTimedOut; }

    // The final response's header block as received, every line ending in CR LF
    // and an empty line last; only valid when headerBlockComplete().
    bool headerBlockComplete() const { return m_blockComplete; }
    const QByteArray &headerBlock() const { return m_block; }
    int statusCode() const { return m_status; }
    // The final response's body as far as it came (chunked framing removed).
    const QByteArray &body() const { return m_body; }

private:
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t downTotal, curl_off_t downNow,
                          curl_off_t upTotal, curl_off_t upNow);
    static int onConnected(void *self, char *remoteIp, char *localIp, int remotePort, int localPort);

    void headerLine(QByteArray line);
    void noteActivity();
    qint64 idleMilliseconds() const;
    // Dispatches pending events; false when the idle limit has run out.
    bool keepGoing();

    CURL *m_easy = nullptr;
    CURLM *m_multi = nullptr;
    curl_slist *m_headers = nullptr;

    bool m_followRedirects = false;
    qint64 m_idleTimeout = 0;
    QElapsedTimer m_sinceActivity;
    qint64 m_idleBefore = 0;
    curl_off_t m_upTotal = 0;
    curl_off_t m_upNow = 0;
    bool m_performed = false;

    Phase m_phase = Phase::Connecting;
    bool m_redirected = false;
    bool m_idleTimedOut = false;
    QByteArray m_block;
    bool m_blockComplete = false;
    bool m_blockHasLocation = false;
    int m_status = 0;
    QByteArray m_body;
};
