// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/event_pump.h"

#include <QCoreApplication>

namespace {

// False and 0 until the first requestQuit(), and again after clearQuitRequest().
bool g_quitRequested = false;
int g_quitExitCode = 0;

}  // namespace

void EventPump::processPendingEvents()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EventPump::pumpMessages()
{
    processPendingEvents();
}

void EventPump::requestQuit(int exitCode)
{
    if (!g_quitRequested) {
        g_quitRequested = true;
        g_quitExitCode = exitCode;
    }
    // Runs on repeat requests too, with the stored code: requestQuit(2) followed by requestQuit(5)
    // passes 2 both times. Without an application object only the flag and code are kept.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::exit(g_quitExitCode);
}

bool EventPump::quitRequested()
{
    return g_quitRequested;
}

int EventPump::quitExitCode()
{
    return g_quitExitCode;
}

void EventPump::clearQuitRequest()
{
    g_quitRequested = false;
    g_quitExitCode = 0;
}
