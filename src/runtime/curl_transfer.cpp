// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/curl_transfer.h"

#include "runtime/event_pump.h"
#include "runtime/version.h"

#include <QByteArray>

#include <atomic>
#include <cstring>

namespace {

// Runs HTTP transfers by driving a libcurl easy handle through a multi handle, so that the waiting
// happens in a loop of its own. A caller constructs the object, sets address, headers and bounds,
// then calls perform() once. Meanwhile libcurl calls back with header lines, body bytes and
// progress, which collect the response, move the phase on and restart the idle clock. The loop and
// the progress callback both check the bounds, and the reason for stopping stays in m_stop. The
// abort flag, default deadline and certificate file are shared by all transfers.
std::atomic<bool> g_abort{false};
std::atomic<qint64> g_defaultDeadline{0};

// Set and read on the UI thread only, where every transfer runs.
QByteArray &trustedCertificates()
{
    // Kept as local 8-bit bytes, the form the CURLOPT_CAINFO option takes; empty means the option
    // is not set at all.
    static QByteArray file;
    return file;
}

bool initialiseLibrary()
{
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return false;
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || info->protocols == nullptr)
        return false;
    // libcurl ends the protocol list with a null pointer. A build without "http" counts as
    // unavailable.
    for (const char *const *protocol = info->protocols; *protocol != nullptr; ++protocol) {
        if (std::strcmp(*protocol, "http") == 0)
            return true;
    }
    return false;
}

}  // namespace

bool CurlTransfer::libraryAvailable()
{
    // The static runs the initialisation once, on the first call, and a failure is remembered:
    // later calls do not try again.
    static const bool available = initialiseLibrary();
    return available;
}

CurlTransfer::CurlTransfer()
{
    if (!libraryAvailable())
        return;
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    // Either both handles exist or neither does, which is what isValid() reports and the setters
    // rely on.
    if (m_easy == nullptr || m_multi == nullptr) {
        if (m_easy != nullptr)
            curl_easy_cleanup(m_easy);
        if (m_multi != nullptr)
            curl_multi_cleanup(m_multi);
        m_easy = nullptr;
        m_multi = nullptr;
        return;
    }

    // An empty proxy and no-proxy list keep http_proxy / no_proxy of the
    // environment out: a connection is direct unless the caller names a proxy.
    const bool ok = curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1}) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_PROXY, "") == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "") == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &CurlTransfer::onConnected) == CURLE_OK
        && curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this) == CURLE_OK
        && (trustedCertificates().isEmpty()
            || curl_easy_setopt(m_easy, CURLOPT_CAINFO, trustedCertificates().constData()) == CURLE_OK);
    // Copied here, so a later setDefaultDeadline() leaves this transfer as it is; setDeadline()
    // can still replace it.
    m_deadline = defaultDeadline();
    // One refused option makes the whole object invalid, so no transfer runs with only part of the
    // shared settings, such as without the certificate checks.
    if (!ok) {
        curl_easy_cleanup(m_easy);
        curl_multi_cleanup(m_multi);
        m_easy = nullptr;
        m_multi = nullptr;
    }
}

CurlTransfer::~CurlTransfer()
{
    if (m_multi != nullptr) {
        // The easy handle leaves the multi handle before either is cleaned up, the order libcurl
        // asks for. Removing one that is not attached does no harm.
        if (m_easy != nullptr)
            curl_multi_remove_handle(m_multi, m_easy);
        curl_multi_cleanup(m_multi);
    }
    if (m_easy != nullptr)
        curl_easy_cleanup(m_easy);
    // The header list goes last, since the easy handle refers to it until its own cleanup.
    if (m_headers != nullptr)
        curl_slist_free_all(m_headers);
}

void CurlTransfer::abortAll()
{
    g_abort.store(true);
}

bool CurlTransfer::abortRequested()
{
    // A quit request (the exit button, a termination signal) ends transfers too.
    return g_abort.load() || EventPump::quitRequested();
}

void CurlTransfer::clearAbort()
{
    g_abort.store(false);
}

void CurlTransfer::setDefaultDeadline(qint64 milliseconds)
{
    // 0 stands for "not set" and makes defaultDeadline() answer kDeadlineMs, so a default of no
    // deadline cannot be set here; setDeadline(0) does that for one transfer.
    g_defaultDeadline.store(milliseconds > 0 ? milliseconds : 0);
}

qint64 CurlTransfer::defaultDeadline()
{
    const qint64 set = g_defaultDeadline.load();
    return set > 0 ? set : kDeadlineMs;
}

void CurlTransfer::setTrustedCertificates(const QString &pemFile)
{
    trustedCertificates() = pemFile.toLocal8Bit();
}

bool CurlTransfer::isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool CurlTransfer::isValid() const
{
    return m_easy != nullptr && m_multi != nullptr;
}

CURL *CurlTransfer::handle() const
{
    return m_easy;
}

CURLcode CurlTransfer::setAddress(const QUrl &url)
{
    if (!isValid())
        return CURLE_FAILED_INIT;
    const QByteArray address = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
    // libcurl copies the string, so the local byte array may go out of scope after this call.
    return curl_easy_setopt(m_easy, CURLOPT_URL, address.constData());
}

CURLcode CurlTransfer::setUpPlainGet(const QUrl &url, long timeoutMs, long maxRedirects)
{
    // Each step runs only if the one before it succeeded, and the first error is what the caller
    // gets. The overall deadline and the body limit are not touched.
    CURLcode result = setAddress(url);
    if (result == CURLE_OK)
        result = curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    if (result == CURLE_OK)
        result = curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    if (result == CURLE_OK)
        result = setFollowRedirects(true, maxRedirects);
    if (result == CURLE_OK)
        result =
            setRequestHeaders({QByteArrayLiteral("User-Agent: Pelmora/" PELMORA_VERSION),
                               QByteArrayLiteral("Cache-Control: no-cache"), QByteArrayLiteral("Pragma: no-cache")});
    if (result == CURLE_OK)
        setIdleTimeout(timeoutMs);
    return result;
}

CURLcode CurlTransfer::setRequestHeaders(const QList<QByteArray> &lines)
{
    if (!isValid())
        return CURLE_FAILED_INIT;
    curl_slist *list = nullptr;
    for (const QByteArray &line : lines) {
        curl_slist *grown = curl_slist_append(list, line.constData());
        // A failed append leaves the old list as it was, so the lines gathered so far still have
        // to be freed here.
        if (grown == nullptr) {
            curl_slist_free_all(list);
            return CURLE_OUT_OF_MEMORY;
        }
        list = grown;
    }
    const CURLcode result = curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, list);
    if (result != CURLE_OK) {
        curl_slist_free_all(list);
        return result;
    }
    // libcurl keeps a pointer to the list, not a copy. The former list is freed only now that the
    // handle refers to the new one; if setting it failed, the former one stays in use.
    if (m_headers != nullptr)
        curl_slist_free_all(m_headers);
    m_headers = list;
    return CURLE_OK;
}

CURLcode CurlTransfer::setFollowRedirects(bool follow, long maximum)
{
    if (!isValid())
        return CURLE_FAILED_INIT;
    CURLcode result = curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    if (result == CURLE_OK && follow)
        result = curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, maximum);
    // headerLine() reads this flag to tell a hop from a final response, so it changes only once
    // libcurl has taken the settings.
    if (result == CURLE_OK)
        m_followRedirects = follow;
    return result;
}

void CurlTransfer::setIdleTimeout(qint64 milliseconds)
{
    m_idleTimeout = milliseconds > 0 ? milliseconds : 0;
}

void CurlTransfer::setDeadline(qint64 milliseconds)
{
    m_deadline = milliseconds > 0 ? milliseconds : 0;
}

void CurlTransfer::setBodyLimit(qint64 bytes)
{
    m_bodyLimit = bytes > 0 ? bytes : 0;
}

bool CurlTransfer::uploadComplete() const
{
    // Both counters come from onProgress(). With no request body both stay 0, which counts as
    // complete.
    return m_upNow >= m_upTotal;
}

CURLcode CurlTransfer::perform()
{
    // m_performed is never reset: status, body and stop reason belong to one run, and a second
    // call fails without touching them.
    if (!isValid() || m_performed)
        return CURLE_FAILED_INIT;
    m_performed = true;
    m_sinceStart.start();
    // Starts the idle clock, which must be running before idleMilliseconds() reads it.
    noteActivity();
    // Checked before the handle is attached, so after a quit request nothing is sent.
    if (abortRequested()) {
        m_stop = Stop::Aborted;
        return CURLE_ABORTED_BY_CALLBACK;
    }
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        return CURLE_FAILED_INIT;

    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        // No transfer is running any more: it ended, well or badly, and its result waits in the
        // message queue.
        if (running == 0) {
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy)
                    result = message->data.result;
            }
            break;
        }
        // Readiness of the transfer's socket means bytes came (or the peer
        // closed): that is activity, even in the middle of a header line.
        int ready = 0;
        // Sleeps until the socket is ready or kPollMilliseconds have passed, so the bounds below
        // are checked even when the server is silent.
        if (curl_multi_poll(m_multi, nullptr, 0, kPollMilliseconds, &ready) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (ready > 0)
            noteActivity();
        // Covers the time between progress callbacks; the reason is already in m_stop when this
        // fails.
        if (!withinBounds()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
    }
    // Every way out of the loop comes through here, so the easy handle is detached before the
    // caller reads from it.
    curl_multi_remove_handle(m_multi, m_easy);

    // A last response that was not followed after all (a 3xx libcurl does not
    // follow, for instance) is the final one.
    if (result == CURLE_OK && !m_blockComplete && m_block.endsWith("\r\n\r\n")) {
        m_blockComplete = true;
        m_phase = Phase::ReadingBody;
    }
    return result;
}

size_t CurlTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    const size_t bytes = size * count;
    transfer->noteActivity();
    const qint64 limit = transfer->m_bodyLimit;
    // With a limit of 1000, 900 bytes held and 300 arriving, 100 are kept and the transfer ends. A
    // body of exactly 1000 bytes passes.
    if (limit > 0 && transfer->m_body.size() + qint64(bytes) > limit) {
        // The part up to the limit is kept; a short count ends the transfer.
        transfer->m_body.append(data, static_cast<qsizetype>(limit - transfer->m_body.size()));
        transfer->m_stop = Stop::BodyLimit;
        return 0;
    }
    transfer->m_body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t CurlTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    const size_t bytes = size * count;
    // The data is not zero-terminated, so the length is passed along. Returning 0 for a line that
    // has bytes makes libcurl fail the transfer.
    return transfer->headerLine(QByteArray(data, static_cast<qsizetype>(bytes))) ? bytes : 0;
}

int CurlTransfer::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    transfer->m_upTotal = upTotal;
    // libcurl calls this also when nothing has moved, so only a changed upload count is activity;
    // received bytes are noted in onHeader() and onBody().
    if (upNow != transfer->m_upNow) {
        transfer->m_upNow = upNow;
        transfer->noteActivity();
    }
    // Anything but 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return transfer->keepGoing() ? 0 : 1;
}

int CurlTransfer::onConnected(void *self, char *, char *, int, int)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    // libcurl calls this once the connection stands and before the request goes out, on each hop.
    // From here on the idle timeout applies.
    transfer->m_phase = Phase::AwaitingResponse;
    transfer->noteActivity();
    return CURL_PREREQFUNC_OK;
}

bool CurlTransfer::headerLine(QByteArray line)
{
    noteActivity();
    // The line end is taken off so that an empty line can be recognised; the block gets a uniform
    // CR LF back, even where the server sent a bare LF.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);

    if (line.startsWith("HTTP/")) {
        // Each response (interim, redirect or final) starts a block of its own;
        // only the last one is kept, with its own body.
        m_block = line + "\r\n";
        m_blockComplete = false;
        m_blockHasLocation = false;
        m_body.clear();
        const QList<QByteArray> parts = line.split(' ');
        // "HTTP/1.1 404 Not Found" gives 404; a status line without a number gives 0.
        m_status = parts.size() > 1 ? parts.at(1).toInt() : 0;
        // libcurl would follow any 3xx with a Location line, and from https
        // anywhere its protocols allow. It reads both settings when the Location
        // line comes, which is after this status line: set them for this hop.
        if (m_followRedirects) {
            curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, isRedirectStatus(m_status) ? 1L : 0L);
            const char *current = nullptr;
            const bool secure = curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &current) == CURLE_OK
                && current != nullptr && std::strncmp(current, "https:", 6) == 0;
            // The address in effect is that of the hop now answering, so once a chain has reached
            // https it cannot go back to http.
            curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        }
        return true;
    }
    // Trailer lines after a chunked body belong to no header block.
    if (m_block.isEmpty() || m_blockComplete)
        return true;
    if (!line.isEmpty()) {
        m_block += line + "\r\n";
        // "location:" is 9 characters long; header names are compared without regard to case.
        if (line.size() >= 9 && line.left(9).compare("location:", Qt::CaseInsensitive) == 0)
            m_blockHasLocation = true;
        // The block starts anew with each status line, so the limit holds per response and not for
        // a chain of redirects together.
        if (m_block.size() > kHeaderLimitBytes) {
            m_stop = Stop::HeaderLimit;
            return false;
        }
        return true;
    }

    m_block += "\r\n";
    // The block stays incomplete and the phase unchanged; the next status line replaces both block
    // and status.
    if (m_status >= 100 && m_status < 200)
        return true;  // interim answer: the real one follows on this connection
    if (m_followRedirects && m_blockHasLocation && isRedirectStatus(m_status)) {
        m_redirected = true;
        // The next hop may need a new connection, so the idle timeout rests again until
        // onConnected(). The block is left incomplete because it is not the final one.
        m_phase = Phase::Connecting;
        return true;
    }
    m_blockComplete = true;
    m_phase = Phase::ReadingBody;
    return true;
}

void CurlTransfer::noteActivity()
{
    m_idleBefore = 0;
    m_sinceActivity.start();
}

qint64 CurlTransfer::idleMilliseconds() const
{
    // m_idleBefore is the silence counted before the last event handlers ran; the timer holds what
    // came after them.
    return m_idleBefore + m_sinceActivity.elapsed();
}

qint64 CurlTransfer::transferMilliseconds() const
{
    // With 125000 ms since the start and 10000 of them in handlers, 115000 count, which is still
    // within a deadline of 120000.
    return m_sinceStart.elapsed() - m_inHandlers;
}

bool CurlTransfer::withinBounds()
{
    // The first reason stays: a later check cannot turn a BodyLimit or Deadline into something
    // else.
    if (m_stop != Stop::None)
        return false;
    if (abortRequested())
        m_stop = Stop::Aborted;
    else if (m_deadline > 0 && transferMilliseconds() > m_deadline)
        m_stop = Stop::Deadline;
    else if (m_idleTimeout > 0 && m_phase != Phase::Connecting && idleMilliseconds() > m_idleTimeout)
        m_stop = Stop::IdleTimeout;
    return m_stop == Stop::None;
}

bool CurlTransfer::keepGoing()
{
    // Once a bound has run out, no more events are dispatched from this transfer.
    if (!withinBounds())
        return false;
    // Time spent in event handlers is not the server's doing: the idle clock
    // stands still while they run, and the deadline does not count it.
    m_idleBefore = idleMilliseconds();
    // After 300 ms of silence, handlers that run for 2000 ms leave the idle time at 300: it was
    // saved above, and the timer restarts below.
    QElapsedTimer handlers;
    handlers.start();
    EventPump::processPendingEvents();
    m_inHandlers += handlers.elapsed();
    m_sinceActivity.start();
    // A handler may have asked the program to quit.
    return withinBounds();
}
