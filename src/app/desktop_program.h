// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program has two parts. The executable, `pelmora`, holds the commands
// that draw without a display (render, serve, pack) and what they need: Qt
// GUI and the picture libraries. Everything else (the windows, Qt Widgets,
// the online services with curl, the cut-out with OpenCV) is the desktop
// program, `pelmora-desktop.so`, which the executable loads when no command is
// given and hands its whole command line. So a render never binds the
// libraries only the windows use, and `pelmora` keeps its one command line.
//
// The desktop program is found beside the executable (the build folder, a
// bundle) or in ../lib/pelmora/desktop/ (an installed program: a folder of
// its own two levels below lib/, where no ldconfig looks).
namespace DesktopProgram {

constexpr const char kFileName[] = "pelmora-desktop.so";
constexpr const char kInstalledFolder[] = "../lib/pelmora/desktop";

// Loads the desktop program and runs it; its exit code, or 1 (with a line on
// stderr) when it cannot be loaded.
int run(int argc, char *argv[]);

}  // namespace DesktopProgram

// The desktop program's entry, what main() was before the split.
extern "C" int pelmora_desktop_main(int argc, char *argv[]);
