// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/straight_alpha.h"

#include <algorithm>

namespace {

// Takes a picture out of premultiplied alpha pixel by pixel in integer arithmetic. A picture that
// is not premultiplied leaves early through Qt's own conversion; other premultiplied layouts are
// first brought to one 32-bit layout, so the row loop has a single input form. Each pixel then has
// its colours capped at its alpha before the division, which keeps results within 255: a channel
// of 210 at alpha 200 becomes 200, then 255.
QRgb unpremultiplied(QRgb pixel)
{
    const int alpha = qAlpha(pixel);
    const QRgb valid =
        qRgba(std::min(qRed(pixel), alpha), std::min(qGreen(pixel), alpha), std::min(qBlue(pixel), alpha), alpha);
    return qUnpremultiply(valid);
}

}  // namespace

QImage StraightAlpha::converted(const QImage &picture, QImage::Format format)
{
    if (picture.isNull() || (format != QImage::Format_ARGB32 && format != QImage::Format_RGBA8888))
        return {};
    if (picture.pixelFormat().premultiplied() != QPixelFormat::Premultiplied)
        return picture.convertToFormat(format);

    // Between premultiplied formats Qt only shifts and rounds; the one division is ours.
    const QImage source = picture.format() == QImage::Format_ARGB32_Premultiplied
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage straight(source.size(), format);
    if (source.isNull() || straight.isNull())
        return {};
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        if (format == QImage::Format_ARGB32) {
            auto *out = reinterpret_cast<QRgb *>(straight.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = unpremultiplied(in[x]);
        } else {
            // RGBA8888 is defined by byte order in memory, while a QRgb is a native 32-bit number,
            // so the channels are stored one byte at a time.
            uchar *out = straight.scanLine(y);
            for (int x = 0; x < width; ++x, out += 4) {
                const QRgb pixel = unpremultiplied(in[x]);
                out[0] = static_cast<uchar>(qRed(pixel));
                out[1] = static_cast<uchar>(qGreen(pixel));
                out[2] = static_cast<uchar>(qBlue(pixel));
                out[3] = static_cast<uchar>(qAlpha(pixel));
            }
        }
    }
    // The new image starts with default resolution and pixel ratio, so these are carried over from
    // the picture passed in.
    straight.setDotsPerMeterX(picture.dotsPerMeterX());
    straight.setDotsPerMeterY(picture.dotsPerMeterY());
    straight.setDevicePixelRatio(picture.devicePixelRatio());
    return straight;
}
