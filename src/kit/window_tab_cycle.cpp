// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/window_tab_cycle.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

bool takesTabFocus(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

bool inPlay(const QWidget *window)
{
    return window != nullptr && window->isVisible() && !window->isMinimized();
}

}  // namespace

WindowTabCycle::WindowTabCycle(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

WindowTabCycle::~WindowTabCycle()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

void WindowTabCycle::setWindows(const QList<QWidget *> &windows)
{
    m_windows.clear();
    for (QWidget *window : windows) {
        if (window != nullptr)
            m_windows.append(window->window());
    }
}

QList<QWidget *> WindowTabCycle::windows() const
{
    QList<QWidget *> alive;
    for (const QPointer<QWidget> &window : m_windows) {
        if (window)
            alive.append(window.data());
    }
    return alive;
}

QList<QWidget *> WindowTabCycle::tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    if (window == nullptr)
        return stops;
    // The focus chain is one ring per widget tree; owned windows may share it, so
    // only the controls of this window count. The walk ends where it began.
    int guard = 0;
    for (QWidget *widget = window->nextInFocusChain(); widget != nullptr && widget != window && guard < 100000;
         widget = widget->nextInFocusChain(), ++guard) {
        if (widget->window() == window && widget->focusProxy() == nullptr && takesTabFocus(widget)
            && widget->isVisibleTo(window) && widget->isEnabled())
            stops.append(widget);
    }
    if (stops.isEmpty() && takesTabFocus(window) && window->isEnabled())
        stops.append(window);
    return stops;
}

QWidget *WindowTabCycle::step(QWidget *from, bool forward)
{
    if (from == nullptr)
        return nullptr;
    const QList<QWidget *> ring = windows();
    QWidget *window = from->window();
    const qsizetype windowIndex = ring.indexOf(window);
    if (windowIndex < 0)
        return nullptr;

    QList<QWidget *> stops = tabStops(window);
    // The stop that holds `from` (a list's viewport stands for its list).
    qsizetype at = -1;
    for (QWidget *widget = from; widget != nullptr && at < 0; widget = widget->parentWidget()) {
        at = stops.indexOf(widget);
        if (widget == window)
            break;
    }

    QWidget *target = nullptr;
    const qsizetype next = at < 0 ? (forward ? 0 : stops.size() - 1) : at + (forward ? 1 : -1);
    if (next >= 0 && next < stops.size()) {
        target = stops.at(next);
    } else {
        // Past the window's end: on to the next window of the ring that has a stop;
        // round to this window again when it is the only one.
        const qsizetype count = ring.size();
        for (qsizetype offset = 1; offset <= count && target == nullptr; ++offset) {
            const qsizetype index = (windowIndex + (forward ? offset : count - offset)) % count;
            QWidget *candidate = ring.at(index);
            if (!inPlay(candidate))
                continue;
            const QList<QWidget *> candidateStops = tabStops(candidate);
            if (!candidateStops.isEmpty())
                target = forward ? candidateStops.constFirst() : candidateStops.constLast();
        }
    }
    if (target == nullptr)
        return nullptr;
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    QWidget *targetWindow = target->window();
    // The control is made the window's focus first, so that the window gives it
    // the focus as soon as it is active.
    target->setFocus(reason);
    // Not raised: the owner window would cover the windows it owns.
    if (!targetWindow->isActiveWindow()) {
        m_pending = target;
        m_pendingReason = reason;
        targetWindow->activateWindow();
    }
    return target;
}

bool WindowTabCycle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_pending && watched == m_pending->window()) {
        // Before the window hands the focus to its focus widget for being
        // activated: the control learns it was reached by Tab.
        QWidget *target = m_pending;
        m_pending = nullptr;
        target->setFocus(m_pendingReason);
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return QObject::eventFilter(watched, event);
    const bool backward =
        key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier) != 0);
    if (!backward && key->key() != Qt::Key_Tab)
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // Only the widget the key was sent to decides, not the parents it is passed on to.
    QWidget *focus = QApplication::focusWidget();
    if (focus != nullptr && focus != widget && focus->window() == widget->window())
        return QObject::eventFilter(watched, event);
    if (step(widget, !backward) == nullptr)
        return QObject::eventFilter(watched, event);
    return true;
}
