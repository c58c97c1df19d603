// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/text_helpers.h"

namespace {

// Finds, cuts out and replaces pieces of text without keeping state between calls. find() is the
// scan on which textBetween() and replaceAll() rest, and replaceChain() feeds the result of one
// replaceAll() into the next. A failed search is -1 from find(), empty text from textBetween() and
// unchanged text from the replacing functions.
const QString kQuoteMarker = QStringLiteral("#引号");

// Ignoring case covers A to Z alone; other letters, such as "É" and "é", must be identical to
// match.
bool sameLetter(QChar a, QChar b, bool ignoreCase)
{
    if (a == b)
        return true;
    if (!ignoreCase)
        return false;
    const char16_t x = a.unicode();
    const char16_t y = b.unicode();
    const auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    return x < 128 && y < 128 && lower(x) == lower(y);
}

bool insideCharacter(const QString &text, qsizetype index)
{
    return index > 0 && index < text.size() && text.at(index).isLowSurrogate() && text.at(index - 1).isHighSurrogate();
}

}  // namespace

// An empty needle matches at the first allowed position, and a start past the end gives -1.
// Positions in the middle of a surrogate pair are skipped, so a match cannot begin with half a
// character.
qsizetype TextHelpers::find(const QString &text, const QString &needle, qsizetype from, bool ignoreCase)
{
    if (from < 0)
        from = 0;
    for (qsizetype at = from; at + needle.size() <= text.size(); ++at) {
        if (insideCharacter(text, at))
            continue;
        qsizetype matched = 0;
        while (matched < needle.size() && sameLetter(text.at(at + matched), needle.at(matched), ignoreCase))
            ++matched;
        if (matched == needle.size())
            return at;
    }
    return -1;
}

QString TextHelpers::textBetween(const QString &text, const QString &startMarker, const QString &endMarker,
                                 int startPosition, bool ignoreCase)
{
    const QString start = QString(startMarker).replace(kQuoteMarker, QStringLiteral("\""));
    const QString end = QString(endMarker).replace(kQuoteMarker, QStringLiteral("\""));
    // startPosition counts from 1; zero and negative values mean the beginning.
    const qsizetype from = startPosition > 0 ? startPosition - 1 : 0;

    const qsizetype startAt = find(text, start, from, ignoreCase);
    if (startAt < 0)
        return {};
    const qsizetype bodyAt = startAt + start.size();
    // The end marker is looked for after the start marker, so the two cannot overlap. In
    // "a<b>c</b>" with "<b>" and "</b>", startAt is 1, bodyAt 4 and endAt 5, which yields "c".
    const qsizetype endAt = find(text, end, bodyAt, ignoreCase);
    if (endAt < 0)
        return {};
    return text.mid(bodyAt, endAt - bodyAt);
}

QString TextHelpers::replaceAll(const QString &text, const QString &search, const QString &replacement, int count,
                                qsizetype start, bool caseSensitive)
{
    // An empty search would be found at the same place again and again, so an unlimited count
    // would not end.
    if (search.isEmpty() || start > text.size())
        return text;
    QString result = text.left(start);
    qsizetype at = start;
    // A negative count sets no limit, and 0 replaces nothing.
    for (int done = 0; count < 0 || done < count; ++done) {
        const qsizetype found = find(text, search, at, !caseSensitive);
        if (found < 0)
            break;
        result += QStringView(text).mid(at, found - at);
        result += replacement;
        // The search goes on in the original text behind the match, so inserted text is not
        // searched again: "aa" to "a" turns "aaa" into "aa".
        at = found + search.size();
    }
    result += QStringView(text).mid(at);
    return result;
}

QString TextHelpers::replaceChain(const QString &text, int count, int startPosition, bool caseSensitive,
                                  const QString &search1, const QString &replacement1, const QString &search2,
                                  const QString &replacement2, const QString &search3, const QString &replacement3,
                                  const QString &search4, const QString &replacement4, const QString &search5,
                                  const QString &replacement5)
{
    // The pairs run in order over each other's output, so their order matters: "a" to "b", then
    // "b" to "c", turns "ab" into "cc". count and start apply to each pair anew, and a pair with
    // an empty search does nothing.
    const qsizetype start = startPosition > 0 ? startPosition - 1 : 0;
    QString result = replaceAll(text, search1, replacement1, count, start, caseSensitive);
    result = replaceAll(result, search2, replacement2, count, start, caseSensitive);
    result = replaceAll(result, search3, replacement3, count, start, caseSensitive);
    result = replaceAll(result, search4, replacement4, count, start, caseSensitive);
    return replaceAll(result, search5, replacement5, count, start, caseSensitive);
}
