// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Marker and replacement operations on text. Searches step through the text
// one whole character at a time, so a match never starts inside a character
// (a double-byte code page 936 character or a UTF-16 surrogate pair is one
// step). Positions are 1-based character positions. Ignoring letter case
// concerns the ASCII letters only.
class TextHelpers
{
public:
    // The characters between the first startMarker at or after startPosition
    // (0 or negative: 1) and the first endMarker after it; empty when either
    // is missing. "#引号" in a marker stands for a double quote.
    static QString textBetween(const QString &text, const QString &startMarker, const QString &endMarker,
                               int startPosition = 1, bool ignoreCase = false);

    static constexpr int kEveryOccurrence = -1;

    // Applies up to five replacements one after the other, each to the result
    // of the previous one. Each replaces, left to right from startPosition
    // (0 or negative: 1; text before it is kept), at most count occurrences
    // (kEveryOccurrence, or any negative count: all of them; 0: none) without
    // searching replaced text again. An empty search text changes nothing.
    static QString replaceChain(const QString &text, int count, int startPosition, bool caseSensitive,
                                const QString &search1, const QString &replacement1, const QString &search2 = {},
                                const QString &replacement2 = {}, const QString &search3 = {},
                                const QString &replacement3 = {}, const QString &search4 = {},
                                const QString &replacement4 = {}, const QString &search5 = {},
                                const QString &replacement5 = {});

    // 0-based index of the first needle at or after from that starts on a
    // character boundary; -1 when there is none. An empty needle is found at
    // the first boundary at or after from.
    static qsizetype find(const QString &text, const QString &needle, qsizetype from, bool ignoreCase);

private:
    static QString replaceAll(const QString &text, const QString &search, const QString &replacement, int count,
                              qsizetype start, bool caseSensitive);
};
