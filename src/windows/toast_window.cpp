// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/toast_window.h"

#include "kit/skin_button.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

QPointer<QWidget> ToastWindow::s_anchor;
QPointer<ToastWindow> ToastWindow::s_current;

ToastWindow::ToastWindow(QWidget *parent)
    : SkinWindow(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ToastWindow"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Closing a toast never ends the program, and showing one never takes the
    // keyboard from the box the user is typing in.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFixedSize(kWidth, kHeight);

    new WindowSkin(this, QStringLiteral("信息框皮肤"), QRect(8, 196, 28, 28));
    setTitle(QStringLiteral("Pelmora 提示"));

    m_message = new SkinLabel(this);
    m_message->setObjectName(QStringLiteral("标签EX1"));
    m_message->setGeometry(24, 48, 336, 128);
    m_message->setFont(Skin::uiFont(16, QStringLiteral("微软雅黑")));
    m_message->setTextColour(skin().text);
    m_message->setAlignment(Qt::AlignCenter);

    auto makeButton = [this](const QString &name, const QRect &geometry) {
        auto *button = new SkinButton(this);
        button->setObjectName(name);
        button->setGeometry(geometry);
        button->setSkin(skin());
        return button;
    };
    m_secondButton = makeButton(QStringLiteral("按钮EX4"), QRect(199, 190, 72, 32));
    m_secondButton->setText(QStringLiteral("取消"));
    m_firstButton = makeButton(QStringLiteral("按钮EX3"), QRect(285, 190, 72, 32));
    m_firstButton->setText(QStringLiteral("确认"));
    // The header buttons wear the toast's own skin.
    m_minimiseButton = SkinButton::headerButton(this, QStringLiteral("按钮EX2"), QRect(307, 11, 20, 20),
                                                SkinButton::Glyph::Minimise, QStringLiteral("最小化"), skin());
    m_closeButton = SkinButton::headerButton(this, QStringLiteral("按钮EX1"), QRect(341, 11, 20, 20),
                                             SkinButton::Glyph::Close, QStringLiteral("关闭"), skin());

    // Only the close button acts; the other three are shown for their looks.
    connect(m_closeButton, &SkinButton::clicked, this, &QWidget::close);

    m_closeTimer.setSingleShot(true);
    // The whole time, never less: a coarse timer may end up to 5% early.
    m_closeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

void ToastWindow::setTexts(const QString &firstButtonText, const QString &secondButtonText, const QString &message)
{
    m_message->setCaption(message);
    m_firstButton->setText(firstButtonText);
    m_secondButton->setText(secondButtonText);
    // A replaced message brings back a button the earlier one hid.
    m_firstButton->setVisible(!firstButtonText.isEmpty());
    m_secondButton->setVisible(!secondButtonText.isEmpty());
}

QString ToastWindow::message() const
{
    return m_message->caption();
}

void ToastWindow::setAnchor(QWidget *anchorWidget)
{
    s_anchor = anchorWidget;
}

QWidget *ToastWindow::anchor()
{
    return s_anchor;
}

ToastWindow *ToastWindow::current()
{
    // A closed toast is only waiting for its deletion.
    return s_current != nullptr && s_current->isVisible() ? s_current.data() : nullptr;
}

int ToastWindow::remainingTime() const
{
    return m_closeTimer.isActive() ? m_closeTimer.remainingTime() : -1;
}

void ToastWindow::showToast(int timeout, const QString &firstButtonText, const QString &secondButtonText,
                            const QString &message)
{
    ToastWindow *toast = current();
    const bool reused = toast != nullptr;
    if (!reused) {
        toast = new ToastWindow;
        toast->setTopmost(true);
        s_current = toast;
    }
    toast->setTexts(firstButtonText, secondButtonText, message);
    if (timeout > 0)
        toast->m_closeTimer.start(timeout);
    else
        toast->m_closeTimer.stop();
    if (reused) {
        toast->restoreAndRaise();
        return;
    }
    toast->centreOver(s_anchor);
    toast->show();
    toast->raise();
}
