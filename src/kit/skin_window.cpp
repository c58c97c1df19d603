// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_window.h"

#include "kit/window_placement.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

// Gives a window without a system frame its own painting, dragging and placement. A left press
// stores the pointer's offset from the window's corner in m_grab; the moves that follow either
// place the window from it or hand the drag to the compositor, as WindowPlacement decides. Skin
// and title are stored by their setters and used at the next paint.
SkinWindow::SkinWindow(QWidget *parent, Qt::WindowFlags extraFlags)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | extraFlags)
{
    // Closing hides the window without deleting it, so its owner can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void SkinWindow::setSkin(const Skin &skin)
{
    m_skin = skin;
    update();
}

void SkinWindow::setTitle(const QString &title)
{
    m_title = title;
    setWindowTitle(title);
    update();
}

void SkinWindow::setTopmost(bool on)
{
    if (isTopmost() == on)
        return;
    // Read before the flag changes, because setWindowFlag() hides the window; one that was hidden
    // stays hidden.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) {
        show();
        if (on)
            raise();
    }
}

void SkinWindow::restoreAndRaise()
{
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
}

bool SkinWindow::isTopmost() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void SkinWindow::centreOnScreen()
{
    const QScreen *where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (where == nullptr)
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(where->availableGeometry().center());
    move(frame.topLeft());
}

void SkinWindow::centreOver(const QWidget *over)
{
    const QWidget *window = over != nullptr ? over->window() : nullptr;
    const QScreen *where = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (where == nullptr)
        return;
    const QRect available = where->availableGeometry();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(window != nullptr && window->isVisible() ? window->frameGeometry().center() : available.center());
    // Keeps the left edge between the area's left and the last place where the window fits: on an
    // area from 0 to 1919, a window 400 wide starts at 1520 at most. For a window wider than the
    // area, qMax keeps the upper bound from falling below the lower, and the left edges meet.
    frame.moveLeft(qBound(available.left(), frame.left(), qMax(available.left(), available.right() - width() + 1)));
    frame.moveTop(qBound(available.top(), frame.top(), qMax(available.top(), available.bottom() - height() + 1)));
    move(frame.topLeft());
}

void SkinWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_skin.paintWindow(painter, rect(), m_title);
}

void SkinWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Pressed at (510, 320) with the corner at (500, 300), the grab is (10, 20); a pointer at
        // (600, 400) then puts the corner at (590, 380).
        m_grab = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void SkinWindow::mouseMoveEvent(QMouseEvent *event)
{
    // The button is checked too, so that a drag whose release never arrived does not follow a
    // pointer with no button down.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        if (WindowPlacement::programPlacesWindows()) {
            move(event->globalPosition().toPoint() - m_grab);
        } else if (windowHandle() != nullptr) {
            // Only the compositor can move the window. Asked on the first move
            // rather than on the press, so that a click without a move still
            // reaches the release below; the compositor keeps the pointer until
            // the button goes up, so that release never comes here.
            m_dragging = false;
            windowHandle()->startSystemMove();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void SkinWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        // Raised after a plain click as well as after a drag.
        Q_EMIT leftButtonReleased();
    }
    QWidget::mouseReleaseEvent(event);
}

void SkinWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT positionChanged();
}
