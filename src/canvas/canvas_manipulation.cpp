#include "canvas/canvas_manipulation.h"

#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_state.h"
#include "kit/animation_scene.h"

#include <algorithm>
#include <cmath>

namespace {

bool sameRecords(const CanvasCommand::Side &side, const AnimationScene &scene,
                 bool (*same)(const AnimationScene::ObjectState &, const AnimationScene::ObjectState &))
{
    for (const CanvasCommand::Record &record : side.records) {
        const std::optional<AnimationScene::ObjectState> now = scene.objectState(record.id);
        if (!record.state || !now || !same(*record.state, *now))
            return false;
    }
    return true;
}

bool samePlace(const AnimationScene::ObjectState &a, const AnimationScene::ObjectState &b)
{
    return a.left == b.left && a.top == b.top;
}

bool sameAngle(const AnimationScene::ObjectState &a, const AnimationScene::ObjectState &b)
{
    return a.angle == b.angle && a.left == b.left && a.top == b.top;
}

}  // namespace

CanvasManipulation::CanvasManipulation(CanvasState &state, AnimationScene &scene, CanvasHistory &history)
    : m_state(state)
    , m_scene(scene)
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
    drag.grabX = m_state.pressPoint.x - m_scene.objectLeft(id);
    drag.grabY = m_state.pressPoint.y - m_scene.objectTop(id);
    drag.dragging = 1;
    m_dragStart.reset();
    if (id > CanvasIds::kLastUnselectable) {
        m_dragStart = m_history.capture(id);
        select(id);
    }
    if (id == CanvasIds::kRotateHandle) {
        drag.rotateMode = 1;
        if (m_scene.contains(m_state.selection.selectedId))
            m_rotateStart = m_history.capture(m_state.selection.selectedId);
    }
}

void CanvasManipulation::mouseMove(int x, int y, int pressedObject)
{
    const CanvasState::DragState &drag = m_state.dragState;
    if (drag.dragging == 1 && pressedObject > CanvasIds::kLastUnselectable) {
        m_scene.moveObject(pressedObject, x - drag.grabX, y - drag.grabY);
        return;
    }
    if (drag.rotateMode == 1) {
        const CanvasState::Selection &selection = m_state.selection;
        m_scene.setObjectAngle(selection.selectedId, bearing(x, y, selection.centreX, selection.centreY));
    }
}

void CanvasManipulation::objectRelease(int id)
{
    m_state.dragState.dragging = 0;
    if (m_dragStart) {
        // A press without a move adds no step.
        if (!sameRecords(*m_dragStart, m_scene, samePlace))
            m_history.record(CanvasCommand::Drag, *m_dragStart);
        m_dragStart.reset();
    }
    if (id > CanvasIds::kLastUnselectable)
        layOutHandles(id);
}

void CanvasManipulation::wheel(int notches)
{
    const int id = m_state.selection.selectedId;
    const bool recorded = id > CanvasIds::kLastUnselectable && m_scene.contains(id);
    const CanvasCommand::Side before = recorded ? m_history.capture(id) : CanvasCommand::Side();
    const int zoomBefore = m_state.zoomSize;
    const int objectZoomBefore = m_scene.objectZoomH(id);
    m_state.zoomSize = nextZoomSize(m_state.zoomSize, notches);
    zoomSelection(m_state.zoomSize);
    layOutHandles(m_state.selection.selectedId);
    // A notch at the end of the range changes nothing and adds no step.
    if (recorded && (m_state.zoomSize != zoomBefore || m_scene.objectZoomH(id) != objectZoomBefore))
        m_history.record(CanvasCommand::Zoom, before);
}

void CanvasManipulation::nudge(int dx, int dy)
{
    const int id = selectedObject();
    if (id == 0)
        return;
    const CanvasCommand::Side before = m_history.capture(id);
    m_scene.moveObject(id, m_scene.objectLeft(id) + dx, m_scene.objectTop(id) + dy);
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
    if (m_dragStart) {
        if (!sameRecords(*m_dragStart, m_scene, samePlace))
            m_history.record(CanvasCommand::Drag, *m_dragStart);
        m_dragStart.reset();
    }
}

void CanvasManipulation::endRotateSession()
{
    if (!m_rotateStart)
        return;
    if (m_state.dragState.rotateMode == 1 && !sameRecords(*m_rotateStart, m_scene, sameAngle))
        m_history.record(CanvasCommand::Rotate, *m_rotateStart);
    m_rotateStart.reset();
}

void CanvasManipulation::showHandles()
{
    for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
        m_scene.setObjectVisible(i, true);
}

void CanvasManipulation::hideHandles()
{
    for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
        m_scene.setObjectVisible(i, false);
}

bool CanvasManipulation::handlesShown() const
{
    return m_scene.objectVisible(CanvasIds::kFirstHandle);
}

void CanvasManipulation::select(int id)
{
    showHandles();
    CanvasState::Selection &selection = m_state.selection;
    selection.selectedId = id;
    selection.centreX = static_cast<int>(m_scene.objectLeft(id) + m_scene.objectWidth(id) / 2.0);
    selection.centreY = static_cast<int>(m_scene.objectTop(id) + m_scene.objectHeight(id) / 2.0);
    layOutHandles(selection.selectedId);
}

void CanvasManipulation::followSelection()
{
    const int id = m_state.selection.selectedId;
    if (!m_scene.contains(id)) {
        hideHandles();
        return;
    }
    if (handlesShown())
        layOutHandles(id);
}

int CanvasManipulation::selectedObject() const
{
    const int id = m_state.selection.selectedId;
    return id > CanvasIds::kLastUnselectable && m_scene.contains(id) ? id : 0;
}

void CanvasManipulation::layOutHandles(int id)
{
    const QRect object(m_scene.objectLeft(id), m_scene.objectTop(id), m_scene.objectWidth(id),
                       m_scene.objectHeight(id));
    for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i) {
        const QPoint at = handlePosition(i, object);
        m_scene.moveObject(i, at.x(), at.y());
    }
    // One layer above the selection. A handle already on that layer keeps its
    // place, so an object raised to it later stays drawn above the handles.
    const int layer = m_scene.objectLayer(m_state.selection.selectedId) + 1;
    for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
        m_scene.setObjectLayer(i, layer);
}

void CanvasManipulation::zoomSelection(int zoom)
{
    const int id = m_state.selection.selectedId;
    const int left = m_scene.objectLeft(id);
    const int top = m_scene.objectTop(id);
    const int halfWidth = m_scene.objectWidth(id) / 2;
    const int halfHeight = m_scene.objectHeight(id) / 2;
    m_scene.setObjectZoom(id, zoom, zoom);
    m_scene.moveObject(id, left + halfWidth - m_scene.objectWidth(id) / 2,
                       top + halfHeight - m_scene.objectHeight(id) / 2);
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

int CanvasManipulation::nextZoomSize(int zoomSize, int notches)
{
    if (notches > 0)
        return std::min(zoomSize + kZoomStepUp, kMaxZoomSize);
    return std::max(zoomSize - kZoomStepDown, kMinZoomSize);
}
