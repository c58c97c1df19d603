// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Which of Qt's window-system platforms the program runs on, settled before
// QApplication exists. Qt itself aborts when the platform it tries cannot be
// loaded (a Wayland session without Qt's Wayland plugin, QT_QPA_PLATFORM=wayland
// without a compositor); here such a start falls back to X11 when a display is
// there, and otherwise ends with one clear line and exit code 1.
//
// In a Wayland session the program runs natively on Wayland, whether or not an
// X server (XWayland) is there too: it keeps its windows together there without
// placing them itself. A platform the user names in QT_QPA_PLATFORM is kept
// unless it is Wayland and cannot work.
class PlatformChoice
{
public:
    // What the choice depends on.
    struct Facts
    {
        QString requested;            // QT_QPA_PLATFORM; empty when unset
        bool waylandDisplay = false;  // a Wayland compositor's socket is there
        bool waylandNamed = false;    // WAYLAND_DISPLAY is set (a Wayland session)
        bool x11Display = false;      // DISPLAY is set
        bool waylandPlugin = false;   // Qt's Wayland platform plugin is installed
        bool xcbPlugin = false;       // Qt's X11 platform plugin is installed
    };

    struct Choice
    {
        QByteArray platform;  // the value for QT_QPA_PLATFORM; empty: leave it as it is
        QString notice;       // a line for standard error, or empty
        bool fatal = false;   // the notice says why the program cannot start: exit 1
    };

    static Choice choose(const Facts &facts);

    // The facts of this process: its environment and Qt's plugin folders.
    static Facts gather();
    // Whether a platform plugin whose file name starts with `filePrefix`
    // ("libqwayland", "libqxcb") lies in one of the folders.
    static bool pluginIn(const QStringList &folders, const QString &filePrefix);
    // The folders Qt looks in for platform plugins.
    static QStringList pluginFolders();

    // Chooses for this process: sets QT_QPA_PLATFORM and prints the notice.
    // Returns the exit code when the program cannot start.
    static std::optional<int> apply();
};
