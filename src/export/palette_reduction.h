// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>

// A picture reduced to a palette of at most `colours` colours with their
// alphas (libimagequant, dithered), for a PNG with a palette: the colours a
// still sticker gives up to fit a byte budget.
class PaletteReduction
{
public:
    static constexpr int kMaxColours = 256;

    // An Indexed8 picture whose colour table holds straight (not
    // premultiplied) RGBA entries; null when it cannot be made. `colours` is
    // clamped to 2-256.
    static QImage reduced(const QImage &picture, int colours);
    // The frames of an animation reduced to one palette of at most `colours`
    // (2-256) built from all of them, without dithering (its noise would
    // differ from frame to frame where nothing changed); the palette always
    // holds a fully transparent entry. Every picture Indexed8 with the same
    // colour table; empty when it cannot be made.
    static QList<QImage> reducedTogether(const QList<QImage> &frames, int colours);
};
