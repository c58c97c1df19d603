// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/picture_crop.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

// The frame of 自定义裁剪 (no widgets): a rectangle over a picture, in the
// picture's drawn pixels, dragged whole or by one of its edges or corners,
// always inside the picture and never smaller than kSmallest (or the
// picture's shorter side, when that is smaller) either way. With the square locked its sides stay equal: a
// corner keeps the opposite corner and takes the longer of the two ways the
// pointer went, an edge keeps the opposite edge and grows the frame about its
// middle the other way; either stops where the picture ends.
class CropFrame
{
public:
    enum class Grip {
        None,
        Move,  // inside the frame
        Left,
        Top,
        Right,
        Bottom,
        TopLeft,
        TopRight,
        BottomLeft,
        BottomRight,
    };
    // The least side of the frame, in picture pixels.
    static constexpr qreal kSmallest = 8;

    // Over a picture of `picture` size (drawn pixels), starting from `crop`
    // (none: the whole picture, 矩形).
    explicit CropFrame(QSize picture, const std::optional<PictureCrop> &crop = std::nullopt);

    QSize pictureSize() const { return m_picture; }
    QRectF rect() const { return m_rect; }
    PictureCrop::Shape shape() const { return m_shape; }
    void setShape(PictureCrop::Shape shape) { m_shape = shape; }
    bool squareLocked() const { return m_square; }
    // Locking makes the frame square at once: its shorter side, about its
    // middle, moved inside the picture if it must.
    void setSquareLocked(bool locked);
    // Puts the frame at `rect` (held inside the picture and to the square, if locked).
    void setRect(const QRectF &rect);

    // What a press at `point` (picture pixels) takes: a corner or edge within
    // `reach` of it (corners first), inside the frame the whole frame, else nothing.
    Grip gripAt(QPointF point, qreal reach) const;

    // A drag of `grip` from where it was pressed (`from`) to `to`, both in
    // picture pixels, applied to the frame as it was at the press.
    void beginDrag(Grip grip, QPointF from);
    void dragTo(QPointF to);
    void endDrag();
    Grip dragging() const { return m_grip; }

    // The frame as a crop in shares of the picture; none for the whole picture as a rectangle.
    std::optional<PictureCrop> crop() const;

private:
    qreal smallest() const;
    QRectF held(QRectF rect) const;
    QRectF squared(const QRectF &rect) const;

    QSize m_picture;
    QRectF m_rect;
    PictureCrop::Shape m_shape = PictureCrop::Shape::Rectangle;
    bool m_square = false;
    Grip m_grip = Grip::None;
    QPointF m_from;
    QRectF m_start;
};
