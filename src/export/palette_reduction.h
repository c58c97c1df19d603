// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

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
};
