#pragma once

#include "kit/skin_window.h"

#include <QPointer>
#include <QString>

class SkinButton;
class SkinLabel;

// The program's small skinned message box. showToast opens one, and with a
// positive time closes it again after that time; while the caller waits, the
// whole interface keeps working.
//
// Every call opens its own toast and closes only that one: a toast opened by a
// handler that runs inside another toast's wait sits on top of it, and each
// disappears after its own time. The close button closes at once; the caller
// still returns only when its time is up.
class ToastWindow : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 244;

    explicit ToastWindow(QWidget *parent = nullptr);

    // timeout in milliseconds, 0 or less: stays until closed by its close button.
    // An empty button text hides that button; the other keeps its own place.
    static void showToast(int timeout, const QString &firstButtonText, const QString &secondButtonText,
                          const QString &message);

    // Toasts are centred over this widget's window while it is shown, otherwise
    // on the screen. Held weakly.
    static void setAnchor(QWidget *anchor);
    static QWidget *anchor();

    void setTexts(const QString &firstButtonText, const QString &secondButtonText, const QString &message);
    QString message() const;

private:
    SkinLabel *m_message = nullptr;
    SkinButton *m_secondButton = nullptr;  // 按钮EX4, left
    SkinButton *m_firstButton = nullptr;   // 按钮EX3, right
    SkinButton *m_minimiseButton = nullptr;
    SkinButton *m_closeButton = nullptr;

    static QPointer<QWidget> s_anchor;
};
