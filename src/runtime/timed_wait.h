// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A wait that keeps the user interface alive: the thread sleeps until either
// the time is up or an event arrives, dispatches the event, and sleeps again.
// Any handler can therefore run inside the wait, including another wait.
class TimedWait
{
public:
    enum Unit { Milliseconds = 0, Seconds = 1, Minutes = 2, Hours = 3 };

    // Waits amount × unit; always returns true. An amount of 0 or less, or an
    // unknown unit, returns at once. A request to quit the application
    // (EventPump::requestQuit) ends the wait early, and a wait asked for after
    // one returns at once. Without an application object the thread simply sleeps.
    static bool waitPumping(int amount, int unit = Milliseconds);

    // The length of a wait in milliseconds; 0 for odd input.
    static long long durationMs(int amount, int unit);
};
