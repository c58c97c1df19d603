// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

// Runs `call` in a child process that may take `dataBytes` of data and is
// ended by SIGALRM if it is still there after two minutes, so that a call
// which takes gigabytes, blocks or reads without end can neither exhaust nor
// hold the test runner. True when the child exited by itself with call() true.
bool passesInChild(const std::function<bool()> &call, std::size_t dataBytes);
