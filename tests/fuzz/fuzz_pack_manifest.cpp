// SPDX-License-Identifier: GPL-3.0-or-later
// A sticker pack's manifest (pack.json) of any bytes: refused with a reason,
// or a pack within every limit that writes back to the same pack.

#include "export/sticker_pack.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // This copies the input, so the parser works on memory of its own with a zero after the last
    // byte.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const StickerPack::Loaded loaded = StickerPack::fromJson(bytes);
    // The pack has to be tested before it is dereferenced below. A refused manifest has none, and
    // its reason is all there is to check.
    if (!loaded.pack) {
        fuzz::promise(!loaded.reason.isEmpty(), "a refused manifest says why");
        return 0;
    }
    const StickerPack &pack = *loaded.pack;
    fuzz::promise(loaded.reason.isEmpty(), "an accepted manifest has no reason");
    fuzz::promise(StickerPack::validName(pack.name), "the pack's name is a folder name of its own");
    fuzz::promise(pack.author.size() <= StickerPack::kMaxAuthorLength, "the author is within its length");
    fuzz::promise(pack.tray.isEmpty() || StickerPack::validFile(pack.tray), "the tray is a file in the pack's folder");
    fuzz::promise(pack.stickers.size() <= StickerPack::kMaxStickers, "at most kMaxStickers stickers");
    // Collects the names met so far. Each name is looked up before it is appended, or it would
    // find itself.
    QStringList files;
    for (const StickerPack::Sticker &sticker : pack.stickers) {
        fuzz::promise(StickerPack::validFile(sticker.file), "each sticker is a plain file in the pack's folder");
        // Spells the rule out apart from validFile, so a validFile that became too lax would still
        // be noticed here.
        fuzz::promise(!sticker.file.contains(u'/') && !sticker.file.startsWith(u'.'), "no file reaches out");
        fuzz::promise(!files.contains(sticker.file), "no file is named twice");
        files.append(sticker.file);
        fuzz::promise(sticker.emoji.size() <= StickerPack::kMaxEmoji, "at most three emoji a sticker");
        for (const QString &emoji : sticker.emoji)
            fuzz::promise(StickerPack::validEmoji(emoji), "each emoji is one the manifest keeps");
    }
    // Compares packs and not bytes, as the input may be spaced or ordered in another way than
    // toJson writes it. Testing again.pack first keeps a failed reading from being dereferenced.
    const StickerPack::Loaded again = StickerPack::fromJson(pack.toJson());
    fuzz::promise(again.pack && *again.pack == pack, "the pack written reads back the same");
    return 0;
}
