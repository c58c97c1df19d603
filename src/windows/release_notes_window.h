#pragma once

#include "kit/skin_window.h"

#include <QString>

class SkinButton;
class SkinEditBox;
class SkinLabel;

// The notes of this release, stored with the program; nothing is fetched.
// At most one exists; it lives until its close button (or the program) closes it.
class ReleaseNotesWindow : public SkinWindow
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
    SkinLabel *m_title = nullptr;
    SkinButton *m_minimiseButton = nullptr;
    SkinButton *m_closeButton = nullptr;
    SkinEditBox *m_logBox = nullptr;
};
