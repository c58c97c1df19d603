// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The machine's network state, as the online features ask for it.
//
// Every question goes through one seam: a forced state (set by a test with
// setForcedState(), or for the whole process with the environment variable
// PELMORA_CONNECTIVITY=online|offline|dialup) answers instead of the system.
//   online:  connected and reachable, no dial-up link
//   dialup:  connected and reachable through a dial-up link
//   offline: nothing
// Any other value of the variable is ignored and the system is asked.
class Connectivity
{
public:
    enum class State { Live, Online, Offline, DialUp };

    // A non-loopback interface that is up and running and has an address.
    static bool isSystemConnected();
    // A point-to-point (PPP) interface that is up.
    static bool isDialUpOnline();
    // isSystemConnected() and a GET of probeUrl answered with a 2xx status.
    // Costs a real request of at most kProbeTimeoutMs; events are dispatched meanwhile.
    static bool isInternetReachable(const QString &probeUrl);

    // The probe request alone, whatever the forced state: true when a GET of
    // url (http or https only) is answered with a 2xx status.
    static bool probeAnswers(const QString &url, int timeoutMs = kProbeTimeoutMs);

    // State::Live returns the questions to the system (the environment variable still applies).
    static void setForcedState(State state);
    // The state in force: the one set by setForcedState(), else the environment's, else Live.
    static State forcedState();
    // "online", "offline", "dialup" (any letter case); anything else gives Live.
    static State stateFromText(const QString &text);

    static constexpr int kProbeTimeoutMs = 5000;
    // A probe answer longer than this is no probe answer.
    static constexpr qint64 kProbeSizeLimitBytes = qint64{1} << 20;
};
