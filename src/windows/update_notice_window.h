// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings_file.h"
#include "online/update_check.h"
#include "windows/secondary_window.h"

#include <QString>

#include <memory>

class SkinButton;
class SkinEditBox;
class SkinLabel;

// Tells the user that a newer release has been announced: the new release's
// notes in the log box and a button to the maker's web site. At most one
// exists at a time; it lives until its close button (or the program) closes it.
class UpdateNoticeWindow : public SecondaryWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 731;
    static constexpr int kHeight = 469;
    static const QString kTitle;
    static const QString kHeadline;

    explicit UpdateNoticeWindow(SettingsFile settings, QWidget *parent = nullptr);

    // The open notice window, or null.
    static UpdateNoticeWindow *current();
    // Loads the notice window modeless and shows it; an open one is kept and returned.
    static UpdateNoticeWindow *load(const SettingsFile &settings);
    // The update check's notice: this window and the toast.
    static std::unique_ptr<UpdateCheck::Notice> updateCheckNotice(const SettingsFile &settings);

    SkinEditBox *logBox() const { return m_logBox; }
    void setLogText(const QString &text);
    QString logText() const;

    // Opens an http or https address with the desktop's web browser; false for
    // anything else (nothing is opened then).
    static bool openWebAddress(const QString &address);

private:
    SettingsFile m_settings;
    SkinLabel *m_headline = nullptr;
    SkinButton *m_updateButton = nullptr;
    SkinEditBox *m_logBox = nullptr;
};
