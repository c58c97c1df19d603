// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/crop_frame.h"

#include <algorithm>
#include <cmath>

// Keeps a crop rectangle in picture pixels and changes it by direct setting, by a square lock or
// by dragging. The constructor turns a stored crop's fractions into pixels, and crop() turns them
// back. A drag runs from beginDrag through dragTo to endDrag, and each dragTo works from the
// rectangle saved at the start, so clamped moves do not add up. The picture counts as at least 1 x
// 1, which keeps the divisions in crop() defined.
CropFrame::CropFrame(QSize picture, const std::optional<PictureCrop> &crop)
    : m_picture(picture.expandedTo(QSize(1, 1)))
    , m_rect(QPointF(0, 0), QSizeF(m_picture))
{
    if (crop && crop->valid()) {
        m_shape = crop->shape;
        m_rect = held(QRectF(crop->rect.left() * m_picture.width(), crop->rect.top() * m_picture.height(),
                             crop->rect.width() * m_picture.width(), crop->rect.height() * m_picture.height()));
    }
}

// A picture smaller than kSmallest lowers the limit to its own shorter side. Without that, the
// clamps in held() would get a lower bound above the upper one.
qreal CropFrame::smallest() const
{
    return std::min<qreal>(kSmallest, std::min(m_picture.width(), m_picture.height()));
}

// Size is limited before position, since the room for the position depends on it. In a picture 100
// wide, a rectangle 30 wide at left 90 keeps its width, if smallest() allows it, and moves to left
// 70.
QRectF CropFrame::held(QRectF rect) const
{
    const qreal w = m_picture.width();
    const qreal h = m_picture.height();
    rect = rect.normalized();
    const qreal width = std::clamp(rect.width(), smallest(), w);
    const qreal height = std::clamp(rect.height(), smallest(), h);
    const qreal left = std::clamp(rect.left(), 0.0, w - width);
    const qreal top = std::clamp(rect.top(), 0.0, h - height);
    return QRectF(left, top, width, height);
}

// Shrinks to the shorter side about the centre: 80 x 40 at (0, 0) becomes 40 x 40 at (20, 0).
QRectF CropFrame::squared(const QRectF &rect) const
{
    const qreal side = std::min(rect.width(), rect.height());
    QRectF square(0, 0, side, side);
    square.moveCenter(rect.center());
    return held(square);
}

void CropFrame::setSquareLocked(bool locked)
{
    m_square = locked;
    if (m_square)
        m_rect = squared(m_rect);
}

void CropFrame::setRect(const QRectF &rect)
{
    m_rect = held(rect);
    if (m_square)
        m_rect = squared(m_rect);
}

// Corners are tested before edges, because a point near a corner also lies in the bands of both
// edges that meet there. The inside comes last, so an edge can be gripped from within. `reach` is
// in picture pixels, like the point.
CropFrame::Grip CropFrame::gripAt(QPointF point, qreal reach) const
{
    const auto near = [&point, reach](qreal x, qreal y) {
        return std::abs(point.x() - x) <= reach && std::abs(point.y() - y) <= reach;
    };
    const QRectF r = m_rect;
    if (near(r.left(), r.top()))
        return Grip::TopLeft;
    if (near(r.right(), r.top()))
        return Grip::TopRight;
    if (near(r.left(), r.bottom()))
        return Grip::BottomLeft;
    if (near(r.right(), r.bottom()))
        return Grip::BottomRight;
    const bool acrossX = point.x() >= r.left() - reach && point.x() <= r.right() + reach;
    const bool acrossY = point.y() >= r.top() - reach && point.y() <= r.bottom() + reach;
    if (acrossY && std::abs(point.x() - r.left()) <= reach)
        return Grip::Left;
    if (acrossY && std::abs(point.x() - r.right()) <= reach)
        return Grip::Right;
    if (acrossX && std::abs(point.y() - r.top()) <= reach)
        return Grip::Top;
    if (acrossX && std::abs(point.y() - r.bottom()) <= reach)
        return Grip::Bottom;
    if (r.contains(point))
        return Grip::Move;
    return Grip::None;
}

void CropFrame::beginDrag(Grip grip, QPointF from)
{
    m_grip = grip;
    m_from = from;
    m_start = m_rect;
}

void CropFrame::endDrag()
{
    m_grip = Grip::None;
}

void CropFrame::dragTo(QPointF to)
{
    // A coordinate that is not finite would pass through the clamps into the rectangle, so the
    // last good one is kept.
    if (m_grip == Grip::None || !std::isfinite(to.x()) || !std::isfinite(to.y()))
        return;
    const qreal w = m_picture.width();
    const qreal h = m_picture.height();
    const qreal dx = to.x() - m_from.x();
    const qreal dy = to.y() - m_from.y();
    const QRectF s = m_start;
    if (m_grip == Grip::Move) {
        m_rect = QRectF(std::clamp(s.left() + dx, 0.0, w - s.width()), std::clamp(s.top() + dy, 0.0, h - s.height()),
                        s.width(), s.height());
        return;
    }
    const bool left = m_grip == Grip::Left || m_grip == Grip::TopLeft || m_grip == Grip::BottomLeft;
    const bool right = m_grip == Grip::Right || m_grip == Grip::TopRight || m_grip == Grip::BottomRight;
    const bool top = m_grip == Grip::Top || m_grip == Grip::TopLeft || m_grip == Grip::TopRight;
    const bool bottom = m_grip == Grip::Bottom || m_grip == Grip::BottomLeft || m_grip == Grip::BottomRight;
    // Without the lock each gripped edge moves alone, and stops at the picture's border or
    // smallest() short of the opposite edge.
    if (!m_square) {
        qreal l = s.left();
        qreal r = s.right();
        qreal t = s.top();
        qreal b = s.bottom();
        if (left)
            l = std::clamp(s.left() + dx, 0.0, r - smallest());
        if (right)
            r = std::clamp(s.right() + dx, l + smallest(), w);
        if (top)
            t = std::clamp(s.top() + dy, 0.0, b - smallest());
        if (bottom)
            b = std::clamp(s.bottom() + dy, t + smallest(), h);
        m_rect = QRectF(QPointF(l, t), QPointF(r, b));
        return;
    }
    const qreal least = smallest();
    if ((left || right) && (top || bottom)) {
        // A corner: the opposite one stays.
        const qreal anchorX = left ? s.right() : s.left();
        const qreal anchorY = top ? s.bottom() : s.top();
        // The pointer asks for a size on each axis and the larger wins, up to the room beyond the
        // fixed corner. A 100 x 100 square at (0, 0), pulled by its bottom right corner by (30,
        // 10), asks for 130 and 110. In a picture 200 x 120 the side becomes 120.
        const qreal wide = left ? anchorX - (s.left() + dx) : (s.right() + dx) - anchorX;
        const qreal high = top ? anchorY - (s.top() + dy) : (s.bottom() + dy) - anchorY;
        const qreal room = std::min(left ? anchorX : w - anchorX, top ? anchorY : h - anchorY);
        // With less room than smallest(), the lower bound drops to the room, which keeps the
        // clamp's bounds in order.
        const qreal side = std::clamp(std::max(wide, high), std::min(least, room), room);
        m_rect = QRectF(left ? anchorX - side : anchorX, top ? anchorY - side : anchorY, side, side);
        return;
    }
    if (left || right) {
        // A side edge: the opposite edge stays, the height follows about the middle.
        const qreal anchor = left ? s.right() : s.left();
        const qreal wanted = left ? anchor - (s.left() + dx) : (s.right() + dx) - anchor;
        const qreal room = std::min(left ? anchor : w - anchor, h);
        const qreal side = std::clamp(wanted, std::min(least, room), room);
        // Centred on the old middle, then pushed back inside: a side of 60 about y = 20 would
        // start at -10 and starts at 0 instead.
        const qreal t = std::clamp(s.center().y() - side / 2, 0.0, h - side);
        m_rect = QRectF(left ? anchor - side : anchor, t, side, side);
        return;
    }
    const qreal anchor = top ? s.bottom() : s.top();
    const qreal wanted = top ? anchor - (s.top() + dy) : (s.bottom() + dy) - anchor;
    const qreal room = std::min(top ? anchor : h - anchor, w);
    const qreal side = std::clamp(wanted, std::min(least, room), room);
    const qreal l = std::clamp(s.center().x() - side / 2, 0.0, w - side);
    m_rect = QRectF(l, top ? anchor - side : anchor, side, side);
}

std::optional<PictureCrop> CropFrame::crop() const
{
    const qreal w = m_picture.width();
    const qreal h = m_picture.height();
    // The full rectangle means no crop. Another shape is returned even at full size, since it
    // still cuts something away.
    if (m_shape == PictureCrop::Shape::Rectangle && m_rect == QRectF(0, 0, w, h))
        return std::nullopt;
    PictureCrop crop;
    crop.shape = m_shape;
    const qreal left = m_rect.left() / w;
    const qreal top = m_rect.top() / h;
    // Taking the smaller value keeps rounding in the divisions from carrying the right or bottom
    // edge past 1.
    crop.rect = QRectF(left, top, std::min(m_rect.width() / w, 1 - left), std::min(m_rect.height() / h, 1 - top));
    return crop;
}
