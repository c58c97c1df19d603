// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sticker_profile.h"

namespace {

using Fit = StickerProfile::Fit;
using Format = Encoder::Format;
using Ground = StickerProfile::Ground;
constexpr qint64 kKiB = StickerProfile::kKiB;

// Fills a profile in the order of the table's columns. Leaving out the last two arguments means no
// border and a Moving without formats, for which movesAs() is false. The border colour is not a
// column and keeps its white default.
StickerProfile row(const char *name, Fit fit, QSize box, bool even, Ground ground, QList<Format> formats, int fps,
                   qint64 limit, int border = 0, StickerProfile::Moving moving = {})
{
    StickerProfile profile;
    profile.name = QString::fromLatin1(name);
    profile.fit = fit;
    profile.box = box;
    profile.evenSides = even;
    profile.ground = ground;
    profile.formats = std::move(formats);
    profile.framesPerSecond = fps;
    profile.byteLimit = limit;
    profile.border = border;
    profile.moving = std::move(moving);
    return profile;
}

}  // namespace

// The table is built on the first call and kept until the program ends, so the reference may be
// held.
const QList<StickerProfile> &StickerProfile::platforms()
{
    // The platforms' own figures: Telegram's sticker bot, WhatsApp's sticker
    // example apps, Signal's sticker creator, LINE's creator guide, Discord.
    // Moving stickers: Telegram's video stickers and emoji (WebM, VP9),
    // WhatsApp's animated WebP, Signal's APNG, LINE's animation stickers
    // (APNG, 5 to 20 frames, played at most four times within 4 s),
    // Discord's APNG or GIF.
    using Moving = StickerProfile::Moving;
    // In order: formats, box, byte limit, longest loop in ms, fewest frames, most frames, most
    // loops. Here the file must stay under 256 * 1024 = 262144 bytes, so 262143 is the largest
    // that fits; the empty box keeps the still size, and the two last zeros mean no limit on
    // frames and looping forever.
    const Moving telegramMoving{{Format::Webm}, {}, 256 * kKiB, 3000, 1, 0, 0};
    const Moving emojiMoving{{Format::Webm}, {}, 64 * kKiB, 3000, 1, 0, 0};
    const Moving whatsappMoving{{Format::WebP}, {}, 500 * kKiB, 10000, 1, 0, 0};
    const Moving signalMoving{{Format::Apng}, {}, 300 * kKiB, 3000, 1, 0, 0};
    // The one entry with a box of its own, smaller than the still 370 x 320, and with limits on
    // frames and loops. The 4000 ms cover all loops together: 20 frames at the row's 20 a second
    // last 1 s and may play four times, while a 2 s loop fits only twice.
    const Moving lineMoving{{Format::Apng}, {320, 270}, 300 * kKiB, 4000, 5, 20, 4};
    // APNG comes first and so is the default; GIF is taken only when asked for.
    const Moving discordMoving{{Format::Apng, Format::Gif}, {}, 512 * kKiB, 0, 1, 0, 0};
    const Moving gifMoving{{Format::Gif}, {}, 0, 0, 1, 0, 0};
    // clang-format off
    static const QList<StickerProfile> table = {
        // name             fit              box          even   ground               formats                    fps  bytes under        border  moving
        row("telegram",       Fit::LongerSide, {512, 512}, false, Ground::Transparent, {Format::Png, Format::WebP}, 30, 512 * kKiB,  0, telegramMoving),
        row("telegram-emoji", Fit::Exact,      {100, 100}, false, Ground::Transparent, {Format::Png, Format::WebP}, 30, 512 * kKiB,  0, emojiMoving),
        row("whatsapp",       Fit::Exact,      {512, 512}, false, Ground::Transparent, {Format::WebP},              25, 100 * kKiB,  8, whatsappMoving),
        row("whatsapp-tray",  Fit::Exact,      {96, 96},   false, Ground::Transparent, {Format::Png},               0,  50 * kKiB),
        row("signal",         Fit::Exact,      {512, 512}, false, Ground::Transparent, {Format::Png, Format::WebP}, 25, 300 * kKiB,  0, signalMoving),
        row("line",           Fit::AtMost,     {370, 320}, true,  Ground::Transparent, {Format::Png},               20, 1024 * kKiB, 0, lineMoving),
        row("line-main",      Fit::Exact,      {240, 240}, false, Ground::Transparent, {Format::Png},               0,  1024 * kKiB),
        row("line-tab",       Fit::Exact,      {96, 74},   false, Ground::Transparent, {Format::Png},               0,  1024 * kKiB),
        row("discord",        Fit::Exact,      {320, 320}, false, Ground::Transparent, {Format::Png},               25, 512 * kKiB,  0, discordMoving),
        row("gif240",         Fit::LongerSide, {240, 240}, false, Ground::Own,         {Format::Gif},               25, 0,           0, gifMoving),
    };
    // clang-format on
    return table;
}

// The name must match exactly, case included. The result is a copy, so a caller may change it
// without touching the table. The program's own two outputs are not in the table and are not found
// here.
std::optional<StickerProfile> StickerProfile::platform(const QString &name)
{
    for (const StickerProfile &profile : platforms()) {
        if (profile.name == name)
            return profile;
    }
    return std::nullopt;
}

// The box stays empty because the size boxes decide the size, and 0 frames a second makes
// movesAs() false for every format.
StickerProfile StickerProfile::saveAndCopy()
{
    return row("save-and-copy", Fit::SizeBoxes, {}, false, Ground::Own, {Format::Jpeg}, 0, 0);
}

StickerProfile StickerProfile::transparentSticker()
{
    return row("transparent-sticker", Fit::SizeBoxesCut, {}, false, Ground::Transparent, {Format::Png}, 0, 0);
}

// Works on a copy; fit, ground, even sides, speed and border stay those of the still sticker. A
// profile that does not move comes back with no formats at all, so ask movesAs() first.
StickerProfile StickerProfile::forMoving() const
{
    StickerProfile profile = *this;
    profile.formats = moving.formats;
    // An empty box means the still one holds: telegram stays at 512 x 512, while line goes from
    // 370 x 320 to 320 x 270.
    if (!moving.box.isEmpty())
        profile.box = moving.box;
    // Replaced even by 0, which lifts the limit. For whatsapp it goes from 100 KiB to 500 KiB.
    profile.byteLimit = moving.byteLimit;
    return profile;
}
