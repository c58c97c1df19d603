// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>

// An outline of one colour around the shape of a picture (every pixel at
// least half opaque), `width` pixels wide, lying under the picture, its rim
// antialiased. The distance of every pixel to the shape is exact, in
// integers, so the outline is the same on every processor. The sticker's
// die-cut border and an item's own outline are both drawn by it.
class ShapeOutline
{
public:
    // The picture (premultiplied ARGB) with its outline, same size; the
    // picture itself for a width of 0 or less or a null picture. The outline
    // reaches no further than the picture's edges: the caller leaves room.
    static QImage drawn(const QImage &picture, int width, const QColor &colour);

    // How much of each pixel the outline covers (0-255), row by row: full
    // within `width` of the shape, falling off over the last pixel. Null for
    // a width of 0 or less or a null picture.
    static QImage coverage(const QImage &picture, int width);
};
