#include "windows/toast_window.h"

#include "kit/skin_button.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"
#include "runtime/timed_wait.h"

QPointer<QWidget> ToastWindow::s_anchor;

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
}

void ToastWindow::setTexts(const QString &firstButtonText, const QString &secondButtonText, const QString &message)
{
    m_message->setCaption(message);
    m_firstButton->setText(firstButtonText);
    m_secondButton->setText(secondButtonText);
    if (firstButtonText.isEmpty())
        m_firstButton->setVisible(false);
    if (secondButtonText.isEmpty())
        m_secondButton->setVisible(false);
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

void ToastWindow::showToast(int timeout, const QString &firstButtonText, const QString &secondButtonText,
                            const QString &message)
{
    // This call's own toast: whatever runs during the wait (another toast, the
    // close button) cannot make this call close a different window.
    QPointer<ToastWindow> toast = new ToastWindow;
    toast->setTopmost(true);
    toast->setTexts(firstButtonText, secondButtonText, message);
    toast->centreOver(s_anchor);
    toast->show();
    toast->raise();

    if (timeout <= 0)
        return;
    TimedWait::waitPumping(timeout, TimedWait::Milliseconds);
    if (toast != nullptr && toast->isVisible())
        toast->close();
}
