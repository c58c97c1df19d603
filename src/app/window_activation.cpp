// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_activation.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>

namespace {

// Brings a window forward for a later start, using what that start's launcher supplied. prepare()
// chooses by Qt's platform name: Wayland gets the token through the environment, xcb goes to
// activateOnX11(), and other platforms are left alone. The X11 path puts the startup id on the
// window, requests activation if launchTime() finds a time in the id, and then sends
// removeMessage() in the chunks that messagePieces() cuts. It writes to Qt's own xcb connection
// and flushes once at the end.
constexpr int kPieceBytes = 20;

// Waits for the server's reply. The 0 (only_if_exists) has an unknown name created, so
// XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<quint16>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

// The geometry reply names the root of the window's own screen, which matters on a display with
// several screens.
xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (reply == nullptr)
        return XCB_WINDOW_NONE;
    const xcb_window_t root = reply->root;
    std::free(reply);
    return root;
}

// A client message to the root window, as window managers and launchers listen there.
void sendToRoot(xcb_connection_t *connection, xcb_window_t root, xcb_window_t about, xcb_atom_t type,
                const quint32 (&data)[5], quint32 mask)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = about;
    event.type = type;
    // data is a reference to an array of exactly five values, so sizeof gives all 20 bytes and not
    // the size of a pointer.
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(connection, 0, root, mask, reinterpret_cast<const char *>(&event));
}

void activateOnX11(const QString &startupId, QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The interface is null when Qt does not run on X11. A child widget is turned away because
    // winId() would force a native window on it, and window managers activate top-level windows.
    if (x11 == nullptr || window == nullptr || !window->isWindow())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    if (connection == nullptr || root == XCB_WINDOW_NONE)
        return;

    // The window carries the id of the launch it answers.
    const QByteArray utf8 = startupId.toUtf8();
    const xcb_atom_t startupIdAtom = atom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8String = atom(connection, "UTF8_STRING");
    // Format 8 makes the property a run of bytes, so its length is the UTF-8 byte count, not the
    // number of characters.
    if (startupIdAtom != XCB_ATOM_NONE && utf8String != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, startupIdAtom, utf8String, 8,
                            static_cast<quint32>(utf8.size()), utf8.constData());

    // Activation by the application (source 1) at the launch's time.
    const std::optional<quint32> time = WindowActivation::launchTime(startupId);
    const xcb_atom_t activeWindow = atom(connection, "_NET_ACTIVE_WINDOW");
    // An id without a usable time skips only the activation request; the property above and the
    // remove message below are still sent.
    if (time && activeWindow != XCB_ATOM_NONE) {
        const quint32 data[5] = {1, *time, XCB_WINDOW_NONE, 0, 0};
        sendToRoot(connection, root, id, activeWindow, data,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }

    // The launch is over: its feedback ends.
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    if (begin != XCB_ATOM_NONE && more != XCB_ATOM_NONE) {
        bool first = true;
        for (const QByteArray &piece : WindowActivation::messagePieces(WindowActivation::removeMessage(startupId))) {
            xcb_client_message_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 8;
            // Every piece carries the same window, by which listeners join the pieces of one
            // message; the first piece's type marks where it begins.
            event.window = id;
            event.type = first ? begin : more;
            std::memcpy(event.data.data8, piece.constData(), kPieceBytes);
            xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
            first = false;
        }
    }
    // xcb only buffers requests, so without this they could wait until something else flushes the
    // connection.
    xcb_flush(connection);
}

}  // namespace

void WindowActivation::prepare(const SingleInstance::Activation &activation, QWidget *window)
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        if (!activation.token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", activation.token.toUtf8());
    } else if (platform == QLatin1String("xcb")) {
        if (!activation.startupId.isEmpty())
            activateOnX11(activation.startupId, window);
    }
}

std::optional<quint32> WindowActivation::launchTime(const QString &startupId)
{
    // Anchored at the end, so only a closing time counts: "a_TIME5_TIME77" gives 77 and
    // "a_TIME77x" gives nothing.
    static const QRegularExpression pattern(QStringLiteral("_TIME([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(startupId);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qulonglong time = match.captured(1).toULongLong(&ok);
    // X server times have 32 bits: 4294967295 is accepted, 4294967296 is not. Digits too many for
    // 64 bits clear ok.
    if (!ok || time > 0xFFFFFFFFULL)
        return std::nullopt;
    return static_cast<quint32>(time);
}

QByteArray WindowActivation::removeMessage(const QString &startupId)
{
    QByteArray escaped;
    for (const char c : startupId.toUtf8()) {
        if (c == ' ' || c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return QByteArrayLiteral("remove: ID=") + escaped;
}

QList<QByteArray> WindowActivation::messagePieces(const QByteArray &message)
{
    QByteArray whole = message;
    whole += '\0';
    // Rounds up to whole pieces with the closing zero counted: a 14-byte message needs 15 bytes
    // and fills one piece, while a 20-byte message needs 21 and takes two.
    const qsizetype padded = (whole.size() + kPieceBytes - 1) / kPieceBytes * kPieceBytes;
    whole.append(padded - whole.size(), '\0');
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < whole.size(); at += kPieceBytes)
        pieces.append(whole.mid(at, kPieceBytes));
    return pieces;
}
