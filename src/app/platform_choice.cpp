// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform_choice.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <cstdio>

namespace {

// Collects what the environment and Qt's plugin folders say about the session, then settles which
// window-system platform Qt is told to use. Control runs from apply to gather to choose, and the
// outcome is a notice on standard error together with either an exit code or a new
// QT_QPA_PLATFORM. The decision in choose depends on nothing but the facts passed to it. Qt learns
// of the result only through the environment variable, so apply has to run before the application
// object is built.
const QString kWaylandPrefix = QStringLiteral("libqwayland");
const QString kXcbPrefix = QStringLiteral("libqxcb");

bool namesWayland(const QString &requested)
{
    // A list ("wayland;xcb") already names its own fallback: Qt tries each in turn.
    return requested.startsWith(QLatin1String("wayland")) && !requested.contains(QLatin1Char(';'));
}

// An absolute WAYLAND_DISPLAY is used as it stands; a bare name is put under XDG_RUNTIME_DIR, so
// wayland-1 with /run/user/1000 gives /run/user/1000/wayland-1. Empty when a relative name has no
// runtime folder to go with.
QString waylandSocketPath()
{
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = QStringLiteral("wayland-0");
    if (QDir::isAbsolutePath(name))
        return name;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + name;
}

}  // namespace

PlatformChoice::Choice PlatformChoice::choose(const Facts &facts)
{
    Choice choice;
    const bool wantsWayland = facts.requested.isEmpty() ? facts.waylandNamed : namesWayland(facts.requested);
    if (!wantsWayland)
        return choice;
    const bool x11Works = facts.xcbPlugin && facts.x11Display;
    if (facts.waylandPlugin && facts.waylandDisplay) {
        // An X display beside it (XWayland) is the fallback should the compositor refuse us.
        if (facts.requested.isEmpty())
            choice.platform = x11Works ? QByteArrayLiteral("wayland;xcb") : QByteArrayLiteral("wayland");
        // A Wayland platform the user named, such as wayland-egl, arrives here with platform still
        // empty and so keeps its exact spelling.
        return choice;
    }

    const QString why = facts.waylandPlugin ? QStringLiteral("连不上 Wayland 显示服务器")
                                            : QStringLiteral("没有找到 Qt 的 Wayland 支持（qt6-wayland）");
    if (x11Works) {
        choice.platform = QByteArrayLiteral("xcb");
        choice.notice = QStringLiteral("Pelmora：%1，改用 X11 运行。").arg(why);
    } else {
        choice.fatal = true;
        choice.notice =
            QStringLiteral("pelmora：连不上图形显示，无法启动（%1，也没有可用的 X11 显示 DISPLAY）").arg(why);
    }
    return choice;
}

QStringList PlatformChoice::pluginFolders()
{
    QStringList folders;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        folders << own.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QStringList pluginPaths = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &path : pluginPaths)
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    // Qt also looks beside the executable.
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    if (executable.exists())
        folders << QFileInfo(executable.symLinkTarget()).absolutePath() + QStringLiteral("/platforms");
    return folders;
}

bool PlatformChoice::pluginIn(const QStringList &folders, const QString &filePrefix)
{
    for (const QString &folder : folders) {
        // The wildcard after the prefix lets libqwayland match variants such as
        // libqwayland-egl.so; a folder that does not exist simply lists nothing.
        const QStringList found =
            QDir(folder).entryList({filePrefix + QStringLiteral("*.so")}, QDir::Files | QDir::Readable);
        if (!found.isEmpty())
            return true;
    }
    return false;
}

PlatformChoice::Facts PlatformChoice::gather()
{
    Facts facts;
    facts.requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Kept apart from waylandDisplay: with the variable unset, the wayland-0 default may still
    // find a socket, but that counts only when the user asked for Wayland.
    facts.waylandNamed = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QString socket = waylandSocketPath();
    facts.waylandDisplay = !socket.isEmpty() && QFileInfo::exists(socket);
    facts.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    const QStringList folders = pluginFolders();
    facts.waylandPlugin = pluginIn(folders, kWaylandPrefix);
    facts.xcbPlugin = pluginIn(folders, kXcbPrefix);
    return facts;
}

std::optional<int> PlatformChoice::apply()
{
    const Choice choice = choose(gather());
    if (!choice.notice.isEmpty()) {
        std::fputs(choice.notice.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
    if (choice.fatal)
        return 1;
    // An empty value means keep, so the variable is left untouched rather than set to nothing.
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    return std::nullopt;
}
