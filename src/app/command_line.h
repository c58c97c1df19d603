#pragma once

#include <optional>

// The few command-line options, answered before any window system is touched, so
// that they work without a display. Every other argument is ignored.
class CommandLine
{
public:
    // --version or --help among the arguments: prints to standard output and
    // returns the exit code (0). Otherwise nothing happens and nullopt is returned.
    // The first of the two found wins.
    static std::optional<int> answer(int argc, const char *const *argv);
};
