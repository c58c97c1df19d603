// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <memory>

struct pcre2_real_code_16;

// Regular expressions with the semantics of the scripting engines' RegExp
// object (the JScript / VBScript dialect: "." stops at line breaks, "\w" is
// ASCII, "$1" in replacements, after an empty match the search moves on by one
// character) on top of PCRE2.
//
// Match and sub-match numbers are 1-based. A match or sub-match that does not
// exist reads as empty text; nothing reports an error. Each execute() replaces
// the expression, the matches and the subject of the previous one. Copies are
// independent values.
class RegexHelper
{
public:
    // Compiles pattern ("#引号" stands for a double quote when quoteMarker is
    // true) and collects its matches in subject: every match when global, else
    // the first. False when the pattern is rejected or the engine gives up on
    // the subject (its match, depth or memory limit reached: a pattern that
    // backtracks without end); no matches are kept then. True otherwise, also
    // when nothing matched (a subject that is not valid UTF-16 matches nothing).
    bool execute(const QString &pattern, const QString &subject, bool caseSensitive = false, bool multiline = true,
                 bool global = true, bool quoteMarker = false);

    // The last pattern as given to execute() (after the quote marker), or empty
    // text before the first execute().
    QString pattern() const;
    // The subject with the collected matches replaced; "$1".."$99", "$&", "$`",
    // "$'" and "$$" in replacement stand for what they do in a script. Empty
    // text when the last execute() failed or there was none yet.
    QString replace(const QString &replacement = {}) const;
    int matchCount() const;
    // The text of match matchNumber. position, when given, receives the 0-based
    // byte offset of that text in the subject's code page 936 form, or -1 when
    // there is no such match.
    QString matchText(int matchNumber, int *position = nullptr) const;
    // The text of capture group subMatchNumber of match matchNumber; a group
    // that took no part in the match reads empty (position -1).
    QString subMatchText(int matchNumber, int subMatchNumber, int *position = nullptr) const;
    // The number of capture groups of the first match; 0 when nothing matched.
    int subMatchCount() const;

    // The pattern rewritten from the script dialect into PCRE2's (exposed for tests).
    static QString translatePattern(const QString &pattern, bool multiline);

private:
    QString captured(int matchNumber, int group, int *position) const;
    // Offsets of group `group` of match `match` (0-based), -1 when it took no part.
    qsizetype startOf(qsizetype match, int group) const;
    qsizetype endOf(qsizetype match, int group) const;
    QString groupText(qsizetype match, int group) const;

    bool m_hasExpression = false;
    QString m_pattern;
    // Shared by copies: a compiled pattern is never changed after compiling.
    std::shared_ptr<pcre2_real_code_16> m_code;
    int m_groups = 0;
    // Each match's start and end offsets of group 0..m_groups, in UTF-16 units.
    QList<qsizetype> m_offsets;
    QString m_subject;
};
