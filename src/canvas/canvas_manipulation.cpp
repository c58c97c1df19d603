#include "canvas/canvas_manipulation.h"

#include "core/app_state.h"
#include "canvas/canvas_ids.h"
#include "kit/animation_scene.h"

#include <algorithm>
#include <cmath>

CanvasManipulation::CanvasManipulation(AppState &state, AnimationScene &scene)
    : m_state(state)
    , m_scene(scene)
{
}

void CanvasManipulation::press(int x, int y)
{
    m_state.pressPoint = {x, y};
    m_state.dragState.rotateMode = 2;
    hideHandles();
}

void CanvasManipulation::objectPress(int id)
{
    AppState::DragState &drag = m_state.dragState;
    drag.grabX = m_state.pressPoint.x - m_scene.objectLeft(id);
    drag.grabY = m_state.pressPoint.y - m_scene.objectTop(id);
    drag.dragging = 1;
    if (id > CanvasIds::kLastUnselectable) {
        showHandles();
        AppState::Selection &selection = m_state.selection;
        selection.selectedId = id;
        selection.centreX = static_cast<int>(m_scene.objectLeft(id) + m_scene.objectWidth(id) / 2.0);
        selection.centreY = static_cast<int>(m_scene.objectTop(id) + m_scene.objectHeight(id) / 2.0);
        layOutHandles(selection.selectedId);
    }
    if (id == CanvasIds::kRotateHandle)
        drag.rotateMode = 1;
}

void CanvasManipulation::mouseMove(int x, int y, int pressedObject)
{
    const AppState::DragState &drag = m_state.dragState;
    if (drag.dragging == 1 && pressedObject > CanvasIds::kLastUnselectable) {
        m_scene.moveObject(pressedObject, x - drag.grabX, y - drag.grabY);
        return;
    }
    if (drag.rotateMode == 1) {
        const AppState::Selection &selection = m_state.selection;
        m_scene.setObjectAngle(selection.selectedId, bearing(x, y, selection.centreX, selection.centreY));
    }
}

void CanvasManipulation::objectRelease(int id)
{
    m_state.dragState.dragging = 0;
    if (id > CanvasIds::kLastUnselectable)
        layOutHandles(id);
}

void CanvasManipulation::wheel(int notches)
{
    m_state.zoomSize = nextZoomSize(m_state.zoomSize, notches);
    zoomSelection(m_state.zoomSize);
    layOutHandles(m_state.selection.selectedId);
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
    case 1: return {l - 8, t - 8};
    case 2: return {midX, t - 35};
    case 3: return {l + w, t - 8};
    case 4: return {l - 8, t + h};
    case 5: return {midX, t + h};
    case 6: return {l + w, t + h};
    case 7: return {l - 8, midY};
    case 8: return {l + w, midY};
    default: return {};
    }
}

int CanvasManipulation::bearing(int x, int y, int centreX, int centreY)
{
    const double dx = x - centreX;
    const double dy = y - centreY;
    if (dx == 0 && dy == 0)
        return 0; // the quotient is undefined at the centre itself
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
