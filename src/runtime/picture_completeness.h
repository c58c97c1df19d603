// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Whether a picture's data runs to its end, judged from the container alone:
// an image reader fills what is missing with grey (JPEG) or stops quietly, so a
// file cut short by a broken download or copy would otherwise be taken as whole.
//
//  - JPEG: the markers are followed from SOI through every segment and every
//    scan's entropy-coded data to EOI. (A thumbnail inside APP1 is skipped with
//    its segment, so its own EOI never counts.)
//  - PNG: every chunk lies whole in the data with a matching CRC, up to IEND,
//    and the image data could hold the pixels the header gives.
//  - GIF: every block and sub-block lies whole in the data, up to the trailer.
//  - WebP: the RIFF size and every chunk in it lie within the data.
//  - BMP: the file size the header gives, and the pixels of an uncompressed
//    picture, lie within the data.
// Bytes after the end (a trailer some programs append) are allowed. A format
// not listed is taken as complete.
class PictureCompleteness
{
public:
    // `format` as QImageReader::format() names it ("jpeg", "png", "gif", "webp", "bmp").
    static bool endsEarly(QByteArrayView data, const QByteArray &format);

    static bool jpegEndsEarly(QByteArrayView data);
    static bool pngEndsEarly(QByteArrayView data);
    static bool gifEndsEarly(QByteArrayView data);
    static bool webpEndsEarly(QByteArrayView data);
    static bool bmpEndsEarly(QByteArrayView data);

    // Whether `dataBytes` of zlib data could hold the pixels of a PNG picture
    // of width x height with the header's bit depth and colour type: deflate
    // gives at most 1,032 bytes for every byte it reads, whatever the data.
    static bool pngDataCanHold(qint64 dataBytes, qint64 width, qint64 height, int bitDepth, int colourType);
};
