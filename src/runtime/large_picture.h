#pragma once

#include <QImage>
#include <QImageReader>
#include <QSize>

// Pictures of many megabytes that are made, filled once and dropped again (an
// enlarged snapshot of 4000 x 4000 is 64 MB). Their memory is asked for in a
// form the kernel may back with huge pages, so touching it the first time costs
// a few dozen page faults instead of one per 4 KB; this dominates the time of
// such a picture on virtual machines. Small pictures are plain QImages.
class LargePicture
{
public:
    // Pictures from this many bytes on get the large-memory treatment.
    static constexpr qsizetype kThresholdBytes = qsizetype(4) * 1024 * 1024;

    // An uninitialised picture of the size and format; a null picture when the
    // memory cannot be had. It owns its memory and can be copied like any QImage.
    static QImage create(const QSize &size, QImage::Format format);

    // reader.read(), into a large picture when the reader names the size and
    // format beforehand (so a decoded 4000 x 4000 JPEG lands in such memory).
    // A null picture when the reader fails.
    static QImage read(QImageReader &reader);
};
