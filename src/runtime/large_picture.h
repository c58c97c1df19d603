// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QImageReader>
#include <QSize>

// Pictures of many megabytes that are made, filled once and dropped again (an
// enlarged snapshot of 4000 x 4000 is 64 MB). Their memory is asked for in a
// form the kernel may back with huge pages, so touching it the first time costs
// a few dozen page faults instead of one per 4 KB; this dominates the time of
// such a picture on virtual machines. Small pictures are plain QImages.
//
// The size limits of every picture the program makes live here, in one place.
class LargePicture
{
public:
    // Pictures from this many bytes on get the large-memory treatment.
    static constexpr qsizetype kThresholdBytes = qsizetype(4) * 1024 * 1024;

    // The most pixels a picture the program makes may have: 256 MiB as 32-bit pixels.
    static constexpr qint64 kMaxPixels = qint64(64) * 1024 * 1024;
    static constexpr qint64 kMaxBytes = kMaxPixels * 4;
    // The longest side: every output becomes a JPEG, and the JPEG library
    // writes no side longer than 65,500 pixels. Nothing else here needs less.
    static constexpr int kMaxSide = 65500;

    // An uninitialised picture of the size and format; a null picture when the
    // memory cannot be had. It owns its memory and can be copied like any QImage.
    static QImage create(const QSize &size, QImage::Format format);

    // reader.read(), into a large picture when the reader names the size and
    // format beforehand (so a decoded 4000 x 4000 JPEG lands in such memory).
    // Every picture within kMaxBytes is read, whatever Qt's own allocation
    // limit for readers (128 MB) says, so each picture the program makes can
    // be read back (the clipboard decodes the saved JPEG when it is pasted);
    // larger ones meet that limit and are refused. A null picture when the
    // reader fails.
    static QImage read(QImageReader &reader);
};
