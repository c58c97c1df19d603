// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/secondary_window.h"

#include <QString>

class SkinEditBox;

// The notes of this release, stored with the program; nothing is fetched.
// At most one exists; it lives until its close button (or the program) closes it.
class ReleaseNotesWindow : public SecondaryWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 860;
    static constexpr int kHeight = 553;
    static const QString kTitle;

    explicit ReleaseNotesWindow(QWidget *parent = nullptr);

    // The open release-notes window, or null.
    static ReleaseNotesWindow *current();
    // Loads the window modeless and shows it; an open one is kept, shown and returned.
    static ReleaseNotesWindow *load();

    // The stored notes exactly as kept (lines joined by CR LF); empty when the
    // stored text is missing.
    static QString storedNotes();

    SkinEditBox *logBox() const { return m_logBox; }
    QString logText() const;

private:
    SkinEditBox *m_logBox = nullptr;
};
