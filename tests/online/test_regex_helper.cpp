// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/regex_helper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// The lazy ".+?" needs at least one character after "<meta" and cannot cross a line break.
// "[^\w]?" takes an opening quote if there is one, so sub-match 1 is the bare name: big5 from
// charset='big5'.
const QString kCharsetPattern = QStringLiteral("<meta.+?charset=[^\\w]?([-\\w]+)");

// Every match of the last execute as [match, sub-match 1, ...].
QJsonArray matchesOf(const RegexHelper &regex)
{
    // Numbers start at 1 for matches and sub-matches. A sub-match that took no part is added as an
    // empty string, which is why the node script turns undefined into ''; otherwise the two lists
    // could not be compared.
    QJsonArray all;
    for (int m = 1; m <= regex.matchCount(); ++m) {
        QJsonArray one{regex.matchText(m)};
        for (int s = 1; s <= regex.subMatchCount(); ++s)
            one.append(regex.subMatchText(m, s));
        all.append(one);
    }
    return all;
}

// Runs the same cases through node's RegExp: flags "i" unless caseSensitive,
// "m" when multiline, "g" when global, as the scripting object sets them.
const char *const kNodeScript = R"JS(
let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  const out = JSON.parse(input).map(c => {
    const flags = (c.caseSensitive ? '' : 'i') + (c.multiline ? 'm' : '') + (c.global ? 'g' : '');
    const re = new RegExp(c.pattern, flags);
    const matches = [];
    if (c.global) {
      for (const m of c.subject.matchAll(re)) matches.push(Array.from(m, v => v === undefined ? '' : v));
    } else {
      const m = re.exec(c.subject);
      if (m) matches.push(Array.from(m, v => v === undefined ? '' : v));
    }
    const replaced = c.subject.replace(new RegExp(c.pattern, flags), c.replacement);
    return { matches, replaced };
  });
  process.stdout.write(JSON.stringify(out));
});
)JS";

}  // namespace

// Qt Test finds the tests through the private slots, so a new test must be declared here to run. A
// slot ending in "_data" fills the table for the slot of the same name, which then runs once per
// row. Each test makes its own RegexHelper, so no results pass from one test to the next.
class TstRegexHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void charsetDeclarations_data();
    void charsetDeclarations();
    void flags();
    void quoteMarker();
    void rejectedPattern();
    void numberingAndMissingItems();
    void positionsAreCodePage936Bytes();
    void replaceReferences_data();
    void replaceReferences();
    void emptyMatchesAdvanceByOneCharacter();
    void copiesAreIndependent();
    void sameAsScriptRegExp();
    void everyMatchOfALongSubject();
    void engineLimitIsAFailure();
};

void TstRegexHelper::charsetDeclarations_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("charset");

    QTest::newRow("content attribute")
        << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
        << "gb2312";
    // The pattern is lower case, so this row depends on matching without regard to case; the
    // captured name keeps the case of the subject.
    QTest::newRow("upper case, quoted") << "<HTML><HEAD><META CHARSET=\"UTF-8\"></HEAD>" << "UTF-8";
    QTest::newRow("single quote") << "<meta charset='big5'>" << "big5";
    // The optional quote matches nothing here, and the hyphen inside the sub-match class keeps the
    // name whole up to the space.
    QTest::newRow("unquoted") << "<meta charset=windows-1252 >" << "windows-1252";
    // An empty charset column stands for "no match expected".
    QTest::newRow("none") << "<html><head><title>x</title></head>" << "";
    QTest::newRow("meta on another line") << "<meta name=x>\n<p>charset=utf-8</p>" << "";
}

void TstRegexHelper::charsetDeclarations()
{
    QFETCH(QString, subject);
    QFETCH(QString, charset);

    RegexHelper regex;
    // True means the search ran to its end, not that something was found: the rows without a
    // charset must return true as well.
    QVERIFY(regex.execute(kCharsetPattern, subject));
    QCOMPARE(regex.subMatchText(1, 1), charset);
    QCOMPARE(regex.matchCount(), charset.isEmpty() ? 0 : 1);
}

// The optional arguments of execute come in the order case-sensitive, multi-line, global. Left
// out, they give a search that ignores case, treats each line separately and collects every match.
void TstRegexHelper::flags()
{
    RegexHelper regex;
    QVERIFY(regex.execute(QStringLiteral("ab"), QStringLiteral("AB ab Ab")));
    QCOMPARE(regex.matchCount(), 3);
    QVERIFY(regex.execute(QStringLiteral("ab"), QStringLiteral("AB ab Ab"), true));
    QCOMPARE(regex.matchCount(), 1);
    QCOMPARE(regex.matchText(1), QStringLiteral("ab"));

    // "^" matches after "\n" and "$" before "\r", so the b between two CR LF pairs counts as a
    // whole line.
    QVERIFY(regex.execute(QStringLiteral("^b$"), QStringLiteral("a\r\nb\r\nc")));
    QCOMPARE(regex.matchCount(), 1);
    QVERIFY(regex.execute(QStringLiteral("^b$"), QStringLiteral("a\r\nb\r\nc"), false, false));
    QCOMPARE(regex.matchCount(), 0);
    // Without multi-line, "$" is the very end, not the place before a final line break.
    QVERIFY(regex.execute(QStringLiteral("c$"), QStringLiteral("abc\n"), false, false));
    QCOMPARE(regex.matchCount(), 0);

    QVERIFY(regex.execute(QStringLiteral("\\d"), QStringLiteral("1 2 3"), false, true, false));
    QCOMPARE(regex.matchCount(), 1);
    QCOMPARE(regex.matchText(1), QStringLiteral("1"));

    // "." stops at line breaks, "\w" is ASCII only.
    QVERIFY(regex.execute(QStringLiteral("a.b"), QStringLiteral("a\nb a\rb a-b")));
    QCOMPARE(matchesOf(regex), (QJsonArray{QJsonArray{"a-b"}}));
    QVERIFY(regex.execute(QStringLiteral("\\w+"), QStringLiteral("中文abc_1")));
    QCOMPARE(regex.matchText(1), QStringLiteral("abc_1"));
}

// The sixth argument of execute puts a double quote in place of each marker before the search, and
// pattern() then reports the changed text, not the text passed in.
void TstRegexHelper::quoteMarker()
{
    RegexHelper regex;
    QVERIFY(regex.execute(QStringLiteral("a#引号b"), QStringLiteral("xa\"by"), false, true, true, true));
    QCOMPARE(regex.pattern(), QStringLiteral("a\"b"));
    QCOMPARE(regex.matchText(1), QStringLiteral("a\"b"));
    // Without the flag the marker is searched literally.
    QVERIFY(regex.execute(QStringLiteral("a#引号b"), QStringLiteral("xa\"by")));
    QCOMPARE(regex.matchCount(), 0);
}

// Before the first execute, and after a failed one, the getters and replace give empty results
// instead of old ones.
void TstRegexHelper::rejectedPattern()
{
    RegexHelper regex;
    QCOMPARE(regex.pattern(), QString());
    QCOMPARE(regex.replace(QStringLiteral("x")), QString());
    // This successful search leaves a match behind, so the checks after the failed call show that
    // it was cleared.
    QVERIFY(regex.execute(QStringLiteral("b"), QStringLiteral("abc")));
    QCOMPARE(regex.matchCount(), 1);

    // A pattern that does not compile makes execute return false, yet pattern() still holds it.
    QVERIFY(!regex.execute(QStringLiteral("a(b"), QStringLiteral("a(b")));
    QCOMPARE(regex.pattern(), QStringLiteral("a(b"));
    QCOMPARE(regex.matchCount(), 0);
    QCOMPARE(regex.subMatchCount(), 0);
    QCOMPARE(regex.matchText(1), QString());
    // After a failure replace returns an empty string, not the subject. A valid pattern with no
    // match differs: it gives the subject back unchanged.
    QCOMPARE(regex.replace(QStringLiteral("x")), QString());

    // A repetition range with its bounds reversed is rejected, and so is the lone backslash that
    // ends the next pattern.
    QVERIFY(!regex.execute(QStringLiteral("x{2,1}"), QStringLiteral("xx")));
    QVERIFY(!regex.execute(QStringLiteral("ab\\"), QStringLiteral("ab\\")));
}

void TstRegexHelper::numberingAndMissingItems()
{
    RegexHelper regex;
    QVERIFY(regex.execute(QStringLiteral("(\\d)(x)?"), QStringLiteral("1x 2 3x")));
    QCOMPARE(regex.matchCount(), 3);
    QCOMPARE(regex.subMatchCount(), 2);
    QCOMPARE(regex.matchText(1), QStringLiteral("1x"));
    QCOMPARE(regex.matchText(3), QStringLiteral("3x"));
    QCOMPARE(regex.subMatchText(2, 1), QStringLiteral("2"));
    QCOMPARE(regex.subMatchText(2, 2), QString());  // did not take part
    // Numbers outside the range, including 0, give an empty string. Sub-match 0 is not another way
    // to ask for the whole match.
    QCOMPARE(regex.matchText(0), QString());
    QCOMPARE(regex.matchText(4), QString());
    QCOMPARE(regex.subMatchText(1, 0), QString());
    QCOMPARE(regex.subMatchText(1, 3), QString());
    QCOMPARE(regex.subMatchText(9, 1), QString());

    // The sub-match count comes from the matches, not from the pattern: it is 0 here although the
    // pattern has a group.
    QVERIFY(regex.execute(QStringLiteral("(q)"), QStringLiteral("abc")));
    QCOMPARE(regex.matchCount(), 0);
    QCOMPARE(regex.subMatchCount(), 0);
}

void TstRegexHelper::positionsAreCodePage936Bytes()
{
    // Positions count from 0. In the subject below the two leading characters fill bytes 0 to 3, a
    // is 4, b is 5, c is 6, the next Chinese character is 7 and 8, and the second b is 9.
    RegexHelper regex;
    // Each Chinese character is two bytes in code page 936.
    QVERIFY(regex.execute(QStringLiteral("b(c)|(z)"), QStringLiteral("中文abc中bc")));
    int position = 99;
    QCOMPARE(regex.matchText(1, &position), QStringLiteral("bc"));
    QCOMPARE(position, 5);
    QCOMPARE(regex.subMatchText(1, 1, &position), QStringLiteral("c"));
    QCOMPARE(position, 6);
    QCOMPARE(regex.matchText(2, &position), QStringLiteral("bc"));
    QCOMPARE(position, 9);
    // The second match came from the first alternative, so group 2 took no part and its position
    // is -1, the same answer as for a match that does not exist.
    QCOMPARE(regex.subMatchText(2, 2, &position), QString());
    QCOMPARE(position, -1);
    QCOMPARE(regex.matchText(3, &position), QString());
    QCOMPARE(position, -1);
}

void TstRegexHelper::replaceReferences_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("groups swapped") << "(\\w+)=(\\w+)" << "a=1, b=2" << true << "$2=$1" << "1=a, 2=b";
    QTest::newRow("first only") << "(\\w+)=(\\w+)" << "a=1, b=2" << false << "[$&]" << "[a=1], b=2";
    QTest::newRow("dollar sign") << "x" << "axb" << true << "$$" << "a$b";
    // At the x of "axb" the text before is "a" and the text after is "b", so x becomes "<a|b>"
    // between the untouched a and b.
    QTest::newRow("before and after") << "x" << "axb" << true << "<$`|$'>" << "a<a|b>b";
    // With one group neither $2 nor $0 names anything, so both stay in the result as written.
    QTest::newRow("group past the last stays") << "(x)" << "x" << true << "$2$0" << "$2$0";
    // The adjacent literals join to "$10|$11". Ten groups exist, so $10 is j, while $11 falls back
    // to $1 followed by the digit 1, giving a1.
    QTest::newRow("two digits when they name a group")
        << "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)" << "abcdefghij" << true << "$10|$1" "1" << "j|a1";
    QTest::newRow("one digit when two do not") << "(a)" << "a" << true << "$11" << "a1";
    QTest::newRow("empty replacement") << "\\s+" << "a b  c" << true << "" << "abc";
    QTest::newRow("no match keeps subject") << "q" << "abc" << true << "x" << "abc";
}

void TstRegexHelper::replaceReferences()
{
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(bool, global);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);

    RegexHelper regex;
    // replace takes only the replacement: the subject, the matches and the global choice come from
    // this call, which must therefore run first.
    QVERIFY(regex.execute(pattern, subject, false, true, global));
    QCOMPARE(regex.replace(replacement), expected);
}

void TstRegexHelper::emptyMatchesAdvanceByOneCharacter()
{
    RegexHelper regex;
    QVERIFY(regex.execute(QStringLiteral("x*"), QStringLiteral("axb")));
    // On "axb" the matches are empty at 0, "x" at 1, empty at 2 and empty at the end, 3. The extra
    // parentheses keep the macro from splitting its arguments at the commas.
    QCOMPARE(matchesOf(regex), (QJsonArray{QJsonArray{""}, QJsonArray{"x"}, QJsonArray{""}, QJsonArray{""}}));
    // After the empty match at 0 the search starts again at 1: no "a" from 0.
    QVERIFY(regex.execute(QStringLiteral("|a"), QStringLiteral("a")));
    QCOMPARE(regex.matchCount(), 2);
    QCOMPARE(regex.matchText(1), QString());
    QCOMPARE(regex.matchText(2), QString());
    // A surrogate pair counts as one character.
    const QString face = QString::fromUcs4(U"\U0001F600");
    // Two faces are four UTF-16 units. Stepping by whole characters gives empty matches at 0, 2
    // and 4; stepping by units would give five and cut a pair in half.
    QVERIFY(regex.execute(QStringLiteral("q*"), face + face));
    QCOMPARE(regex.matchCount(), 3);
}

void TstRegexHelper::copiesAreIndependent()
{
    RegexHelper first;
    QVERIFY(first.execute(QStringLiteral("(b)"), QStringLiteral("abc")));
    RegexHelper second = first;
    QVERIFY(first.execute(QStringLiteral("z"), QStringLiteral("xyz")));
    QCOMPARE(second.subMatchText(1, 1), QStringLiteral("b"));
    // The copy needs its own subject as well as its matches, or this replace would work on the
    // text the first object searched last.
    QCOMPARE(second.replace(QStringLiteral("[$1]")), QStringLiteral("a[b]c"));
    QCOMPARE(first.matchText(1), QStringLiteral("z"));
}

// All cases go to a single node process as one JSON array on standard input, and the answers come
// back in the same order, so they are paired by index.
void TstRegexHelper::sameAsScriptRegExp()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // scripts/install-deps.sh installs nodejs: a missing node is a broken set-up, not a skip.
    QVERIFY2(!node.isEmpty(), "node is not installed");

    struct Case
    {
        QString pattern;
        QString subject;
        bool caseSensitive;
        bool multiline;
        bool global;
        QString replacement;
    };
    const QList<Case> cases = {
        {kCharsetPattern, QStringLiteral("<META http-equiv=x content=\"text/html; CharSet=GB2312\">"), false, true, true, QStringLiteral("[$1]")},
        {kCharsetPattern, QStringLiteral("<meta charset=\"utf-8\"><meta charset=big5>"), false, true, true, QStringLiteral("<$1>")},
        {QStringLiteral("^(\\w+):\\s*(.*)$"), QStringLiteral("Host: a\r\nAccept: */*\r\nX:\r\n"), false, true, true, QStringLiteral("$2=$1")},
        {QStringLiteral("^a|b$"), QStringLiteral("ab\nab"), false, false, true, QStringLiteral("-")},
        {QStringLiteral("^a|b$"), QStringLiteral("ab\r\nab"), false, true, true, QStringLiteral("-")},
        {QStringLiteral("a.c"), QStringLiteral("abc a\nc a\rc a\tc"), false, true, true, QStringLiteral("($&)")},
        {QStringLiteral("(\\d+)-(\\d+)?"), QStringLiteral("10-20 30- 4-5"), true, true, true, QStringLiteral("$2:$1")},
        {QStringLiteral("x*"), QStringLiteral("axxbx"), false, true, true, QStringLiteral("|")},
        {QStringLiteral("(a)|(b)"), QStringLiteral("ab"), false, true, true, QStringLiteral("[$1,$2]")},
        {QStringLiteral("\\bcat\\b"), QStringLiteral("cat concat cat_ cat."), false, true, true, QStringLiteral("dog")},
        {QStringLiteral("[^]b|[]"), QStringLiteral("ab\nb"), false, true, true, QStringLiteral("#")},
        {QStringLiteral("\\u4e2d(\\u6587)"), QStringLiteral("中文中国中文"), false, true, true, QStringLiteral("$1")},
        {QStringLiteral("\\x41\\d"), QStringLiteral("A1 a2 B3"), false, true, true, QStringLiteral("_")},
        {QStringLiteral("(?:ab)+?c"), QStringLiteral("ababc abc"), true, true, false, QStringLiteral("<$&>")},
        {QStringLiteral("(?=b)\\w"), QStringLiteral("abcb"), false, true, true, QStringLiteral("$'")},
        {QStringLiteral("[a-c]{2,}"), QStringLiteral("ABCabcd a"), false, true, true, QStringLiteral("$`")},
        {QStringLiteral("(\\w)\\1"), QStringLiteral("aa bb cd"), false, true, true, QStringLiteral("$1$$")},
        {QStringLiteral("\\s+$"), QStringLiteral("trail   \n  "), false, false, true, QStringLiteral("")},
        {QStringLiteral("é"), QStringLiteral("É é"), false, true, true, QStringLiteral("e")},
    };

    QJsonArray input;
    for (const Case &c : cases) {
        // The keys must be the names the script reads from each case.
        input.append(QJsonObject{{"pattern", c.pattern}, {"subject", c.subject},
                                 {"caseSensitive", c.caseSensitive}, {"multiline", c.multiline},
                                 {"global", c.global}, {"replacement", c.replacement}});
    }
    QProcess process;
    process.start(node, {QStringLiteral("-e"), QString::fromUtf8(kNodeScript)});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    process.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    // The script does its work only when its input ends. Without this the process would keep
    // waiting and the next line would time out after 30 seconds.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QJsonArray expected = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    // Output that is not valid JSON parses to an empty array and is caught here, before the loop
    // indexes into it.
    QCOMPARE(expected.size(), cases.size());

    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        RegexHelper regex;
        QVERIFY2(regex.execute(c.pattern, c.subject, c.caseSensitive, c.multiline, c.global),
                 qPrintable(c.pattern));
        const QJsonObject script = expected.at(i).toObject();
        QVERIFY2(matchesOf(regex) == script.value("matches").toArray(),
                 qPrintable(c.pattern + QStringLiteral(" on ") + c.subject + QStringLiteral(": ")
                            + QString::fromUtf8(QJsonDocument(matchesOf(regex)).toJson(QJsonDocument::Compact))
                            + QStringLiteral(" vs ")
                            + QString::fromUtf8(QJsonDocument(script.value("matches").toArray()).toJson(QJsonDocument::Compact))));
        QCOMPARE(regex.replace(c.replacement), script.value("replaced").toString());
    }
}

void TstRegexHelper::everyMatchOfALongSubject()
{
    // Subjects long enough that a search re-checking the whole subject per
    // match would not end in the test's time (the figures are in bench/online).
    const QString letters(80000, u'a');
    RegexHelper regex;
    QVERIFY(regex.execute(QStringLiteral("a"), letters));
    QCOMPARE(regex.matchCount(), 80000);
    QCOMPARE(regex.matchText(80000), QStringLiteral("a"));
    QCOMPARE(regex.replace(QStringLiteral("b")), QString(80000, u'b'));

    // An empty match at every character and one at the end.
    const QString other(1000000, u'y');
    QVERIFY(regex.execute(QStringLiteral("x*"), other));
    QCOMPARE(regex.matchCount(), 1000001);
    // Neither a real position nor the -1 of a missing match, so the check shows that the value was
    // written.
    int position = -2;
    QCOMPARE(regex.matchText(1000001, &position), QString());
    // Each y is one byte in code page 936, so the byte position of the end equals the length.
    QCOMPARE(position, 1000000);
    // 1000000 kept letters plus 1000001 dashes.
    QCOMPARE(regex.replace(QStringLiteral("-")).size(), 2000001);
}

void TstRegexHelper::engineLimitIsAFailure()
{
    // Nested repetition that backtracks without end on a subject that nearly matches.
    RegexHelper regex;
    // The run of 40 letters can be divided between the two repetitions in 2^39 ways, and each
    // fails at the "!". The engine gives up first, which must be reported as false, not as "no
    // match".
    const QString subject = QString(40, u'a') + u'!';
    QVERIFY(!regex.execute(QStringLiteral("^(a+)+$"), subject));
    QCOMPARE(regex.matchCount(), 0);
    QCOMPARE(regex.replace(QStringLiteral("z")), QString());
    // The same pattern on a subject that matches at once still works.
    QVERIFY(regex.execute(QStringLiteral("^(a+)+$"), QString(40, u'a')));
    QCOMPARE(regex.matchCount(), 1);
}

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstRegexHelper)
#include "test_regex_helper.moc"
