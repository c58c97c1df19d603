// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the program places its own top-level windows. Under X11 (and the
// offscreen platform of the tests) a top-level window goes where move() puts
// it, and pos() tells where it is on the screen. Under Wayland the compositor
// alone places top-level windows: move() on one does nothing, its pos() says
// nothing about the screen, and a window is dragged by asking the compositor
// to move it.
class WindowPlacement
{
public:
    // Answers for the running QGuiApplication's platform; true before one exists.
    static bool programPlacesWindows();
};
