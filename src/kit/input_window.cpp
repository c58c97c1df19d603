// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/input_window.h"

#include "kit/skin_button.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

#include <QKeyEvent>
#include <QLineEdit>

InputWindow::InputWindow(const QString &title, const QString &prompt, QWidget *parent)
    : SkinWindow(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("InputWindow"));
    // The window must be created with new. Closing it deletes it through the event loop rather
    // than at once, which lets accept() raise its signal after close(). Each window therefore
    // serves for one question.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Without this, closing the window when no other is open could end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);

    new WindowSkin(this, QStringLiteral("信息框皮肤"), QRect(8, 148, 28, 28));
    setTitle(title);

    m_prompt = new SkinLabel(this);
    m_prompt->setObjectName(QStringLiteral("标签EX1"));
    m_prompt->setGeometry(24, 48, 332, 28);
    m_prompt->setFont(Skin::uiFont(15, QStringLiteral("微软雅黑")));
    m_prompt->setTextColour(skin().text);
    m_prompt->setCaption(prompt);

    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("编辑框EX1"));
    m_line->setGeometry(24, 84, 332, 34);
    // Longer text, pasted text included, is cut to this length by the line itself.
    m_line->setMaxLength(kMaxLength);
    m_line->setFont(Skin::uiFont(14));
    // Gives the #rrggbb form that style sheets read; any transparency in the skin's colour is
    // dropped.
    const auto hex = [](const QColor &c) { return c.name(QColor::HexRgb); };
    // The accent, %4, is used twice: for the selected text's background and for the border while
    // the line has the focus.
    m_line->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 6px; padding: 2px 8px; selection-background-color: %4; }"
                                         "QLineEdit:focus { border-color: %4; }")
                              .arg(hex(skin().panel), hex(skin().text), hex(skin().panelBorder), hex(skin().accent)));

    auto makeButton = [this](const QString &name, const QString &text, const QRect &geometry) {
        auto *button = new SkinButton(this);
        button->setObjectName(name);
        button->setGeometry(geometry);
        button->setSkin(skin());
        button->setText(text);
        return button;
    };
    // The two buttons leave a gap of 14 pixels: this one ends at 199 + 72 = 271 and the next
    // starts at 285.
    m_cancelButton = makeButton(QStringLiteral("按钮EX4"), QStringLiteral("取消"), QRect(199, 142, 72, 32));
    m_okButton = makeButton(QStringLiteral("按钮EX3"), QStringLiteral("确定"), QRect(285, 142, 72, 32));
    m_closeButton = SkinButton::headerButton(this, QStringLiteral("按钮EX1"), QRect(341, 11, 20, 20),
                                             SkinButton::Glyph::Close, QStringLiteral("关闭"), skin());

    connect(m_okButton, &SkinButton::clicked, this, &InputWindow::accept);
    connect(m_cancelButton, &SkinButton::clicked, this, &QWidget::close);
    connect(m_closeButton, &SkinButton::clicked, this, &QWidget::close);
    connect(m_line, &QLineEdit::returnPressed, this, &InputWindow::accept);
}

// Returns at once, without waiting for an answer, so accepted() should be connected beforehand.
// The window is shown before it is raised and activated, since a hidden window cannot become
// active, and the line takes the focus last.
void InputWindow::ask(QWidget *over)
{
    centreOver(over);
    setTopmost(true);
    show();
    raise();
    activateWindow();
    m_line->setFocus(Qt::OtherFocusReason);
}

void InputWindow::keyPressEvent(QKeyEvent *event)
{
    // The line leaves Escape unhandled, so the key reaches the window even while the user is
    // typing.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    SkinWindow::keyPressEvent(event);
}

void InputWindow::accept()
{
    // Taken before closing, while the line is certain to exist. The text goes out as typed: it is
    // not trimmed, and an empty line is accepted too, so the receiver has to check it.
    const QString text = m_line->text();
    // Closed first: a handler may open another window (a toast) at once.
    close();
    Q_EMIT accepted(text);
}
