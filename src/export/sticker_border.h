// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>

// The die-cut border of a sticker: an outline of one colour around the shape
// of the whole sticker (every pixel at least half opaque), `width` pixels wide,
// lying under the sticker, its rim antialiased. The shape is the sticker's
// alpha, so the border follows the outline of everything drawn, captions and
// pictures alike, and fills the gaps narrower than twice its width.
class StickerBorder
{
public:
    static constexpr int kMaxWidth = 20;

    // The sticker (premultiplied ARGB) with its border, same size; the sticker
    // itself for a width of 0 or less or a null picture. A width over
    // kMaxWidth is taken as kMaxWidth. The border reaches no further than the
    // picture's edges: the caller leaves room for it.
    static QImage drawn(const QImage &sticker, int width, const QColor &colour);

    // How much of each pixel the border covers (0-255), row by row: full
    // within `width` of the shape, falling off over the last pixel.
    static QImage coverage(const QImage &sticker, int width);
};
