// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin_window.h"

#include <QPointer>
#include <QString>
#include <QTimer>

class SkinButton;
class SkinLabel;

// The program's small skinned message box. showToast puts a message on the
// screen and returns at once; with a positive time the toast closes itself
// after that time.
//
// There is at most one toast on the screen. A message shown while a toast is
// open replaces its texts and buttons, brings it to the front and starts its
// time afresh, so a burst of messages (a held Ctrl+S) costs one window. Since
// nothing waits, no handler ever runs inside a toast: callers show the toast as
// their last step. The close button closes at once.
class ToastWindow : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 244;

    explicit ToastWindow(QWidget *parent = nullptr);

    // timeout in milliseconds, 0 or less: stays until closed by its close button
    // (or replaced by a later message with a time of its own).
    // An empty button text hides that button; the other keeps its own place.
    static void showToast(int timeout, const QString &firstButtonText, const QString &secondButtonText,
                          const QString &message);

    // The toast on the screen, or null.
    static ToastWindow *current();

    // Toasts are centred over this widget's window while it is shown, otherwise
    // on the screen. Held weakly.
    static void setAnchor(QWidget *anchor);
    static QWidget *anchor();

    void setTexts(const QString &firstButtonText, const QString &secondButtonText, const QString &message);
    QString message() const;

    // Milliseconds until the toast closes itself; -1 when it does not.
    int remainingTime() const;

private:
    SkinLabel *m_message = nullptr;
    SkinButton *m_secondButton = nullptr;  // 按钮EX4, left
    SkinButton *m_firstButton = nullptr;   // 按钮EX3, right
    SkinButton *m_minimiseButton = nullptr;
    SkinButton *m_closeButton = nullptr;
    QTimer m_closeTimer;

    static QPointer<QWidget> s_anchor;
    static QPointer<ToastWindow> s_current;
};
