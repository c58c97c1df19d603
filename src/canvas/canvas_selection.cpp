// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_selection.h"

#include "document/composition_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CanvasSelection {

namespace {

// QRect::center() would round to whole pixels; here halves are kept. A rectangle at x 10 with
// width 5 has its centre at 12.5, from which centreAt gets 10 back exactly.
QPointF centreOf(const QRect &rect)
{
    return QPointF(rect.x() + rect.width() / 2.0, rect.y() + rect.height() / 2.0);
}

}  // namespace

QList<int> unitOf(const Composition &composition, int id)
{
    const Composition::Item *item = composition.item(id);
    if (item == nullptr)
        return {};
    if (item->group == 0)
        return {id};
    return composition.groupMembers(item->group);
}

QList<int> toggled(const QList<int> &selection, const QList<int> &unit)
{
    // Only a unit held completely is taken out; one held in part is completed. With 3 selected,
    // toggling the unit 3, 4 gives 3, 4, and toggling it again gives an empty selection.
    const bool all = !unit.isEmpty()
        && std::all_of(unit.cbegin(), unit.cend(), [&selection](int id) { return selection.contains(id); });
    QList<int> result = selection;
    for (const int id : unit) {
        if (all)
            result.removeAll(id);
        else if (!result.contains(id))
            result << id;
    }
    return result;
}

QList<int> touchedBy(const CompositionModel &model, const QRect &band)
{
    QList<int> touched;
    const Composition &composition = model.composition();
    for (const Composition::Item &item : composition.items) {
        // An item already gathered through its group needs no second look.
        if (touched.contains(item.id) || model.shape(item.id).drawn().isEmpty())
            continue;
        if (!model.itemRect(item.id).intersects(band))
            continue;
        // One member met by the band brings in its whole group, members that draw nothing
        // included.
        for (const int id : unitOf(composition, item.id))
            if (!touched.contains(id))
                touched << id;
    }
    // Drawing order, the groups' other items included.
    QList<int> ordered;
    // Groups were gathered whole at their first member met: with items 1, 2, 3 and a group of 1
    // and 3, touched holds 1, 3, 2, and this pass gives 1, 2, 3.
    for (const Composition::Item &item : composition.items)
        if (touched.contains(item.id))
            ordered << item.id;
    return ordered;
}

// A drag that hasn't left its first pixel gives a 1 by 1 rectangle, not an empty one, so it can
// still meet an item.
QRect band(QPoint from, QPoint to)
{
    // QRect::normalized would leave out a row and a column when flipping.
    return QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                 QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
}

QRect bounds(const CompositionModel &model, const QList<int> &ids)
{
    QRect all;
    for (const int id : ids)
        if (model.contains(id))
            all |= model.itemRect(id);
    return all;
}

Start::Start(const CompositionModel &model, const QList<int> &ids)
{
    // Ids the model doesn't know are dropped, so members() can be shorter than the list passed in.
    for (const int id : ids) {
        const Composition::Item *item = model.item(id);
        if (item == nullptr)
            continue;
        Member member;
        member.id = id;
        member.left = item->left;
        member.top = item->top;
        member.rect = model.itemRect(id);
        member.zoom = QSize(item->zoomH, item->zoomV);
        member.angle = item->angle;
        member.flipH = item->flipH;
        member.flipV = item->flipV;
        member.turns = item->can().turns;
        m_members << member;
        m_bounds |= member.rect;
    }
}

QList<int> Start::ids() const
{
    QList<int> ids;
    for (const Member &member : m_members)
        ids << member.id;
    return ids;
}

QPointF Start::centre() const
{
    return centreOf(m_bounds);
}

// Call this after the member's angle, zoom or flip is set: the place is worked out from the size
// the item has now. For centre x 50 and a present width of 20 the drawn left is 40; if the item
// was kept at 12 but drawn at 10, moveItem gets 42.
void Start::centreAt(CompositionModel &model, const Member &member, QPointF centre) const
{
    const QRect now = model.itemRect(member.id);
    // Kept place and drawn place differ by the same amount before and after
    // (a caption the layout moved).
    const int dx = member.left - member.rect.x();
    const int dy = member.top - member.rect.y();
    const int left = static_cast<int>(std::lround(centre.x() - now.width() / 2.0));
    const int top = static_cast<int>(std::lround(centre.y() - now.height() / 2.0));
    model.moveItem(member.id, left + dx, top + dy);
}

// Counted from the start, not from the present place: calls with 5 and then 8 leave the items 8
// away, not 13.
void Start::moveBy(CompositionModel &model, QPoint by) const
{
    for (const Member &member : m_members)
        model.moveItem(member.id, member.left + by.x(), member.top + by.y());
}

void Start::turn(CompositionModel &model, int degrees) const
{
    const QPointF pivot = centre();
    const double radians = degrees * M_PI / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    for (const Member &member : m_members) {
        // At 90 degrees an offset of (10, 0) becomes (0, 10), so what was right of the pivot ends
        // below it.
        const QPointF from = centreOf(member.rect) - pivot;
        // Clockwise on the screen, whose y grows downward.
        const QPointF to = pivot + QPointF(from.x() * c - from.y() * s, from.x() * s + from.y() * c);
        // C++'s % keeps the sign, hence the second step: angle 10 turned by -30 gives -20, then
        // 340. An item that doesn't turn still travels round the pivot.
        if (member.turns)
            model.setItemAngle(member.id, ((member.angle + degrees) % 360 + 360) % 360);
        centreAt(model, member, to);
    }
}

void Start::scale(CompositionModel &model, QPointF about, double factorH, double factorV, int minZoom,
                  int maxZoom) const
{
    const auto held = [minZoom, maxZoom](double zoom) {
        return std::clamp(static_cast<int>(std::lround(zoom)), minZoom, maxZoom);
    };
    for (const Member &member : m_members) {
        // Only the zoom is held to the limits; the centre below follows the factors as passed.
        model.setItemZoom(member.id, held(member.zoom.width() * factorH), held(member.zoom.height() * factorV));
        const QPointF from = centreOf(member.rect) - about;
        centreAt(model, member, about + QPointF(from.x() * factorH, from.y() * factorV));
    }
}

void Start::flip(CompositionModel &model, bool horizontal) const
{
    const QPointF pivot = centre();
    for (const Member &member : m_members) {
        // Exactly one of the two flips is toggled, against the start's state, so a repeated call
        // gives the same result instead of undoing the first.
        model.setItemFlip(member.id, member.flipH ^ horizontal, member.flipV ^ !horizontal);
        // With the pivot at 100, a centre at 130 goes to 70.
        const QPointF from = centreOf(member.rect);
        centreAt(model, member,
                 horizontal ? QPointF(2 * pivot.x() - from.x(), from.y())
                            : QPointF(from.x(), 2 * pivot.y() - from.y()));
    }
}

// Narrows one range of factors member by member, then clamps to it. With limits 10 to 400 and
// members at zoom 100 and 200, the range is 0.1 to 2, so a factor of 3 comes back as 2.
double Start::heldFactor(double factor, int minZoom, int maxZoom) const
{
    double lowest = 0;
    double highest = std::numeric_limits<double>::max();
    for (const Member &member : m_members) {
        const double smaller = std::min(member.zoom.width(), member.zoom.height());
        const double larger = std::max(member.zoom.width(), member.zoom.height());
        // A zoom of zero can't be divided by, so such a member sets no limit.
        if (smaller <= 0)
            continue;
        // The 1.0 keeps "no change" within the range: a member at zoom 5 under a minimum of 10
        // gives a ratio of 2, capped to 1, so it may not shrink further but isn't forced to grow.
        // The line below does the same for the maximum.
        lowest = std::max(lowest, std::min(1.0, minZoom / smaller));
        highest = std::min(highest, std::max(1.0, maxZoom / larger));
    }
    if (lowest > highest)
        return 1.0;
    return std::clamp(factor, lowest, highest);
}

}  // namespace CanvasSelection
