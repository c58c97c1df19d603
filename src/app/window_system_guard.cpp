// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_system_guard.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogContext>

#include <cstdio>
#include <cstdlib>

namespace {

// Holds back Qt's messages while the window system is being reached, and turns a fatal one into a
// single line and an exit. The constructor installs guardedHandler(), which collects messages in
// the shared g_held; release(), also run by the destructor, restores the former handler and
// replays them in order. Each entry copies the context strings, because Qt's pointers need not
// outlive the handler call.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

QtMessageHandler g_previous = nullptr;
QList<HeldMessage> *g_held = nullptr;

void guardedHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const QByteArray line = WindowSystemGuard::failureLine().toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        // The half-made application object is left as it is: nothing of ours ran yet.
        std::_Exit(WindowSystemGuard::kExitCode);
    }
    if (g_held != nullptr)
        g_held->append({type, QByteArray(context.category), QByteArray(context.file), QByteArray(context.function),
                        context.line, message});
}

}  // namespace

WindowSystemGuard::WindowSystemGuard()
{
    // A second guard stays inactive, so its release() leaves the first one's handler and messages
    // alone.
    if (g_held != nullptr)
        return;
    g_held = new QList<HeldMessage>();
    g_previous = qInstallMessageHandler(guardedHandler);
    m_active = true;
}

WindowSystemGuard::~WindowSystemGuard()
{
    release();
}

void WindowSystemGuard::release()
{
    if (!m_active)
        return;
    m_active = false;
    // Restored before the replay, so the messages below reach the former handler and not this one.
    qInstallMessageHandler(g_previous);
    QList<HeldMessage> *held = g_held;
    g_held = nullptr;
    for (const HeldMessage &message : *held) {
        // The copies turned null pointers into empty arrays; this turns them back, since null is
        // how Qt marks an absent field.
        const QMessageLogContext context(message.file.isEmpty() ? nullptr : message.file.constData(), message.line,
                                         message.function.isEmpty() ? nullptr : message.function.constData(),
                                         message.category.isEmpty() ? nullptr : message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    delete held;
}

QString WindowSystemGuard::failureLine()
{
    return QStringLiteral("pelmora：连不上图形显示，打不开窗口（请在桌面里启动，或设好 DISPLAY / WAYLAND_DISPLAY）");
}
