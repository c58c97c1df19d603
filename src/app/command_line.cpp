// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include "runtime/version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QList>

#include <cstdio>

namespace {

// A term and what it means: an option, an exit code.
struct Entry
{
    QString term;
    QString text;
};

// One part of the help. The description has no heading in the help; in the
// manual every part sits under its man(7) section name.
struct Section
{
    // Empty for the description, and helpText() then prints that part without a heading and
    // without indentation.
    QString heading;
    QString manHeading;
    // Each inner list is one paragraph, and each string in it is one finished line. Neither output
    // rewraps them, so line breaks are chosen here by hand.
    QList<QStringList> paragraphs;  // lines as they are printed
    QList<Entry> entries;
};

// Also stands in for the program's own name when parse() is given an empty list.
const QString kProgram = QStringLiteral("pelmora");
const QString kSummary = QStringLiteral("表情包制作小工具");
const QString kArguments = QStringLiteral("[选项] [文件…]");

// The parser and the printed option list both read these names, so a renamed option changes in
// both places at once.
struct OptionName
{
    QString shortName;
    QString longName;
};

const OptionName kHelp{QStringLiteral("h"), QStringLiteral("help")};
const OptionName kVersion{QStringLiteral("v"), QStringLiteral("version")};

// For kHelp this gives "-h, --help".
QString optionTerm(const OptionName &option)
{
    return QStringLiteral("-%1, --%2").arg(option.shortName, option.longName);
}

// The one source for both helpText() and manualPage(): they print the parts in this order, so a
// part added here appears in both. Paragraphs come before entries within a part.
QList<Section> sections()
{
    return {
        {QString(),
         QStringLiteral("DESCRIPTION"),
         {{QStringLiteral("Pelmora 表情包制作小工具：挑身体和表情，摆上画板，配两行字，"),
           QStringLiteral("按“保存并复制”就得到一张图片，同时放进剪贴板。")},
          {QStringLiteral("给出的图片文件（PNG、JPEG、GIF、WebP、BMP）摆到画板上，"),
           QStringLiteral("和粘贴自己的图片一样。同一个数据文件夹的 Pelmora 已经开着时，"),
           QStringLiteral("文件交给它，它的窗口回到最前面，不会再开一个。")},
          {QStringLiteral("另有 pelmora render 命令：不开窗口，把工程画成图片或动图"),
           QStringLiteral("（JPEG、PNG、GIF、WebP），用法见 pelmora render --help。")},
          {QStringLiteral("另有 pelmora serve 命令：不开窗口，在 HTTP 上把一个文件夹里的"),
           QStringLiteral("工程当模板出图，给聊天机器人用，用法见 pelmora serve --help。")},
          {QStringLiteral("另有 pelmora pack 命令：不开窗口，把贴纸包做成聊天平台能导入的"),
           QStringLiteral("文件（WhatsApp、Telegram、Signal、LINE、Discord），"),
           QStringLiteral("用法见 pelmora pack --help。")}},
         {}},
        {QStringLiteral("选项："),
         QStringLiteral("OPTIONS"),
         {},
         {{optionTerm(kHelp), QStringLiteral("显示这段说明后退出")},
          {optionTerm(kVersion), QStringLiteral("显示版本号后退出")}}},
        {QStringLiteral("文件："),
         QStringLiteral("FILES"),
         {{QStringLiteral("素材、图片和设置放在可执行文件旁边的 cache、config 文件夹里（便携版），"),
           QStringLiteral("安装版则放在 $XDG_DATA_HOME/pelmora（默认 ~/.local/share/pelmora）。")}},
         {}},
        {QStringLiteral("退出码："),
         QStringLiteral("EXIT STATUS"),
         {},
         {{QStringLiteral("0"), QStringLiteral("正常结束，或文件已交给正在运行的 Pelmora")},
          {QStringLiteral("1"), QStringLiteral("打不开窗口（没有图形显示），或正在运行的 Pelmora 没有回应")},
          {QStringLiteral("2"), QStringLiteral("命令行有误")}}},
    };
}

// Text for roff: a backslash is escaped, a minus sign is a minus (not a hyphen),
// and a line never starts with a control character.
QString roff(const QString &text)
{
    // The order of the steps matters. Backslashes are doubled up into \e first, because the later
    // steps add backslashes of their own that must stay as they are. "-h, --help" becomes "\-h,
    // \-\-help".
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    escaped.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    if (escaped.startsWith(QLatin1Char('.')) || escaped.startsWith(QLatin1Char('\'')))
        escaped.prepend(QStringLiteral("\\&"));
    return escaped;
}

// Writes UTF-8 whatever the locale is, and flushes so that the text is out before the caller goes
// on to exit.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

// argv[0] is passed on too, since the parser takes the first element as the program's name and not
// as an argument.
CommandLine CommandLine::parse(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parse(arguments);
}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Letters behind a single dash are separate short options: "-hv" means "-h -v".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help(QStringList{kHelp.shortName, kHelp.longName});
    const QCommandLineOption version(QStringList{kVersion.shortName, kVersion.longName});
    parser.addOption(help);
    parser.addOption(version);

    CommandLine line;
    // parse() only reports failure, whereas process() would print and end the program itself. The
    // result is kept and looked at after the help and version checks.
    const bool parsed = parser.parse(arguments.isEmpty() ? QStringList{kProgram} : arguments);
    // Asked for help or the version, the user gets it even beside a mistake.
    if (parser.isSet(help)) {
        line.m_request = Request::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.m_request = Request::Version;
        return line;
    }
    if (!parsed) {
        line.m_request = Request::Mistake;
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty()) {
            line.m_mistake = QStringLiteral("%1：命令行看不懂").arg(kProgram);
        } else {
            // Only the first unknown option is named. The parser gives names without dashes, so
            // they are put back by length: "x" is shown as "-x", "colour" as "--colour". With
            // compacted letters, "-xyz" is reported as "-x".
            const QString &name = unknown.first();
            const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            line.m_mistake = QStringLiteral("%1：没有 %2%3 这个选项").arg(kProgram, dashes, name);
        }
        return line;
    }
    // Relative names are resolved against the working directory at this moment, so the paths stay
    // right if they are used later or by another process.
    for (const QString &file : parser.positionalArguments())
        line.m_files.append(QFileInfo(file).absoluteFilePath());
    return line;
}

// No value means the program should go on and start. Otherwise the answer has already been printed
// and the value is the exit code to end with.
std::optional<int> CommandLine::answer() const
{
    switch (m_request) {
    case Request::Run:
        return std::nullopt;
    case Request::Help:
        print(stdout, helpText());
        return 0;
    case Request::Version:
        print(stdout, versionText());
        return 0;
    case Request::Mistake:
        // The mistake and the help go to stderr, so a script reading stdout gets nothing from a
        // failed call.
        print(stderr, m_mistake + QLatin1Char('\n') + helpText());
        return kMistakeExitCode;
    }
    return std::nullopt;
}

QString CommandLine::versionText()
{
    // PELMORA_VERSION has to be a string literal, because QStringLiteral builds its data at
    // compile time.
    return QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(PELMORA_VERSION));
}

QString CommandLine::helpText()
{
    QString text = QStringLiteral("用法：%1 %2\n").arg(kProgram, kArguments);
    for (const Section &section : sections()) {
        text += QLatin1Char('\n');
        QString indent;
        if (!section.heading.isEmpty()) {
            text += section.heading + QLatin1Char('\n');
            indent = QStringLiteral("  ");
        }
        // The blank line goes between paragraphs only; the one before the whole part is already
        // written above.
        for (qsizetype p = 0; p < section.paragraphs.size(); ++p) {
            if (p > 0)
                text += QLatin1Char('\n');
            for (const QString &line : section.paragraphs[p])
                text += indent + line + QLatin1Char('\n');
        }
        // The column is as wide as the part's longest term plus two spaces. For the options, "-v,
        // --version" has 13 characters, so texts start 15 after the indent and "-h, --help" is
        // padded with 5 spaces.
        qsizetype termWidth = 0;
        for (const Entry &entry : section.entries)
            termWidth = std::max(termWidth, entry.term.size());
        for (const Entry &entry : section.entries)
            text += indent + entry.term.leftJustified(termWidth + 2) + entry.text + QLatin1Char('\n');
    }
    return text;
}

// Builds the page as man(7) source. The date goes into the title line unescaped and between double
// quotes, so it must not contain one.
QString CommandLine::manualPage(const QString &date)
{
    QString page;
    page += QStringLiteral(".TH PELMORA 1 \"%1\" \"Pelmora %2\" \"User Commands\"\n")
                .arg(date, QStringLiteral(PELMORA_VERSION));
    page += QStringLiteral(".SH NAME\n%1 \\- %2\n").arg(kProgram, roff(kSummary));
    page += QStringLiteral(".SH SYNOPSIS\n.B %1\n%2\n").arg(kProgram, roff(kArguments));
    for (const Section &section : sections()) {
        // The quotes keep a heading of two words, such as EXIT STATUS, a single argument.
        page += QStringLiteral(".SH \"%1\"\n").arg(section.manHeading);
        for (qsizetype p = 0; p < section.paragraphs.size(); ++p) {
            if (p > 0)
                page += QStringLiteral(".PP\n");
            // Filling is off between .nf and .fi, otherwise roff would join the hand-broken lines
            // into one paragraph.
            page += QStringLiteral(".nf\n");
            for (const QString &line : section.paragraphs[p])
                page += roff(line) + QLatin1Char('\n');
            page += QStringLiteral(".fi\n");
        }
        // .TP takes the next line as the hanging tag and the line after it as the indented text,
        // so each entry must stay exactly these three lines.
        for (const Entry &entry : section.entries)
            page += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(entry.term), roff(entry.text));
    }
    return page;
}
