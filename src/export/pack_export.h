// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"
#include "export/sticker_pack.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// A sticker pack made into what a chat platform imports, every sticker
// through the sticker pipeline with the platform's profile and its byte budget:
//  - WhatsApp: a .wastickers file, the ZIP WhatsApp's sticker example apps
//    import: 01.webp, 02.webp, ... (512 × 512 WebP under 100 KB), tray.png
//    (96 × 96 under 50 KB), title.txt and author.txt; 3 to 30 stickers.
//    The format has no documented place for the emoji, so they are not in it.
//  - Telegram: a folder of 512 px PNG stickers for the sticker bot, 1 to 120.
//  - Signal: a folder of 512 × 512 PNG stickers for the sticker creator, 1 to 200.
//  - LINE: a ZIP for the creator site: main.png (240 × 240), tab.png
//    (96 × 74) and 01.png, 02.png, ... (at most 370 × 320, even sides), 1 to 40.
//  - Discord: a folder of 320 × 320 PNG stickers, 1 to 60.
// The folders hold an emoji.txt, a sticker's file and its emoji a line, for
// the bots and creators that ask for them one by one.
//
// A moving sticker goes in as the platform's moving sticker (Telegram: WebM,
// WhatsApp: animated WebP, Signal, LINE and Discord: APNG, named .png), its
// row saying so; the tray, main and tab pictures take a moving composition
// at rest. Where the platform's packs are either still or moving (WhatsApp,
// LINE) a pack holding both is refused.
//
// Everything is made in memory first; a sticker that cannot fit its profile
// stops the export with the reason and nothing is written. The output is then
// written whole or not at all: a ZIP replaces its file in one step, a folder
// is filled under a hidden name beside it and renamed into place.
class PackExport
{
public:
    enum class Platform { Telegram, WhatsApp, Signal, Line, Discord };

    // What a platform's pack must be.
    struct Rules
    {
        Platform platform;
        QString name;     // as the command line names it
        QString profile;  // the stickers' StickerProfile
        int minStickers;
        int maxStickers;
        bool mixes;    // still and moving stickers in one pack
        bool archive;  // a ZIP file; a folder otherwise
    };
    static const QList<Rules> &platforms();
    static std::optional<Rules> rules(const QString &name);
    static Rules rules(Platform platform);

    struct Sticker
    {
        Composition composition;
        QString name;  // what the user knows it by, in messages
        QStringList emoji;
    };
    struct Input
    {
        QString title;
        QString author;
        QList<Sticker> stickers;
        std::optional<Composition> tray;  // the first sticker when none
    };
    // The stickers of a pack kept in `folder`; none, with the reason, when a
    // file of it is missing or refused.
    static std::optional<Input> input(const StickerPack &pack, const QString &folder, QString &reason);

    // One file of the export, as the user is told of it.
    struct Row
    {
        QString file;
        QSize size;
        qint64 bytes = 0;
        QString change;  // what the byte budget gave up; 不用改 when nothing
    };
    struct Entry
    {
        QString name;
        QByteArray bytes;
    };
    struct Result
    {
        QList<Entry> files;  // in the order they are written
        QList<Row> rows;
        QString error;  // why nothing can be exported; empty when it can
        bool ok() const { return error.isEmpty(); }
    };
    static constexpr int kMaxTitleLength = 128;

    // The export, made in memory.
    static Result build(const Input &input, Platform platform);
    // Writes a built export to `output` (a file for a ZIP, a folder that does
    // not exist yet or is empty otherwise). False, with `error` said and
    // nothing left behind, when it cannot.
    static bool write(const Result &result, Platform platform, const QString &output, QString &error);
    // A row as a line of text: file, size, bytes and change.
    static QString rowText(const Row &row);
};
