// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class SettingsFile;

// The notes of a newer release, cut out of the release-notes page: the body of
// the blog post between its two fixed markers, with the few HTML constructs
// the post uses turned into plain text.
class ReleaseNotesFetch
{
public:
    // Puts the notes into the notice window's log box through setLogText.
    using LogTextSetter = std::function<void(const QString &)>;

    // Fetches the release-notes page (address: setting web/notes) and, when it
    // yields notes, hands them to setLogText and returns true. A failed fetch, a
    // page without the markers or an empty post give false and setLogText is not
    // called. Dispatches pending events while the page loads.
    static bool fetchReleaseNotes(const SettingsFile &settings, const LogTextSetter &setLogText);

    // The notes in a page's text; empty when there are none.
    static QString notesFromPage(const QString &pageText);

    static const QString kBodyStartMarker;  // end of the post body's opening tag
    static const QString kBodyEndMarker;    // the comment that closes the post body
};
