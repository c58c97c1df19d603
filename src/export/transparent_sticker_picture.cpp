// SPDX-License-Identifier: GPL-3.0-or-later
// TransparentSticker's drawing, in a file of its own: the headless commands
// draw the transparent sticker through it, and linking it does not bring in
// the clipboard, the toast and the windows that saving and copying use.
#include "export/transparent_sticker.h"

#include "export/encoder.h"
#include "export/pixel_bounds.h"
#include "export/sticker_export.h"
#include "runtime/picture_stretch.h"

#include <QPainter>

QImage TransparentSticker::picture(const Composition &composition, qint64 timeMs)
{
    return StickerExport::picture(composition, StickerProfile::transparentSticker(), timeMs);
}

QRect TransparentSticker::contentBounds(const QImage &picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture.rect();
    const QImage argb =
        picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return PixelBounds::of(argb.width(), argb.height(), [&argb](int x, int y) {
        return qAlpha(reinterpret_cast<const QRgb *>(argb.constScanLine(y))[x]) != 0;
    });
}

QImage TransparentSticker::sizedSticker(const QImage &canvas, const Composition::OutputSize &size)
{
    if (canvas.isNull())
        return {};
    const bool cut = !size.width && !size.height;
    return sizedSticker(canvas, size, cut ? contentBounds(canvas) : QRect());
}

QImage TransparentSticker::sizedSticker(const QImage &canvas, const Composition::OutputSize &size, const QRect &content)
{
    if (canvas.isNull())
        return {};
    if (!size.width && !size.height) {
        if (content.isEmpty())
            return canvas;
        // The cut may reach past the canvas's edge: the margin is transparent all round.
        const QRect cut = content.adjusted(-kMargin, -kMargin, kMargin, kMargin);
        return canvas.copy(cut);
    }
    if (!size.width || !size.height)
        return canvas;

    const QSize target = PictureStretch::targetSize(canvas.size(), *size.width, *size.height);
    if (target.isEmpty())
        return {};
    return PictureStretch::stretched(canvas, target);
}

QImage TransparentSticker::flattenedOnWhite(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QImage flat(picture.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    return flat;
}

QByteArray TransparentSticker::encodePng(const QImage &picture)
{
    return Encoder::encode(Encoder::Format::Png, {AnimationFrame{picture, 0}});
}
