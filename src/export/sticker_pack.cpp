// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sticker_pack.h"

#include "core/program_folders.h"
#include "document/composition_file.h"
#include "runtime/new_file.h"
#include "runtime/own_picture.h"
#include "runtime/picture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Turns a pack's folder and its JSON manifest into a StickerPack and back, and edits the pack in
// memory. read() checks the manifest's kind and size, then hands its bytes to fromJson(), which
// stops at the first rule broken; toJson() builds the same keys for write(). add() stores a file
// in the folder before listing it, and remove() drops the entry before the file. The manifest on
// disk changes only through write(), so a caller has to write() after add(), move() or remove() to
// keep the change. composition() stands apart and turns one sticker file into a canvas.
const QString kFormatKey = QStringLiteral("format");
const QString kFormatName = QStringLiteral("pelmora-pack");
const QString kVersionKey = QStringLiteral("version");
const QString kNameKey = QStringLiteral("name");
const QString kAuthorKey = QStringLiteral("author");
const QString kTrayKey = QStringLiteral("tray");
const QString kStickersKey = QStringLiteral("stickers");
const QString kFileKey = QStringLiteral("file");
const QString kEmojiKey = QStringLiteral("emoji");

// Kept in lower case: callers lower a file's suffix before looking it up here, so "A.PNG" passes
// as "png".
const QStringList kSuffixes{QStringLiteral("pelmora"), QStringLiteral("png"), QStringLiteral("jpg"),
                            QStringLiteral("jpeg"),    QStringLiteral("gif"), QStringLiteral("webp"),
                            QStringLiteral("bmp")};

// The line and paragraph separators (U+2028, U+2029) are not in Unicode's control category, so
// they are tested by themselves. Format characters such as the zero-width joiner pass, which
// joined emoji need.
bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

StickerPack::Loaded refused(const QString &reason)
{
    return {std::nullopt, reason};
}

// Whether the object holds no key but these.
bool onlyKeys(const QJsonObject &object, const QStringList &keys, QString &unknown)
{
    // Stops at the first unknown key and hands it back through `unknown` for the refusal's text;
    // on success `unknown` is left as it was.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!keys.contains(it.key())) {
            unknown = it.key();
            return false;
        }
    }
    return true;
}

}  // namespace

QString StickerPack::folderOf(const QString &runFolder, const QString &name)
{
    return ProgramFolders::path(ProgramFolders::Folder::Packs, runFolder) + QLatin1Char('/') + name;
}

QStringList StickerPack::folders(const QString &runFolder)
{
    const QDir packs(ProgramFolders::path(ProgramFolders::Folder::Packs, runFolder));
    QStringList folders;
    // Links are left out and so are folders whose name validName() refuses, but the manifest
    // inside is not looked at: a folder listed here can still be refused by read().
    for (const QString &name : packs.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        if (validName(name))
            folders.append(packs.filePath(name));
    }
    return folders;
}

bool StickerPack::validName(const QString &name)
{
    // Comparing with the trimmed text refuses spaces at either end, while "my pack" with one
    // inside passes. Refusing a leading dot also rules out "." and "..", and with no separators
    // allowed folderOf() stays directly inside the packs folder.
    const QString trimmed = name.trimmed();
    return !name.isEmpty() && trimmed == name && name.size() <= kMaxNameLength && !name.startsWith(QLatin1Char('.'))
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !hasControl(name);
}

bool StickerPack::validFile(const QString &file)
{
    return !file.isEmpty() && file.size() <= 200 && !file.startsWith(QLatin1Char('.'))
        && !file.contains(QLatin1Char('/')) && !file.contains(QLatin1Char('\\')) && !hasControl(file)
        && kSuffixes.contains(QFileInfo(file).suffix().toLower()) && !QFileInfo(file).completeBaseName().isEmpty();
}

bool StickerPack::validEmoji(const QString &emoji)
{
    // The length counts UTF-16 units, so one emoji outside the basic plane already takes 2 of the
    // 16. What is checked is length, controls and spaces, not whether the text is really an emoji.
    if (emoji.isEmpty() || emoji.size() > kMaxEmojiLength || hasControl(emoji))
        return false;
    for (const QChar c : emoji) {
        if (c.isSpace())
            return false;
    }
    return true;
}

StickerPack::Loaded StickerPack::read(const QString &folder)
{
    const QString path = QDir(folder).filePath(kManifest);
    const QFileInfo info(path);
    if (!info.exists())
        return refused(QStringLiteral("「%1」里没有贴纸包的清单 %2").arg(folder, kManifest));
    // A FIFO or a device named like the manifest is never read.
    if (!info.isFile())
        return refused(QStringLiteral("贴纸包的清单「%1」不是个文件").arg(path));
    if (info.size() > kMaxManifestBytes)
        return refused(QStringLiteral("贴纸包的清单「%1」太大了").arg(path));
    QFile file;
    if (!PictureFile::open(path, file))
        return refused(QStringLiteral("贴纸包的清单「%1」读不出来").arg(path));
    // Asks for one byte past the limit, so a file that grew after the size check above shows
    // itself: 1048577 bytes read means too large, and memory use stays bounded either way.
    const QByteArray bytes = file.read(kMaxManifestBytes + 1);
    if (bytes.size() > kMaxManifestBytes)
        return refused(QStringLiteral("贴纸包的清单「%1」太大了").arg(path));
    return fromJson(bytes);
}

StickerPack::Loaded StickerPack::fromJson(const QByteArray &json)
{
    // Checked here as well because bytes can come straight to this method without passing through
    // read().
    if (json.size() > kMaxManifestBytes)
        return refused(QStringLiteral("贴纸包的清单太大了"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refused(QStringLiteral("贴纸包的清单坏了"));
    const QJsonObject root = document.object();
    QString unknown;
    if (!onlyKeys(root, {kFormatKey, kVersionKey, kNameKey, kAuthorKey, kTrayKey, kStickersKey}, unknown))
        return refused(QStringLiteral("贴纸包的清单里有不认识的「%1」").arg(unknown));
    if (root.value(kFormatKey) != QJsonValue(kFormatName))
        return refused(QStringLiteral("这不是 Pelmora 的贴纸包清单"));
    // The number must equal kVersion exactly: 1 and 1.0 pass, while 1.5, 2, the string "1" and a
    // missing key are refused.
    const QJsonValue version = root.value(kVersionKey);
    if (!version.isDouble() || version.toDouble() != kVersion)
        return refused(QStringLiteral("贴纸包的清单是新版本的，这个版本读不了"));

    StickerPack pack;
    const QJsonValue name = root.value(kNameKey);
    if (!name.isString() || !validName(name.toString()))
        return refused(QStringLiteral("贴纸包的名字不能用"));
    pack.name = name.toString();
    const QJsonValue author = root.value(kAuthorKey);
    // Only a missing key counts as no author. A null is a value of the wrong type and is refused,
    // and the same goes for the tray and the emoji below.
    if (!author.isUndefined()) {
        if (!author.isString() || author.toString().size() > kMaxAuthorLength || hasControl(author.toString()))
            return refused(QStringLiteral("贴纸包的作者不能用"));
        pack.author = author.toString();
    }
    const QJsonValue tray = root.value(kTrayKey);
    if (!tray.isUndefined()) {
        if (!tray.isString() || !validFile(tray.toString()))
            return refused(QStringLiteral("贴纸包的托盘图标的文件名不能用"));
        pack.tray = tray.toString();
    }
    const QJsonValue stickers = root.value(kStickersKey);
    if (!stickers.isArray())
        return refused(QStringLiteral("贴纸包的清单里没有贴纸表"));
    const QJsonArray list = stickers.toArray();
    // Checked before the loop, which also bounds the search for repeated files below to
    // kMaxStickers names.
    if (list.size() > kMaxStickers)
        return refused(QStringLiteral("贴纸包最多 %1 张贴纸").arg(kMaxStickers));
    QStringList files;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Counted from 1 for the reader: the entry at index 2 is called the third sticker in the
        // refusal.
        const QString where = QStringLiteral("第 %1 张贴纸").arg(i + 1);
        if (!list.at(i).isObject())
            return refused(QStringLiteral("贴纸包的%1坏了").arg(where));
        const QJsonObject entry = list.at(i).toObject();
        if (!onlyKeys(entry, {kFileKey, kEmojiKey}, unknown))
            return refused(QStringLiteral("贴纸包的%1里有不认识的「%2」").arg(where, unknown));
        Sticker sticker;
        const QJsonValue file = entry.value(kFileKey);
        if (!file.isString() || !validFile(file.toString()))
            return refused(QStringLiteral("贴纸包的%1的文件名不能用").arg(where));
        sticker.file = file.toString();
        // Each sticker owns its file. If two entries shared one, remove() on the first would
        // delete the picture the second still names.
        if (files.contains(sticker.file))
            return refused(QStringLiteral("贴纸包的%1和前面的是同一个文件").arg(where));
        files.append(sticker.file);
        const QJsonValue emoji = entry.value(kEmojiKey);
        if (!emoji.isUndefined()) {
            if (!emoji.isArray() || emoji.toArray().size() > kMaxEmoji)
                return refused(QStringLiteral("贴纸包的%1最多 %2 个表情符号").arg(where).arg(kMaxEmoji));
            for (const QJsonValue &one : emoji.toArray()) {
                if (!one.isString() || !validEmoji(one.toString()))
                    return refused(QStringLiteral("贴纸包的%1的表情符号不能用").arg(where));
                sticker.emoji.append(one.toString());
            }
        }
        pack.stickers.append(sticker);
    }
    // An empty list of stickers is accepted, so a new pack can be written and read back before
    // anything is added to it.
    return {pack, QString()};
}

QByteArray StickerPack::toJson() const
{
    QJsonObject root;
    root.insert(kFormatKey, kFormatName);
    root.insert(kVersionKey, kVersion);
    root.insert(kNameKey, name);
    root.insert(kAuthorKey, author);
    // An empty tray is left out instead of written as "", because fromJson() refuses an empty file
    // name. An empty author may be written, since fromJson() takes an empty string there.
    if (!tray.isEmpty())
        root.insert(kTrayKey, tray);
    QJsonArray list;
    for (const Sticker &sticker : stickers) {
        QJsonObject entry;
        entry.insert(kFileKey, sticker.file);
        entry.insert(kEmojiKey, QJsonArray::fromStringList(sticker.emoji));
        list.append(entry);
    }
    root.insert(kStickersKey, list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool StickerPack::write(const QString &folder) const
{
    if (!QDir().mkpath(folder))
        return false;
    // The manifest goes in under its fixed name through NewFile, and the result of that is the
    // result here; a folder just made stays even when this step fails.
    return NewFile::replace(QDir(folder).filePath(kManifest), toJson());
}

bool StickerPack::add(const QString &folder, const QString &path, const QStringList &emoji)
{
    // The suffix is tested before the file is read, so a file of another kind costs no reading.
    // The stored file keeps this suffix in lower case but not its old name: "Cat.PNG" is passed on
    // as ".png".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!kSuffixes.contains(suffix))
        return false;
    const QByteArray bytes = PictureFile::read(path);
    if (bytes.isEmpty())
        return false;
    return add(folder, bytes, QLatin1Char('.') + suffix, emoji);
}

bool StickerPack::add(const QString &folder, const QByteArray &bytes, const QString &suffix, const QStringList &emoji)
{
    // Everything that can be refused without touching the disk is tested first, so a refusal
    // leaves no stray file. Putting "1" before the suffix makes a whole name for validFile():
    // ".png" becomes "1.png" and passes, while "png" without its dot becomes "1png", which has no
    // suffix, and is refused. At 200 stickers the pack is full, the same bound fromJson() keeps.
    if (stickers.size() >= kMaxStickers || emoji.size() > kMaxEmoji || bytes.isEmpty()
        || !validFile(QStringLiteral("1") + suffix))
        return false;
    for (const QString &one : emoji) {
        if (!validEmoji(one))
            return false;
    }
    if (!QDir().mkpath(folder))
        return false;
    const QString written = NewFile::writeNumbered(folder, bytes, suffix.toLower());
    if (written.isEmpty())
        return false;
    // Listed only once its file is written, so a failed write leaves the list unchanged. Just the
    // file name is kept, since a manifest may not hold a path.
    stickers.append({QFileInfo(written).fileName(), emoji});
    return true;
}

bool StickerPack::move(int from, int to)
{
    if (from < 0 || to < 0 || from >= stickers.size() || to >= stickers.size())
        return false;
    // `to` is the sticker's place after the move: with a, b, c, move(0, 2) gives b, c, a. The
    // files keep their numbered names, as the order lives in the list alone.
    stickers.move(from, to);
    return true;
}

bool StickerPack::remove(const QString &folder, int index)
{
    if (index < 0 || index >= stickers.size())
        return false;
    // Takes the entry out and keeps its file name, which is needed after the entry is gone.
    const QString file = stickers.takeAt(index).file;
    // The tray may name the same file as a sticker; that file stays in the folder so the tray
    // keeps its picture. True means the entry was taken out, whatever became of the file.
    if (file != tray)
        QFile::remove(QDir(folder).filePath(file));
    return true;
}

std::optional<Composition> StickerPack::composition(const QString &path, QString &reason)
{
    // The suffix alone chooses the path: a composition file is loaded as it is, and anything else
    // has to be accepted as a picture. `reason` is set only on a refusal.
    if (QFileInfo(path).suffix().compare(QStringLiteral("pelmora"), Qt::CaseInsensitive) == 0) {
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        if (!loaded.ok()) {
            reason = loaded.reason;
            return std::nullopt;
        }
        return loaded.composition;
    }
    const OwnPicture own = OwnPicture::fromFile(path, QSize(), OwnPicture::Frames::Kept);
    if (!own.accepted()) {
        reason = own.refusalText();
        return std::nullopt;
    }
    // When OwnPicture hands back no bytes of its own, the item takes the file's bytes as they lie
    // on disk, so the composition carries its data either way.
    QByteArray bytes = own.bytes;
    if (bytes.isEmpty()) {
        bytes = PictureFile::read(path);
        if (bytes.isEmpty()) {
            reason = QStringLiteral("「%1」读不出来").arg(QFileInfo(path).fileName());
            return std::nullopt;
        }
    }
    // The picture is the whole canvas: nothing clips it and nothing lies beside it.
    Composition composition;
    // Canvas and area get the same size: a 300 x 200 picture gives a 300 x 200 canvas and an area
    // from (0, 0) covering all of it.
    composition.canvasSize = own.picture.size();
    composition.area = QRect(QPoint(0, 0), own.picture.size());
    composition.items.clear();
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    item.bytes = bytes;
    item.source = path;
    item.picture = own.picture;
    composition.items.append(item);
    return composition;
}
