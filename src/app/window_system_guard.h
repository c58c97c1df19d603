// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Making the application object connects to the window system. When that cannot
// be done (no display, a display that refuses us, a missing platform plugin), Qt
// ends the program with a fatal message and an abort. While a guard lives, such a
// fatal message ends the program with one clear line on standard error and
// kExitCode instead. Qt's other messages of that time are held back and passed on
// when the guard is released, so that a failed start prints nothing else.
// One guard at a time; it must be released (or destroyed) on the thread that made it.
class WindowSystemGuard
{
public:
    static constexpr int kExitCode = 1;

    WindowSystemGuard();
    ~WindowSystemGuard();
    WindowSystemGuard(const WindowSystemGuard &) = delete;
    WindowSystemGuard &operator=(const WindowSystemGuard &) = delete;

    // The window system is reached: Qt's messages go their usual way again,
    // the held ones first.
    void release();

    static QString failureLine();

private:
    bool m_active = false;
};
