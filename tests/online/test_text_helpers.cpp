// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/text_helpers.h"

#include <QTest>

// Pins down the rules of three text functions with tables and direct checks: cutting text out
// between two markers, running a chain of search-and-replace pairs, and finding a needle without
// splitting a character. The _data slots feed one row at a time to the slot of the same name.
// Positions start at 1 in textBetween and replaceChain but at 0 in find. The case flags also point
// opposite ways: true ignores case in textBetween and find, yet makes replaceChain exact.
class TstTextHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textBetween_data();
    void textBetween();
    void replaceChain_data();
    void replaceChain();
    void releaseNotesCleanUp();
    void findStepsByWholeCharacters();
};

void TstTextHelpers::textBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("startPosition");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("expected");

    QTest::newRow("brackets") << "abc[x]def" << "[" << "]" << 1 << false << "x";
    QTest::newRow("end marker missing") << "abc[x]def" << "[" << "?" << 1 << false << "";
    QTest::newRow("start marker missing") << "abc[x]def" << "<" << "]" << 1 << false << "";
    // In a marker, #引号 stands for a double quote, so this start marker matches a bracket followed
    // by a quote.
    QTest::newRow("quote marker in start") << "a[x]b[\"y]c" << "[#引号" << "]" << 1 << false << "y";
    QTest::newRow("quote marker in end") << "k=\"v\";" << "k=#引号" << "#引号" << 1 << false << "v";
    QTest::newRow("markers adjacent") << "ab[]cd" << "[" << "]" << 1 << false << "";
    QTest::newRow("first occurrences only") << "[1][2]" << "[" << "]" << 1 << false << "1";
    // The ] at position 1 is ignored because the end marker is looked for only behind the start
    // marker, found at 3.
    QTest::newRow("end searched after start") << "]x[y]" << "[" << "]" << 1 << false << "y";
    // In [1][2] the brackets open at 1 and 4. Starting at 2 misses the first, so the next match
    // yields 2; starting at 4 still includes the bracket there.
    QTest::newRow("start position skips") << "[1][2]" << "[" << "]" << 2 << false << "2";
    QTest::newRow("start position on marker") << "[1][2]" << "[" << "]" << 4 << false << "2";
    QTest::newRow("start position 0 means 1") << "[1][2]" << "[" << "]" << 0 << false << "1";
    QTest::newRow("negative start means 1") << "[1][2]" << "[" << "]" << -5 << false << "1";
    QTest::newRow("start past the end") << "[1][2]" << "[" << "]" << 99 << false << "";
    QTest::newRow("case significant") << "<B>x</b>" << "<b>" << "</b>" << 1 << false << "";
    QTest::newRow("case ignored") << "<B>x</b>" << "<b>" << "</B>" << 1 << true << "x";
    QTest::newRow("only ascii letters fold") << "ÄxÄ" << "ä" << "ä" << 1 << true << "";
    QTest::newRow("chinese markers") << "前言【正文】后记" << "【" << "】" << 1 << false << "正文";
    // Counted in characters, 甲 is 1 and the first [ is 2, so a start of 3 passes it. Counting
    // bytes would put that [ at 3 or later and give 1.
    QTest::newRow("chinese positions count characters") << "甲[1]乙[2]" << "[" << "]" << 3 << false << "2";
    QTest::newRow("release notes markers")
        << "<div class=\"newfont_family\">Body<br />two<!-- 正文结束 --></div>"
        << "newfont_family#引号>" << "<!-- 正文结束 -->" << 1 << false << "Body<br />two";
}

void TstTextHelpers::textBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, startPosition);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, expected);

    const QString before = text;
    QCOMPARE(TextHelpers::textBetween(text, start, end, startPosition, ignoreCase), expected);
    QCOMPARE(text, before);
}

void TstTextHelpers::replaceChain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("startPosition");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("expected");

    const int all = TextHelpers::kEveryOccurrence;
    QTest::newRow("one pair") << "a-b-c" << all << 1 << false << QStringList{"-", "+"} << "a+b+c";
    QTest::newRow("count limits") << "a-b-c-d" << 2 << 1 << false << QStringList{"-", "+"} << "a+b+c-d";
    QTest::newRow("count zero replaces nothing") << "a-b" << 0 << 1 << false << QStringList{"-", "+"} << "a-b";
    // Positions 1 and 2 hold a and the first dash. The search skips them but they stay in the
    // result, which is the whole text and not just the part from 3.
    QTest::newRow("start position keeps the head") << "a-b-c" << all << 3 << false << QStringList{"-", "+"} << "a-b+c";
    QTest::newRow("start position 0 means 1") << "-a-" << all << 0 << false << QStringList{"-", "+"} << "+a+";
    QTest::newRow("start past the end") << "a-b" << all << 10 << false << QStringList{"-", "+"} << "a-b";
    QTest::newRow("case ignored by default") << "<BR>x<br>" << all << 1 << false << QStringList{"<br>", "|"} << "|x|";
    QTest::newRow("case significant") << "<BR>x<br>" << all << 1 << true << QStringList{"<br>", "|"} << "<BR>x|";
    // Each a is replaced once and the search goes on behind the inserted text; searching that text
    // again would never end.
    QTest::newRow("replaced text not searched again") << "aa" << all << 1 << false << QStringList{"a", "aa"} << "aaaa";
    // Each pair works on the result of the one before: abc, xbc, yc, z. Order matters, since xb
    // exists only after the first replacement.
    QTest::newRow("chain feeds the next pair") << "abc" << all << 1 << false
                                               << QStringList{"a", "x", "xb", "y", "yc", "z"} << "z";
    // An empty search string skips its pair without ending the chain, so b is still replaced.
    QTest::newRow("empty search changes nothing") << "abc" << all << 1 << false
                                                  << QStringList{"", "x", "b", "B"} << "aBc";
    QTest::newRow("deletion") << "a&nbsp;b&nbsp;" << all << 1 << false << QStringList{"&nbsp;", ""} << "ab";
    QTest::newRow("chinese text") << "你好，世界，你好" << 1 << 1 << false << QStringList{"你好", "您好"}
                                  << "您好，世界，你好";
    // Each pair has its own count of 1: the first dash and the first underscore are both replaced.
    QTest::newRow("count applies per pair") << "a-b_c-d_" << 1 << 1 << false
                                            << QStringList{"-", "+", "_", "="} << "a+b=c-d_";
}

void TstTextHelpers::replaceChain()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, startPosition);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, pairs);
    QFETCH(QString, expected);

    // Rows list only the pairs they need. Padding to ten strings keeps pairs[9] in range, and the
    // added empty searches change nothing.
    while (pairs.size() < 10)
        pairs.append(QString());
    const QString before = text;
    const QString result = TextHelpers::replaceChain(text, count, startPosition, caseSensitive,
                                                     pairs[0], pairs[1], pairs[2], pairs[3], pairs[4],
                                                     pairs[5], pairs[6], pairs[7], pairs[8], pairs[9]);
    QCOMPARE(result, expected);
    QCOMPARE(text, before);
}

void TstTextHelpers::releaseNotesCleanUp()
{
    // The release-notes clean-up: five pairs, every occurrence, letter case ignored.
    const auto cleanUp = [](const QString &body) {
        return TextHelpers::replaceChain(body, TextHelpers::kEveryOccurrence, 1, false,
                                         QStringLiteral("<div>"), QString(), QStringLiteral("</DIV>"),
                                         QStringLiteral("   "), QStringLiteral("<br />"),
                                         QStringLiteral("\r\n"), QStringLiteral("&nbsp;"), QString(),
                                         QStringLiteral("<wbr>"), QString());
    };
    QCOMPARE(cleanUp(QStringLiteral("Line one<br />Line two&nbsp;!</DIV>")),
             QStringLiteral("Line one\r\nLine two!   "));
    // The span tags belong to no pair and stay, which shows that this is a fixed list of
    // replacements and not general tag removal.
    QCOMPARE(cleanUp(QStringLiteral("<DIV>a<BR />b</div><WBR><span>c</span>")),
             QStringLiteral("a\r\nb   <span>c</span>"));
    // Only the first pair given: one replacement, the omitted pairs change nothing.
    QCOMPARE(TextHelpers::replaceChain(QStringLiteral("x<div>y"), TextHelpers::kEveryOccurrence, 1,
                                       false, QStringLiteral("<div>"), QStringLiteral("|")),
             QStringLiteral("x|y"));
}

void TstTextHelpers::findStepsByWholeCharacters()
{
    // U+1F600 is the surrogate pair D83D DE00; a needle made of the low half
    // alone must not be found inside the pair.
    const QString face = QString::fromUcs4(U"\U0001F600");
    // Indices count UTF-16 units: a is 0, the pair is 1 and 2, b is 3 and the lone low half is 4,
    // so the first check expects 4, not 2.
    const QString text = QStringLiteral("a") + face + QStringLiteral("b") + QChar(0xDE00);
    QCOMPARE(TextHelpers::find(text, QString(QChar(0xDE00)), 0, false), text.size() - 1);
    QCOMPARE(TextHelpers::find(text, face, 0, false), 1);
    QCOMPARE(TextHelpers::find(text, QStringLiteral("B"), 0, true), 3);
    QCOMPARE(TextHelpers::find(text, QStringLiteral("B"), 0, false), -1);
    QCOMPARE(TextHelpers::find(text, QStringLiteral("a"), 1, false), -1);
    // A start position inside the pair moves on to the next whole character.
    QCOMPARE(TextHelpers::textBetween(QStringLiteral("[") + face + QStringLiteral("]x]"),
                                      face.right(1), QStringLiteral("]")),
             QString());
    // Replacing the low halves would leave two unpaired high surrogates, so text that holds only
    // whole pairs has to come back unchanged.
    QCOMPARE(TextHelpers::replaceChain(face + face, TextHelpers::kEveryOccurrence, 1, true,
                                       QString(QChar(0xDE00)), QStringLiteral("?")),
             face + face);
}

QTEST_GUILESS_MAIN(TstTextHelpers)
#include "test_text_helpers.moc"
