// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/picture_stretch.h"

#include "runtime/large_picture.h"

#include <QPainter>

namespace {

// MulDiv(value, numerator, 100) for non-negative operands: rounded, halves up.
qint64 percentOf(qint64 value, qint64 percent)
{
    // Adding 50 before the truncating division does the rounding: 15 percent of 10 is (150 + 50) /
    // 100 = 2.
    return (value * percent + 50) / 100;
}

}  // namespace

qint64 PictureStretch::targetExtent(int sourceExtent, int target)
{
    if (target == 0)
        return sourceExtent;
    if (target > 0)
        return target;
    // Widened before negating, because the negative of the smallest int does not fit in an int.
    qint64 percent = -static_cast<qint64>(target);
    if (percent < 10)
        percent = 10;
    // A tiny source can still round to nothing: 3 pixels at 10 percent give 80 / 100 = 0, which
    // targetSize refuses.
    return percentOf(sourceExtent, percent);
}

QSize PictureStretch::targetSize(const QSize &source, int targetWidth, int targetHeight)
{
    if (source.width() <= 0 || source.height() <= 0)
        return {};
    const qint64 width = targetExtent(source.width(), targetWidth);
    const qint64 height = targetExtent(source.height(), targetHeight);
    // The sides are tested before the product, which keeps the multiplication within 64 bits.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

QImage PictureStretch::stretched(const QImage &picture, const QSize &target)
{
    if (target == picture.size())
        return picture;
    // One shrinking direction is enough to come here: 100x100 to 200x50 is scaled, not painted.
    if (target.width() < picture.width() || target.height() < picture.height())
        return picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Enlarged: drawn straight into a large picture, without an intermediate copy.
    QImage enlarged = LargePicture::create(
        target, picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (enlarged.isNull())
        return {};
    QPainter painter(&enlarged);
    // Source mode replaces the target's pixels, alpha included, so nothing already in the new
    // picture blends in.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), target), picture);
    painter.end();
    return enlarged;
}
