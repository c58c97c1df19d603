// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin.h"

#include <QWidget>

// A skinned, frameless top-level window: the skin paints its body and header,
// and the window is dragged by any part of its body that no control covers
// (moved by the program, or by the compositor where only that can move it).
class SkinWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SkinWindow(QWidget *parent = nullptr, Qt::WindowFlags extraFlags = {});

    void setSkin(const Skin &skin);
    Skin skin() const { return m_skin; }
    void setTitle(const QString &title);
    QString title() const { return m_title; }

    // Owner-window and topmost handling, the way the windows ask for it.
    void setTopmost(bool on);
    bool isTopmost() const;

    // Places the window in the middle of its screen's available area.
    void centreOnScreen();
    // Places the window over the middle of `over`'s window while that is shown
    // (otherwise in the middle of the screen), kept whole on the screen.
    void centreOver(const QWidget *over);
    // Shows the window (restored when it is minimised) and raises it.
    void restoreAndRaise();

Q_SIGNALS:
    void positionChanged();
    void leftButtonReleased();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    Skin m_skin;
    QString m_title;
    bool m_dragging = false;
    QPoint m_grab;
};
