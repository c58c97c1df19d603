// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QList>
#include <QRect>

// Where the renderer draws the two captions. Captions whose words fit stand
// as placed, with their font, zoom and place: each painted (its outline
// included) inside the part of the area the canvas shows, and the boxes of
// their words clear of each other. Otherwise nothing typed is cut from a
// sticker: a caption wider than the canvas shrinks (both directions alike)
// until it fits its width, each is moved the least that brings it inside,
// and two that still meet stand on separate lines, the first above the
// second, as low as the lower of the two stood. The composition keeps what
// the user placed; only the drawing follows this layout.
class CaptionLayout
{
public:
    // Space left between the two lines when they are stacked.
    static constexpr int kLineGap = 2;
    // Space a caption laid out anew keeps from the edges of the canvas.
    static constexpr int kEdgeGap = 2;

    // The captions as they are drawn when that differs from the composition;
    // empty when every caption stands as placed.
    static QList<Composition::Item> fitted(const Composition &composition);
};
