// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

class CompositionModel;

// What the canvas's selection holds and how several items change together,
// without a widget. A selection is a list of item ids: one item, or several
// gathered by Shift+click or a rubber band; a click on an item of a group
// takes the whole group.
namespace CanvasSelection {

// The items a click on `id` takes: every item of its group, in drawing
// order, or the item alone; none for an id not in the composition.
QList<int> unitOf(const Composition &composition, int id);
// `selection` with the items of `unit` it lacks added at its end or, when it
// holds every one of them already, with them taken out.
QList<int> toggled(const QList<int> &selection, const QList<int> &unit);
// The items whose drawn bounds a rubber band meets (an item that draws
// nothing is never touched), with the rest of their groups, in drawing order.
QList<int> touchedBy(const CompositionModel &model, const QRect &band);
// The rectangle a rubber band dragged from `from` to `to` covers, both
// points' pixels included.
QRect band(QPoint from, QPoint to);
// The union of the items' drawn bounds.
QRect bounds(const CompositionModel &model, const QList<int> &ids);

// Several items as they were when a change began; every change is worked out
// from these states, so a gesture never gathers rounding.
class Start
{
public:
    struct Member
    {
        int id = 0;
        int left = 0;  // as kept by the item (the place moveItem sets)
        int top = 0;
        QRect rect;  // drawn bounds
        QSize zoom;  // zoomH, zoomV
        int angle = 0;
        bool flipH = false;
        bool flipV = false;
        bool turns = false;
    };

    Start() = default;
    Start(const CompositionModel &model, const QList<int> &ids);

    const QList<Member> &members() const { return m_members; }
    QList<int> ids() const;
    QRect bounds() const { return m_bounds; }
    // The bounds' centre, exact.
    QPointF centre() const;
    bool isEmpty() const { return m_members.isEmpty(); }

    // Every item moved by `by` from its start.
    void moveBy(CompositionModel &model, QPoint by) const;
    // Turned clockwise by `degrees` about the bounds' centre: each item's
    // centre goes round it, and an item that turns turns by as much.
    void turn(CompositionModel &model, int degrees) const;
    // Scaled about `about` by the factors (zooms held in [minZoom, maxZoom]),
    // each item's centre keeping its place relative to `about`.
    void scale(CompositionModel &model, QPointF about, double factorH, double factorV, int minZoom, int maxZoom) const;
    // Mirrored left to right (or top to bottom) about the bounds' centre: each
    // item flipped and its centre mirrored.
    void flip(CompositionModel &model, bool horizontal) const;
    // The factor nearest to `factor` that keeps every member's zoom in
    // [minZoom, maxZoom]; 1 when some member is already past the end it
    // would go toward.
    double heldFactor(double factor, int minZoom, int maxZoom) const;

private:
    void centreAt(CompositionModel &model, const Member &member, QPointF centre) const;

    QList<Member> m_members;
    QRect m_bounds;
};

}  // namespace CanvasSelection
