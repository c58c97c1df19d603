// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/release_notes_fetch.h"

#include "core/settings_file.h"
#include "online/page_fetch.h"
#include "online/text_helpers.h"

// Downloads the notes page, cuts out the post between the two markers, turns its markup into plain
// text and passes non-empty notes to the callback.
const QString ReleaseNotesFetch::kBodyStartMarker = QStringLiteral("newfont_family\">");
const QString ReleaseNotesFetch::kBodyEndMarker = QStringLiteral("<!-- 正文结束 -->");

// Without both markers the cut is empty and so is the result. Otherwise "Hello<br />World" between
// them becomes "Hello\r\nWorld", and a closing div leaves three spaces.
QString ReleaseNotesFetch::notesFromPage(const QString &pageText)
{
    const QString body = TextHelpers::textBetween(pageText, kBodyStartMarker, kBodyEndMarker);
    // Every occurrence, from the start, letter case ignored: the post's editor
    // writes its tags in either case.
    return TextHelpers::replaceChain(body, TextHelpers::kEveryOccurrence, 1, false, QStringLiteral("<div>"), QString(),
                                     QStringLiteral("</DIV>"), QStringLiteral("   "), QStringLiteral("<br />"),
                                     QStringLiteral("\r\n"), QStringLiteral("&nbsp;"), QString(),
                                     QStringLiteral("<wbr>"), QString());
}

bool ReleaseNotesFetch::fetchReleaseNotes(const SettingsFile &settings, const LogTextSetter &setLogText)
{
    const QString page = PageFetch::fetchPage({.url = settings.webAddress(SettingsFile::Web::Notes)}).text;
    const QString notes = notesFromPage(page);
    if (notes.isEmpty())
        return false;
    // The callback may be empty; the result is still true, since it tells whether notes were
    // found.
    if (setLogText)
        setLogText(notes);
    return true;
}
