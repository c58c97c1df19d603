#include "runtime/connectivity.h"

#include "runtime/curl_transfer.h"
#include "runtime/version.h"

#include <QNetworkInterface>
#include <QUrl>

#include <atomic>
#include <optional>

namespace {

// -1: nothing set by setForcedState(); otherwise a State value.
std::atomic<int> g_forced{-1};

Connectivity::State environmentState()
{
    return Connectivity::stateFromText(qEnvironmentVariable("PELMORA_CONNECTIVITY"));
}

// What a forced state answers, or nothing when the system is to be asked. Online
// and dial-up both count as connected; only dial-up counts as a dial-up link.
std::optional<bool> forcedAnswer(bool dialUpQuestion)
{
    switch (Connectivity::forcedState()) {
    case Connectivity::State::Live:
        return std::nullopt;
    case Connectivity::State::Offline:
        return false;
    case Connectivity::State::DialUp:
        return true;
    case Connectivity::State::Online:
        return !dialUpQuestion;
    }
    return std::nullopt;
}

}  // namespace

Connectivity::State Connectivity::stateFromText(const QString &text)
{
    const QString value = text.trimmed().toLower();
    if (value == QStringLiteral("online"))
        return State::Online;
    if (value == QStringLiteral("offline"))
        return State::Offline;
    if (value == QStringLiteral("dialup"))
        return State::DialUp;
    return State::Live;
}

void Connectivity::setForcedState(State state)
{
    g_forced.store(state == State::Live ? -1 : static_cast<int>(state));
}

Connectivity::State Connectivity::forcedState()
{
    const int forced = g_forced.load();
    if (forced >= 0)
        return static_cast<State>(forced);
    return environmentState();
}

bool Connectivity::isSystemConnected()
{
    if (const auto forced = forcedAnswer(false))
        return *forced;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &face : interfaces) {
        const auto flags = face.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!face.addressEntries().isEmpty())
            return true;
    }
    return false;
}

bool Connectivity::isDialUpOnline()
{
    if (const auto forced = forcedAnswer(true))
        return *forced;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &face : interfaces) {
        const auto flags = face.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp))
            continue;
        if (face.type() == QNetworkInterface::Ppp || flags.testFlag(QNetworkInterface::IsPointToPoint))
            return true;
    }
    return false;
}

bool Connectivity::isInternetReachable(const QString &probeUrl)
{
    if (const auto forced = forcedAnswer(false))
        return *forced;
    return isSystemConnected() && probeAnswers(probeUrl);
}

bool Connectivity::probeAnswers(const QString &url, int timeoutMs)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return false;
    const QByteArray address = parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
    const long timeout = timeoutMs > 0 ? timeoutMs : kProbeTimeoutMs;

    CurlTransfer transfer;
    if (!transfer.isValid())
        return false;
    CURL *curl = transfer.handle();
    // The whole probe, redirects included, ends within the timeout; fresh from the network.
    const bool ready = curl_easy_setopt(curl, CURLOPT_URL, address.constData()) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t{1} << 20) == CURLE_OK
        && transfer.setFollowRedirects(true, 5) == CURLE_OK
        && transfer.setRequestHeaders({QByteArrayLiteral("User-Agent: Pelmora/" PELMORA_VERSION),
                                       QByteArrayLiteral("Cache-Control: no-cache"),
                                       QByteArrayLiteral("Pragma: no-cache")}) == CURLE_OK;
    if (!ready)
        return false;
    transfer.setIdleTimeout(timeout);
    if (transfer.perform() != CURLE_OK || !transfer.headerBlockComplete())
        return false;
    return transfer.statusCode() >= 200 && transfer.statusCode() < 300;
}
