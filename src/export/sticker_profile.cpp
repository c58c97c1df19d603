// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sticker_profile.h"

namespace {

using Fit = StickerProfile::Fit;
using Format = Encoder::Format;
using Ground = StickerProfile::Ground;
constexpr qint64 kKiB = StickerProfile::kKiB;

StickerProfile row(const char *name, Fit fit, QSize box, bool even, Ground ground, QList<Format> formats, int fps,
                   qint64 limit, int border = 0)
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
    return profile;
}

}  // namespace

const QList<StickerProfile> &StickerProfile::platforms()
{
    // The platforms' own figures: Telegram's sticker bot, WhatsApp's sticker
    // example apps, Signal's sticker creator, LINE's creator guide, Discord.
    // clang-format off
    static const QList<StickerProfile> table = {
        // name             fit              box          even   ground               formats                    fps  bytes under        border
        row("telegram",       Fit::LongerSide, {512, 512}, false, Ground::Transparent, {Format::Png, Format::WebP}, 0, 512 * kKiB),
        row("telegram-emoji", Fit::Exact,      {100, 100}, false, Ground::Transparent, {Format::Png, Format::WebP}, 0, 512 * kKiB),
        row("whatsapp",       Fit::Exact,      {512, 512}, false, Ground::Transparent, {Format::WebP},              0, 100 * kKiB, 8),
        row("whatsapp-tray",  Fit::Exact,      {96, 96},   false, Ground::Transparent, {Format::Png},               0, 50 * kKiB),
        row("signal",         Fit::Exact,      {512, 512}, false, Ground::Transparent, {Format::Png, Format::WebP}, 0, 300 * kKiB),
        row("line",           Fit::AtMost,     {370, 320}, true,  Ground::Transparent, {Format::Png},               0, 1024 * kKiB),
        row("line-main",      Fit::Exact,      {240, 240}, false, Ground::Transparent, {Format::Png},               0, 1024 * kKiB),
        row("line-tab",       Fit::Exact,      {96, 74},   false, Ground::Transparent, {Format::Png},               0, 1024 * kKiB),
        row("discord",        Fit::Exact,      {320, 320}, false, Ground::Transparent, {Format::Png},               0, 512 * kKiB),
        row("gif240",         Fit::LongerSide, {240, 240}, false, Ground::Own,         {Format::Gif},               25, 0),
    };
    // clang-format on
    return table;
}

std::optional<StickerProfile> StickerProfile::platform(const QString &name)
{
    for (const StickerProfile &profile : platforms()) {
        if (profile.name == name)
            return profile;
    }
    return std::nullopt;
}

StickerProfile StickerProfile::saveAndCopy()
{
    return row("save-and-copy", Fit::SizeBoxes, {}, false, Ground::Own, {Format::Jpeg}, 0, 0);
}

StickerProfile StickerProfile::transparentSticker()
{
    return row("transparent-sticker", Fit::SizeBoxesCut, {}, false, Ground::Transparent, {Format::Png}, 0, 0);
}
