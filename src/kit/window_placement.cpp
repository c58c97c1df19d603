// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/window_placement.h"

#include <QGuiApplication>

bool WindowPlacement::programPlacesWindows()
{
    // "wayland", "wayland-egl", "wayland-brcm": every Wayland plugin's name starts so.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
