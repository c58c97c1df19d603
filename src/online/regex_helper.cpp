// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/regex_helper.h"

#include "runtime/code_pages.h"

// Runs script-style regular expressions on PCRE2 and keeps the outcome for later queries.
// execute() must come first: it rewrites the pattern through translatePattern(), compiles it, and
// stores match offsets in one flat list next to a copy of the subject. The readers hold no text of
// their own; they turn a match and group number into a slot of that list and cut the text from the
// stored subject. replace() walks the same list to build its result.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

// Escapes the script dialect knows; any other escaped letter stands for itself there.
const QString kScriptEscapes = QStringLiteral("dDwWsSbBfnrtvcxuk");

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// These codes mean that the subject has an unpaired surrogate. execute() treats them as "no match"
// and not as an engine failure.
bool isUtf16Error(int code)
{
    return code == PCRE2_ERROR_UTF16_ERR1 || code == PCRE2_ERROR_UTF16_ERR2 || code == PCRE2_ERROR_UTF16_ERR3;
}

struct MatchDataFree
{
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree
{
    void operator()(pcre2_match_context *context) const { pcre2_match_context_free(context); }
};
struct JitStackFree
{
    void operator()(pcre2_jit_stack *stack) const { pcre2_jit_stack_free(stack); }
};

}  // namespace

// Copies the pattern in one pass, changing just the constructs that the two dialects read
// differently. The line-break setting has to stay in front, because PCRE2 accepts such settings
// only at the very start of a pattern.
QString RegexHelper::translatePattern(const QString &pattern, bool multiline)
{
    // Line breaks are CR, LF and CR LF, so that "$" in multi-line mode stops
    // before a CR LF and "." matches neither half, as in a script.
    QString out = QStringLiteral("(*ANYCRLF)");
    bool inClass = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        // Escapes are handled before the class check, so they are translated inside brackets too
        // and "\]" does not end a class.
        if (c == u'\\') {
            if (i + 1 >= n) {
                out += c;  // a trailing backslash: rejected, as in a script
                continue;
            }
            const QChar e = pattern.at(++i);
            if (e == u'u' && i + 4 < n && isHex(pattern.at(i + 1)) && isHex(pattern.at(i + 2))
                && isHex(pattern.at(i + 3)) && isHex(pattern.at(i + 4))) {
                out += QStringLiteral("\\x{") + pattern.mid(i + 1, 4) + u'}';
                i += 4;
            } else if (e == u'v') {
                out += QStringLiteral("\\x0B");  // vertical tab; PCRE's \v is a class
            } else if (e == u'x' && !(i + 2 < n && isHex(pattern.at(i + 1)) && isHex(pattern.at(i + 2)))) {
                // Without two hex digits the script reads a plain "x", while PCRE2 would still
                // read a character code. "\x4" therefore becomes "x4".
                out += u'x';
            } else if (e == u'u' || (isAsciiLetter(e) && !kScriptEscapes.contains(e))) {
                // Dropping the backslash keeps PCRE2 from giving the letter its own meaning: "\A"
                // would be an anchor and "\Q" would start a quotation, but here they must match
                // "A" and "Q".
                out += e;
            } else {
                out += c;
                out += e;
            }
            continue;
        }
        // Inside a class "$" and "[" are ordinary characters, so "[$]" must not have its "$"
        // rewritten below.
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            // PCRE2 takes a "]" right after "[" as a member of the class, so both empty forms have
            // to be replaced before a class is opened.
            if (QStringView(pattern).mid(i, 2) == u"[]") {
                out += QStringLiteral("(?!)");  // the empty class never matches
                i += 1;
                continue;
            }
            if (QStringView(pattern).mid(i, 3) == u"[^]") {
                out += QStringLiteral("[\\s\\S]");  // any character at all
                i += 2;
                continue;
            }
            inClass = true;
            out += c;
            if (i + 1 < n && pattern.at(i + 1) == u'^')
                out += pattern.at(++i);
            continue;
        }
        // Without multi-line mode PCRE2's "$" also matches before a final line break: "a$" would
        // match in "a\n", which "\z" prevents.
        if (c == u'$' && !multiline) {
            out += QStringLiteral("\\z");  // the very end, not before a final line break
            continue;
        }
        out += c;
    }
    return out;
}

bool RegexHelper::execute(const QString &pattern, const QString &subject, bool caseSensitive, bool multiline,
                          bool global, bool quoteMarker)
{
    // The old results go first, so that a pattern that fails to compile leaves no matches behind.
    // The pattern text is stored before compiling and stays readable through pattern() even when
    // it is rejected.
    m_offsets.clear();
    m_code.reset();
    m_groups = 0;
    m_pattern = quoteMarker ? QString(pattern).replace(QStringLiteral("#引号"), QStringLiteral("\"")) : pattern;
    m_hasExpression = true;
    m_subject = subject;

    uint32_t options = PCRE2_UTF;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    if (multiline)
        options |= PCRE2_MULTILINE;
    const QString translated = translatePattern(m_pattern, multiline);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.utf16()), static_cast<PCRE2_SIZE>(translated.size()),
                      options, &error, &errorOffset, nullptr);
    if (code == nullptr)
        return false;
    m_code.reset(code, pcre2_code_free);
    // The compiled form is faster; without it the interpreter gives the same answers.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    m_groups = static_cast<int>(groups);

    // Sized from the compiled pattern, so the offset vector has a start and end pair for group 0
    // and every capture group. The loop over stride below relies on that.
    const std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code, nullptr));
    const std::unique_ptr<pcre2_match_context, MatchContextFree> context(pcre2_match_context_create(nullptr));
    // Gives compiled matching up to 1 MiB for backtracking. If the stack cannot be made, matching
    // goes on with PCRE2's default one.
    const std::unique_ptr<pcre2_jit_stack, JitStackFree> stack(pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr));
    if (!data || !context)
        return false;
    if (stack)
        pcre2_jit_stack_assign(context.get(), nullptr, stack.get());

    const auto *text = reinterpret_cast<PCRE2_SPTR>(m_subject.utf16());
    const auto length = static_cast<PCRE2_SIZE>(m_subject.size());
    const qsizetype stride = 2 * (qsizetype(m_groups) + 1);
    uint32_t matchOptions = 0;
    qsizetype from = 0;
    // The bound includes the end of the subject, where an empty match is still possible: "x*" on
    // "ab" matches at 0, 1 and 2, then from becomes 3 and the loop ends.
    while (from <= m_subject.size()) {
        const int result =
            pcre2_match(code, text, length, static_cast<PCRE2_SIZE>(from), matchOptions, data.get(), context.get());
        // The first call has checked the whole subject; later ones start at a
        // character boundary of it. Checking again per match made the global
        // search quadratic.
        matchOptions = PCRE2_NO_UTF_CHECK;
        if (result == PCRE2_ERROR_NOMATCH || isUtf16Error(result))
            break;
        if (result < 0) {
            // The engine gave up: no answer, which is not "no match".
            m_offsets.clear();
            m_code.reset();
            m_groups = 0;
            return false;
        }
        const PCRE2_SIZE *vector = pcre2_get_ovector_pointer(data.get());
        // Appends one fixed-size record per match, with -1 for groups that took no part. "(a)(b)?"
        // on "ac" gives 0, 1, 0, 1, -1, -1.
        for (qsizetype i = 0; i < stride; ++i)
            m_offsets.append(vector[i] == PCRE2_UNSET ? qsizetype(-1) : static_cast<qsizetype>(vector[i]));
        if (!global)
            break;
        const qsizetype start = static_cast<qsizetype>(vector[0]);
        qsizetype next = static_cast<qsizetype>(vector[1]);
        // Without this step an empty match would be found at the same place forever.
        if (next <= start) {
            // After an empty match the search moves on by one whole character.
            next = start + 1;
            // A start between the halves of a surrogate pair would break the promise made by
            // PCRE2_NO_UTF_CHECK. After an empty match at 0 before a two-unit character, next goes
            // from 1 to 2.
            if (next < m_subject.size() && m_subject.at(next).isLowSurrogate()
                && m_subject.at(next - 1).isHighSurrogate())
                ++next;
        }
        from = next;
    }
    return true;
}

// Records are 2 * (m_groups + 1) long. With two groups, group 2 of the second match (index 1)
// starts at slot 1 * 6 + 4 = 10 and its end is in slot 11. Neither function checks its arguments,
// so callers must keep them in range.
qsizetype RegexHelper::startOf(qsizetype match, int group) const
{
    return m_offsets.at(match * 2 * (m_groups + 1) + 2 * group);
}

qsizetype RegexHelper::endOf(qsizetype match, int group) const
{
    return m_offsets.at(match * 2 * (m_groups + 1) + 2 * group + 1);
}

QString RegexHelper::groupText(qsizetype match, int group) const
{
    const qsizetype start = startOf(match, group);
    return start < 0 ? QString() : m_subject.mid(start, endOf(match, group) - start);
}

QString RegexHelper::pattern() const
{
    return m_hasExpression ? m_pattern : QString();
}

// Copies the text between matches and expands the replacement anew for each match. With no matches
// the whole subject comes back unchanged; a missing compiled pattern gives empty text.
QString RegexHelper::replace(const QString &replacement) const
{
    if (!m_hasExpression || !m_code)
        return {};
    const int groups = m_groups;
    QString out;
    qsizetype copied = 0;
    for (qsizetype match = 0; match < matchCount(); ++match) {
        const qsizetype start = startOf(match, 0);
        const qsizetype end = endOf(match, 0);
        out += QStringView(m_subject).mid(copied, start - copied);
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const QChar c = replacement.at(i);
            const QChar next = i + 1 < replacement.size() ? replacement.at(i + 1) : QChar();
            // A "$" with nothing after it is literal.
            if (c != u'$' || next.isNull()) {
                out += c;
            } else if (next == u'$') {
                out += u'$';
                ++i;
            } else if (next == u'&') {
                out += groupText(match, 0);
                ++i;
            } else if (next == u'`') {
                // Taken from the start of the subject, not from the previous match: replacing "b"
                // in "abc" with "$`" gives "aac".
                out += QStringView(m_subject).left(start);
                ++i;
            } else if (next == u'\'') {
                out += QStringView(m_subject).mid(end);
                ++i;
            } else if (next.isDigit() && next.unicode() < 128) {
                // Two digits when they name a group, else one; "$0" and groups
                // past the last stay literal.
                const int one = next.digitValue();
                const QChar third = i + 2 < replacement.size() ? replacement.at(i + 2) : QChar();
                const int two = (third.isDigit() && third.unicode() < 128) ? one * 10 + third.digitValue() : -1;
                // With 12 groups "$12" is group 12; with 3 groups it is group 1 followed by a
                // literal "2". "$01" also names group 1.
                if (two >= 1 && two <= groups) {
                    out += groupText(match, two);
                    i += 2;
                } else if (one >= 1 && one <= groups) {
                    out += groupText(match, one);
                    i += 1;
                } else {
                    out += c;
                }
            } else {
                out += c;
            }
        }
        copied = end;
    }
    out += QStringView(m_subject).mid(copied);
    return out;
}

int RegexHelper::matchCount() const
{
    return static_cast<int>(m_offsets.size() / (2 * (qsizetype(m_groups) + 1)));
}

QString RegexHelper::captured(int matchNumber, int group, int *position) const
{
    // Set before the checks, so every early return reports -1.
    if (position != nullptr)
        *position = -1;
    if (matchNumber < 1 || matchNumber > matchCount() || group < 0 || group > m_groups)
        return {};
    const qsizetype start = startOf(matchNumber - 1, group);
    if (start < 0)
        return {};
    // The stored offset counts UTF-16 units, so the text before the match is encoded to count its
    // bytes. In "中a" the match "a" has offset 1 but position 2.
    if (position != nullptr)
        *position = static_cast<int>(CodePages::toGbk(m_subject.left(start)).size());
    return groupText(matchNumber - 1, group);
}

QString RegexHelper::matchText(int matchNumber, int *position) const
{
    return captured(matchNumber, 0, position);
}

QString RegexHelper::subMatchText(int matchNumber, int subMatchNumber, int *position) const
{
    // Group 0 is valid for captured() and would return the whole match, so it is turned away here.
    if (subMatchNumber < 1) {
        if (position != nullptr)
            *position = -1;
        return {};
    }
    return captured(matchNumber, subMatchNumber, position);
}

int RegexHelper::subMatchCount() const
{
    return matchCount() == 0 ? 0 : m_groups;
}
