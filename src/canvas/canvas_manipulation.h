// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_command.h"

#include <QPoint>
#include <QRect>

#include <optional>

class CanvasHandles;
class CanvasHistory;
class CompositionModel;
struct CanvasState;

// Direct manipulation of the canvas with the mouse and the keys: selecting an
// object shows the eight handles around it, dragging moves it, the rotate
// handle (object 2) starts rotate mode, the wheel zooms the selection about its
// centre. Each finished change is one step in the history: a whole drag, a
// whole rotate-mode session, a zoom step or a nudge (the last two merge when
// they follow each other quickly).
class CanvasManipulation
{
public:
    // Each notch away from the user adds this much to the wheel zoom, each notch
    // toward the user takes twice as much, and the zoom stays in [min, max].
    static constexpr int kZoomStepUp = 50;
    static constexpr int kZoomStepDown = 100;
    static constexpr int kMinZoomSize = 100;
    static constexpr int kMaxZoomSize = 5000;

    CanvasManipulation(CanvasState &state, CompositionModel &model, CanvasHandles &handles, CanvasHistory &history);

    // The box's events.
    void press(int x, int y);
    void objectPress(int id);
    void mouseMove(int x, int y, int pressedObject);
    void objectRelease(int id);
    void wheel(int notches);

    // Moves the selection by (dx, dy), as one step.
    void nudge(int dx, int dy);
    // Ends rotate mode (recording the session) and hides the handles.
    void escape();
    // Records a drag or rotate-mode session in progress as it stands and ends
    // rotate mode, so that an undo or redo never lands inside an open step.
    void settleGestures();

    void showHandles();
    void hideHandles();
    bool handlesShown() const;
    void layOutHandles(int id);
    void zoomSelection(int zoom);
    // Makes the object the selection and shows the handles around it, as a
    // press on it does.
    void select(int id);
    // After an undo or redo: the handles follow the selection, or hide when it is gone.
    void followSelection();
    // The selection when it is an item in the composition; 0 otherwise.
    int selectedObject() const;

    // Where handle 1-8 goes for an object occupying the rectangle.
    static QPoint handlePosition(int handle, const QRect &object);
    // The clockwise bearing of (x, y) from the centre, measured from straight
    // up, in whole degrees before the box takes it modulo 360 (-180 to 180).
    static int bearing(int x, int y, int centreX, int centreY);
    // The next wheel zoom from the present one.
    static int nextZoomSize(int zoomSize, int notches);

private:
    void endRotateSession();

    CanvasState &m_state;
    CompositionModel &m_model;
    CanvasHandles &m_handles;
    CanvasHistory &m_history;
    // The dragged object as it was at the press, until the release.
    std::optional<CanvasCommand::Side> m_dragStart;
    // The turned object as it was when rotate mode began.
    std::optional<CanvasCommand::Side> m_rotateStart;
};
