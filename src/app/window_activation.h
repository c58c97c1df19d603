// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/single_instance.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// Lets the running program's windows come to the front for a later start,
// with what that start's launcher gave it (SingleInstance::Activation), so the
// desktop treats it as the launch it is and not as a window stealing focus.
//
//  - Wayland: the token is put where Qt's xdg-activation support takes it from
//    (XDG_ACTIVATION_TOKEN, used by the next QWindow::requestActivate).
//  - X11: Qt 6 reads a startup id only once, at start, and offers no public
//    call to give it another; so the program itself asks the window manager to
//    activate the window with the launch's time (the id's "_TIME" part) as the
//    user's time, and ends the launch's feedback (the busy cursor) with a
//    startup-notification "remove" message.
class WindowActivation
{
public:
    // Readies the activation for the next activateWindow of any window; on X11
    // it acts on `window` (top level, shown) at once. Nothing without an id.
    static void prepare(const SingleInstance::Activation &activation, QWidget *window);

    // The launch time a startup id carries ("..._TIME<decimal>"), if any.
    static std::optional<quint32> launchTime(const QString &startupId);
    // The startup-notification message that ends the launch of `startupId`:
    // remove: ID=<id>, with spaces, quotes and backslashes escaped.
    static QByteArray removeMessage(const QString &startupId);
    // `message` as the 20-byte pieces of _NET_STARTUP_INFO client messages,
    // ended by a zero byte and padded with zeros.
    static QList<QByteArray> messagePieces(const QByteArray &message);
};
