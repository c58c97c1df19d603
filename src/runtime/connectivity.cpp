// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/connectivity.h"

#include "runtime/curl_transfer.h"
#include "runtime/web_address.h"

#include <QNetworkInterface>

#include <atomic>
#include <optional>

namespace {

// -1: nothing set by setForcedState(); otherwise a State value.
std::atomic<int> g_forced{-1};

// An unset variable reads as an empty string, which stateFromText() turns into Live. It is read
// anew on each call, so a change during the run takes effect.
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
    // Reached only by a value without a case above, and then the system is asked.
    return std::nullopt;
}

}  // namespace

Connectivity::State Connectivity::stateFromText(const QString &text)
{
    // " DialUp " becomes "dialup" before it is compared.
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
    // Live is stored as -1, not as its own value 0, because forcedState() takes 0 and up as set
    // and would then never look at the environment.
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
    // The test is whether there is an answer, not what it is: a forced Offline holds false and
    // still returns here.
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
        // Unlike isSystemConnected(), this asks neither for IsRunning nor for an address.
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp))
            continue;
        if (face.type() == QNetworkInterface::Ppp || flags.testFlag(QNetworkInterface::IsPointToPoint))
            return true;
    }
    return false;
}

bool Connectivity::isInternetReachable(const QString &probeUrl)
{
    // A forced state answers without any request being sent.
    if (const auto forced = forcedAnswer(false))
        return *forced;
    // The cheap check comes first, so a machine without a usable interface does not wait for the
    // probe.
    return isSystemConnected() && probeAnswers(probeUrl);
}

bool Connectivity::probeAnswers(const QString &url, int timeoutMs)
{
    const std::optional<QUrl> address = WebAddress::parseHttp(url);
    if (!address)
        return false;
    // 0 or a negative timeout falls back to kProbeTimeoutMs.
    const long timeout = timeoutMs > 0 ? timeoutMs : kProbeTimeoutMs;

    CurlTransfer transfer;
    // The whole probe, redirects included, ends within the timeout.
    if (!transfer.isValid() || transfer.setUpPlainGet(*address, timeout, 5) != CURLE_OK)
        return false;
    // setUpPlainGet() limits the connect phase and silence separately, each to the timeout; only
    // the deadline bounds their sum.
    transfer.setDeadline(timeout);
    // A longer body makes perform() fail, so the probe counts as unanswered even after a 2xx
    // status.
    transfer.setBodyLimit(kProbeSizeLimitBytes);
    if (transfer.perform() != CURLE_OK || !transfer.headerBlockComplete())
        return false;
    // The body is not looked at: 204 counts, 304 does not.
    return transfer.statusCode() >= 200 && transfer.statusCode() < 300;
}
