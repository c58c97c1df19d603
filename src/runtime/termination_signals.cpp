// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/termination_signals.h"

#include "runtime/event_pump.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 0 is the end the notifier reads, index 1 the end the handler writes. Minus one marks a
// pair not yet made, which install() and attach() both test.
int g_socket[2] = {-1, -1};

void onTerminationSignal(int)
{
    // The signal can land between a failed call and its errno check, and write() may overwrite
    // errno.
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: a full socket already holds a request, so losing this byte loses nothing.
    [[maybe_unused]] const auto written = ::write(g_socket[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

bool TerminationSignals::install()
{
    if (g_socket[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_socket) != 0)
        return false;
    ::fcntl(g_socket[0], F_SETFL, ::fcntl(g_socket[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_socket[1], F_SETFL, ::fcntl(g_socket[1], F_GETFL) | O_NONBLOCK);

    // The handlers go in only once the pair exists, so none can write to descriptor -1.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
    return true;
}

void TerminationSignals::attach(QObject *parent)
{
    if (g_socket[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(g_socket[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        char bytes[64];
        // Empties the socket, or the notifier would fire again; several signals thus become one
        // quit request.
        while (::read(g_socket[0], bytes, sizeof bytes) > 0) {
        }
        EventPump::requestQuit(0);
    });
}
