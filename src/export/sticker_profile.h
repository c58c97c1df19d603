// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// What a sticker must be for one place it is sent to: how its size is chosen,
// what lies under it, the formats it may be written in, how fast a moving one
// plays, the most bytes its file may hold and the border proposed around it.
//
// The program's own outputs are profiles too (保存并复制, the transparent
// sticker, the animated saves): their size rule is the two size boxes'.
struct StickerProfile
{
    enum class Fit {
        SizeBoxes,     // the canvas, stretched by the size boxes' rules (保存并复制)
        SizeBoxesCut,  // the same, but with both boxes empty cut to the content (the transparent sticker)
        LongerSide,    // cut to the content, the longer side exactly box.width(), the other no longer
        Exact,         // cut to the content, fitted and centred in exactly box
        AtMost,        // cut to the content, as large as fits in box
    };
    enum class Ground {
        Own,          // the composition's ground (white)
        Transparent,  // nothing: the content's own transparency
    };

    QString name;
    Fit fit = Fit::SizeBoxes;
    QSize box;
    bool evenSides = false;  // both sides an even number of pixels
    Ground ground = Ground::Own;
    // The formats the file may take; the first is the one chosen when nothing
    // else asks for one.
    QList<Encoder::Format> formats;
    // Frames a second a moving sticker of this profile plays at; 0 for a
    // profile of still stickers only.
    int framesPerSecond = 0;
    // A file must hold fewer bytes than this; 0 for no limit.
    qint64 byteLimit = 0;
    // The outline proposed around the sticker's shape (StickerBorder), in
    // output pixels; 0 for none.
    int border = 0;
    QColor borderColour = Qt::white;

    // How a composition that moves is written; no formats where a moving
    // composition goes in as its picture at rest.
    struct Moving
    {
        QList<Encoder::Format> formats;  // the first is the one chosen when nothing else asks
        QSize box;                       // empty: the still stickers' box
        qint64 byteLimit = 0;            // fewer bytes than this; 0 for no limit
        qint64 maxMs = 0;                // the longest one loop may play; 0 for no limit
        int minFrames = 1;
        int maxFrames = 0;  // 0 for no limit
        int maxLoops = 0;   // played at most this often, within maxMs in all; 0 for forever
    };
    Moving moving;

    bool allows(Encoder::Format format) const { return formats.contains(format); }
    // Whether a moving composition can be written in `format` (a PNG is an APNG then).
    bool movesAs(Encoder::Format format) const
    {
        return framesPerSecond > 0
            && (moving.formats.contains(format)
                || (format == Encoder::Format::Png && moving.formats.contains(Encoder::Format::Apng)));
    }
    // The profile a moving composition is drawn with: the moving formats, box and limit.
    StickerProfile forMoving() const;
    bool cuts() const { return fit != Fit::SizeBoxes && fit != Fit::SizeBoxesCut; }

    // The chat platforms' stickers, in one table.
    static const QList<StickerProfile> &platforms();
    // A platform profile by its name; none for a name not in the table.
    static std::optional<StickerProfile> platform(const QString &name);

    // The program's own outputs.
    static StickerProfile saveAndCopy();
    static StickerProfile transparentSticker();

    static constexpr qint64 kKiB = 1024;
    // How far a border may reach, in output pixels.
    static constexpr int kMaxBorder = 20;
};
