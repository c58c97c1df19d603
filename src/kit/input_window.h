// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin_window.h"

#include <QString>

class QLineEdit;
class SkinButton;
class SkinLabel;

// A small skinned window that asks for one line of text: a prompt, the line,
// 确定 and 取消. Enter or 确定 raises accepted() with the text and closes the
// window; 取消, Escape and the close button close it without. It deletes itself
// when closed and never ends the program.
class InputWindow : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 196;
    // The longest text the line takes.
    static constexpr int kMaxLength = 100;

    InputWindow(const QString &title, const QString &prompt, QWidget *parent = nullptr);

    QLineEdit *line() const { return m_line; }
    // Shows the window in the middle of `over`'s window (or the screen), active,
    // with the keyboard in the line.
    void ask(QWidget *over);

Q_SIGNALS:
    void accepted(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void accept();

    SkinLabel *m_prompt = nullptr;
    QLineEdit *m_line = nullptr;
    SkinButton *m_okButton = nullptr;
    SkinButton *m_cancelButton = nullptr;
    SkinButton *m_closeButton = nullptr;
};
