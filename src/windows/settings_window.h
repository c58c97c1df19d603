// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings_file.h"
#include "windows/secondary_window.h"

#include <QPointer>
#include <QString>

class ReleaseNotesWindow;
class SkinButton;
class SkinCheckBox;
class SkinLabel;
class SettingsController;
class SkinPictureBox;

// The settings and about window: the automatic-update switch, a manual update
// check, this release's notes, the program's picture, and the usage counters
// that the fifth online press of the check button reveals. At most one exists;
// it has no owner and stays on top of the other windows.
class SettingsWindow : public SecondaryWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 368;
    static const QString kTitle;
    static const QString kOfflineMessage;
    static constexpr int kOfflineToastMs = 500;

    // controller must outlive the window. The created event's first steps run
    // here: counters hidden, the update box from the settings.
    explicit SettingsWindow(SettingsController &controller, QWidget *parent = nullptr);

    // MainWindow's settings button: opens the window topmost, or brings the open
    // one to the front (restored when minimised). Returns it; null only when it
    // was closed again while its counters loaded.
    static SettingsWindow *openOrRaise(SettingsController &controller);
    // The open settings window, or null.
    static SettingsWindow *current();

    // The created event's last step: when the counters were revealed before
    // (view = "y") and a dial-up link is up, fills and shows them.
    void showRevealedCounters();

    // Event handlers, also reachable through the controls.
    void updateBoxClicked();
    void checkButtonClicked();
    void releaseNotesButtonClicked();

    bool countersShown() const;

private:
    // Counter labels filled from the hit counter and shown; only while the window exists.
    static void revealCounters(QPointer<SettingsWindow> window, const SettingsFile &settings);
    void setCountersVisible(bool visible);
    void watchReleaseNotes(ReleaseNotesWindow *notes);

    SettingsController &m_controller;
    SettingsFile m_settings;

    SkinLabel *m_spare = nullptr;  // 标签EX1, empty
    SkinPictureBox *m_picture = nullptr;
    SkinLabel *m_todayCaption = nullptr;  // 标签EX8
    SkinLabel *m_todayCount = nullptr;    // 标签EX今日使用次数
    SkinLabel *m_totalCaption = nullptr;  // 标签EX7
    SkinLabel *m_totalCount = nullptr;    // 标签EX使用次数总
    SkinCheckBox *m_updateBox = nullptr;  // 选择框EX1更新
    SkinButton *m_notesButton = nullptr;  // 按钮EX3更新日志
    SkinButton *m_checkButton = nullptr;  // 按钮EX2
    QPointer<ReleaseNotesWindow> m_watchedNotes;
};
