// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/picture_crop.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// Builds a centred crop and cuts pictures to a crop's shape. The crop stays in shares of the
// picture's sides until apply() scales it to real pixels, and apply() runs valid() first, so a bad
// crop cuts nothing.
bool PictureCrop::valid() const
{
    // A share read back from a file may stray past 1 by its last digit.
    constexpr qreal slack = 1e-9;
    return rect.width() > 0 && rect.height() > 0 && rect.left() >= 0 && rect.top() >= 0 && rect.right() <= 1 + slack
        && rect.bottom() <= 1 + slack;
}

PictureCrop PictureCrop::centred(Shape shape, QSize own)
{
    PictureCrop crop;
    crop.shape = shape;
    if (own.isEmpty())
        return crop;
    const int side = std::min(own.width(), own.height());
    // The square's pixel side becomes a different share on each axis: 400x300 gives side 300, w
    // 0.75, h 1 and a rect at (0.125, 0).
    const qreal w = qreal(side) / own.width();
    const qreal h = qreal(side) / own.height();
    crop.rect = QRectF((1 - w) / 2, (1 - h) / 2, w, h);
    return crop;
}

QImage PictureCrop::apply(const QImage &picture, const PictureCrop &crop)
{
    if (picture.isNull() || !crop.valid())
        return picture;
    // Clearing needs an alpha channel, which the source may lack; painting on this copy leaves the
    // caller's picture as it was.
    QImage result = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    const QRectF area(crop.rect.left() * result.width(), crop.rect.top() * result.height(),
                      crop.rect.width() * result.width(), crop.rect.height() * result.height());
    QPainterPath kept;
    switch (crop.shape) {
    case Shape::Rectangle:
        kept.addRect(area);
        break;
    case Shape::Circle:
        kept.addEllipse(area);
        break;
    case Shape::Rounded: {
        const qreal radius = std::min(area.width(), area.height()) * kRoundedShare;
        kept.addRoundedRect(area, radius, radius);
        break;
    }
    }
    // Everything but the kept shape is cleared; its edge keeps its coverage.
    QPainterPath dropped;
    dropped.addRect(QRectF(result.rect()));
    dropped = dropped.subtracted(kept);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // DestinationOut scales what is there by one minus the fill's alpha, so black counts only for
    // being opaque.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(dropped, Qt::black);
    painter.end();
    return result;
}
