// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings_file.h"

#include <QString>

#include <memory>

class QTimer;

// The check for a newer release: the update-announcement page (setting
// web/update) lists the current release; when this release's tag is missing
// from it, a newer one has been announced and the update notice opens with
// the new release's notes.
//
// The windows live above this folder; the composition root hands them in as a
// Notice, whose every call does nothing unless overridden.
class UpdateCheck
{
public:
    // What the check does to the update notice window and the toast.
    class Notice
    {
    public:
        virtual ~Notice() = default;
        virtual bool windowExists() const { return false; }
        // Loads UpdateNoticeWindow modeless; it shows as it loads.
        virtual void loadWindow() {}
        // Sets the existing notice window visible (restored when minimised).
        virtual void showWindow() {}
        virtual void makeWindowTopmost() {}
        // The text of the notice window's log box 编辑框EX1日志.
        virtual void setLogText(const QString &) {}
        virtual void showToast(int /*timeout*/, const QString & /*firstButtonText*/,
                               const QString & /*secondButtonText*/, const QString & /*message*/)
        {
        }
    };

    // Automatic: the start-up check; Manual: the settings window's check button.
    enum Mode { Automatic = 0, Manual = 5 };

    static const QString kVersionTag;
    static const QString kNoUpdateMessage;
    static const QString kNotesUnavailableMessage;
    static const QString kServerUnreachableMessage;
    static const QString kConfirmButton;
    static constexpr int kToastTimeoutMs = 2500;
    // The line written to standard error when the automatic check is due but
    // the system has no network, so the check is skipped.
    static constexpr const char *kOfflineSkipLine = "pelmora：没有联网，这次不自动检查更新\n";

    // notice null: a Notice that does nothing.
    UpdateCheck(SettingsFile settings, std::unique_ptr<Notice> notice);

    // The one tick of MainWindow's start-up timer 时钟1: when the machine is
    // connected and automatic checks are on, runs an automatic check. The given
    // timer is stopped first, in every case, so that it cannot tick again while
    // the check waits for the network.
    void timerTick(QTimer *clock = nullptr);

    //   automatic: nothing unless automatic checks are on and the page was read
    //              and lacks the tag; then the notice window opens with the
    //              fetched notes and is made topmost.
    //   manual:    an open notice window is only shown again; otherwise an
    //              unreadable page is reported by a toast, a page without the
    //              tag opens the notice window (with notes, or with a short
    //              message in the log box when they could not be read), and a
    //              page with the tag gives the "no update" toast.
    // Any other mode value does nothing beyond reading the page.
    // An announcement page that could not be read (no answer, an error status,
    // an empty body) never counts as an announcement of a newer release.
    void checkForUpdate(Mode mode);

    // The announcement page as text: the body up to its first zero byte, read
    // as UTF-8; empty when it could not be read.
    QString fetchAnnouncement() const;
    static bool announcesThisRelease(const QString &pageText);

private:
    SettingsFile m_settings;
    std::unique_ptr<Notice> m_notice;
};
