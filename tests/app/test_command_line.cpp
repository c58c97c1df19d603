// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"
#include "runtime/version.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

namespace {

// Columns a line takes in a terminal: East Asian characters take two.
int columns(const QString &line)
{
    // The width is a sum over UTF-16 code units, with everything from U+2E80 up counted as two.
    // The fullwidth colon is above that limit too, so "用法：pelmora " comes to 3 * 2 + 8 = 14.
    int width = 0;
    for (const QChar c : line)
        width += c.unicode() >= 0x2e80 ? 2 : 1;
    return width;
}

// Joins the name to the current directory without tidying it: ".." stays in the result, so a row
// that expects a resolved path has to pass this through QDir::cleanPath itself.
QString cwd(const QString &name)
{
    return QDir::current().absoluteFilePath(name);
}

}  // namespace

// What the command line asks for, and the one text that --help and the manual
// page are both made from.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        // Each row streams its values in the order of these four columns. An empty mistakeNames
        // means that no message at all is expected.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("request");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("mistakeNames");

        // Requests travel through the table as int, so parse() casts the parsed request the same
        // way before comparing.
        const int run = int(CommandLine::Request::Run);
        const int help = int(CommandLine::Request::Help);
        const int version = int(CommandLine::Request::Version);
        const int mistake = int(CommandLine::Request::Mistake);
        QTest::newRow("nothing") << QStringList() << run << QStringList() << QString();
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << help << QStringList() << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << help << QStringList() << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version << QStringList() << QString();
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version << QStringList() << QString();
        // Help wins over the file, and the file is then not reported either.
        QTest::newRow("help beside a file")
            << QStringList{QStringLiteral("a.png"), QStringLiteral("--help")} << help << QStringList() << QString();
        // The unknown option comes first and help still wins, so parsing cannot settle on the
        // first mistake it meets. The mistake text must be empty here as well.
        QTest::newRow("help beside a mistake")
            << QStringList{QStringLiteral("--bogus"), QStringLiteral("-h")} << help << QStringList() << QString();
        QTest::newRow("unknown long option")
            << QStringList{QStringLiteral("--bogus")} << mistake << QStringList() << QStringLiteral("--bogus");
        QTest::newRow("unknown short option") << QStringList{QStringLiteral("a.png"), QStringLiteral("-x")} << mistake
                                              << QStringList() << QStringLiteral("-x");
        // Qt's own options are not the program's: a file of that name comes after "--".
        QTest::newRow("a Qt option") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << mistake
                                     << QStringList() << QStringLiteral("-p");
        // Order is kept, an absolute name passes unchanged, and ".." is resolved: from /work/t,
        // "../d.gif" is expected as /work/d.gif.
        QTest::newRow("files, relative and absolute")
            << QStringList{QStringLiteral("a.png"), QStringLiteral("/pictures/b c.jpg"), QStringLiteral("../d.gif")}
            << run
            << QStringList{cwd(QStringLiteral("a.png")), QStringLiteral("/pictures/b c.jpg"),
                           QDir::cleanPath(cwd(QStringLiteral("../d.gif")))}
            << QString();
        // After "--" even "--help" is a file name, and the "--" itself does not appear among the
        // files.
        QTest::newRow("files after --") << QStringList{QStringLiteral("--"), QStringLiteral("-odd.png"),
                                                       QStringLiteral("--help")}
                                        << run
                                        << QStringList{cwd(QStringLiteral("-odd.png")), cwd(QStringLiteral("--help"))}
                                        << QString();
        QTest::newRow("Chinese name") << QStringList{QStringLiteral("表情/猫.png")} << run
                                      << QStringList{cwd(QStringLiteral("表情/猫.png"))} << QString();
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QFETCH(QStringList, files);
        QFETCH(QString, mistakeNames);

        // The program name goes in front because the list is laid out like argv; none of the rows
        // expects it back as a file.
        const CommandLine line = CommandLine::parse(QStringList{QStringLiteral("pelmora")} + arguments);
        QCOMPARE(int(line.request()), request);
        QCOMPARE(line.files(), files);
        if (mistakeNames.isEmpty()) {
            QVERIFY(line.mistake().isEmpty());
        } else {
            // The spaces on both sides make this a match on the whole option. For "-platform" the
            // message has to contain " -p ", which a message naming " -platform " would not
            // satisfy.
            QVERIFY2(line.mistake().contains(QLatin1Char(' ') + mistakeNames + QLatin1Char(' ')),
                     qPrintable(line.mistake()));
            QVERIFY(!line.mistake().contains(QLatin1Char('\n')));
        }
    }

    void argvIsReadAsUtf8()
    {
        // The byte array must stay alive as long as argv, which only points into it. The array has
        // no closing null pointer, so the count of 2 is what bounds it.
        const QByteArray name = QStringLiteral("/图片/猫.png").toUtf8();
        const char *argv[] = {"pelmora", name.constData()};
        const CommandLine line = CommandLine::parse(2, argv);
        QCOMPARE(line.files(), QStringList{QStringLiteral("/图片/猫.png")});
    }

    void helpNamesEveryOptionAndFitsATerminal()
    {
        const QString help = CommandLine::helpText();
        QVERIFY(help.startsWith(QStringLiteral("用法：pelmora ")));
        for (const char *option : {"-h, --help", "-v, --version"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
        // Every option the help names is one the parser takes.
        static const QRegularExpression optionName(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
        // The lookbehind stops a match from starting inside a word or at the second dash of a long
        // option, so "-h, --help" yields "-h" and "--help" but not "-help". A bare "--" is passed
        // over because a letter must follow.
        for (const QRegularExpressionMatch &match : optionName.globalMatch(help)) {
            const CommandLine line = CommandLine::parse({QStringLiteral("pelmora"), match.captured(1)});
            QVERIFY2(line.request() != CommandLine::Request::Mistake, qPrintable(match.captured(1)));
        }
        // The limit of 79 leaves the last column of an 80-column terminal free.
        for (const QString &line : help.split(QLatin1Char('\n')))
            QVERIFY2(columns(line) <= 79, qPrintable(line));
        QCOMPARE(CommandLine::versionText(), QStringLiteral("pelmora " PELMORA_VERSION "\n"));
    }

    // The manual holds every line of the help's prose and every option, and each
    // line fits the page (groff cannot break Chinese text: a longer line would run over).
    void manualPageIsMadeFromTheHelp()
    {
        // The date is passed in, so the page does not depend on the day of the run and its .TH
        // line can be compared literally.
        const QString page = CommandLine::manualPage(QStringLiteral("2026-12-16"));
        const QStringList lines = page.split(QLatin1Char('\n'));
        QVERIFY(page.startsWith(QStringLiteral(".TH PELMORA 1 \"2026-12-16\" \"Pelmora " PELMORA_VERSION "\"")));
        QVERIFY(lines.contains(QStringLiteral("pelmora \\- 表情包制作小工具")));
        // This looks for whole lines, not substrings: a heading with other text on its line would
        // fail, and so would one quoted differently.
        for (const char *section : {".SH NAME", ".SH SYNOPSIS", ".SH \"DESCRIPTION\"", ".SH \"OPTIONS\""})
            QVERIFY2(lines.contains(QLatin1String(section)), section);
        // In the page itself each dash is written as a backslash and a dash, which groff prints as
        // a plain minus that can be copied into a shell.
        QVERIFY(lines.contains(QStringLiteral(".B \\-h, \\-\\-help")));
        QVERIFY(lines.contains(QStringLiteral(".B \\-v, \\-\\-version")));

        const QString help = CommandLine::helpText();
        int prose = 0;
        // The first line, the usage line, is skipped. The rest are compared without the
        // indentation they have in the help.
        for (QString line : help.split(QLatin1Char('\n')).mid(1)) {
            line = line.trimmed();
            // Headings and list entries are the manual's own macros.
            if (line.isEmpty() || line.endsWith(QStringLiteral("：")) || line.startsWith(QLatin1Char('-'))
                || line.at(0).isDigit())
                continue;
            // Prose dashes are escaped in the page too, so "a-b" in the help is looked up as
            // "a\-b".
            QString roff = line;
            roff.replace(QLatin1Char('-'), QStringLiteral("\\-"));
            QVERIFY2(lines.contains(roff), qPrintable(line));
            // The width is taken from the unescaped line, since the added backslashes take no
            // column on the printed page.
            QVERIFY2(columns(line) <= 72, qPrintable(line));
            ++prose;
        }
        // Without this minimum the loop could skip every line and the test would pass having
        // compared nothing.
        QVERIFY(prose >= 5);
        // Only requests and text: no line of text starts as a request would.
        static const QRegularExpression request(QStringLiteral("^\\.(TH|SH|B|PP|TP|nf|fi)( |$)"));
        // groff reads a line that starts with a dot or an apostrophe as a request, so prose
        // starting that way would vanish from the page. ".PP" passes, ".png" does not, and an
        // apostrophe always fails because the pattern demands a dot.
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
                QVERIFY2(request.match(line).hasMatch(), qPrintable(line));
        }
    }
};

// Text and paths need no more than a core application, so this test runs without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
