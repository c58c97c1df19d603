#include "runtime/curl_transfer.h"

#include "runtime/event_pump.h"

#include <cstring>

namespace {

// How long one wait for socket activity lasts before events are dispatched again.
constexpr int kPollMilliseconds = 20;

bool initialiseLibrary()
{
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return false;
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || info->protocols == nullptr)
        return false;
    for (const char *const *protocol = info->protocols; *protocol != nullptr; ++protocol) {
        if (std::strcmp(*protocol, "http") == 0)
            return true;
    }
    return false;
}

}  // namespace

bool CurlTransfer::libraryAvailable()
{
    static const bool available = initialiseLibrary();
    return available;
}

CurlTransfer::CurlTransfer()
{
    if (!libraryAvailable())
        return;
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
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
        && curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this) == CURLE_OK;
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
        if (m_easy != nullptr)
            curl_multi_remove_handle(m_multi, m_easy);
        curl_multi_cleanup(m_multi);
    }
    if (m_easy != nullptr)
        curl_easy_cleanup(m_easy);
    if (m_headers != nullptr)
        curl_slist_free_all(m_headers);
}

bool CurlTransfer::isValid() const
{
    return m_easy != nullptr && m_multi != nullptr;
}

CURL *CurlTransfer::handle() const
{
    return m_easy;
}

CURLcode CurlTransfer::setRequestHeaders(const QList<QByteArray> &lines)
{
    if (!isValid())
        return CURLE_FAILED_INIT;
    curl_slist *list = nullptr;
    for (const QByteArray &line : lines) {
        curl_slist *grown = curl_slist_append(list, line.constData());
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
    if (result == CURLE_OK)
        m_followRedirects = follow;
    return result;
}

void CurlTransfer::setIdleTimeout(qint64 milliseconds)
{
    m_idleTimeout = milliseconds > 0 ? milliseconds : 0;
}

bool CurlTransfer::uploadComplete() const
{
    return m_upNow >= m_upTotal;
}

CURLcode CurlTransfer::perform()
{
    if (!isValid() || m_performed)
        return CURLE_FAILED_INIT;
    m_performed = true;
    noteActivity();
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        return CURLE_FAILED_INIT;

    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy)
                    result = message->data.result;
            }
            break;
        }
        if (curl_multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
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
    transfer->m_body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t CurlTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    const size_t bytes = size * count;
    transfer->headerLine(QByteArray(data, static_cast<qsizetype>(bytes)));
    return bytes;
}

int CurlTransfer::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    transfer->m_upTotal = upTotal;
    if (upNow != transfer->m_upNow) {
        transfer->m_upNow = upNow;
        transfer->noteActivity();
    }
    return transfer->keepGoing() ? 0 : 1;
}

int CurlTransfer::onConnected(void *self, char *, char *, int, int)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    transfer->m_phase = Phase::AwaitingResponse;
    transfer->noteActivity();
    return CURL_PREREQFUNC_OK;
}

void CurlTransfer::headerLine(QByteArray line)
{
    noteActivity();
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
        m_status = parts.size() > 1 ? parts.at(1).toInt() : 0;
        return;
    }
    // Trailer lines after a chunked body belong to no header block.
    if (m_block.isEmpty() || m_blockComplete)
        return;
    if (!line.isEmpty()) {
        m_block += line + "\r\n";
        if (line.size() >= 9 && line.left(9).compare("location:", Qt::CaseInsensitive) == 0)
            m_blockHasLocation = true;
        return;
    }

    m_block += "\r\n";
    if (m_status >= 100 && m_status < 200)
        return;  // interim answer: the real one follows on this connection
    if (m_followRedirects && m_blockHasLocation && m_status >= 300 && m_status < 400 && m_status != 304) {
        m_redirected = true;
        m_phase = Phase::Connecting;
        return;
    }
    m_blockComplete = true;
    m_phase = Phase::ReadingBody;
}

void CurlTransfer::noteActivity()
{
    m_idleBefore = 0;
    m_sinceActivity.start();
}

qint64 CurlTransfer::idleMilliseconds() const
{
    return m_idleBefore + m_sinceActivity.elapsed();
}

bool CurlTransfer::keepGoing()
{
    if (m_idleTimeout > 0 && m_phase != Phase::Connecting && idleMilliseconds() > m_idleTimeout) {
        m_idleTimedOut = true;
        return false;
    }
    // Time spent in event handlers is not the server's silence: the idle
    // clock stands still while they run.
    m_idleBefore = idleMilliseconds();
    EventPump::processPendingEvents();
    m_sinceActivity.start();
    return true;
}
