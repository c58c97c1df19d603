// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/render_command.h"
#include "app/headless_command.h"

#include "document/composition.h"
#include "document/composition_file.h"
#include "document/renderer.h"
#include "document/template_slot.h"
#include "export/animation_frames.h"
#include "export/picture_encoder.h"
#include "export/save_and_copy.h"
#include "export/sticker_export.h"
#include "export/transparent_sticker.h"
#include "runtime/new_file.h"
#include "runtime/own_picture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>

namespace {

// Draws a composition file into a picture, an animation or a platform sticker from the command
// line, with no window opened. parse turns the arguments into Options and refuses combinations
// that cannot work together; run then checks the caption list, loads the composition, fills its
// template slots and draws it once, or once for each row of the list that holds text. The suffix
// of the output name picks the Kind, and the Kind picks the drawing and encoding path. Refusals
// travel back as text, or as a ListRead for the caption list, and run alone turns them into a
// message and an exit code.
const char kUsage[] =
    "用法：pelmora render 工程.pelmora -o 输出.jpg|.png|.gif|.webp [--size 宽x高]\n"
    "                     [--transparent] [--caption1 文字] [--caption2 文字]\n"
    "      pelmora render 工程.pelmora -o 输出%d.png --captions 文字表.txt [--size 宽x高]\n"
    "\n"
    "不开窗口，把工程画成图片：.jpg 与“保存并复制”的图片相同，.png 与透明贴纸相同；\n"
    "画成动图：.gif 与“保存动图并复制”的动图相同，.webp 是同样的 WebP 动图。\n"
    "  --size 宽x高     与输出像素大小的两个框相同：0 为画布大小，负数为百分比（-50 为一半）\n"
    "  --transparent    .gif、.webp 画在透明底上，与“保存透明动图并复制”相同\n"
    "  --caption1/2     换掉第一行或第二行文字\n"
    "  --text 键=文字   填模板的文字槽：键是槽的名字，或文字按图层从下往上数的第几个（从 1 起）\n"
    "  --picture 键=图片 填模板的图片槽：键是槽的名字，或第几个图片槽；图片铺满槽的框，多出的裁掉\n"
    "  --captions 文件  每行一对文字，用 Tab 隔开；每行出一张图，输出名里的 %d 换成序号；\n"
    "                   第三列起依次填其余的文字\n"
    "      pelmora render 工程.pelmora --profile 平台 -o 输出.png|.webp|.gif\n"
    "                     [--border 像素] [--border-colour 颜色]\n"
    "  --profile 平台   画成聊天平台要的贴纸（大小、透明底、字节上限）：telegram、telegram-emoji、\n"
    "                   whatsapp、whatsapp-tray、signal、line、line-main、line-tab、discord、gif240；\n"
    "                   超过字节上限时先降质量或颜色，再缩小画面，改了什么写在 stderr 里；\n"
    "                   怎么压都超过上限时不写文件，退出码 3\n"
    "  --border 像素    贴纸外的描边，0 到 20 像素（whatsapp 默认 8）\n"
    "  --border-colour  描边的颜色，例如 white、#ff0000（默认白色）\n"
    "      pelmora render 动的工程.pelmora --profile 平台 -o 输出.webm|.png|.webp|.gif [--too-long cut|speed]\n"
    "                   会动的工程画成平台的动态贴纸：telegram 为 .webm（VP9），whatsapp 为 .webp 动图，\n"
    "                   signal、line、discord 的 .png 为 APNG；超过上限时依次降质量或颜色、帧率、画面大小\n"
    "  --too-long       一圈比平台允许的长时：cut 截成放得下的完整一圈（默认），speed 加快放完\n"
    "\n"
    "退出码：0 完成，2 用法不对，3 工程读不出来或被拒绝，4 输出写不进去。\n";

using HeadlessCommand::say;

// Hands the command's name, its help text and its exit code for misuse to the helper in
// HeadlessCommand, so run can return the result directly when parse refuses.
int usage(const QString &error)
{
    return HeadlessCommand::usage("render", error, kUsage, RenderCommand::Usage);
}

// Replaces the text of caption `number`. A composition without that caption is left as it was and
// false comes back, which putRow and run turn into a refusal.
bool setCaption(Composition &composition, int number, const QString &text)
{
    Composition::Item *item = composition.caption(number);
    if (item == nullptr)
        return false;
    item->text = text;
    return true;
}

}  // namespace

bool RenderCommand::asked(int argc, const char *const *argv)
{
    return HeadlessCommand::asked(argc, argv, "render");
}

// Walks the arguments once, filling Options, and checks combinations only after the walk, so
// options may come in any order. The first fault ends it with `error` set. Giving --size or -o
// twice keeps the last value, while --text and --picture pile up in the order given.
std::optional<RenderCommand::Options> RenderCommand::parse(const QStringList &arguments, QString &error)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Takes the argument after the current one and moves `i` onto it, so the loop does not
        // read it again. It is taken whatever it looks like, which is what lets --size accept
        // -50x-50 though it starts with a dash.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 后面少了值").arg(argument);
                return std::nullopt;
            }
            return arguments.at(++i);
        };
        if (argument == u"-o" || argument == u"--output") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            options.output = *v;
        } else if (argument == u"--size") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            options.size = sizeOf(*v);
            // sizeOf also accepts a lone number and uses it for both sides, so the separator is
            // asked for here: 240 is refused and 240x240 passes.
            if (!options.size || !v->contains(QRegularExpression(QStringLiteral("[xX×]")))) {
                error = QStringLiteral("--size 要写成 宽x高，例如 240x240");
                return std::nullopt;
            }
        } else if (argument == u"--transparent") {
            options.transparent = true;
        } else if (argument == u"--caption1" || argument == u"--caption2") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            (argument == u"--caption1" ? options.caption1 : options.caption2) = *v;
        } else if (argument == u"--text" || argument == u"--picture") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            const qsizetype equals = v->indexOf(QLatin1Char('='));
            // Refuses both a missing = and an empty key; fillSlots reads the first character of
            // the key and counts on there being one. Only the first = divides, so a=b=c gives the
            // key a and the value b=c.
            if (equals <= 0) {
                error = QStringLiteral("%1 要写成 键=%2")
                            .arg(argument, argument == u"--text" ? QStringLiteral("文字") : QStringLiteral("图片"));
                return std::nullopt;
            }
            (argument == u"--text" ? options.texts : options.pictures).append({v->left(equals), v->mid(equals + 1)});
        } else if (argument == u"--captions") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            options.captionsFile = *v;
        } else if (argument == u"--profile") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            // An unknown platform is refused here, with the known names listed, because later code
            // dereferences the result of looking the name up again without a check.
            if (!StickerProfile::platform(*v)) {
                QStringList names;
                for (const StickerProfile &profile : StickerProfile::platforms())
                    names << profile.name;
                error = QStringLiteral("没有「%1」这个平台，可以用：%2").arg(*v, names.join(QStringLiteral("、")));
                return std::nullopt;
            }
            options.profile = *v;
        } else if (argument == u"--border") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            bool ok = false;
            const int border = v->toInt(&ok);
            if (!ok || border < 0 || border > StickerProfile::kMaxBorder) {
                error = QStringLiteral("--border 要写 0 到 %1 的像素数").arg(StickerProfile::kMaxBorder);
                return std::nullopt;
            }
            options.border = border;
        } else if (argument == u"--border-colour" || argument == u"--border-color") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            const QColor colour = QColor::fromString(*v);
            if (!colour.isValid()) {
                error = QStringLiteral("--border-colour 不认识「%1」这个颜色").arg(*v);
                return std::nullopt;
            }
            options.borderColour = colour;
        } else if (argument == u"--too-long") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            if (*v == u"cut") {
                options.tooLong = StickerExport::TooLong::Cut;
            } else if (*v == u"speed") {
                options.tooLong = StickerExport::TooLong::Speed;
            } else {
                error = QStringLiteral("--too-long 只能是 cut 或 speed");
                return std::nullopt;
            }
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // A dash on its own is not an option and falls through to be taken as the input name.
            // Anything longer that starts with a dash and matched nothing above is refused rather
            // than read as a file.
            error = QStringLiteral("不认识的选项 %1").arg(argument);
            return std::nullopt;
        } else if (options.input.isEmpty()) {
            options.input = argument;
        } else {
            error = QStringLiteral("多了一个参数 %1").arg(argument);
            return std::nullopt;
        }
    }
    if (options.input.isEmpty()) {
        error = QStringLiteral("少了工程文件");
        return std::nullopt;
    }
    if (options.output.isEmpty()) {
        error = QStringLiteral("少了 -o 输出文件");
        return std::nullopt;
    }
    const std::optional<Kind> kind = kindOf(options.output);
    if (!kind) {
        error = QStringLiteral("输出文件要以 .jpg、.png、.gif、.webp 或 .webm 结尾");
        return std::nullopt;
    }
    // Without a platform there is no limit on the length of a loop for --too-long to act on, and
    // the plain animation path encodes only GIF and WebP, so .webm has nowhere to go.
    if (options.profile.isEmpty() && (options.tooLong || *kind == Kind::Webm)) {
        error = QStringLiteral("--too-long 和 .webm 只和 --profile 一起用");
        return std::nullopt;
    }
    if (options.profile.isEmpty() && (options.border || options.borderColour)) {
        error = QStringLiteral("--border、--border-colour 只和 --profile 一起用");
        return std::nullopt;
    }
    if (!options.profile.isEmpty()) {
        const StickerProfile profile = *StickerProfile::platform(options.profile);
        // A format passes when the platform takes it for still stickers or for moving ones. Which
        // of the two applies depends on the composition, which is not loaded yet, so renderOne
        // looks at that again.
        if (!profile.allows(formatOf(*kind)) && !profile.movesAs(formatOf(*kind))) {
            QStringList suffixes;
            for (const Encoder::Format format : profile.formats + profile.moving.formats) {
                const QString suffix = format == Encoder::Format::Png || format == Encoder::Format::Apng
                    ? QStringLiteral(".png")
                    : format == Encoder::Format::WebP ? QStringLiteral(".webp")
                    : format == Encoder::Format::Gif  ? QStringLiteral(".gif")
                    : format == Encoder::Format::Webm ? QStringLiteral(".webm")
                                                      : QStringLiteral(".jpg");
                // Still PNG and APNG share .png, and a format may stand in both lists, so a suffix
                // is named only once in the message.
                if (!suffixes.contains(suffix))
                    suffixes << suffix;
            }
            error = QStringLiteral("%1 的贴纸只能是 %2").arg(options.profile, suffixes.join(QStringLiteral("、")));
            return std::nullopt;
        }
        // Past this point a chosen profile means that `size` is unset; tooLarge in run then
        // answers BadInput for stickers, never Usage.
        if (options.size || options.transparent) {
            error = QStringLiteral("--profile 自己定大小和底色，不能和 --size、--transparent 一起用");
            return std::nullopt;
        }
    }
    if (options.transparent && !isAnimation(*kind)) {
        error = QStringLiteral("--transparent 只用于 .gif 和 .webp 动图");
        return std::nullopt;
    }
    if (!options.captionsFile.isEmpty()) {
        if (options.caption1 || options.caption2) {
            error = QStringLiteral("--captions 不能和 --caption1、--caption2 一起用");
            return std::nullopt;
        }
        // Asks numbered itself whether the name changes with the number, instead of looking for %d
        // in the text. For a%%d.png both results are a%d.png, so it is refused: each row would
        // overwrite the picture before it.
        if (numbered(options.output, 1) == numbered(options.output, 2)) {
            error = QStringLiteral("用 --captions 时输出文件名里要有 %d");
            return std::nullopt;
        }
    }
    return options;
}

// Splits a list held whole in memory and leaves out the blank lines. readCaptionPairs gives the
// same pairs from a device without holding all of it.
QList<QPair<QString, QString>> RenderCommand::captionPairs(const QByteArray &file)
{
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray &line : file.split('\n')) {
        if (const auto pair = captionPair(line))
            pairs.append(*pair);
    }
    return pairs;
}

// Gives a line's columns, or nothing for a blank line. One trailing carriage return is dropped so
// that files with Windows line ends leave none in the last column. Trimming serves only the test
// for blankness: spaces around the text are kept, and a line of tabs alone counts as blank.
std::optional<QStringList> RenderCommand::captionColumns(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text.split(QLatin1Char('\t'));
}

// Divides at the first tab only, so further tabs stay in the second text: a, b and c between tabs
// give a, and b with c still joined by its tab. Without a tab the second text is empty.
std::optional<QPair<QString, QString>> RenderCommand::captionPair(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return QPair<QString, QString>{text, QString()};
    return QPair<QString, QString>{text.left(tab), text.mid(tab + 1)};
}

// Runs readCaptionRows and folds each row back into a pair, joining the columns after the first
// with tabs again so that the result matches captionPair. A row has at least one column, since
// splitting a text gives at least one part.
RenderCommand::ListRead
RenderCommand::readCaptionPairs(QIODevice &file, const std::function<bool(const QPair<QString, QString> &)> &take,
                                qint64 *line)
{
    return readCaptionRows(
        file,
        [&take](const QStringList &row) {
            return take({row.at(0), row.size() > 1 ? row.mid(1).join(QLatin1Char('\t')) : QString()});
        },
        line);
}

// Reads the list piece by piece and hands each line that is not blank to `take`, which stops the
// reading by returning false. Lines are cut as bytes and decoded only when whole, so a character
// split between two pieces comes out right. `line` counts from 1 and includes blank lines, so
// after a refusal it names the line as an editor shows it.
RenderCommand::ListRead
RenderCommand::readCaptionRows(QIODevice &file, const std::function<bool(const QStringList &)> &take, qint64 *line)
{
    constexpr qint64 kPieceBytes = 64 * 1024;
    *line = 0;
    QByteArray pending;  // the start of a line whose end has not been read yet
    for (;;) {
        const QByteArray piece = file.read(kPieceBytes);
        // An empty read means the end only if the device says so; otherwise it is a failed read,
        // which must not pass for a shorter list.
        if (piece.isEmpty() && !file.atEnd())
            return ListRead::Unreadable;
        const bool last = piece.isEmpty();
        qsizetype from = 0;
        while (!last) {
            const qsizetype end = piece.indexOf('\n', from);
            if (end < 0)
                break;
            ++*line;
            // Measured before the bytes are added, so `pending` never grows past the limit. A line
            // of exactly kMaxCaptionLineBytes still passes; a carriage return at its end counts
            // towards it.
            if (pending.size() + (end - from) > kMaxCaptionLineBytes)
                return ListRead::LineTooLong;
            pending += QByteArrayView(piece).sliced(from, end - from);
            const auto row = captionColumns(pending);
            pending.clear();
            if (row && !take(*row))
                return ListRead::Stopped;
            from = end + 1;
        }
        if (last) {
            // With nothing pending the list ended in a line break or was empty, and no further
            // line is counted. Otherwise the last line has no line break and is handed over here.
            if (pending.isEmpty())
                return ListRead::Done;
            ++*line;
            const auto row = captionColumns(pending);
            return row && !take(*row) ? ListRead::Stopped : ListRead::Done;
        }
        // The tail of a piece is checked before its line break has been seen, so a huge file
        // without line breaks is refused early instead of being gathered in memory.
        if (pending.size() + (piece.size() - from) > kMaxCaptionLineBytes) {
            ++*line;
            return ListRead::LineTooLong;
        }
        pending += QByteArrayView(piece).sliced(from);
    }
}

// Reads two numbers with x, X or × between them, or one number that then serves for both: -50
// gives (-50, -50), 240x0 gives (240, 0). At most six digits are let through, so toInt cannot
// overflow.
std::optional<std::pair<int, int>> RenderCommand::sizeOf(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d{1,6})(?:[xX×](-?\\d{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int width = match.captured(1).toInt();
    return std::make_pair(width, match.hasCaptured(2) ? match.captured(2).toInt() : width);
}

// Goes by what follows the last dot, in any letter case, so OUT.PNG is a PNG. Nothing comes back
// for other suffixes, and parse refuses those.
std::optional<RenderCommand::Kind> RenderCommand::kindOf(const QString &output)
{
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg")
        return Kind::Jpeg;
    if (suffix == u"png")
        return Kind::Png;
    if (suffix == u"gif")
        return Kind::Gif;
    if (suffix == u"webp")
        return Kind::WebP;
    if (suffix == u"webm")
        return Kind::Webm;
    return std::nullopt;
}

// Kind knows only the suffix, so .png always becomes Png here, even when the sticker will move and
// be an APNG. The return after the switch serves a value outside the enum.
Encoder::Format RenderCommand::formatOf(Kind kind)
{
    switch (kind) {
    case Kind::Jpeg:
        return Encoder::Format::Jpeg;
    case Kind::Png:
        return Encoder::Format::Png;
    case Kind::Gif:
        return Encoder::Format::Gif;
    case Kind::WebP:
        return Encoder::Format::WebP;
    case Kind::Webm:
        return Encoder::Format::Webm;
    }
    return Encoder::Format::Png;
}

// The size goes into a copy, so the caller's composition keeps its own output size; this matters
// for --captions, where one composition is drawn again and again. A null picture is taken by run
// to mean that the size is too large.
QImage RenderCommand::picture(const Composition &composition, Kind kind, const std::optional<std::pair<int, int>> &size)
{
    // The program's own two pictures, through the same code as its buttons.
    Composition sized = composition;
    if (size)
        sized.outputSize = {size->first, size->second};
    return kind == Kind::Jpeg ? SaveAndCopy::picture(sized) : TransparentSticker::picture(sized);
}

// Sets the size on a copy, as picture does. Any kind other than Gif is encoded as WebP, so callers
// must ask isAnimation first.
QByteArray RenderCommand::animation(const Composition &composition, Kind kind, bool transparent,
                                    const std::optional<std::pair<int, int>> &size)
{
    Composition sized = composition;
    if (size)
        sized.outputSize = {size->first, size->second};
    return AnimationFrames::encode(sized,
                                   transparent ? AnimationFrames::Ground::Transparent : AnimationFrames::Ground::Own,
                                   kind == Kind::Gif ? Encoder::Format::Gif : Encoder::Format::WebP);
}

// Any kind other than Png becomes a JPEG. A failed JPEG encoding gives empty bytes, which
// renderOne reports as an output that could not be written.
QByteArray RenderCommand::encode(const QImage &picture, Kind kind)
{
    if (kind == Kind::Png)
        return TransparentSticker::encodePng(picture);
    QByteArray jpeg;
    if (!PictureEncoder::encodePicture(picture, PictureEncoder::Jpeg, QString(), jpeg, false))
        return {};
    return jpeg;
}

// Puts one row of the list into the composition: the first two columns into the two captions, the
// rest into the other texts. Missing columns among the first two count as empty, so a row with one
// column clears the second caption. Gives back empty text on success, or the message that stops
// the run.
QString RenderCommand::putRow(Composition &composition, const QStringList &row)
{
    if (!setCaption(composition, 1, row.value(0)) || !setCaption(composition, 2, row.value(1)))
        return QStringLiteral("工程里没有两行文字");
    QList<int> others;
    // The captions are text items too; they are left out here by comparing pointers, or the third
    // column would land on a caption that has just been set.
    for (const int id : TemplateSlot::textItems(composition))
        if (composition.caption(1) != composition.item(id) && composition.caption(2) != composition.item(id))
            others << id;
    // With four columns and one other text, 2 > 1 refuses the row and the message says 4 columns
    // against 3 texts. A row with a single column gives -1, which passes because the sizes are
    // signed. The check also keeps others.at below in range.
    if (row.size() - 2 > others.size())
        return QStringLiteral("这一行有 %1 列文字，工程里只有 %2 段文字").arg(row.size()).arg(others.size() + 2);
    for (qsizetype column = 2; column < row.size(); ++column)
        composition.item(others.at(column - 2))->text = row.at(column);
    return {};
}

// Fills the template's slots before any drawing. The defaults go in first so that the texts and
// pictures from the command line replace them, and among repeated keys the later one wins. Empty
// text means success; on a refusal the slots before the faulty one are already filled, so the
// composition should not be drawn.
QString RenderCommand::fillSlots(Composition &composition, const Options &options)
{
    TemplateSlot::fillDefaults(composition);
    for (const auto &[key, words] : options.texts) {
        const int id = TemplateSlot::textKey(composition, key);
        // An id of 0 means that no slot answers to the key. The message then calls a key starting
        // with a digit a position and any other a name; reading its first character relies on
        // parse having refused empty keys.
        if (id == 0)
            return key.at(0).isDigit() ? QStringLiteral("工程里没有第 %1 段文字").arg(key)
                                       : QStringLiteral("工程里没有叫「%1」的文字槽").arg(key);
        if (words.size() > CompositionFile::kMaxCaptionLength)
            return QStringLiteral("「%1」的文字太长了，最多 %2 个字").arg(key).arg(CompositionFile::kMaxCaptionLength);
        composition.item(id)->text = words;
    }
    for (const auto &[key, file] : options.pictures) {
        const int id = TemplateSlot::pictureKey(composition, key);
        if (id == 0)
            return key.at(0).isDigit() ? QStringLiteral("工程里没有第 %1 个图片槽").arg(key)
                                       : QStringLiteral("工程里没有叫「%1」的图片槽").arg(key);
        // The file is read and judged first, and its own refusal text is passed on; fillPicture
        // can still refuse a picture that was read well.
        const OwnPicture picture = OwnPicture::fromFile(file, QSize(), OwnPicture::Frames::Kept);
        if (!picture.accepted())
            return picture.refusalText();
        if (!TemplateSlot::fillPicture(composition, id, picture.picture, picture.bytes))
            return QStringLiteral("「%1」放不进图片槽「%2」").arg(file, key);
    }
    return {};
}

// Goes through the name once, turning %d into the number and %% into a single percent sign, and
// keeps any other percent sign, also one at the very end. With 3, a%%b%d.png becomes a%b3.png.
// Since what was written is not read again, %%d gives a plain %d and no number.
QString RenderCommand::numbered(const QString &output, int number)
{
    QString result;
    for (qsizetype i = 0; i < output.size(); ++i) {
        if (output.at(i) == u'%' && i + 1 < output.size()) {
            if (output.at(i + 1) == u'd') {
                result += QString::number(number);
                ++i;
                continue;
            }
            if (output.at(i + 1) == u'%') {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        result += output.at(i);
    }
    return result;
}

// Runs the whole command and returns its exit code. Everything that can be refused without drawing
// is looked at first: arguments, caption list, composition, slots. With --captions the first row
// that fails ends the run, and pictures already written for earlier rows stay.
int RenderCommand::run(int argc, char **argv)
{
    HeadlessCommand::quietQt();
    const QStringList arguments = HeadlessCommand::arguments(argc, argv);
    const HeadlessCommand::Application app(argv);

    if (HeadlessCommand::wantsHelp(arguments)) {
        // fputs and not printf, because the help text holds %d as plain text.
        std::fputs(kUsage, stdout);
        return Done;
    }
    QString error;
    const std::optional<Options> options = parse(arguments, error);
    if (!options)
        return usage(error);

    // A --captions file is gone through once before anything is drawn, so
    // that one without text, or with a line too long, leaves no picture behind.
    QFile captions(options->captionsFile);
    const auto listRefused = [&](ListRead read, qint64 line) {
        if (read == ListRead::LineTooLong)
            say(QStringLiteral("pelmora render：文字表「%1」第 %2 行太长了，一行最多 %3 字节")
                    .arg(options->captionsFile)
                    .arg(line)
                    .arg(kMaxCaptionLineBytes));
        else
            say(QStringLiteral("pelmora render：文字表「%1」读不出来").arg(options->captionsFile));
        return BadInput;
    };
    if (!options->captionsFile.isEmpty()) {
        if (!QFileInfo(captions).isFile() || !captions.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("pelmora render：文字表「%1」读不出来").arg(options->captionsFile));
            return BadInput;
        }
        bool anyText = false;
        qint64 line = 0;
        // Only notes that some line holds text. It never stops the reading, so the whole list is
        // checked for long lines and read errors, and this pass cannot end in Stopped.
        const auto note = [&anyText](const QPair<QString, QString> &) {
            anyText = true;
            return true;
        };
        const ListRead read = readCaptionPairs(captions, note, &line);
        if (read != ListRead::Done)
            return listRefused(read, line);
        if (!anyText) {
            say(QStringLiteral("pelmora render：文字表「%1」里没有文字").arg(options->captionsFile));
            return BadInput;
        }
    }

    const CompositionFile::Loaded loaded = CompositionFile::read(options->input);
    if (!loaded.ok()) {
        say(QStringLiteral("pelmora render：%1").arg(loaded.reason));
        return BadInput;
    }
    // Holds a value because parse refused names with an unknown suffix. Numbering the name later
    // does not change the kind.
    const Kind kind = *kindOf(options->output);

    // A --size past the limits is a usage fault; without one, the composition
    // itself (its canvas or its own size boxes) is what cannot be drawn.
    const auto tooLarge = [&options] {
        say(QStringLiteral("pelmora render：输出像素大小太大，画不出来"));
        return options->size ? Usage : BadInput;
    };
    // Draws one composition into one file and returns the exit code, having said what went wrong.
    // Both the single picture and each row of a list go through it.
    const auto renderOne = [&](const Composition &composition, const QString &output) {
        QByteArray bytes;
        if (!options->profile.isEmpty()) {
            StickerExport::Options choices;
            choices.border = options->border;
            choices.borderColour = options->borderColour;
            choices.tooLong = options->tooLong;
            const StickerProfile profile = *StickerProfile::platform(options->profile);
            // If the platform does not take the format for still stickers, parse let it through
            // for moving ones only, so a composition that does not move is refused before any
            // drawing.
            if (!profile.allows(formatOf(kind)) && !Renderer::moves(composition)) {
                say(QStringLiteral("pelmora render：%1：这个工程不会动，.%2 只用于动态贴纸")
                        .arg(options->profile, QFileInfo(output).suffix()));
                return BadInput;
            }
            const StickerExport::Result sticker = StickerExport::render(
                composition, *StickerProfile::platform(options->profile), formatOf(kind), choices);
            // Said before the result is looked at, so what was changed to fit the limit is told
            // for a finished sticker as well as for one that could not be made.
            if (!sticker.report.isEmpty())
                say(QStringLiteral("pelmora render：%1：%2").arg(options->profile, sticker.report));
            if (sticker.bytes.isEmpty()) {
                // A smallest size of zero is told as a picture too large to draw. Otherwise the
                // report above has already been given, and only the exit code is left to return.
                if (sticker.outcome.smallestBytes == 0)
                    return tooLarge();
                return BadInput;
            }
            bytes = sticker.bytes;
        } else if (isAnimation(kind)) {
            Composition sized = composition;
            if (options->size)
                sized.outputSize = {options->size->first, options->size->second};
            const auto ground =
                options->transparent ? AnimationFrames::Ground::Transparent : AnimationFrames::Ground::Own;
            // Asked before encoding, so that a size that cannot be drawn is told apart from an
            // encoding that failed: both would end in empty bytes, and those are reported as a
            // write failure.
            if (!AnimationFrames(sized, ground).isValid())
                return tooLarge();
            bytes = animation(composition, kind, options->transparent, options->size);
        } else {
            const QImage image = picture(composition, kind, options->size);
            if (image.isNull())
                return tooLarge();
            bytes = encode(image, kind);
        }
        // An OUT that is a symbolic link (into a shared folder, say) has the
        // file it points to written and stays a link. A link to nothing or to
        // anything but a file is refused rather than replaced by a file.
        QString written = output;
        if (const QFileInfo info(output); info.isSymLink()) {
            // canonicalFilePath follows the links to the end and is empty when nothing is there.
            // Replacing the file at that path leaves the link in place; the messages keep the name
            // the user typed.
            written = info.canonicalFilePath();
            if (written.isEmpty() || !QFileInfo(written).isFile()) {
                say(QStringLiteral("pelmora render：「%1」是个链接，可它指的不是一个文件，没有写").arg(output));
                return BadOutput;
            }
        }
        if (bytes.isEmpty() || !NewFile::replace(written, bytes)) {
            say(QStringLiteral("pelmora render：「%1」写不进去").arg(output));
            return BadOutput;
        }
        return Done;
    };

    Composition composition = loaded.composition;
    // Done once, ahead of the captions, so slot pictures are read a single time even for a long
    // list. --caption1, --caption2 and the list come later and therefore win over a --text that
    // names the same item.
    if (const QString problem = fillSlots(composition, *options); !problem.isEmpty()) {
        say(QStringLiteral("pelmora render：%1").arg(problem));
        return BadInput;
    }
    if (options->captionsFile.isEmpty()) {
        if ((options->caption1 && !setCaption(composition, 1, *options->caption1))
            || (options->caption2 && !setCaption(composition, 2, *options->caption2))) {
            say(QStringLiteral("pelmora render：工程里没有这一行文字"));
            return BadInput;
        }
        // The name is used as typed here: %d and %% are replaced only when a list is given.
        return renderOne(composition, options->output);
    }
    int code = Done;
    int number = 0;
    // Runs for each row that holds text. Returning false stops the reading, and `code` carries the
    // reason out, since ListRead says only that it stopped.
    const auto renderRow = [&](const QStringList &row) {
        if (const QString problem = putRow(composition, row); !problem.isEmpty()) {
            say(QStringLiteral("pelmora render：%1").arg(problem));
            code = BadInput;
            return false;
        }
        code = renderOne(composition, numbered(options->output, ++number));
        return code == Done;
    };
    qint64 line = 0;
    // The first pass left the file at its end, so it is rewound; without that the second pass
    // would find no rows and still end in Done. A failed rewind is treated like a failed read.
    const ListRead read = captions.seek(0) ? readCaptionRows(captions, renderRow, &line) : ListRead::Unreadable;
    if (read == ListRead::Stopped)
        return code;
    if (read != ListRead::Done)
        return listRefused(read, line);
    return Done;
}
