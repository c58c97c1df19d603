// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "runtime/large_picture.h"

#include <QImage>
#include <QSize>

// The output size rules of the two size boxes and the stretch of a picture to
// the size they give.
//
// Target size, per direction: 0 keeps the picture's own size; -p takes p
// percent of it (rounded to nearest, halves away from zero), with p raised to
// 10 when smaller; a positive value is the size in pixels. A direction that
// ends at 0 or less gives no size. Other sizes are stretched smoothly, without
// keeping the aspect ratio: enlarging interpolates bilinearly, shrinking
// averages the pixels each target pixel covers.
//
// Limits (the program's picture limits, LargePicture): a picture wider or
// taller than kMaxSide pixels, or of more than kMaxPixels pixels (256 MiB as
// 32-bit pixels), is not made, at once, before any pixel memory is taken.
class PictureStretch
{
public:
    static constexpr int kMaxSide = LargePicture::kMaxSide;
    static constexpr qint64 kMaxPixels = LargePicture::kMaxPixels;

    // A picture stretched to `target` as the rules above stretch it (itself
    // when the size is already right); an enlarged one is drawn straight into a
    // large picture (LargePicture). Alpha is kept. Null when the memory cannot
    // be had.
    static QImage stretched(const QImage &picture, const QSize &target);
    // The size the rules above give for a source size; an empty size when the
    // result is 0 or less in a direction or breaks a limit.
    static QSize targetSize(const QSize &source, int targetWidth, int targetHeight);
    // One direction of targetSize, before the limits; 64-bit so that no input overflows.
    static qint64 targetExtent(int sourceExtent, int target);
};
