// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_manipulation.h"

#include "canvas/canvas_handles.h"
#include "canvas/canvas_history.h"
#include "canvas/canvas_state.h"
#include "document/composition_model.h"

#include <algorithm>
#include <cmath>

namespace {

// Tells whether the items still look as they were captured, by the given comparison; gestures use
// it to add no step when nothing changed. A record without a state, or one whose item is gone,
// counts as a difference. An empty side counts as unchanged.
bool sameRecords(const CanvasCommand::Side &side, const CompositionModel &model,
                 bool (*same)(const Composition::Item &, const Composition::Item &))
{
    for (const CanvasCommand::Record &record : side.records) {
        const Composition::Item *now = model.item(record.id);
        if (!record.state || !now || !same(*record.state, *now))
            return false;
    }
    return true;
}

bool samePlace(const Composition::Item &a, const Composition::Item &b)
{
    return a.left == b.left && a.top == b.top;
}

// The place is compared along with the angle, so a turn that also shifted an item counts as a
// change.
bool sameAngle(const Composition::Item &a, const Composition::Item &b)
{
    return a.angle == b.angle && a.left == b.left && a.top == b.top;
}

}  // namespace

// A gesture starts with press, then objectPress, which chooses by the hit what to fill: m_band,
// m_dragStart, m_rotateStart or m_resize, with m_several added when more than one item takes part.
// mouseMove changes the model directly while the gesture lasts. The end of the gesture compares
// the model with the captured start and records the difference as one step.
CanvasManipulation::CanvasManipulation(CanvasState &state, CompositionModel &model, CanvasHandles &handles,
                                       CanvasHistory &history)
    : m_state(state)
    , m_model(model)
    , m_handles(handles)
    , m_history(history)
{
}

// Has to run before objectPress, which measures its offsets from the point stored here. The
// handles go out of sight until select or selectItems shows them again.
void CanvasManipulation::press(int x, int y)
{
    m_state.pressPoint = {x, y};
    // Comes before the mode changes, because endRotateSession records a turn only while rotateMode
    // is 1.
    endRotateSession();
    m_state.dragState.rotateMode = 2;
    hideHandles();
}

void CanvasManipulation::objectPress(CanvasHit hit, Qt::KeyboardModifiers modifiers)
{
    CanvasState::DragState &drag = m_state.dragState;
    const int item = hit.item();
    // Keeps the pointer at the same spot of the item: a press at x 130 on an item whose left is
    // 100 gives 30, and mouseMove later places the left edge at x - 30. The offsets are read only
    // when an item is held.
    drag.grabX = m_state.pressPoint.x - m_model.itemLeft(item);
    drag.grabY = m_state.pressPoint.y - m_model.itemTop(item);
    drag.dragging = 1;
    // What an earlier gesture left behind is dropped, as mouseMove and objectRelease choose their
    // path by which of these are set.
    m_dragStart.reset();
    m_resize.reset();
    m_rotateHeld = false;
    m_several.reset();
    m_band.reset();
    m_toggled = false;
    const bool adding = modifiers.testFlag(Qt::ShiftModifier);
    const QPoint press(m_state.pressPoint.x, m_state.pressPoint.y);
    if (hit.isNothing()) {
        // The band starts as not shown and turns visible only once the pointer has moved beyond
        // the click slop.
        m_band = Band{press, QRect(), adding, false};
    } else if (item != 0 && m_model.contains(item)) {
        const QList<int> unit = CanvasSelection::unitOf(m_model.composition(), item);
        const QList<int> selected = selectedItems();
        if (adding) {
            // Shift+click adds the item (its group) or takes it out; no drag.
            drag.dragging = 0;
            m_toggled = true;
            selectItems(CanvasSelection::toggled(selected, unit), item);
            return;
        }
        // A press on a group, or on one of several selected items, drags them all. With A and B
        // selected, pressing A keeps both; pressing an ungrouped C falls through and selects C
        // alone.
        if (unit.size() > 1 || (selected.size() > 1 && selected.contains(item))) {
            const QList<int> ids = selected.size() > 1 && selected.contains(item) ? selected : unit;
            selectItems(ids, item);
            // Captured before any move, so the step recorded at release can go back to this place.
            m_dragStart = m_history.capture(ids);
            m_several = CanvasSelection::Start(m_model, ids);
            return;
        }
    }
    if (item != 0) {
        m_dragStart = m_history.capture(item);
        select(item);
    }
    if (hit.handle() == CanvasHit::Rotate) {
        drag.rotateMode = 1;
        // Held and dragged are kept apart so that objectRelease can tell a turn made by dragging
        // from a click on the knob.
        m_rotateHeld = true;
        m_rotateDragged = false;
        if (severalSelected()) {
            m_rotateStart = m_history.capture(selectedItems());
            m_several = CanvasSelection::Start(m_model, selectedItems());
        } else if (m_model.contains(m_state.selection.selectedId)) {
            m_rotateStart = m_history.capture(m_state.selection.selectedId);
        }
    }
    const int selected = selectedObject();
    if (hit.isResizeHandle() && selected != 0 && severalSelected()) {
        // Several items scale together by the selection's bounds.
        const int id = hit.handle();
        m_several = CanvasSelection::Start(m_model, selectedItems());
        const QRect start = m_several->bounds();
        const int x = id == 1 || id == 4 || id == 7 ? start.left() : id == 5 ? press.x() : start.left() + start.width();
        const int y = id == 1 || id == 3 ? start.top() : id == 7 || id == 8 ? press.y() : start.top() + start.height();
        // A selection has no zoom of its own, so 1000 stands for a factor of 1 in each direction.
        // resizeSeveral divides by 1000 again: a result of 1500 scales by 1.5. The item id is 0
        // because no single item is resized.
        m_resize =
            Resize{id, 0, start, QSize(1000, 1000), press - QPoint(x, y), m_history.capture(selectedItems()), QSize()};
    } else if (hit.isResizeHandle() && selected != 0) {
        const int id = hit.handle();
        const QRect start = m_model.itemRect(selected);
        // The corner or edge the handle drags, on the item's bounds.
        const int x = id == 1 || id == 4 || id == 7 ? start.left() : id == 5 ? press.x() : start.left() + start.width();
        const int y = id == 1 || id == 3 ? start.top() : id == 7 || id == 8 ? press.y() : start.top() + start.height();
        // The grab is the distance from the edge to the press, so the item does not jump at the
        // first move: with the right edge at 300 and a press at 306 it is 6, and a move to 306
        // still means 300. The laid-out text size is kept as the source for textBox; it is empty
        // for an item without a text layout, which resizeTo then zooms instead.
        m_resize = Resize{id,
                          selected,
                          start,
                          QSize(m_model.itemZoomH(selected), m_model.itemZoomV(selected)),
                          press - QPoint(x, y),
                          m_history.capture(selected),
                          m_model.shape(selected).textLayout() ? m_model.shape(selected).textLayout()->size : QSize()};
    }
}

// A number of 0 becomes no press at all, not a press on empty canvas. The rubber band needs the
// latter, so it does not follow a move that arrives here with 0.
void CanvasManipulation::mouseMove(int x, int y, int pressedNumber, Qt::KeyboardModifiers modifiers)
{
    std::optional<CanvasHit> pressed;
    if (pressedNumber != 0)
        pressed = CanvasHit::fromNumber(pressedNumber);
    mouseMove(x, y, pressed, modifiers);
}

// Carries on the open gesture, tested in a fixed order: resize, band, drag, turn. A resize follows
// only the handle it began on. In rotate mode a move turns the selection even with no button held,
// which is how a clicked knob works.
void CanvasManipulation::mouseMove(int x, int y, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers)
{
    const CanvasState::DragState &drag = m_state.dragState;
    const CanvasHit held = pressed.value_or(CanvasHit::nothing());
    if (m_resize && held == CanvasHit::onHandle(m_resize->handle)) {
        if (m_several)
            resizeSeveral(QPoint(x, y), modifiers.testFlag(Qt::ShiftModifier));
        else
            resizeTo(QPoint(x, y), modifiers.testFlag(Qt::ShiftModifier));
        return;
    }
    if (m_band && pressed && held.isNothing()) {
        const QPoint to(x, y);
        // More than the slop in either direction is enough. Once shown, the band stays shown even
        // if the pointer comes back to where it started.
        if (std::abs(to.x() - m_band->from.x()) > kClickSlop || std::abs(to.y() - m_band->from.y()) > kClickSlop)
            m_band->shown = true;
        if (m_band->shown) {
            m_band->rect = CanvasSelection::band(m_band->from, to);
            m_handles.setBand(m_band->rect);
        }
        return;
    }
    if (drag.dragging == 1 && held.isItem()) {
        if (m_several) {
            // The offset is counted from the press, not from the previous move, and is applied to
            // the start kept in m_several.
            m_several->moveBy(m_model, QPoint(x - m_state.pressPoint.x, y - m_state.pressPoint.y));
            return;
        }
        m_model.moveItem(held.item(), x - drag.grabX, y - drag.grabY);
        return;
    }
    if (drag.rotateMode == 1) {
        // Only a move beyond the slop with the knob held counts as a drag, so a slightly shaky
        // click still leaves rotate mode on.
        if (m_rotateHeld && held.handle() == CanvasHit::Rotate
            && (std::abs(x - m_state.pressPoint.x) > kClickSlop || std::abs(y - m_state.pressPoint.y) > kClickSlop))
            m_rotateDragged = true;
        const CanvasState::Selection &selection = m_state.selection;
        if (m_several) {
            m_several->turn(m_model, bearing(x, y, selection.centreX, selection.centreY));
            return;
        }
        m_model.setItemAngle(selection.selectedId, bearing(x, y, selection.centreX, selection.centreY));
    }
}

// Closes the gesture that objectPress opened. The band and the resize are tested first and return,
// since neither shares its ending with a drag or a turn.
void CanvasManipulation::objectRelease(CanvasHit hit)
{
    m_state.dragState.dragging = 0;
    if (m_band) {
        finishBand();
        return;
    }
    if (m_resize) {
        endResize();
        return;
    }
    if (m_rotateHeld) {
        m_rotateHeld = false;
        // A turn by dragging the knob ends with the release; a click leaves
        // rotate mode on until the next press.
        if (m_rotateDragged && m_state.dragState.rotateMode == 1) {
            endRotateSession();
            m_state.dragState.rotateMode = 2;
            m_several.reset();
            // Selecting again takes the centre and the handles from the bounds after the turn, and
            // shows the handles that press hid.
            if (severalSelected())
                selectItems(selectedItems(), selectedObject());
            else if (selectedObject() != 0)
                select(selectedObject());
            return;
        }
    }
    if (m_dragStart) {
        // A press without a move adds no step.
        if (!sameRecords(*m_dragStart, m_model, samePlace))
            m_history.record(CanvasCommand::Drag, *m_dragStart);
        m_dragStart.reset();
    }
    // After a mere click on the knob m_several has to survive, because the moves that follow turn
    // the items through it.
    if (m_several && m_state.dragState.rotateMode != 1) {
        m_several.reset();
        selectItems(selectedItems(), selectedObject());
        return;
    }
    if (hit.isItem())
        followWith(hit.item());
}

void CanvasManipulation::finishBand()
{
    const Band band = *m_band;
    m_band.reset();
    m_handles.setBand(QRect());
    // A click on empty canvas without a drag is what it always was.
    if (!band.shown)
        return;
    // The items already selected come first and repeated ids are skipped: with 12 selected and
    // Shift held, a band touching 12 and then 14 gives 12, 14, and 14 becomes the primary one. If
    // the list ends up empty, the selection is left as it was.
    QList<int> ids = band.adding ? selectedItems() : QList<int>();
    for (const int id : CanvasSelection::touchedBy(m_model, band.rect))
        if (!ids.contains(id))
            ids << id;
    if (!ids.isEmpty())
        selectItems(ids, ids.last());
}

QRect CanvasManipulation::band() const
{
    return m_band && m_band->shown ? m_band->rect : QRect();
}

// Ids whose items have left the model are skipped here but not erased from the state. With fewer
// than two present the answer is selectedId alone, or an empty list if that item is gone too.
QList<int> CanvasManipulation::selectedItems() const
{
    QList<int> present;
    for (const int id : m_state.severalSelected)
        if (m_model.contains(id))
            present << id;
    if (present.size() > 1)
        return present;
    const int one = selectedObject();
    return one != 0 ? QList<int>{one} : QList<int>();
}

bool CanvasManipulation::severalSelected() const
{
    return selectedItems().size() > 1;
}

// Drops missing and repeated ids, then takes one of three ways: none clears the selection, one
// goes to select, several share their joint bounds. As select calls back here for a group, the
// members unitOf gives must be in the model; a group cut down to one here would send the two
// methods round in a circle.
void CanvasManipulation::selectItems(const QList<int> &ids, int primary)
{
    QList<int> present;
    for (const int id : ids)
        if (m_model.contains(id) && !present.contains(id))
            present << id;
    if (present.size() == 1) {
        select(present.first());
        return;
    }
    CanvasState::Selection &selection = m_state.selection;
    if (present.isEmpty()) {
        m_state.severalSelected.clear();
        selection.selectedId = 0;
        hideHandles();
        return;
    }
    m_state.severalSelected = present;
    // The primary item must be one of the selected ones, so the last of them takes over when the
    // wanted one is absent.
    selection.selectedId = present.contains(primary) ? primary : present.last();
    showHandles();
    const QRect bounds = CanvasSelection::bounds(m_model, present);
    // mouseMove measures its bearings from this centre. It is cut to whole pixels: x 10 and width
    // 5 give 12.
    selection.centreX = static_cast<int>(bounds.x() + bounds.width() / 2.0);
    selection.centreY = static_cast<int>(bounds.y() + bounds.height() / 2.0);
    layOutHandles(selection.selectedId);
}

// Lays the handles out again after a release: around all of several items, around what is still
// selected after a Shift+click, or else around the released item. If a Shift+click left nothing
// selected, they are not moved.
void CanvasManipulation::followWith(int id)
{
    if (severalSelected())
        layOutHandles(selectedObject());
    else if (m_toggled && selectedObject() != 0)
        layOutHandles(selectedObject());  // Shift+click took the released item out
    else if (!m_toggled)
        layOutHandles(id);
}

// Each call that changes a zoom adds one step. It does nothing during a resize, whose start size
// and zoom would no longer fit the item.
void CanvasManipulation::wheel(int notches)
{
    const int id = selectedObject();
    if (id == 0 || notches == 0 || m_resize)
        return;
    if (severalSelected()) {
        const QList<int> ids = selectedItems();
        const CanvasSelection::Start start(m_model, ids);
        // One factor serves all the items, so they keep their proportions to each other. Exactly
        // 1.0 means there is no room left to zoom, and no step is added.
        const double factor = start.heldFactor(std::pow(kZoomFactor, notches), kMinZoomSize, kMaxZoomSize);
        if (factor == 1.0)
            return;
        const CanvasCommand::Side before = m_history.capture(ids);
        start.scale(m_model, start.centre(), factor, factor, kMinZoomSize, kMaxZoomSize);
        layOutHandles(id);
        m_history.record(CanvasCommand::Zoom, before);
        return;
    }
    const QSize zoom(m_model.itemZoomH(id), m_model.itemZoomV(id));
    const QSize next = nextZoom(zoom, notches);
    // A notch at the end of the range changes nothing and adds no step.
    if (next == zoom)
        return;
    const CanvasCommand::Side before = m_history.capture(id);
    zoomSelection(next.width(), next.height());
    layOutHandles(id);
    m_history.record(CanvasCommand::Zoom, before);
}

// A right press on a handle or on empty canvas returns before anything is settled, so the
// selection and an open gesture stay as they are.
void CanvasManipulation::rightPress(CanvasHit hit)
{
    const int id = hit.item();
    if (id == 0 || !m_model.contains(id))
        return;
    // A gesture left open would go on with the new selection.
    settleGestures();
    // Within several selected, the menu acts on all of them.
    if (severalSelected() && selectedItems().contains(id))
        return;
    select(id);
}

// Works from the start kept in m_resize at every move, not from the current size, so rounding does
// not add up during a long drag.
void CanvasManipulation::resizeTo(QPoint point, bool freeAspect)
{
    const Resize &resize = *m_resize;
    if (!m_model.contains(resize.id))
        return;
    const QSize zoom = resizedZoom(resize.handle, resize.start, resize.zoom, point - resize.grab, freeAspect);
    const Composition::Item *item = m_model.item(resize.id);
    if (item->isTextItem() && !resize.source.isEmpty()) {
        // A text item's handles resize its box, in which its words fit anew;
        // its zoom stays.
        Composition::Item look = *item;
        look.textStyle.box = textBox(resize.source, resize.zoom, zoom);
        m_model.setTextItem(resize.id, look);
    } else {
        m_model.setItemZoom(resize.id, zoom.width(), zoom.height());
    }
    // The new size has to be set first: the place that holds the opposite side still depends on
    // the size the item really got, which may differ from the one asked for.
    const QPoint place = resizedPlace(resize.handle, resize.start, m_model.itemRect(resize.id).size());
    m_model.moveItem(resize.id, place.x(), place.y());
}

void CanvasManipulation::resizeSeveral(QPoint point, bool freeAspect)
{
    const Resize &resize = *m_resize;
    const int handle = resize.handle;
    const QSize factors = resizedZoom(handle, resize.start, resize.zoom, point - resize.grab, freeAspect);
    const QRect &start = resize.start;
    // The corner or edge opposite the dragged one stays.
    const bool left = handle == 1 || handle == 4 || handle == 7;
    const bool right = handle == 3 || handle == 6 || handle == 8;
    const bool top = handle == 1 || handle == 3;
    const bool bottom = handle == 4 || handle == 5 || handle == 6;
    // Dragging handle 1 on bounds with left 100 and width 200 holds x at 300, the right edge.
    // Handle 5 moves neither side, so x is the middle, 200.
    const double x = left ? start.left() + start.width() : right ? start.left() : start.left() + start.width() / 2.0;
    const double y = top ? start.top() + start.height() : bottom ? start.top() : start.top() + start.height() / 2.0;
    m_several->scale(m_model, QPointF(x, y), factors.width() / 1000.0, factors.height() / 1000.0, kMinZoomSize,
                     kMaxZoomSize);
}

void CanvasManipulation::endResize()
{
    // Copied out and cleared before record and select run, so that nothing they call finds a
    // resize still open.
    const Resize resize = *m_resize;
    m_resize.reset();
    if (m_several) {
        m_several.reset();
        const auto sameSize = [](const Composition::Item &a, const Composition::Item &b) {
            return a.zoomH == b.zoomH && a.zoomV == b.zoomV && a.left == b.left && a.top == b.top;
        };
        if (!sameRecords(resize.before, m_model, sameSize))
            m_history.record(CanvasCommand::Resize, resize.before);
        selectItems(selectedItems(), selectedObject());
        return;
    }
    // The box is compared as well because a text item's handles change it and not the zoom.
    // Dragging handle 6 leaves the place alone too, so the box alone shows that such an item was
    // resized.
    const auto sameSize = [](const Composition::Item &a, const Composition::Item &b) {
        return a.zoomH == b.zoomH && a.zoomV == b.zoomV && a.left == b.left && a.top == b.top
            && a.textStyle.box == b.textStyle.box;
    };
    if (!sameRecords(resize.before, m_model, sameSize))
        m_history.record(CanvasCommand::Resize, resize.before);
    // The handles follow the new size only if the resized item is still there and still the
    // selected one.
    if (m_model.contains(resize.id) && resize.id == m_state.selection.selectedId)
        select(resize.id);
}

// Each call is one step. The handles are laid out only if they are visible, so an item whose
// handles were hidden by Escape can still be moved without bringing them back.
void CanvasManipulation::nudge(int dx, int dy)
{
    const int id = selectedObject();
    if (id == 0)
        return;
    if (severalSelected()) {
        const QList<int> ids = selectedItems();
        const CanvasCommand::Side before = m_history.capture(ids);
        CanvasSelection::Start(m_model, ids).moveBy(m_model, QPoint(dx, dy));
        if (handlesShown())
            layOutHandles(id);
        m_history.record(CanvasCommand::Nudge, before);
        return;
    }
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.moveItem(id, m_model.itemLeft(id) + dx, m_model.itemTop(id) + dy);
    if (handlesShown())
        layOutHandles(id);
    m_history.record(CanvasCommand::Nudge, before);
}

// Gives up a resize or a turn by restoring its captured start, which adds no step. The selection
// itself is kept; only the handles are hidden.
void CanvasManipulation::escape()
{
    if (m_band) {
        m_band.reset();
        m_handles.setBand(QRect());
    }
    m_several.reset();
    if (m_resize) {
        CanvasCommand::restore(m_model, m_resize->before);
        m_resize.reset();
        m_state.dragState.dragging = 0;
    }
    // Tested while the mode still says that a turn is going on; the lines below set it to 2.
    if (m_rotateStart && m_state.dragState.rotateMode == 1)
        CanvasCommand::restore(m_model, *m_rotateStart);
    m_rotateStart.reset();
    m_rotateHeld = false;
    if (m_state.dragState.rotateMode == 1)
        m_state.dragState.rotateMode = 2;
    hideHandles();
}

// Ends a resize, turn or drag as if it had been finished: unlike escape, it keeps the result and
// records it. The rotate session is ended before the mode changes, as in press.
void CanvasManipulation::settleGestures()
{
    if (m_resize)
        endResize();
    m_rotateHeld = false;
    endRotateSession();
    if (m_state.dragState.rotateMode == 1)
        m_state.dragState.rotateMode = 2;
    if (m_dragStart) {
        if (!sameRecords(*m_dragStart, m_model, samePlace))
            m_history.record(CanvasCommand::Drag, *m_dragStart);
        m_dragStart.reset();
    }
}

// Drops the start whether or not a step was recorded, so a second call does nothing. The mode must
// still be 1 for the turn to be recorded, so callers change it only afterwards.
void CanvasManipulation::endRotateSession()
{
    if (!m_rotateStart)
        return;
    if (m_state.dragState.rotateMode == 1 && !sameRecords(*m_rotateStart, m_model, sameAngle))
        m_history.record(CanvasCommand::Rotate, *m_rotateStart);
    m_rotateStart.reset();
}

void CanvasManipulation::showHandles()
{
    m_handles.setShown(true);
}

void CanvasManipulation::hideHandles()
{
    m_handles.setShown(false);
}

bool CanvasManipulation::handlesShown() const
{
    return m_handles.shown();
}

void CanvasManipulation::select(int id)
{
    // An item of a group takes its group along.
    const QList<int> unit = CanvasSelection::unitOf(m_model.composition(), id);
    if (unit.size() > 1) {
        selectItems(unit, id);
        return;
    }
    // Has to be cleared before layOutHandles, which asks severalSelected and would otherwise use
    // the bounds of the former items.
    m_state.severalSelected.clear();
    showHandles();
    CanvasState::Selection &selection = m_state.selection;
    selection.selectedId = id;
    selection.centreX = static_cast<int>(m_model.itemLeft(id) + m_model.itemWidth(id) / 2.0);
    selection.centreY = static_cast<int>(m_model.itemTop(id) + m_model.itemHeight(id) / 2.0);
    layOutHandles(selection.selectedId);
}

// Brings the handles back in line when the model has changed around the selection; hidden handles
// stay hidden. If the primary of several items is gone, the last one present takes its place. If a
// single item is gone, its id is kept, so it counts as selected again should it return.
void CanvasManipulation::followSelection()
{
    if (severalSelected()) {
        if (!m_model.contains(m_state.selection.selectedId))
            m_state.selection.selectedId = selectedItems().last();
        if (handlesShown())
            layOutHandles(m_state.selection.selectedId);
        return;
    }
    const int id = m_state.selection.selectedId;
    if (!m_model.contains(id)) {
        hideHandles();
        return;
    }
    if (handlesShown())
        layOutHandles(id);
}

// Gives 0 for an id that is no longer in the model, so callers need to test only for 0.
int CanvasManipulation::selectedObject() const
{
    const int id = m_state.selection.selectedId;
    return m_model.contains(id) ? id : 0;
}

// Moves the handles without showing them. With several items selected the id is ignored and their
// joint bounds are used.
void CanvasManipulation::layOutHandles(int id)
{
    if (severalSelected()) {
        const QList<int> ids = selectedItems();
        const QRect bounds = CanvasSelection::bounds(m_model, ids);
        for (int i = CanvasHit::kFirstHandle; i <= CanvasHit::kLastHandle; ++i)
            m_handles.moveHandle(i, handlePosition(i, bounds));
        m_handles.setSelectionBounds(bounds);
        // The topmost member decides, so that no selected item covers the handles: layers 2, 5 and
        // 3 give 6.
        int layer = m_model.itemLayer(ids.first());
        for (const int member : ids)
            layer = std::max(layer, m_model.itemLayer(member));
        m_handles.setLayer(layer + 1);
        return;
    }
    const QRect object(m_model.itemLeft(id), m_model.itemTop(id), m_model.itemWidth(id), m_model.itemHeight(id));
    for (int i = CanvasHit::kFirstHandle; i <= CanvasHit::kLastHandle; ++i)
        m_handles.moveHandle(i, handlePosition(i, object));
    m_handles.setSelectionBounds(object);
    // One layer above the selection: drawn over the items up to that layer.
    m_handles.setLayer(m_model.itemLayer(m_state.selection.selectedId) + 1);
}

void CanvasManipulation::zoomSelection(int zoom)
{
    zoomSelection(zoom, zoom);
}

void CanvasManipulation::zoomSelection(int zoomH, int zoomV)
{
    const int id = m_state.selection.selectedId;
    const int left = m_model.itemLeft(id);
    const int top = m_model.itemTop(id);
    // The half sizes are taken before the zoom changes, to keep the centre in place: left 100 and
    // width 50 give a centre of 125, and a new width of 80 then moves left to 100 + 25 - 40 = 85.
    const int halfWidth = m_model.itemWidth(id) / 2;
    const int halfHeight = m_model.itemHeight(id) / 2;
    m_model.setItemZoom(id, zoomH, zoomV);
    m_model.moveItem(id, left + halfWidth - m_model.itemWidth(id) / 2, top + halfHeight - m_model.itemHeight(id) / 2);
}

// Gives the top-left corner that moveHandle expects. An object at (150, 100) sized 105 by 40 puts
// handle 1 at (142, 92), the knob at (202, 65) and handle 6 at (255, 140). The marks on the right
// and bottom start just outside the bounds, where handleAt accepts presses. Another number gives
// (0, 0).
QPoint CanvasManipulation::handlePosition(int handle, const QRect &object)
{
    // Halves are exact and the sum is truncated: L = 150, W = 105 gives 202.
    const int l = object.x();
    const int t = object.y();
    const int w = object.width();
    const int h = object.height();
    const int midX = static_cast<int>(l + w / 2.0);
    const int midY = static_cast<int>(t + h / 2.0);
    switch (handle) {
    case 1:
        return {l - 8, t - 8};
    case 2:
        return {midX, t - 35};
    case 3:
        return {l + w, t - 8};
    case 4:
        return {l - 8, t + h};
    case 5:
        return {midX, t + h};
    case 6:
        return {l + w, t + h};
    case 7:
        return {l - 8, midY};
    case 8:
        return {l + w, midY};
    default:
        return {};
    }
}

// The angle runs clockwise from straight up, with y growing downward: 0 above the centre, 90 to
// the right, 180 below, -90 to the left.
int CanvasManipulation::bearing(int x, int y, int centreX, int centreY)
{
    const double dx = x - centreX;
    const double dy = y - centreY;
    if (dx == 0 && dy == 0)
        return 0;  // the quotient is undefined at the centre itself
    // dy / dx is infinite for dx = 0: atan gives -90 straight above, 90 below.
    double degrees = std::atan(dy / dx) * 180 / 3.1415926535;
    // atan covers only half a circle, so the side of the centre decides the rest: dx 10, dy 10
    // gives 45 + 90 = 135, while dx -10, dy 10 gives -45 - 90 = -135.
    degrees += dx >= 0 ? 90 : -90;
    // The short value of pi puts an exact bearing a hair short of its whole
    // degree (45 would come out 44.9999999986 and truncate to 44); such noise is
    // taken off before the truncation.
    degrees = std::round(degrees * 1e6) / 1e6;
    return static_cast<int>(degrees);
}

namespace {

// The factor nearest to `factor` that keeps both zooms in the range; 1 when
// the zoom is already past the end it would go toward.
double heldFactor(QSize zoom, double factor)
{
    const double smaller = std::min(zoom.width(), zoom.height());
    const double larger = std::max(zoom.width(), zoom.height());
    // The smaller zoom reaches the lower end first and the larger one the upper end, so a single
    // factor within both limits keeps their ratio. Including 1.0 in each limit also keeps lowest
    // from exceeding highest, which std::clamp requires.
    const double lowest = std::min(1.0, CanvasManipulation::kMinZoomSize / smaller);
    const double highest = std::max(1.0, CanvasManipulation::kMaxZoomSize / larger);
    return std::clamp(factor, lowest, highest);
}

int heldZoom(double zoom)
{
    return std::clamp(static_cast<int>(std::lround(zoom)), CanvasManipulation::kMinZoomSize,
                      CanvasManipulation::kMaxZoomSize);
}

}  // namespace

// Each notch multiplies by kZoomFactor, so a negative count divides. A zoom that is not positive
// is returned unchanged, since heldFactor divides by it. A result equal to the input tells wheel
// to add no step.
QSize CanvasManipulation::nextZoom(QSize zoom, int notches)
{
    if (notches == 0 || zoom.width() <= 0 || zoom.height() <= 0)
        return zoom;
    const double factor = heldFactor(zoom, std::pow(kZoomFactor, notches));
    if (factor == 1.0)
        return zoom;
    return QSize(static_cast<int>(std::lround(zoom.width() * factor)),
                 static_cast<int>(std::lround(zoom.height() * factor)));
}

QSize CanvasManipulation::textBox(QSize source, QSize startZoom, QSize zoom)
{
    const auto side = [](int length, int from, int to) {
        // Rounds to the nearest whole pixel: length 101 going from zoom 1000 to 1500 is (151500 +
        // 500) / 1000 = 152. The product is formed in 64 bits so that it cannot overflow an int,
        // and a start zoom of 0 leaves the length as it is.
        const qint64 scaled = from > 0 ? (qint64(length) * to + from / 2) / from : length;
        return static_cast<int>(std::clamp<qint64>(scaled, 1, Composition::TextStyle::kMaxBoxSide));
    };
    return QSize(side(source.width(), startZoom.width(), zoom.width()),
                 side(source.height(), startZoom.height(), zoom.height()));
}

bool CanvasManipulation::isResizeHandle(int handle)
{
    return CanvasHit::onHandle(handle).isResizeHandle();
}

// Expects the point where the dragged edge should lie, with the grab already taken off. With start
// left 100, width 200 and zoom 1000, handle 8 at x 400 scales by 300 / 200 = 1.5, which is 1500
// before the limits. A point beyond the opposite side makes the scale negative, and the result is
// held at the lower limit.
QSize CanvasManipulation::resizedZoom(int handle, const QRect &start, QSize zoom, QPoint to, bool freeAspect)
{
    if (!isResizeHandle(handle) || zoom.width() <= 0 || zoom.height() <= 0)
        return zoom;
    const bool left = handle == 1 || handle == 4 || handle == 7;
    const bool right = handle == 3 || handle == 6 || handle == 8;
    const bool top = handle == 1 || handle == 3;
    const bool bottom = handle == 4 || handle == 5 || handle == 6;
    // At least 1, so that an item without any extent does not cause a division by zero.
    const double width = std::max(1, start.width());
    const double height = std::max(1, start.height());
    // The dragged side's distance from the one that stays, against the start.
    double scaleX = 1;
    double scaleY = 1;
    // The far edge is left() + width(), as QRect::right() would be one pixel less.
    if (left)
        scaleX = (start.left() + start.width() - to.x()) / width;
    else if (right)
        scaleX = (to.x() - start.left()) / width;
    if (top)
        scaleY = (start.top() + start.height() - to.y()) / height;
    else if (bottom)
        scaleY = (to.y() - start.top()) / height;
    const bool corner = (left || right) && (top || bottom);
    if (corner && !freeAspect) {
        // The larger scale wins, so 1.5 across and 1.2 down give 1.5 both ways and the proportions
        // stay.
        const double factor = heldFactor(zoom, std::max(scaleX, scaleY));
        return QSize(heldZoom(zoom.width() * factor), heldZoom(zoom.height() * factor));
    }
    return QSize(heldZoom(zoom.width() * scaleX), heldZoom(zoom.height() * scaleY));
}

// Keeps the side opposite the handle still. With start left 100 and width 200, a new width of 260
// puts x at 300 - 260 = 40 for handle 1, at 100 for handle 6, and at 100 + 100 - 130 = 70 for
// handle 5, which grows evenly to both sides.
QPoint CanvasManipulation::resizedPlace(int handle, const QRect &start, QSize size)
{
    const bool left = handle == 1 || handle == 4 || handle == 7;
    const bool right = handle == 3 || handle == 6 || handle == 8;
    const bool top = handle == 1 || handle == 3;
    const bool bottom = handle == 4 || handle == 5 || handle == 6;
    const int x = left ? start.left() + start.width() - size.width()
        : right        ? start.left()
                       : start.left() + start.width() / 2 - size.width() / 2;
    const int y = top ? start.top() + start.height() - size.height()
        : bottom      ? start.top()
                      : start.top() + start.height() / 2 - size.height() / 2;
    return {x, y};
}
