// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/update_notice_window.h"

#include "kit/skin_button.h"
#include "kit/skin_edit_box.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"
#include "runtime/web_address.h"
#include "windows/toast_window.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace {

// Shows the notes of an announced release and a button that opens the web site.
// updateCheckNotice() hands out a NoticeOnWindow, which carries out the calls of the Notice
// interface on whatever window this weak pointer holds at that moment. Closing deletes the window
// and clears the pointer, so a later loadWindow() builds a new one.
QPointer<UpdateNoticeWindow> g_current;

}  // namespace

const QString UpdateNoticeWindow::kTitle = QStringLiteral("更新内容");
const QString UpdateNoticeWindow::kHeadline = QStringLiteral("更新啦!!!!(*＾-＾*)");

UpdateNoticeWindow::UpdateNoticeWindow(SettingsFile settings, QWidget *parent)
    : SecondaryWindow({QStringLiteral("UpdateNoticeWindow"), kTitle, QSize(kWidth, kHeight), QRect(41, 20, 80, 32),
                       QRect(641, 24, 23, 23), QStringLiteral("按钮EX2"), QRect(681, 24, 23, 23)},
                      parent)
    , m_settings(std::move(settings))
{
    const Skin look = skin();
    m_headline = SkinLabel::create(this, QStringLiteral("标签EX1"), QRect(244, 24, 192, 24), kHeadline,
                                   Skin::uiFont(16, QStringLiteral("微软雅黑")), look.accentText);
    m_headline->setAlignment(Qt::AlignCenter);

    m_updateButton = new SkinButton(this);
    m_updateButton->setObjectName(QStringLiteral("按钮EX1"));
    m_updateButton->setGeometry(542, 24, 74, 23);
    m_updateButton->setSkin(look);
    m_updateButton->setText(QStringLiteral("立即更新"));
    m_updateButton->setToolTip(QStringLiteral("打开官方网站"));

    m_logBox = new SkinEditBox(this);
    m_logBox->setObjectName(QStringLiteral("编辑框EX1日志"));
    m_logBox->setGeometry(16, 64, 700, 392);
    m_logBox->setReadOnly(true);

    // The address is looked up at each click, not when the window is built. With this window as
    // the context object, the connection ends when the window is deleted.
    connect(m_updateButton, &SkinButton::clicked, this,
            [this] { openWebAddress(m_settings.webAddress(SettingsFile::Web::Site)); });
}

UpdateNoticeWindow *UpdateNoticeWindow::current()
{
    return g_current.data();
}

UpdateNoticeWindow *UpdateNoticeWindow::load(const SettingsFile &settings)
{
    // The settings passed in matter only when a window is built; an open one keeps the copy it was
    // created with.
    if (g_current == nullptr)
        g_current = new UpdateNoticeWindow(settings);
    g_current->show();
    return g_current.data();
}

namespace {

// Keeps the settings but no window pointer. Each call asks current() again, so if the user closes
// the window between two calls, the next one to raise it or set its text does nothing instead of
// touching a deleted object.
class NoticeOnWindow : public UpdateCheck::Notice
{
public:
    explicit NoticeOnWindow(SettingsFile settings)
        : m_settings(std::move(settings))
    {
    }

    bool windowExists() const override { return UpdateNoticeWindow::current() != nullptr; }
    void loadWindow() override { UpdateNoticeWindow::load(m_settings); }
    void showWindow() override
    {
        if (UpdateNoticeWindow *window = UpdateNoticeWindow::current())
            window->restoreAndRaise();
    }
    void makeWindowTopmost() override
    {
        if (UpdateNoticeWindow *window = UpdateNoticeWindow::current()) {
            window->setTopmost(true);
            window->raise();
        }
    }
    // Text that arrives while no window exists is dropped, not kept for the next one, so
    // loadWindow() has to come first.
    void setLogText(const QString &text) override
    {
        if (UpdateNoticeWindow *window = UpdateNoticeWindow::current())
            window->setLogText(text);
    }
    void showToast(int timeout, const QString &first, const QString &second, const QString &message) override
    {
        ToastWindow::showToast(timeout, first, second, message);
    }

private:
    SettingsFile m_settings;
};

}  // namespace

std::unique_ptr<UpdateCheck::Notice> UpdateNoticeWindow::updateCheckNotice(const SettingsFile &settings)
{
    return std::make_unique<NoticeOnWindow>(settings);
}

void UpdateNoticeWindow::setLogText(const QString &text)
{
    m_logBox->setText(text);
}

QString UpdateNoticeWindow::logText() const
{
    return m_logBox->text();
}

bool UpdateNoticeWindow::openWebAddress(const QString &address)
{
    const std::optional<QUrl> url = WebAddress::parseHttp(address);
    // The optional is tested first, so an address that did not parse is neither dereferenced nor
    // handed to the desktop. True means that the desktop took the request, not that a page was
    // loaded.
    return url && QDesktopServices::openUrl(*url);
}
