// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_manipulation.h"

#include "canvas/canvas_handles.h"
#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_state.h"
#include "document/composition_model.h"

#include <algorithm>
#include <cmath>

namespace {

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

bool sameAngle(const Composition::Item &a, const Composition::Item &b)
{
    return a.angle == b.angle && a.left == b.left && a.top == b.top;
}

}  // namespace

CanvasManipulation::CanvasManipulation(CanvasState &state, CompositionModel &model, CanvasHandles &handles,
                                       CanvasHistory &history)
    : m_state(state)
    , m_model(model)
    , m_handles(handles)
    , m_history(history)
{
}

void CanvasManipulation::press(int x, int y)
{
    m_state.pressPoint = {x, y};
    endRotateSession();
    m_state.dragState.rotateMode = 2;
    hideHandles();
}

void CanvasManipulation::objectPress(int id)
{
    CanvasState::DragState &drag = m_state.dragState;
    drag.grabX = m_state.pressPoint.x - m_model.itemLeft(id);
    drag.grabY = m_state.pressPoint.y - m_model.itemTop(id);
    drag.dragging = 1;
    m_dragStart.reset();
    m_resize.reset();
    m_rotateHeld = false;
    if (id > CanvasIds::kLastUnselectable) {
        m_dragStart = m_history.capture(id);
        select(id);
    }
    if (id == CanvasIds::kRotateHandle) {
        drag.rotateMode = 1;
        m_rotateHeld = true;
        m_rotateDragged = false;
        if (m_model.contains(m_state.selection.selectedId))
            m_rotateStart = m_history.capture(m_state.selection.selectedId);
    }
    const int selected = selectedObject();
    if (isResizeHandle(id) && selected != 0) {
        const QRect start = m_model.itemRect(selected);
        const QPoint press(m_state.pressPoint.x, m_state.pressPoint.y);
        // The corner or edge the handle drags, on the item's bounds.
        const int x = id == 1 || id == 4 || id == 7 ? start.left() : id == 5 ? press.x() : start.left() + start.width();
        const int y = id == 1 || id == 3 ? start.top() : id == 7 || id == 8 ? press.y() : start.top() + start.height();
        m_resize = Resize{id,
                          selected,
                          start,
                          QSize(m_model.itemZoomH(selected), m_model.itemZoomV(selected)),
                          press - QPoint(x, y),
                          m_history.capture(selected),
                          m_model.shape(selected).textLayout() ? m_model.shape(selected).textLayout()->size : QSize()};
    }
}

void CanvasManipulation::mouseMove(int x, int y, int pressedObject, Qt::KeyboardModifiers modifiers)
{
    const CanvasState::DragState &drag = m_state.dragState;
    if (m_resize && pressedObject == m_resize->handle) {
        resizeTo(QPoint(x, y), modifiers.testFlag(Qt::ShiftModifier));
        return;
    }
    if (drag.dragging == 1 && pressedObject > CanvasIds::kLastUnselectable) {
        m_model.moveItem(pressedObject, x - drag.grabX, y - drag.grabY);
        return;
    }
    if (drag.rotateMode == 1) {
        if (m_rotateHeld && pressedObject == CanvasIds::kRotateHandle
            && (std::abs(x - m_state.pressPoint.x) > kClickSlop || std::abs(y - m_state.pressPoint.y) > kClickSlop))
            m_rotateDragged = true;
        const CanvasState::Selection &selection = m_state.selection;
        m_model.setItemAngle(selection.selectedId, bearing(x, y, selection.centreX, selection.centreY));
    }
}

void CanvasManipulation::objectRelease(int id)
{
    m_state.dragState.dragging = 0;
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
            if (selectedObject() != 0)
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
    if (id > CanvasIds::kLastUnselectable)
        layOutHandles(id);
}

void CanvasManipulation::wheel(int notches)
{
    const int id = selectedObject();
    if (id == 0 || notches == 0 || m_resize)
        return;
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

void CanvasManipulation::rightPress(int id)
{
    if (id <= CanvasIds::kLastUnselectable || !m_model.contains(id))
        return;
    // A gesture left open would go on with the new selection.
    settleGestures();
    select(id);
}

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
    const QPoint place = resizedPlace(resize.handle, resize.start, m_model.itemRect(resize.id).size());
    m_model.moveItem(resize.id, place.x(), place.y());
}

void CanvasManipulation::endResize()
{
    const Resize resize = *m_resize;
    m_resize.reset();
    const auto sameSize = [](const Composition::Item &a, const Composition::Item &b) {
        return a.zoomH == b.zoomH && a.zoomV == b.zoomV && a.left == b.left && a.top == b.top
            && a.textStyle.box == b.textStyle.box;
    };
    if (!sameRecords(resize.before, m_model, sameSize))
        m_history.record(CanvasCommand::Resize, resize.before);
    if (m_model.contains(resize.id) && resize.id == m_state.selection.selectedId)
        select(resize.id);
}

void CanvasManipulation::nudge(int dx, int dy)
{
    const int id = selectedObject();
    if (id == 0)
        return;
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.moveItem(id, m_model.itemLeft(id) + dx, m_model.itemTop(id) + dy);
    if (handlesShown())
        layOutHandles(id);
    m_history.record(CanvasCommand::Nudge, before);
}

void CanvasManipulation::escape()
{
    if (m_resize) {
        CanvasCommand::restore(m_model, m_resize->before);
        m_resize.reset();
        m_state.dragState.dragging = 0;
    }
    if (m_rotateStart && m_state.dragState.rotateMode == 1)
        CanvasCommand::restore(m_model, *m_rotateStart);
    m_rotateStart.reset();
    m_rotateHeld = false;
    if (m_state.dragState.rotateMode == 1)
        m_state.dragState.rotateMode = 2;
    hideHandles();
}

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
    showHandles();
    CanvasState::Selection &selection = m_state.selection;
    selection.selectedId = id;
    selection.centreX = static_cast<int>(m_model.itemLeft(id) + m_model.itemWidth(id) / 2.0);
    selection.centreY = static_cast<int>(m_model.itemTop(id) + m_model.itemHeight(id) / 2.0);
    layOutHandles(selection.selectedId);
}

void CanvasManipulation::followSelection()
{
    const int id = m_state.selection.selectedId;
    if (!m_model.contains(id)) {
        hideHandles();
        return;
    }
    if (handlesShown())
        layOutHandles(id);
}

int CanvasManipulation::selectedObject() const
{
    const int id = m_state.selection.selectedId;
    return id > CanvasIds::kLastUnselectable && m_model.contains(id) ? id : 0;
}

void CanvasManipulation::layOutHandles(int id)
{
    const QRect object(m_model.itemLeft(id), m_model.itemTop(id), m_model.itemWidth(id), m_model.itemHeight(id));
    for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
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
    const int halfWidth = m_model.itemWidth(id) / 2;
    const int halfHeight = m_model.itemHeight(id) / 2;
    m_model.setItemZoom(id, zoomH, zoomV);
    m_model.moveItem(id, left + halfWidth - m_model.itemWidth(id) / 2, top + halfHeight - m_model.itemHeight(id) / 2);
}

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

int CanvasManipulation::bearing(int x, int y, int centreX, int centreY)
{
    const double dx = x - centreX;
    const double dy = y - centreY;
    if (dx == 0 && dy == 0)
        return 0;  // the quotient is undefined at the centre itself
    // dy / dx is infinite for dx = 0: atan gives -90 straight above, 90 below.
    double degrees = std::atan(dy / dx) * 180 / 3.1415926535;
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
        const qint64 scaled = from > 0 ? (qint64(length) * to + from / 2) / from : length;
        return static_cast<int>(std::clamp<qint64>(scaled, 1, Composition::TextStyle::kMaxBoxSide));
    };
    return QSize(side(source.width(), startZoom.width(), zoom.width()),
                 side(source.height(), startZoom.height(), zoom.height()));
}

bool CanvasManipulation::isResizeHandle(int id)
{
    return id >= CanvasIds::kFirstHandle && id <= CanvasIds::kLastHandle && id != CanvasIds::kRotateHandle;
}

QSize CanvasManipulation::resizedZoom(int handle, const QRect &start, QSize zoom, QPoint to, bool freeAspect)
{
    if (!isResizeHandle(handle) || zoom.width() <= 0 || zoom.height() <= 0)
        return zoom;
    const bool left = handle == 1 || handle == 4 || handle == 7;
    const bool right = handle == 3 || handle == 6 || handle == 8;
    const bool top = handle == 1 || handle == 3;
    const bool bottom = handle == 4 || handle == 5 || handle == 6;
    const double width = std::max(1, start.width());
    const double height = std::max(1, start.height());
    // The dragged side's distance from the one that stays, against the start.
    double scaleX = 1;
    double scaleY = 1;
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
        const double factor = heldFactor(zoom, std::max(scaleX, scaleY));
        return QSize(heldZoom(zoom.width() * factor), heldZoom(zoom.height() * factor));
    }
    return QSize(heldZoom(zoom.width() * scaleX), heldZoom(zoom.height() * scaleY));
}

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
