// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/caption_layout.h"

#include "document/item_shape.h"

#include <algorithm>
#include <cmath>

namespace {

struct Placed
{
    Composition::Item item;
    QRect painted;  // the item's painted bounds (its outline included)
    QRect box;      // its words' box
};

Placed placed(const Composition::Item &item)
{
    const ItemShape shape(item);
    return {item, shape.paintedRect(), shape.rect()};
}

// Shrinks the caption, keeping its aspect, until what it paints is no wider
// than `width` (and no taller than `height`).
void shrinkTo(Placed &caption, int width, int height)
{
    if (caption.painted.width() <= width && caption.painted.height() <= height)
        return;
    const double factor = std::min(static_cast<double>(width) / caption.painted.width(),
                                   static_cast<double>(height) / caption.painted.height());
    const int zoomH = caption.item.zoomH;
    const int zoomV = caption.item.zoomV;
    // The outline and the rounding of the size do not shrink quite in
    // proportion: step down from the proportional zoom until it fits.
    for (double f = factor; f > 0; f -= 0.002) {
        caption.item.zoomH = std::max(1, static_cast<int>(std::floor(zoomH * f)));
        caption.item.zoomV = std::max(1, static_cast<int>(std::floor(zoomV * f)));
        caption.painted = ItemShape(caption.item).paintedRect();
        if ((caption.painted.width() <= width && caption.painted.height() <= height)
            || (caption.item.zoomH == 1 && caption.item.zoomV == 1))
            return;
    }
}

void moveTo(Placed &caption, int paintedLeft, int paintedTop)
{
    const QPoint by = QPoint(paintedLeft, paintedTop) - caption.painted.topLeft();
    caption.item.left += by.x();
    caption.item.top += by.y();
    caption.painted.translate(by);
}

// The least move that brings the painted bounds inside the area.
void moveInside(Placed &caption, const QRect &area)
{
    const QRect &p = caption.painted;
    const int left = std::clamp(p.left(), area.left(), std::max(area.left(), area.left() + area.width() - p.width()));
    const int top = std::clamp(p.top(), area.top(), std::max(area.top(), area.top() + area.height() - p.height()));
    moveTo(caption, left, top);
}

}  // namespace

QList<Composition::Item> CaptionLayout::fitted(const Composition &composition)
{
    QList<Placed> captions;
    for (const Composition::Item &item : composition.items)
        if (item.kind == Composition::ItemKind::Caption && !item.text.isEmpty())
            captions << placed(item);
    // The part of the area the canvas shows, in area pixels.
    const QRect shown = composition.area.intersected(QRect(QPoint(0, 0), composition.canvasSize))
                            .translated(-composition.area.topLeft());
    if (captions.isEmpty() || shown.isEmpty())
        return {};
    bool standAsPlaced = true;
    for (const Placed &caption : std::as_const(captions))
        standAsPlaced = standAsPlaced && shown.contains(caption.painted);
    for (qsizetype i = 0; i < captions.size() && standAsPlaced; ++i)
        for (qsizetype j = i + 1; j < captions.size() && standAsPlaced; ++j)
            standAsPlaced = !captions[i].box.intersects(captions[j].box);
    if (standAsPlaced)
        return {};

    // The first caption (by id) goes on the upper line.
    std::sort(captions.begin(), captions.end(), [](const Placed &a, const Placed &b) { return a.item.id < b.item.id; });
    // Laid out anew, a caption keeps a little way off the edges.
    const QRect room = shown.adjusted(kEdgeGap, kEdgeGap, -kEdgeGap, -kEdgeGap);
    const int lines = static_cast<int>(captions.size());
    const int lineHeight = (room.height() - kLineGap * (lines - 1)) / lines;
    for (Placed &caption : captions) {
        shrinkTo(caption, room.width(), room.height());
        moveInside(caption, room);
    }
    bool meet = false;
    for (qsizetype i = 0; i < captions.size(); ++i)
        for (qsizetype j = i + 1; j < captions.size(); ++j)
            meet = meet || captions[i].painted.intersects(captions[j].painted);
    if (meet) {
        int stack = 0;
        int bottom = 0;
        for (Placed &caption : captions) {
            shrinkTo(caption, room.width(), lineHeight);
            stack += caption.painted.height();
            bottom = std::max(bottom, caption.painted.top() + caption.painted.height());
        }
        stack += kLineGap * (lines - 1);
        int top = std::max(room.top(), std::min(bottom, room.top() + room.height()) - stack);
        for (Placed &caption : captions) {
            moveTo(caption, caption.painted.left(), top);
            top += caption.painted.height() + kLineGap;
        }
    }
    QList<Composition::Item> drawn;
    for (const Placed &caption : std::as_const(captions)) {
        const Composition::Item *item = composition.item(caption.item.id);
        if (item->left != caption.item.left || item->top != caption.item.top || item->zoomH != caption.item.zoomH
            || item->zoomV != caption.item.zoomV)
            drawn << caption.item;
    }
    return drawn;
}
