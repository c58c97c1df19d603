// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A sticker pack: a name, an author, stickers in order (each a composition
// file or a saved picture, with up to three emoji) and a tray picture. A pack
// is kept as a folder of its own under cache/My pack/<name>/: the stickers'
// files copied into it and a small manifest (pack.json) naming them in order,
// written whole or not at all, so a pack survives restarts and kills.
//
// Reading a manifest trusts nothing in it: a file over kMaxManifestBytes, JSON
// that does not parse, a key this program does not write, a value of the
// wrong type or out of its range, and a file name that would reach outside the
// pack's folder are all refused with the reason.
struct StickerPack
{
    struct Sticker
    {
        QString file;       // a plain file name in the pack's folder
        QStringList emoji;  // 0 to kMaxEmoji
        bool operator==(const Sticker &) const = default;
    };

    QString name;
    QString author;
    QList<Sticker> stickers;
    // The tray picture's file in the pack's folder; empty for the first sticker.
    QString tray;

    bool operator==(const StickerPack &) const = default;

    static constexpr int kVersion = 1;
    static constexpr int kMaxStickers = 200;
    static constexpr int kMaxEmoji = 3;
    static constexpr int kMaxEmojiLength = 16;  // UTF-16 units: an emoji with its modifiers and joiners
    static constexpr int kMaxNameLength = 64;
    static constexpr int kMaxAuthorLength = 128;
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;
    static inline const QString kManifest = QStringLiteral("pack.json");

    // The folder of the pack called `name` in the run folder (it may not exist yet).
    static QString folderOf(const QString &runFolder, const QString &name);
    // The folders of every pack there is, by name.
    static QStringList folders(const QString &runFolder);
    // Whether a pack may be called that: a folder name of at most
    // kMaxNameLength characters, not hidden, without separators or controls.
    static bool validName(const QString &name);
    // Whether a manifest may name that file: a plain, visible file name of a
    // composition or a picture.
    static bool validFile(const QString &file);
    // Whether that is one emoji as a manifest keeps it.
    static bool validEmoji(const QString &emoji);

    struct Loaded;
    // The manifest of the pack in `folder`.
    static Loaded read(const QString &folder);
    static Loaded fromJson(const QByteArray &json);
    QByteArray toJson() const;
    // Writes the manifest into `folder` (made when missing), replacing the old
    // one in one step. False, with the old manifest as it was, on failure.
    bool write(const QString &folder) const;

    // Copies a sticker's file into the pack's folder under a name of its own
    // ("1.pelmora", "2.png", ...) and adds it at the end. False when the file
    // cannot be read or kept, or the pack is full.
    bool add(const QString &folder, const QString &path, const QStringList &emoji = {});
    // The same for bytes: `suffix` ".pelmora" or a picture's (".png", ".jpg", ...).
    bool add(const QString &folder, const QByteArray &bytes, const QString &suffix, const QStringList &emoji = {});
    // Moves sticker `from` to place `to`; false when either is out of range.
    bool move(int from, int to);
    // Takes sticker `index` out, and its file from the folder; false when out of range.
    bool remove(const QString &folder, int index);

    // The composition a sticker's file makes: a .pelmora file as it was
    // saved, a picture as a canvas of its own size that it fills. Refused
    // (none, and the reason) when the file is damaged, hostile or too large.
    static std::optional<Composition> composition(const QString &path, QString &reason);
};

struct StickerPack::Loaded
{
    std::optional<StickerPack> pack;
    QString reason;  // why it was refused; empty when read
};
