// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pack_command.h"
#include "app/headless_command.h"

#include "export/pack_export.h"
#include "export/sticker_pack.h"

#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

// Goes to stdout when help is asked for and to stderr after a mistake. The platform names here are
// plain text, while parse() checks against PackExport, so a platform added there has to be added
// here by hand.
const char kUsage[] =
    "用法：pelmora pack 贴纸包文件夹|工程.pelmora|图片… --profile 平台 [--title 名字] [--author 作者] -o 输出\n"
    "\n"
    "不开窗口，把贴纸包或几个工程、图片做成聊天平台能导入的贴纸包，每张贴纸都压到平台的限制以内：\n"
    "  whatsapp   输出.wastickers（512×512 WebP，100 KB 以内，托盘图标 tray.png），3 到 30 张\n"
    "  telegram   输出文件夹，给贴纸机器人用（长边 512 的 PNG），1 到 120 张\n"
    "  signal     输出文件夹，给贴纸制作工具用（512×512 PNG，300 KB 以内），1 到 200 张\n"
    "  line       输出.zip，给创作者网站用（main.png、tab.png、01.png…），1 到 40 张\n"
    "  discord    输出文件夹（320×320 PNG），1 到 60 张\n"
    "  --title、--author  贴纸包的名字和作者（默认用贴纸包自己的）\n"
    "每个文件一行写在 stdout：文件名、大小、字节数、为了放进限制改了什么。\n"
    "输出文件夹要还不存在或是空的；有一张贴纸怎么压都放不进限制时什么都不写。\n"
    "\n"
    "退出码：0 完成，2 用法不对，3 输入读不出来或被拒绝，4 输出写不进去。\n";

using HeadlessCommand::say;

int usage(const QString &error)
{
    return HeadlessCommand::usage("pack", error, kUsage, PackCommand::Usage);
}

}  // namespace

bool PackCommand::asked(int argc, const char *const *argv)
{
    return HeadlessCommand::asked(argc, argv, "pack");
}

// One pass sorts the words into options and inputs, which may be mixed freely; a repeated option
// keeps its last value. The checks follow, and the first that fails sets the error and gives
// nullopt.
std::optional<PackCommand::Options> PackCommand::parse(const QStringList &arguments, QString &error)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Takes the word after the current option and moves i onto it, so the loop does not read
        // it again as an input. In "a.png -o out" the option at index 1 takes index 2. The value
        // may itself start with '-'.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 后面少了值").arg(argument);
                return std::nullopt;
            }
            return arguments.at(++i);
        };
        if (argument == u"-o" || argument == u"--output" || argument == u"--profile" || argument == u"--title"
            || argument == u"--author") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            // The argument reference still names the option here, although i already points at its
            // value.
            if (argument == u"--profile")
                options.platform = *v;
            else if (argument == u"--title")
                options.title = *v;
            else if (argument == u"--author")
                options.author = *v;
            else
                options.output = *v;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            error = QStringLiteral("不认识的选项 %1").arg(argument);
            return std::nullopt;
        } else {
            // A lone "-" also ends up here, because the option test above asks for more than one
            // character.
            options.inputs.append(argument);
        }
    }
    if (options.inputs.isEmpty()) {
        error = QStringLiteral("少了贴纸包或工程文件");
        return std::nullopt;
    }
    if (options.output.isEmpty()) {
        error = QStringLiteral("少了 -o 输出");
        return std::nullopt;
    }
    if (options.platform.isEmpty()) {
        error = QStringLiteral("少了 --profile 平台");
        return std::nullopt;
    }
    // run() dereferences the rules of this platform without a check of its own and relies on this
    // test.
    if (!PackExport::rules(options.platform)) {
        QStringList names;
        for (const PackExport::Rules &rules : PackExport::platforms())
            names << rules.name;
        error = QStringLiteral("没有「%1」这个平台的贴纸包，可以用：%2")
                    .arg(options.platform, names.join(QStringLiteral("、")));
        return std::nullopt;
    }
    // An option that was not given stays nullopt and passes. The length is QString's, in UTF-16
    // units, so a character outside the basic plane counts as two.
    for (const std::optional<QString> &text : {options.title, options.author}) {
        if (text && text->size() > PackExport::kMaxTitleLength) {
            error = QStringLiteral("--title、--author 最多 %1 个字").arg(PackExport::kMaxTitleLength);
            return std::nullopt;
        }
    }
    return options;
}

int PackCommand::run(int argc, char **argv)
{
    // Installed before the application is made, so that Qt's remarks during its start are filtered
    // too.
    HeadlessCommand::quietQt();
    const QStringList arguments = HeadlessCommand::arguments(argc, argv);
    const HeadlessCommand::Application app(argv);

    // Asked before parse(), which would otherwise reject a bare "pelmora pack --help" for having
    // no inputs.
    if (HeadlessCommand::wantsHelp(arguments)) {
        std::fputs(kUsage, stdout);
        return Done;
    }
    QString error;
    const std::optional<Options> options = parse(arguments, error);
    if (!options)
        return usage(error);
    const PackExport::Rules rules = *PackExport::rules(options->platform);

    PackExport::Input input;
    // Set by the first folder, which alone supplies title, author and tray; later folders only add
    // their stickers. A flag is used instead of testing for an empty title, so an untitled first
    // pack does not take its details from the second.
    bool named = false;
    for (const QString &path : options->inputs) {
        if (QFileInfo(path).isDir()) {
            const StickerPack::Loaded loaded = StickerPack::read(path);
            if (!loaded.pack) {
                say(QStringLiteral("pelmora pack：%1").arg(loaded.reason));
                return BadInput;
            }
            const std::optional<PackExport::Input> pack = PackExport::input(*loaded.pack, path, error);
            if (!pack) {
                say(QStringLiteral("pelmora pack：%1").arg(error));
                return BadInput;
            }
            if (!named) {
                input.title = pack->title;
                input.author = pack->author;
                input.tray = pack->tray;
                named = true;
            }
            input.stickers += pack->stickers;
            continue;
        }
        const std::optional<Composition> composition = StickerPack::composition(path, error);
        if (!composition) {
            say(QStringLiteral("pelmora pack：%1").arg(error));
            return BadInput;
        }
        // A single file becomes one sticker known by its file name, placed after those of the
        // inputs before it.
        input.stickers.append({*composition, QFileInfo(path).fileName(), {}});
    }
    // The title comes from --title, else from the first pack folder, else from the output's name:
    // "-o out/cats.zip" gives "cats". An explicitly empty --title counts as given and skips the
    // fallbacks.
    if (options->title)
        input.title = *options->title;
    else if (input.title.isEmpty())
        input.title = QFileInfo(options->output).completeBaseName();
    // The author follows the same order, but ends in a fixed name.
    if (options->author)
        input.author = *options->author;
    else if (input.author.isEmpty())
        input.author = QStringLiteral("Pelmora");

    // The whole pack is built in memory first, and write() is reached only with a good result. A
    // failed build counts as bad input and a failed write as bad output, so scripts can tell them
    // apart by the exit code.
    const PackExport::Result result = PackExport::build(input, rules.platform);
    if (!result.ok()) {
        say(QStringLiteral("pelmora pack：%1").arg(result.error));
        return BadInput;
    }
    if (!PackExport::write(result, rules.platform, options->output, error)) {
        say(QStringLiteral("pelmora pack：%1").arg(error));
        return BadOutput;
    }
    // Printed only after the write has succeeded, so a failed run leaves stdout empty. The rows
    // are UTF-8, while say() uses the locale's encoding.
    for (const PackExport::Row &row : result.rows) {
        const QByteArray line = PackExport::rowText(row).toUtf8() + '\n';
        std::fputs(line.constData(), stdout);
    }
    return Done;
}
