// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child_process.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

bool passesInChild(const std::function<bool()> &call, std::size_t dataBytes)
{
    // Empties the stdio buffers first, or the child would inherit pending text and could print it
    // again.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const struct rlimit limit{rlim_t(dataBytes), rlim_t(dataBytes)};
        ::setrlimit(RLIMIT_DATA, &limit);
        ::alarm(120);
        ::_exit(call() ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        qWarning("child ended by signal %d", WTERMSIG(status));
    // A death by signal, such as the alarm's, counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
