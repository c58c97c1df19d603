// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sticker_border.h"

#include "runtime/shape_outline.h"

#include <algorithm>

// Both functions bring the width into 0 to kMaxWidth before ShapeOutline does the work: 35 counts
// as 20, -3 as 0.
QImage StickerBorder::coverage(const QImage &sticker, int width)
{
    return ShapeOutline::coverage(sticker, std::clamp(width, 0, kMaxWidth));
}

QImage StickerBorder::drawn(const QImage &sticker, int width, const QColor &colour)
{
    return ShapeOutline::drawn(sticker, std::clamp(width, 0, kMaxWidth), colour);
}
