// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>

class ItemShape;
class QPainter;

// The one way a composition becomes pixels. The canvas paints through paint();
// 保存并复制, the transparent sticker, Ctrl+C and the command line take render().
class Renderer
{
public:
    // The composition's canvas on `ground` (Qt::transparent for the
    // transparent sticker, the composition's ground for 保存并复制), with the
    // items drawn inside its area, stretched to `size` when that differs from
    // the canvas size (smooth; enlarging interpolates, shrinking averages).
    // An opaque ground gives an RGB32 picture, a transparent one a
    // premultiplied ARGB32 picture. Null when the size is empty or breaks the
    // picture limits (runtime/large_picture), or memory cannot be had.
    // `timeMs` is the moment of the animation drawn (motions and animated
    // pictures); at 0 everything is at rest and on its first frame.
    static QImage render(const Composition &composition, QSize size, const QColor &ground, qint64 timeMs = 0);

    // The rectangle `source` of the canvas (canvas pixels) drawn AT `size`:
    // scaled alike in both directions by the largest factor that fits it in
    // `size`, centred, the rest `ground`. Nothing is drawn at the canvas's size
    // and enlarged: each picture is scaled once, from its original bytes
    // decoded at their own size (where its picture was shrunk to the canvas),
    // straight to the pixels it covers, and the captions are drawn in their
    // fonts at that scale. At a factor of 1 this is render()'s picture.
    // Null when the size is empty or breaks the picture limits.
    static QImage renderAt(const Composition &composition, const QRectF &source, QSize size, const QColor &ground,
                           qint64 timeMs = 0);
    // The factor renderAt draws `source` at in `size`.
    static qreal scaleOf(const QRectF &source, QSize size);

    // One loop of the whole animation in milliseconds: the least common
    // multiple of the motions' periods and the animated pictures' durations,
    // capped at kMaxLoopMs; 0 when nothing moves.
    static constexpr qint64 kMaxLoopMs = 6000;
    static qint64 loopMs(const Composition &composition);
    // Whether anything in the composition moves: a motion or an animated picture.
    static bool moves(const Composition &composition);
    // Lets go of the drawn pictures this thread keeps for the renders after
    // (a moving render leaves one for each frame's turn and zoom).
    static void forgetDrawnPictures();

    // The output size's rules applied to the canvas size (see
    // Composition::OutputSize; either direction empty keeps the canvas size);
    // an empty size when it breaks a limit.
    static QSize outputPixels(const Composition &composition);

    // Draws the items that meet `exposed` (area pixels), bottom first, onto
    // whatever the painter holds, the captions as CaptionLayout lays them out;
    // the painter's origin is the area's top-left.
    // `shapes` gives each item's shape (so a caller can keep shapes and their
    // drawn pictures between paints); `after`, when set, runs once after the
    // last item whose layer is not above `afterLayer` (or before the first
    // item when there is none): the canvas draws its handles there.
    // At `timeMs` a moving item is drawn where its motion has it, its kept
    // picture carried by the painter's transform, and an animated picture shows
    // the frame of that moment, drawn through the item's transform.
    // The rounds in which paint() decodes the pictures not decoded yet (those
    // of a composition just read from a file): each picture once however many
    // items show it, the pictures of a round side by side on the processors,
    // the rounds one after another. A round holds no more than kDecodingBytes
    // (by ItemPicture::decodeBytes), but at least one picture.
    static constexpr qint64 kDecodingBytes = qint64(1024) * 1024 * 1024;
    static QList<QList<ItemPicture>> decodingRounds(const Composition &composition);

    // An item's outline is drawn on a layer of the item's size at the device's
    // pixels; an item covering more pixels than this is drawn without it.
    static constexpr qint64 kOutlineLayerPixels = qint64(64) * 1024 * 1024;

    using ShapeOf = std::function<const ItemShape &(const Composition::Item &)>;
    static void paint(QPainter &painter, const Composition &composition, const QRect &exposed, const ShapeOf &shapes,
                      int afterLayer = 0, const std::function<void()> &after = {}, qint64 timeMs = 0);
};
