#pragma once

#include <QByteArray>
#include <QImage>

// The program's one PNG writer, on libpng: 8-bit RGB or RGBA (RGBA only when the
// picture has an alpha channel), straight (not premultiplied) alpha, every row
// filtered with the filter that suits it best (adaptive filtering) and deflated
// at a middle zlib level. Against the unfiltered fast mode this packs a
// sticker's soft edges and gradients markedly smaller for little more time.
class PngWriter
{
public:
    // The bytes of a PNG file; empty for a null picture or a failed encode.
    static QByteArray encode(const QImage &picture);
};
