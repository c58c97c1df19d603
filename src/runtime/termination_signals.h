// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QObject;

// SIGTERM, SIGINT and SIGHUP end the program through EventPump::requestQuit, so
// that the exit routine runs as it does for every other way of ending, at any
// moment: during start-up, inside a folder scan or a transfer (which pump
// events), or in the main loop.
//
// The signal handler only writes a byte to one end of a socket pair (the one
// thing that is safe in a handler); a QSocketNotifier on the other end turns it
// into the quit request the next time the UI thread dispatches events.
class TerminationSignals
{
public:
    // Installs the handlers. Call first thing in main, before the application
    // object exists, so no moment of the start is left to the default action (a
    // signal that comes before attach() waits in the socket). False when the
    // socket pair cannot be made; the default actions then stay.
    static bool install();
    // Watches the socket from the UI thread; the notifier belongs to parent.
    // Needs install() and an application object.
    static void attach(QObject *parent);
};
