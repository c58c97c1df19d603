#include "online/regex_helper.h"

#include "runtime/code_pages.h"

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

}  // namespace

QString RegexHelper::translatePattern(const QString &pattern, bool multiline)
{
    // Line breaks are CR, LF and CR LF, so that "$" in multi-line mode stops
    // before a CR LF and "." matches neither half, as in a script.
    QString out = QStringLiteral("(*ANYCRLF)");
    bool inClass = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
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
                out += u'x';
            } else if (e == u'u' || (isAsciiLetter(e) && !kScriptEscapes.contains(e))) {
                out += e;
            } else {
                out += c;
                out += e;
            }
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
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
        if (c == u'$' && !multiline) {
            out += QStringLiteral("\\z");  // the very end, not before a final line break
            continue;
        }
        out += c;
    }
    return out;
}

bool RegexHelper::execute(const QString &pattern, const QString &subject, bool caseSensitive,
                          bool multiline, bool global, bool quoteMarker)
{
    m_matches.clear();
    m_pattern = quoteMarker ? QString(pattern).replace(QStringLiteral("#引号"), QStringLiteral("\""))
                            : pattern;
    m_hasExpression = true;
    m_subject = subject;

    QRegularExpression::PatternOptions options;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (multiline)
        options |= QRegularExpression::MultilineOption;
    m_expression = QRegularExpression(translatePattern(m_pattern, multiline), options);
    if (!m_expression.isValid())
        return false;

    qsizetype from = 0;
    while (from <= m_subject.size()) {
        QRegularExpressionMatch match = m_expression.match(m_subject, from);
        if (!match.hasMatch())
            break;
        m_matches.append(match);
        if (!global)
            break;
        qsizetype next = match.capturedEnd(0);
        if (next == match.capturedStart(0)) {
            // After an empty match the search moves on by one whole character.
            ++next;
            if (next < m_subject.size() && m_subject.at(next).isLowSurrogate()
                && m_subject.at(next - 1).isHighSurrogate())
                ++next;
        }
        from = next;
    }
    return true;
}

QString RegexHelper::pattern() const
{
    return m_hasExpression ? m_pattern : QString();
}

QString RegexHelper::replace(const QString &replacement) const
{
    if (!m_hasExpression || !m_expression.isValid())
        return {};
    const int groups = m_expression.captureCount();
    QString out;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &match : m_matches) {
        const qsizetype start = match.capturedStart(0);
        const qsizetype end = match.capturedEnd(0);
        out += QStringView(m_subject).mid(copied, start - copied);
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const QChar c = replacement.at(i);
            const QChar next = i + 1 < replacement.size() ? replacement.at(i + 1) : QChar();
            if (c != u'$' || next.isNull()) {
                out += c;
            } else if (next == u'$') {
                out += u'$';
                ++i;
            } else if (next == u'&') {
                out += match.captured(0);
                ++i;
            } else if (next == u'`') {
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
                if (two >= 1 && two <= groups) {
                    out += match.captured(two);
                    i += 2;
                } else if (one >= 1 && one <= groups) {
                    out += match.captured(one);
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
    return static_cast<int>(m_matches.size());
}

QString RegexHelper::captured(int matchNumber, int group, int *position) const
{
    if (position != nullptr)
        *position = -1;
    if (matchNumber < 1 || matchNumber > m_matches.size() || group < 0
        || group > m_expression.captureCount())
        return {};
    const QRegularExpressionMatch &match = m_matches.at(matchNumber - 1);
    const qsizetype start = match.capturedStart(group);
    if (start < 0)
        return {};
    if (position != nullptr)
        *position = static_cast<int>(CodePages::toGbk(m_subject.left(start)).size());
    return match.captured(group);
}

QString RegexHelper::matchText(int matchNumber, int *position) const
{
    return captured(matchNumber, 0, position);
}

QString RegexHelper::subMatchText(int matchNumber, int subMatchNumber, int *position) const
{
    if (subMatchNumber < 1) {
        if (position != nullptr)
            *position = -1;
        return {};
    }
    return captured(matchNumber, subMatchNumber, position);
}

int RegexHelper::subMatchCount() const
{
    return m_matches.isEmpty() ? 0 : m_expression.captureCount();
}
