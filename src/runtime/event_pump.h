// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Dispatching of the UI thread's pending events from inside a long operation,
// so that windows keep repainting and taking input. Both return at once when
// nothing is pending; neither waits.
//
// The program-wide quit request lives here too, because a quit can arrive while
// a long operation pumps events (a termination signal during the folder scan or
// a transfer): QCoreApplication::exit() only ends event loops that are already
// running, so it alone would be lost before the main loop starts and would not
// stop a loop that pumps by hand. A request is kept until the program ends:
// long operations that pump events check quitRequested() and stop early, waits
// end at once, and the main loop is not entered once it is set.
class EventPump
{
public:
    // Dispatches pending events until the queue is empty.
    static void processPendingEvents();
    // The same service under the name the material scanning uses.
    static void pumpMessages();

    // Asks the program to end with the exit code: ends every running event
    // loop and marks the request for the loops that start later. The first
    // request's code counts; later requests change nothing.
    static void requestQuit(int exitCode = 0);
    static bool quitRequested();
    static int quitExitCode();
    // Forgets a request; only for tests that run several cases in one process.
    static void clearQuitRequest();
};
