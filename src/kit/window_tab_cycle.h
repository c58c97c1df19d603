// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Tab and Shift+Tab across a ring of top-level windows that work as one: within a
// window the focus follows that window's tab order; from the last control of one
// window Tab goes on to the first control of the next window in the ring (which is
// made active), and Shift+Tab from the first control goes back to the last control
// of the previous one. Hidden and minimised windows are passed over. A window that
// takes the focus itself (and holds no control that does) is one stop of the ring.
//
// Watches the key presses of the whole application while it lives; keys sent to a
// window outside the ring (a pop-up, a dialog) are left alone.
class WindowTabCycle : public QObject
{
    Q_OBJECT
public:
    explicit WindowTabCycle(QObject *parent = nullptr);
    ~WindowTabCycle() override;

    // The ring, in Tab order; null entries are left out.
    void setWindows(const QList<QWidget *> &windows);
    QList<QWidget *> windows() const;

    // The controls of `window` that Tab stops at, in order: enabled, visible and
    // taking the focus by Tab.
    static QList<QWidget *> tabStops(QWidget *window);

    // Moves the focus one stop on from `from` (a control of a window of the ring,
    // or the window itself when no control has the focus); returns the control
    // given the focus, or null when `from` lies outside the ring.
    QWidget *step(QWidget *from, bool forward);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QWidget>> m_windows;
    // A control in a window that is being made active: it gets the focus, with
    // the Tab reason, as the window becomes active.
    QPointer<QWidget> m_pending;
    Qt::FocusReason m_pendingReason = Qt::TabFocusReason;
};
