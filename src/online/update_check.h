#pragma once

#include "core/settings_file.h"

#include <QString>

#include <functional>

struct AppState;
class QTimer;

// The check for a newer release: the update-announcement page (setting
// web/update) lists the current release; when this release's tag is missing
// from it, a newer one has been announced and the update notice opens with
// the new release's notes.
//
// The windows live above this folder; the composition root hands them in as
// hooks. A hook that is not set does nothing (and "exists" answers false).
class UpdateCheck
{
public:
    struct Hooks
    {
        std::function<bool()> noticeWindowExists;
        // Loads UpdateNoticeWindow modeless; it shows as it loads.
        std::function<void()> loadNoticeWindow;
        // Sets the existing notice window visible (restored when minimised).
        std::function<void()> showNoticeWindow;
        std::function<void()> makeNoticeWindowTopmost;
        // The text of the notice window's log box 编辑框EX1日志.
        std::function<void(const QString &)> setNoticeLogText;
        // showToast(timeout, firstButtonText, secondButtonText, message).
        std::function<void(int, const QString &, const QString &, const QString &)> showToast;
    };

    enum Mode { Automatic = 0, Manual = 5 };

    static const QString kVersionTag;
    static const QString kNoUpdateMessage;
    static const QString kNotesUnavailableMessage;
    static const QString kServerUnreachableMessage;
    static const QString kConfirmButton;
    static constexpr int kToastTimeoutMs = 2500;

    UpdateCheck(AppState &state, SettingsFile settings, Hooks hooks);

    // The one tick of MainWindow's start-up timer 时钟1: when the machine is
    // connected and automatic checks are on, runs checkForUpdate. The given
    // timer is stopped first, in every case, so that it cannot tick again while
    // the check waits for the network.
    void timerTick(QTimer *clock = nullptr);

    // Runs the check in the mode that AppState::updateMode names (0 automatic,
    // 5 manual; a manual check sets it back to 0 when it ends).
    //   automatic: nothing unless automatic checks are on and the page was read
    //              and lacks the tag; then the notice window opens with the
    //              fetched notes and is made topmost.
    //   manual:    an open notice window is only shown again; otherwise an
    //              unreadable page is reported by a toast, a page without the
    //              tag opens the notice window (with notes, or with a short
    //              message in the log box when they could not be read), and a
    //              page with the tag gives the "no update" toast.
    // An announcement page that could not be read (no answer, an error status,
    // an empty body) never counts as an announcement of a newer release.
    void checkForUpdate();

    // The announcement page as text: the body up to its first zero byte, read
    // as UTF-8; empty when it could not be read.
    QString fetchAnnouncement() const;
    static bool announcesThisRelease(const QString &pageText);

private:
    AppState &m_state;
    SettingsFile m_settings;
    Hooks m_hooks;
};
