// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// Pictures taken out of premultiplied alpha the same way on every processor.
//
// Qt's own conversion out of premultiplied form divides by alpha with the
// processor's approximate reciprocal (rcpps, one Newton step), whose last bit
// differs between processor makers: a channel that lies exactly halfway between
// two levels (126 at alpha 204 is 157.5) becomes 157 on one processor and 158 on
// another, so the same sticker saved on two machines differs. Here every channel
// is c * 255 / alpha rounded to the nearest level, halves up, in integers
// (qUnpremultiply); the result premultiplies back to exactly the pixels it came from.
class StraightAlpha
{
public:
    // `picture` in `format` (a straight-alpha format of 8 bits a channel:
    // Format_ARGB32 or Format_RGBA8888). A picture that is not premultiplied is
    // only rearranged, a premultiplied one unpremultiplied as above; a channel
    // above its alpha (no valid premultiplied pixel) is taken as the alpha. Null
    // for a null picture, another format, or when the memory cannot be had.
    static QImage converted(const QImage &picture, QImage::Format format);
};
