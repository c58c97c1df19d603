// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// A picture placed on a composition of its own, and a pixel of its sticker read
// at a canvas point: what the renderer tests of masks and crops place and read.
namespace PlacedItems {

inline Composition::Item pictureItem(const QByteArray &bytes, const QSize &size = QSize())
{
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    item.bytes = bytes;
    item.picture = Composition::decodePicture(bytes, size);
    item.left = 100;
    item.top = 100;
    return item;
}

inline Composition withItem(const Composition::Item &item)
{
    Composition composition;
    composition.items = {item};
    return composition;
}

// The sticker's pixel at the canvas point (x, y) of the composition's area.
inline QRgb at(const QImage &sticker, const Composition &composition, int x, int y)
{
    return sticker.pixel(x + composition.area.left(), y + composition.area.top());
}

}  // namespace PlacedItems
