// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/picture_mask.h"

#include <QPainter>

// Cuts a picture out by weakening its colour and alpha together by a grey mask, pixel by pixel;
// apply() takes a mask of another format or size and converts it, while fits() is the strict test
// and is not called by apply().
QImage PictureMask::apply(const QImage &picture, const QImage &mask)
{
    if (mask.isNull() || picture.isNull())
        return picture;
    QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    if (grey.size() != picture.size())
        grey = grey.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage result = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A conversion or scaling that fails gives a null image, which has no lines to walk below.
    if (result.isNull() || grey.isNull())
        return {};
    // Premultiplied: every channel takes the mask's share, rounded.
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const uchar *keep = grey.constScanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            const uint k = keep[x];
            if (k == 255)
                continue;
            const QRgb p = line[x];
            // Adding 127 rounds to the nearest: channel 101 under k 128 gives 13055 / 255 = 51,
            // where plain division gives 50. One k for all four keeps each colour at or under
            // alpha.
            const auto part = [k](uint channel) { return (channel * k + 127) / 255; };
            line[x] = qRgba(int(part(uint(qRed(p)))), int(part(uint(qGreen(p)))), int(part(uint(qBlue(p)))),
                            int(part(uint(qAlpha(p)))));
        }
    }
    return result;
}

bool PictureMask::fits(const QImage &mask, QSize own)
{
    return !mask.isNull() && mask.format() == QImage::Format_Grayscale8 && !own.isEmpty()
        && (mask.size() == own || mask.size() == own.transposed());
}
