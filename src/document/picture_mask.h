// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

// A picture item's mask (a cut-out): 8-bit alpha kept beside the picture's
// original bytes, at the picture's own full size, 255 keeping a pixel and 0
// dropping it. It is applied whenever the picture is drawn, never burnt into
// the bytes; one mask serves every frame of an animated picture.
class PictureMask
{
public:
    // `picture` with its alpha multiplied by `mask`, the mask scaled smoothly
    // to the picture's size when they differ (a picture drawn shrunk, a
    // frame): premultiplied ARGB. The picture unchanged when the mask is null.
    static QImage apply(const QImage &picture, const QImage &mask);

    // Whether a mask suits a picture whose own size is `own`: Grayscale8 and
    // of that size, or of it turned a quarter (a photo its EXIF turns upright).
    static bool fits(const QImage &mask, QSize own);
};
