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

// Turns mouse and key events into live changes of the model, and each finished change into one
// history step. press() must come before objectPress(), which works out the grab offset from the
// stored point and captures the object. A drag is recorded at objectRelease(); a rotate session
// outlasts the button and is recorded when the next press(), escape() or settleGestures() ends it.
// Before a drag or rotation is recorded, sameRecords() compares its capture with the model, and a
// record or item that is missing counts as a difference.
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

// A changed position counts as well as a changed angle, so either one is enough for the session to
// be recorded.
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
    // Has to run while rotateMode is still 1, because endRotateSession() records only then; the
    // next line sets it to 2.
    endRotateSession();
    m_state.dragState.rotateMode = 2;
    hideHandles();
}

void CanvasManipulation::objectPress(int id)
{
    CanvasState::DragState &drag = m_state.dragState;
    // The offset keeps the grabbed spot under the pointer: a press at x = 170 on an object at left
    // = 150 gives 20, and a move to x = 200 then puts the object at 180.
    drag.grabX = m_state.pressPoint.x - m_model.itemLeft(id);
    drag.grabY = m_state.pressPoint.y - m_model.itemTop(id);
    drag.dragging = 1;
    // Dropped first, so that pressing a handle leaves no capture for objectRelease() to record.
    m_dragStart.reset();
    if (id > CanvasIds::kLastUnselectable) {
        m_dragStart = m_history.capture(id);
        select(id);
    }
    if (id == CanvasIds::kRotateHandle) {
        drag.rotateMode = 1;
        // The id passed in is the knob's own, so the object to turn is taken from the selection.
        // Without such an item no session is opened and nothing is recorded.
        if (m_model.contains(m_state.selection.selectedId))
            m_rotateStart = m_history.capture(m_state.selection.selectedId);
    }
}

void CanvasManipulation::mouseMove(int x, int y, int pressedObject)
{
    const CanvasState::DragState &drag = m_state.dragState;
    // A press on the knob sets dragging to 1 as well. The test on the pressed object's id is what
    // lets such a move reach the rotation below instead of moving a handle.
    if (drag.dragging == 1 && pressedObject > CanvasIds::kLastUnselectable) {
        m_model.moveItem(pressedObject, x - drag.grabX, y - drag.grabY);
        return;
    }
    if (drag.rotateMode == 1) {
        const CanvasState::Selection &selection = m_state.selection;
        m_model.setItemAngle(selection.selectedId, bearing(x, y, selection.centreX, selection.centreY));
    }
}

void CanvasManipulation::objectRelease(int id)
{
    m_state.dragState.dragging = 0;
    if (m_dragStart) {
        // A press without a move adds no step.
        if (!sameRecords(*m_dragStart, m_model, samePlace))
            m_history.record(CanvasCommand::Drag, *m_dragStart);
        m_dragStart.reset();
    }
    // mouseMove() changes only the object, so the handles are put around its new place here.
    if (id > CanvasIds::kLastUnselectable)
        layOutHandles(id);
}

void CanvasManipulation::wheel(int notches)
{
    const int id = m_state.selection.selectedId;
    const bool recorded = id > CanvasIds::kLastUnselectable && m_model.contains(id);
    const CanvasCommand::Side before = recorded ? m_history.capture(id) : CanvasCommand::Side();
    const int zoomBefore = m_state.zoomSize;
    // The wheel zoom belongs to the canvas state, not to the object, so both are compared. With
    // the wheel zoom at 5000 and an object at 650, a notch up leaves the first at 5000 but takes
    // the object to 5000, which is a step.
    const int objectZoomBefore = m_model.itemZoomH(id);
    m_state.zoomSize = nextZoomSize(m_state.zoomSize, notches);
    zoomSelection(m_state.zoomSize);
    layOutHandles(m_state.selection.selectedId);
    // A notch at the end of the range changes nothing and adds no step.
    if (recorded && (m_state.zoomSize != zoomBefore || m_model.itemZoomH(id) != objectZoomBefore))
        m_history.record(CanvasCommand::Zoom, before);
}

void CanvasManipulation::nudge(int dx, int dy)
{
    const int id = selectedObject();
    if (id == 0)
        return;
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.moveItem(id, m_model.itemLeft(id) + dx, m_model.itemTop(id) + dy);
    // Hidden handles stay as they are; select() lays them out again before they matter.
    if (handlesShown())
        layOutHandles(id);
    m_history.record(CanvasCommand::Nudge, before);
}

void CanvasManipulation::escape()
{
    endRotateSession();
    if (m_state.dragState.rotateMode == 1)
        m_state.dragState.rotateMode = 2;
    hideHandles();
}

void CanvasManipulation::settleGestures()
{
    endRotateSession();
    if (m_state.dragState.rotateMode == 1)
        m_state.dragState.rotateMode = 2;
    // Clearing the capture afterwards keeps the later objectRelease() from recording the same drag
    // a second time.
    if (m_dragStart) {
        if (!sameRecords(*m_dragStart, m_model, samePlace))
            m_history.record(CanvasCommand::Drag, *m_dragStart);
        m_dragStart.reset();
    }
}

void CanvasManipulation::endRotateSession()
{
    // The capture doubles as the sign of an open session. It is dropped whether or not a step was
    // recorded, so a second call does nothing.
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
    // Set before layOutHandles(), which takes the handles' layer from the selection and not from
    // its argument.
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
    // Object ids start at 1, so 0 can stand for no selection. The handles' own ids are turned away
    // too.
    return id > CanvasIds::kLastUnselectable && m_model.contains(id) ? id : 0;
}

void CanvasManipulation::layOutHandles(int id)
{
    // Position and size are read from the model at the call, so this has to follow a move or zoom,
    // as in wheel().
    const QRect object(m_model.itemLeft(id), m_model.itemTop(id), m_model.itemWidth(id), m_model.itemHeight(id));
    for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
        m_handles.moveHandle(i, handlePosition(i, object));
    // One layer above the selection: drawn over the items up to that layer.
    m_handles.setLayer(m_model.itemLayer(m_state.selection.selectedId) + 1);
}

void CanvasManipulation::zoomSelection(int zoom)
{
    const int id = m_state.selection.selectedId;
    const int left = m_model.itemLeft(id);
    const int top = m_model.itemTop(id);
    // The halves must be read before the zoom changes the size. Whole-number halves keep the same
    // centre pixel on each zoom: left 150 and width 105 give 150 + 52 = 202; if the width becomes
    // 211, left becomes 202 - 105 = 97, and 97 + 105 is 202 again.
    const int halfWidth = m_model.itemWidth(id) / 2;
    const int halfHeight = m_model.itemHeight(id) / 2;
    m_model.setItemZoom(id, zoom, zoom);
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
    // Handles 1 to 3 run along the top from left to right, 4 to 6 along the bottom, and 7 and 8
    // sit at the sides. Each point is the handle's top-left corner: an object at (150, 150) of 105
    // x 80 puts handle 1 at (142, 142), handle 2 at (202, 115) and handle 6 at (255, 230).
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
    // atan covers only -90 to 90, so the side of the centre picks the half turn. Ten right and ten
    // up gives -45 + 90 = 45; ten left and ten up gives 45 - 90 = -45; straight below gives 90 +
    // 90 = 180.
    degrees += dx >= 0 ? 90 : -90;
    // The short value of pi puts an exact bearing a hair short of its whole
    // degree (45 would come out 44.9999999986 and truncate to 44); such noise is
    // taken off before the truncation.
    degrees = std::round(degrees * 1e6) / 1e6;
    // The cast cuts toward zero, so 45.7 becomes 45 and -45.7 becomes -45.
    return static_cast<int>(degrees);
}

int CanvasManipulation::nextZoomSize(int zoomSize, int notches)
{
    // Only the sign of notches is used, so one call is one step of whatever size is given. The
    // result is clamped: 4980 goes up to 5000, and 150 goes down to 100.
    if (notches > 0)
        return std::min(zoomSize + kZoomStepUp, kMaxZoomSize);
    return std::max(zoomSize - kZoomStepDown, kMinZoomSize);
}
