// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/pack_export.h"

#include "document/renderer.h"
#include "export/byte_budget.h"
#include "export/sticker_export.h"
#include "export/sticker_profile.h"
#include "runtime/new_file.h"
#include "runtime/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using Platform = PackExport::Platform;

// Counts 1024 bytes to the KB and keeps one decimal, so 1536 bytes give "1.5 KB".
QString kb(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString suffixOf(Encoder::Format format)
{
    switch (format) {
    case Encoder::Format::WebP:
        return QStringLiteral(".webp");
    case Encoder::Format::Gif:
        return QStringLiteral(".gif");
    case Encoder::Format::Jpeg:
        return QStringLiteral(".jpg");
    case Encoder::Format::Webm:
        return QStringLiteral(".webm");
    // An animated PNG is still a PNG file, so both take the suffix after the switch.
    case Encoder::Format::Png:
    case Encoder::Format::Apng:
        break;
    }
    return QStringLiteral(".png");
}

// The platform's own name, for the user.
QString shownName(Platform platform)
{
    switch (platform) {
    case Platform::Telegram:
        return QStringLiteral("Telegram");
    case Platform::WhatsApp:
        return QStringLiteral("WhatsApp");
    case Platform::Signal:
        return QStringLiteral("Signal");
    case Platform::Line:
        return QStringLiteral("LINE");
    case Platform::Discord:
        return QStringLiteral("Discord");
    }
    return {};
}

// What make() hands back: either bytes with their row, or an error alone. Callers test the error
// before they touch the rest.
struct Made
{
    QByteArray bytes;
    PackExport::Row row;
    QString error;
};

// The format a sticker of the profile takes: the moving stickers' first for
// one that moves, where the platform has moving stickers.
Encoder::Format formatFor(const StickerProfile &profile, bool moves)
{
    // A still sticker, or a moving one without moving formats, takes the first of the still
    // formats, so that list must not be empty.
    return moves && !profile.moving.formats.isEmpty() ? profile.moving.formats.first() : profile.formats.first();
}

// One picture of the export through its profile; a moving one as the
// platform's moving sticker, or at rest where the profile has none.
Made make(const Composition &composition, const QString &profileName, const QString &file, bool moves)
{
    // The name must be one StickerProfile knows, since the optional is dereferenced directly.
    const StickerProfile profile = *StickerProfile::platform(profileName);
    // build() picks a sticker's suffix with the same function and arguments, which keeps the file
    // name in step with the bytes rendered here.
    const Encoder::Format format = formatFor(profile, moves);
    const StickerExport::Result result = StickerExport::render(composition, profile, format);
    Made made;
    // Empty bytes are the sign of failure; the report says why when there is one, and a general
    // message stands in otherwise.
    if (result.bytes.isEmpty()) {
        made.error = result.report.isEmpty() ? QStringLiteral("画不出来") : result.report;
        return made;
    }
    made.bytes = result.bytes;
    made.row.file = file;
    made.row.size = result.outcome.size;
    made.row.bytes = result.bytes.size();
    // The note about movement goes in front of what the budget gave up. A moving sticker therefore
    // has at least that note, and 不用改 is left for still ones that lost nothing. A duration of 1250
    // ms is shown as 1.25 秒.
    QStringList changes = ByteBudget::changes(result.outcome);
    if (moves && profile.moving.formats.isEmpty())
        changes.prepend(QStringLiteral("动图只取静止的画面"));
    else if (moves)
        changes.prepend(QStringLiteral("动图 %1 帧 %2 秒")
                            .arg(result.frames)
                            .arg(double(result.outcome.durationMs) / 1000.0, 0, 'f', 2));
    made.row.change = changes.isEmpty() ? QStringLiteral("不用改") : changes.join(QStringLiteral("，"));
    return made;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to it stay
// valid. The two numbers in a row are the fewest and the most stickers. A new platform needs a row
// here, a name in shownName() and a case in build().
const QList<PackExport::Rules> &PackExport::platforms()
{
    // clang-format off
    static const QList<Rules> table = {
        // platform           name        profile     stickers  mixes  archive
        {Platform::Telegram, QStringLiteral("telegram"), QStringLiteral("telegram"), 1, 120, true,  false},
        {Platform::WhatsApp, QStringLiteral("whatsapp"), QStringLiteral("whatsapp"), 3, 30,  false, true},
        {Platform::Signal,   QStringLiteral("signal"),   QStringLiteral("signal"),   1, 200, true,  false},
        {Platform::Line,     QStringLiteral("line"),     QStringLiteral("line"),     1, 40,  false, true},
        {Platform::Discord,  QStringLiteral("discord"),  QStringLiteral("discord"),  1, 60,  true,  false},
    };
    // clang-format on
    return table;
}

// The match is exact, case included: "telegram" is found, "Telegram" gives nullopt.
std::optional<PackExport::Rules> PackExport::rules(const QString &name)
{
    for (const Rules &rules : platforms()) {
        if (rules.name == name)
            return rules;
    }
    return std::nullopt;
}

// Each Platform value must have its row in the table, as running past the loop is undefined
// behaviour.
PackExport::Rules PackExport::rules(Platform platform)
{
    for (const Rules &rules : platforms()) {
        if (rules.platform == platform)
            return rules;
    }
    Q_UNREACHABLE();
}

// Loads the compositions in the pack's order, which later becomes their numbering in the export.
// The first one that fails ends the work with its reason; `reason` is left alone on success.
std::optional<PackExport::Input> PackExport::input(const StickerPack &pack, const QString &folder, QString &reason)
{
    Input input;
    input.title = pack.name;
    input.author = pack.author;
    const QDir dir(folder);
    for (const StickerPack::Sticker &sticker : pack.stickers) {
        QString why;
        const std::optional<Composition> composition = StickerPack::composition(dir.filePath(sticker.file), why);
        if (!composition) {
            reason = QStringLiteral("贴纸「%1」用不了：%2").arg(sticker.file, why);
            return std::nullopt;
        }
        input.stickers.append({*composition, sticker.file, sticker.emoji});
    }
    // No tray name leaves input.tray unset, and build() then uses the first sticker. A tray that
    // is named but cannot be loaded is an error, not a cause to fall back.
    if (!pack.tray.isEmpty()) {
        QString why;
        input.tray = StickerPack::composition(dir.filePath(pack.tray), why);
        if (!input.tray) {
            reason = QStringLiteral("托盘图标「%1」用不了：%2").arg(pack.tray, why);
            return std::nullopt;
        }
    }
    return input;
}

// Checks that need no rendering come first, then the stickers are rendered in order, then the
// platform's extra files are added. A failure on the way empties files and rows, so the result is
// a whole export or just an error.
PackExport::Result PackExport::build(const Input &input, Platform platform)
{
    const Rules rules = PackExport::rules(platform);
    const QString shown = shownName(platform);
    Result result;
    const auto count = input.stickers.size();
    // Every platform asks for at least one sticker, so an empty pack ends here and taking the
    // first sticker as the tray further down is valid.
    if (count < rules.minStickers || count > rules.maxStickers) {
        result.error = QStringLiteral("%1 的贴纸包要 %2 到 %3 张贴纸，这里有 %4 张")
                           .arg(shown)
                           .arg(rules.minStickers)
                           .arg(rules.maxStickers)
                           .arg(count);
        return result;
    }
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two of the 128.
    if (input.title.size() > kMaxTitleLength || input.author.size() > kMaxTitleLength) {
        result.error = QStringLiteral("贴纸包的名字和作者最多 %1 个字").arg(kMaxTitleLength);
        return result;
    }
    // A name of nothing but spaces counts as missing. Trimming is for this test only; the text
    // files get the names as given.
    if (platform == Platform::WhatsApp && (input.title.trimmed().isEmpty() || input.author.trimmed().isEmpty())) {
        result.error = QStringLiteral("WhatsApp 的贴纸包要有名字和作者");
        return result;
    }
    // Runs parallel to input.stickers, so moving.at(i) belongs to sticker i; the mixing check, the
    // file name and the rendering all use it.
    QList<bool> moving;
    for (const Sticker &sticker : input.stickers)
        moving.append(Renderer::moves(sticker.composition));
    if (!rules.mixes && moving.contains(true) && moving.contains(false)) {
        result.error = QStringLiteral("%1 的贴纸包不能动图和静图混在一起，请只放动图或只放静图").arg(shown);
        return result;
    }

    const StickerProfile profile = *StickerProfile::platform(rules.profile);
    // The width follows the total, so that names sort in sticker order: 99 stickers run from 01 to
    // 99, 120 from 001 to 120. Three digits cover the largest limit, 200.
    const int digits = count > 99 ? 3 : 2;
    // Pictures get a file and a row together; the text files added later have no row.
    const auto add = [&result](const Made &made) {
        result.files.append({made.row.file, made.bytes});
        result.rows.append(made.row);
    };
    QStringList emojiLines;
    for (qsizetype i = 0; i < count; ++i) {
        const Sticker &sticker = input.stickers.at(i);
        const QString file =
            QStringLiteral("%1").arg(i + 1, digits, 10, QLatin1Char('0')) + suffixOf(formatFor(profile, moving.at(i)));
        const Made made = make(sticker.composition, rules.profile, file, moving.at(i));
        if (!made.error.isEmpty()) {
            // Drops the stickers already made, so a caller never sees part of a pack.
            result.files.clear();
            result.rows.clear();
            // The texts go in through one arg() call, which does not search what it has inserted:
            // a sticker named "%3" stays as it is.
            result.error = QStringLiteral("第 %1 张贴纸「%2」放不进 %3 的限制：%4")
                               .arg(i + 1)
                               .arg(sticker.name, shown, made.error);
            return result;
        }
        add(made);
        // One line per sticker: file, tab, emoji separated by spaces. A sticker without emoji gets
        // no line. Lines are gathered for every platform but written only for those that export a
        // folder.
        if (!sticker.emoji.isEmpty())
            emojiLines.append(file + QLatin1Char('\t') + sticker.emoji.join(QLatin1Char(' ')));
    }

    // Both choices are objects inside `input`, so this binds to one of them without a copy.
    const Composition &tray = input.tray ? *input.tray : input.stickers.first().composition;
    const bool trayMoves = Renderer::moves(tray);
    // Renders the tray composition through another profile under a fixed name. On false the error
    // is already set and the files are cleared, so the caller only has to return the result.
    const auto addPicture = [&](const QString &profileName, const QString &file, const QString &what) {
        const Made made = make(tray, profileName, file, trayMoves);
        if (!made.error.isEmpty()) {
            result.files.clear();
            result.rows.clear();
            result.error = QStringLiteral("%1放不进 %2 的限制：%3").arg(what, shown, made.error);
            return false;
        }
        add(made);
        return true;
    };
    switch (platform) {
    case Platform::WhatsApp:
        if (!addPicture(QStringLiteral("whatsapp-tray"), QStringLiteral("tray.png"), QStringLiteral("托盘图标")))
            return result;
        result.files.append({QStringLiteral("title.txt"), input.title.toUtf8()});
        result.files.append({QStringLiteral("author.txt"), input.author.toUtf8()});
        break;
    case Platform::Line:
        // LINE's two pictures come from the same composition; when the main one fails, the tab one
        // is not tried.
        if (!addPicture(QStringLiteral("line-main"), QStringLiteral("main.png"), QStringLiteral("主图"))
            || !addPicture(QStringLiteral("line-tab"), QStringLiteral("tab.png"), QStringLiteral("标签图")))
            return result;
        break;
    case Platform::Telegram:
    case Platform::Signal:
    case Platform::Discord:
        // Without any emoji the file is left out rather than written empty. The last line ends
        // with a newline too.
        if (!emojiLines.isEmpty())
            result.files.append({QStringLiteral("emoji.txt"), (emojiLines.join(QLatin1Char('\n')) + u'\n').toUtf8()});
        break;
    }
    return result;
}

bool PackExport::write(const Result &result, Platform platform, const QString &output, QString &error)
{
    // A result without an error can still hold no files, for instance one just constructed; it
    // gets a message of its own.
    if (!result.ok() || result.files.isEmpty()) {
        error = result.error.isEmpty() ? QStringLiteral("没有可以写的贴纸") : result.error;
        return false;
    }
    const QFileInfo info(output);
    if (rules(platform).archive) {
        QList<ZipArchive::Entry> entries;
        for (const Entry &file : result.files)
            entries.append({file.name, file.bytes, file.name.endsWith(QStringLiteral(".txt"))});
        // The archive is complete in memory before the output is touched. Unlike the folder route
        // below, this one replaces a file that is already there.
        const QByteArray archive = ZipArchive::write(entries);
        if (info.isDir()) {
            error = QStringLiteral("「%1」是个文件夹，没有写").arg(output);
            return false;
        }
        if (archive.isEmpty() || !NewFile::replace(output, archive)) {
            error = QStringLiteral("「%1」写不进去").arg(output);
            return false;
        }
        return true;
    }

    // A folder: filled under a hidden name beside it, then renamed into place,
    // so the folder's name shows the whole pack or nothing.
    if (info.exists() || info.isSymLink()) {
        // exists() follows links and misses a dangling one, hence the separate link test. An empty
        // folder may stay, because a POSIX rename can put a directory in its place.
        if (info.isSymLink() || !info.isDir() || !QDir(output).isEmpty()) {
            error = QStringLiteral("「%1」已经有了，没有覆盖").arg(output);
            return false;
        }
    }
    // The parent is not created; it must be there already.
    const QDir parent = info.absoluteDir();
    if (!parent.exists()) {
        error = QStringLiteral("「%1」所在的文件夹不存在").arg(output);
        return false;
    }
    // Being in the same parent keeps the final rename within one directory. For "pack" the name is
    // ".pack.saving-" and six random characters. The destructor deletes the folder with its
    // contents on each failing return below.
    QTemporaryDir staging(parent.filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".saving-XXXXXX")));
    if (!staging.isValid()) {
        error = QStringLiteral("「%1」写不进去").arg(output);
        return false;
    }
    for (const Entry &file : result.files) {
        QFile out(staging.filePath(file.name));
        // A short write counts as failure, and flush() brings out errors, such as a full disk,
        // that buffered data would otherwise hide until the file closes.
        if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size() || !out.flush()) {
            error = QStringLiteral("「%1」写不进去").arg(output);
            return false;
        }
    }
    // On POSIX this is one atomic step, and it fails if the target folder has gained files since
    // the check above.
    if (std::rename(QFile::encodeName(staging.path()).constData(),
                    QFile::encodeName(info.absoluteFilePath()).constData())
        != 0) {
        error = QStringLiteral("「%1」写不进去").arg(output);
        return false;
    }
    // Reached only once the folder has its final name; until then automatic removal has to stay on
    // to clean up.
    staging.setAutoRemove(false);
    return true;
}

// For example 01.webp, 512×512, 97.7 KB and 不用改 with tabs between them, where 97.7 KB stands for
// 100000 bytes.
QString PackExport::rowText(const Row &row)
{
    return QStringLiteral("%1\t%2×%3\t%4\t%5")
        .arg(row.file)
        .arg(row.size.width())
        .arg(row.size.height())
        .arg(kb(row.bytes), row.change);
}
