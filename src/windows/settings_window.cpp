// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/settings_window.h"

#include "kit/skin_button.h"
#include "kit/skin_check_box.h"
#include "kit/skin_label.h"
#include "kit/skin_picture_box.h"
#include "online/update_check.h"
#include "online/usage_counter.h"
#include "runtime/connectivity.h"
#include "windows/release_notes_window.h"
#include "windows/settings_controller.h"
#include "windows/toast_window.h"

#include <QImage>

namespace {

// Builds the settings window and handles its controls. openOrRaise() keeps the window in this weak
// pointer, which turns null when closing deletes the window. The update box writes its state to
// the settings on each click; the check button hands each press to the SettingsController with a
// callback that fills the counters. Reading the counters and pressing the button dispatch events,
// so what runs after them reaches the window through a QPointer. Opening the release notes hands
// the topmost place to that window until it is destroyed.
QPointer<SettingsWindow> g_current;

const QString kSongTi = QStringLiteral("宋体");

}  // namespace

const QString SettingsWindow::kTitle = QStringLiteral("设置");
const QString SettingsWindow::kOfflineMessage = QStringLiteral("请联网再试一试哦");

SettingsWindow::SettingsWindow(SettingsController &controller, QWidget *parent)
    : SecondaryWindow({QStringLiteral("SettingsWindow"), kTitle, QSize(kWidth, kHeight), QRect(8, 14, 80, 32),
                       QRect(476, 17, 23, 23), QStringLiteral("按钮EX1"), QRect(516, 17, 23, 23)},
                      parent)
    , m_controller(controller)
    , m_settings(controller.settings())
{
    const Skin look = skin();
    titleLabel()->setAlignment(Qt::AlignCenter);
    m_spare = SkinLabel::create(this, QStringLiteral("标签EX1"), QRect(175, 16, 73, 24), QString(),
                                Skin::uiFont(13, kSongTi), look.accentText);

    m_picture = new SkinPictureBox(this);
    m_picture->setObjectName(QStringLiteral("图片框EX1"));
    m_picture->setGeometry(145, 49, 280, 271);
    // A missing picture leaves the box empty.
    m_picture->setPicture(QImage(QStringLiteral(":/pictures/settings_picture.png")));

    const QFont small = Skin::uiFont(12, kSongTi);
    m_todayCaption = SkinLabel::create(this, QStringLiteral("标签EX8"), QRect(13, 320, 91, 32),
                                       QStringLiteral("今日使用次数："), small, look.mutedText);
    m_todayCount = SkinLabel::create(this, QStringLiteral("标签EX今日使用次数"), QRect(97, 329, 47, 14),
                                     QStringLiteral("0"), small, look.pressed);
    m_totalCaption = SkinLabel::create(this, QStringLiteral("标签EX7"), QRect(142, 321, 91, 32),
                                       QStringLiteral("累计使用次数："), small, look.mutedText);
    m_totalCount = SkinLabel::create(this, QStringLiteral("标签EX使用次数总"), QRect(226, 327, 54, 18),
                                     QStringLiteral("0"), small, look.pressed);

    m_updateBox = new SkinCheckBox(this);
    m_updateBox->setObjectName(QStringLiteral("选择框EX1更新"));
    m_updateBox->setGeometry(276, 321, 98, 32);
    m_updateBox->setFont(small);
    m_updateBox->setText(QStringLiteral("自动提示更新"));

    m_notesButton = new SkinButton(this);
    m_notesButton->setObjectName(QStringLiteral("按钮EX3更新日志"));
    m_notesButton->setGeometry(376, 322, 80, 30);
    m_notesButton->setSkin(look);
    m_notesButton->setText(QStringLiteral("更新日志"));
    // Both captions in one size: the longer one sets it.
    m_notesButton->setFont(Skin::uiFont(12));

    m_checkButton = new SkinButton(this);
    m_checkButton->setObjectName(QStringLiteral("按钮EX2"));
    m_checkButton->setGeometry(463, 322, 80, 30);
    m_checkButton->setSkin(look);
    m_checkButton->setText(QStringLiteral("手动检查更新"));
    m_checkButton->setFont(Skin::uiFont(12));

    // Created: the counters stay hidden until revealed; the box shows the setting.
    setCountersVisible(false);
    // Set before the clicked handler is connected below, so filling the box cannot write the
    // setting back.
    m_updateBox->setChecked(m_settings.automaticCheckOn());

    connect(m_updateBox, &SkinCheckBox::clicked, this, &SettingsWindow::updateBoxClicked);
    connect(m_checkButton, &SkinButton::clicked, this, &SettingsWindow::checkButtonClicked);
    connect(m_notesButton, &SkinButton::clicked, this, &SettingsWindow::releaseNotesButtonClicked);
}

SettingsWindow *SettingsWindow::current()
{
    return g_current.data();
}

SettingsWindow *SettingsWindow::openOrRaise(SettingsController &controller)
{
    if (SettingsWindow *open = g_current.data()) {
        open->restoreAndRaise();
        open->activateWindow();
        return open;
    }
    auto *window = new SettingsWindow(controller);
    // Stored before the window is shown and its counters are read, so a second call made meanwhile
    // finds this window and raises it instead of building another.
    g_current = window;
    // Topmost before the first show: the window is made once, already above the others.
    window->setTopmost(true);
    window->show();
    window->showRevealedCounters();
    // Returned through the weak pointer because the local one may dangle by now: the counters'
    // read dispatches events, and closing deletes the window.
    return g_current.data();
}

void SettingsWindow::showRevealedCounters()
{
    if (m_settings.read(SettingsFile::kViewSection, SettingsFile::kViewKey) != QStringLiteral("y"))
        return;
    // This asks for the dial-up link, not for the web probe that a press of the check button
    // makes. When it is down the labels stay hidden, and the stored "y" remains for the next
    // opening.
    if (!Connectivity::isDialUpOnline())
        return;
    revealCounters(this, m_settings);
}

// Static and given a weak pointer, so it can be called after the window is gone; it then returns
// without reading the counter. The second test of the pointer covers a window that closes during
// the read.
void SettingsWindow::revealCounters(QPointer<SettingsWindow> window, const SettingsFile &settings)
{
    if (window == nullptr)
        return;
    // The read dispatches events: the window may close meanwhile.
    const UsageCounter::Figures captions = UsageCounter::readCaptions(settings);
    if (window == nullptr)
        return;
    window->m_todayCount->setCaption(captions.today);
    window->m_totalCount->setCaption(captions.total);
    window->setCountersVisible(true);
}

void SettingsWindow::setCountersVisible(bool visible)
{
    m_totalCount->setVisible(visible);
    m_todayCount->setVisible(visible);
    m_totalCaption->setVisible(visible);
    m_todayCaption->setVisible(visible);
}

bool SettingsWindow::countersShown() const
{
    // isHidden() looks at each label's own flag, while isVisible() would also be false whenever
    // the window itself is not on the screen.
    return !m_totalCount->isHidden() && !m_todayCount->isHidden() && !m_totalCaption->isHidden()
        && !m_todayCaption->isHidden();
}

void SettingsWindow::updateBoxClicked()
{
    m_settings.write(SettingsFile::kUpSection, SettingsFile::kUpKey,
                     m_updateBox->isChecked() ? QStringLiteral("y") : QStringLiteral("o"));
}

void SettingsWindow::checkButtonClicked()
{
    // The press may close this window before it returns (it dispatches events),
    // while the press still counts: nothing after it may use this window.
    const QPointer<SettingsWindow> self(this);
    // A copy for the callback: if the window is deleted while the counter is being read, the
    // reference that revealCounters() holds must still be valid, and m_settings would be gone.
    const SettingsFile settings = m_settings;
    const auto press = m_controller.checkPressed([self, settings] { revealCounters(self, settings); });
    if (press == SettingsController::Press::Offline)
        ToastWindow::showToast(kOfflineToastMs, UpdateCheck::kConfirmButton, QString(), kOfflineMessage);
}

void SettingsWindow::releaseNotesButtonClicked()
{
    ReleaseNotesWindow *notes = ReleaseNotesWindow::load();
    watchReleaseNotes(notes);
    // This window gives up the topmost place before the notes take it, so that it does not stay
    // above them. The handler connected in watchReleaseNotes() takes the place back.
    setTopmost(false);
    notes->setTopmost(true);
    notes->raise();
    notes->activateWindow();
}

void SettingsWindow::watchReleaseNotes(ReleaseNotesWindow *notes)
{
    // A second click with the same notes window open returns here, so destroyed is connected once
    // for each notes window. The pointer is weak and clears when that window is deleted, so a
    // later window gets its own connection even if it lands at the same address.
    if (m_watchedNotes == notes)
        return;
    m_watchedNotes = notes;
    // However the notes window goes, this window is on top again.
    connect(notes, &QObject::destroyed, this, [this] { setTopmost(true); });
}
