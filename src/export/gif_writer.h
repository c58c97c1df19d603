#pragma once

#include <QByteArray>
#include <QImage>

// GIF files through giflib: the picture is reduced to an 8-bit palette by
// giflib's median-cut quantiser; pixels that are mostly transparent share one
// palette entry marked transparent.
class GifWriter
{
public:
    // The bytes of a GIF89a file, or empty bytes for a null picture or a failed encode.
    static QByteArray encode(const QImage &picture);
};
