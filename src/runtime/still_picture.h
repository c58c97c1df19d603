// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QImageReader;

// The one way outside bytes become a still picture: the material list's
// thumbnails, the canvas and every sticker, the user's own pictures and the
// composition file all decode through it, so a picture looks the same wherever
// it is shown, and as a reference decoder shows it.
//
//  - PNG is read by libpng itself, every colour type and depth expanded to
//    8-bit RGB(A): a palette or grey of 1, 2 or 4 bits, a tRNS colour made
//    alpha (16-bit pictures too), 16-bit samples rounded to 8 bits. gAMA, cHRM,
//    sRGB and iCCP are left alone, as most viewers leave them.
//  - JPEG, GIF, BMP and WebP go through Qt's readers (the first frame of an
//    animation).
//  - The EXIF orientation of a JPEG (APP1), PNG (eXIf) or WebP (EXIF chunk) is
//    read with libexif and applied to the pixels; the bytes themselves are
//    never changed, so the picture turns again each time it is decoded.
//
// Sizes are always of the picture as shown, after turning.
class StillPicture
{
public:
    // The longest side decoded; the own pictures' limit (OwnPicture::kMaxSide).
    static constexpr int kMaxSide = 16384;

    // Unreadable: the header reads, the pixels do not (bad data, a chunk out
    // of place, no image data).
    enum class Problem { None, NotAPicture, TooLarge, Unreadable };

    struct Header
    {
        // As QImageReader names it ("png", "jpeg", "gif", "bmp", "webp", ...);
        // empty when no reader knows the bytes.
        QByteArray format;
        // The picture's size as shown (sides swapped for a quarter turn).
        QSize size;
        // EXIF orientation, 1 (as stored) to 8.
        int orientation = 1;
        Problem problem = Problem::None;
    };

    // The format the first bytes announce, as Qt's readers name it: "png",
    // "jpeg", "gif" or "webp"; empty for anything else. Given to a QImageReader,
    // it reads with that one reader, where without a format Qt loads every image
    // plugin it has (with their libraries) to ask each whether it knows the bytes.
    static QByteArray signatureFormat(const QByteArray &bytes);
    // A reader given a format still loads every plugin in turn to find the
    // one that reads it, unless told not to detect: then it loads that one.
    // Does so when the reader has a format.
    static void readOnlyAsAnnounced(QImageReader &reader);

    // The header alone: format, size and orientation; no pixels are decoded.
    // A problem only when the header itself does not read or is too large.
    static Header probe(const QByteArray &bytes);

    // The first frame upright, at `size` when it is valid (stretched to it
    // exactly), at its own size otherwise; ARGB32_Premultiplied when it has
    // transparency, RGB32 when it has none. Null when it does not decode;
    // `header`, when given, then says why.
    static QImage decode(const QByteArray &bytes, const QSize &size = QSize(), Header *header = nullptr);

    // `picture` turned and mirrored as EXIF orientation `orientation` asks, so
    // that it shows upright. Orientations outside 2-8 give it as it is.
    static QImage oriented(const QImage &picture, int orientation);

    // Whether an orientation swaps width and height (5-8).
    static bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
};
