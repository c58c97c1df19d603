// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>

// A soft shadow of a picture's shape: its alpha moved by an offset, blurred
// and laid in one colour. The blur is three box passes each way, in integers
// (every sum rounded half up), so the shadow is the same on every processor.
class ShapeShadow
{
public:
    // The radii of the three box passes that make a blur reaching `radius`
    // pixels: as equal as whole numbers allow, the larger first, summing to it.
    static void passRadii(int radius, int (&radii)[3]);

    // `alpha` (Grayscale8) blurred over `radius` pixels: for each of the three
    // passes, a box of 2r + 1 along the rows and then along the columns,
    // outside the picture counting as 0. The picture itself for a radius of 0
    // or less.
    static QImage blurred(const QImage &alpha, int radius);

    // The shadow alone (premultiplied ARGB, the picture's size): its alpha
    // moved by (dx, dy), blurred over `blur` pixels, times the colour's alpha,
    // in the colour. What falls outside the picture is lost: the caller leaves room.
    static QImage shadow(const QImage &picture, int dx, int dy, int blur, const QColor &colour);

    // The picture laid over its shadow.
    static QImage drawn(const QImage &picture, int dx, int dy, int blur, const QColor &colour);
};
