// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_command.h"
#include "canvas/canvas_hit.h"
#include "canvas/canvas_selection.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <optional>

class CanvasHandles;
class CanvasHistory;
class CompositionModel;
struct CanvasState;

// Direct manipulation of the canvas with the mouse and the keys: selecting an
// object shows the eight handles around it, dragging moves it, the wheel zooms
// the selection about its centre. The rotate handle (object 2) turns the
// selection toward the mouse: dragged, until its release; clicked, in rotate
// mode until the next press. Dragging a corner mark resizes the selection
// keeping its aspect (Shift frees it), an edge mark stretches it one way, the
// opposite corner or edge staying put. Each finished change is one step in the
// history: a whole drag, resize or turn, a zoom step or a nudge (the last two
// merge when they follow each other quickly).
//
// Several items may be selected at once: Shift+click adds an item (or takes
// it out again), a rubber band dragged from empty canvas selects what it
// touches (Shift: adds it), and a click on an item of a group takes the whole
// group. The handles then lie round the selection's bounds, and a drag, a
// turn by the knob, a resize, the wheel and a nudge change every selected
// item together, each one step. With one item selected everything is as
// described above.
class CanvasManipulation
{
public:
    // A wheel notch away from the user zooms the selection in by this factor of
    // its own size, one toward the user out by it; every zoom stays in
    // [min, max] per mille, and resizing keeps to the same range.
    static constexpr double kZoomFactor = 1.1;
    static constexpr int kMinZoomSize = 100;
    static constexpr int kMaxZoomSize = 5000;
    // A press on the rotate handle that moves less than this (in either
    // direction) before its release is a click: rotate mode stays on.
    static constexpr int kClickSlop = 3;

    CanvasManipulation(CanvasState &state, CompositionModel &model, CanvasHandles &handles, CanvasHistory &history);

    // The box's events: a left press at a point, then on what it hit; moves
    // with what the held button went down on (nullopt: no button held); the
    // release on what is under it.
    void press(int x, int y);
    void objectPress(CanvasHit hit, Qt::KeyboardModifiers modifiers = {});
    void mouseMove(int x, int y, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers = {});
    void objectRelease(CanvasHit hit);
    void wheel(int notches);
    // A right press: an item under it becomes the selection, so the layer menu
    // that opens on the release acts on it; elsewhere nothing changes.
    void rightPress(CanvasHit hit);
    // The same events in the box's older numbering (CanvasHit::number; for
    // mouseMove 0 with no button held, -1 held on nothing).
    void objectPress(int number) { objectPress(CanvasHit::fromNumber(number)); }
    void mouseMove(int x, int y, int pressedNumber, Qt::KeyboardModifiers modifiers = {});
    void objectRelease(int number) { objectRelease(CanvasHit::fromNumber(number)); }
    void rightPress(int number) { rightPress(CanvasHit::fromNumber(number)); }

    // Moves the selection by (dx, dy), as one step.
    void nudge(int dx, int dy);
    // Ends a resize or turn in progress, putting the item back as it was when
    // it began (no step), and hides the handles.
    void escape();
    // Whether a resize by a handle is in progress.
    bool resizing() const { return m_resize.has_value(); }
    // Records a drag or rotate-mode session in progress as it stands and ends
    // rotate mode, so that an undo or redo never lands inside an open step.
    void settleGestures();

    void showHandles();
    void hideHandles();
    bool handlesShown() const;
    void layOutHandles(int id);
    void zoomSelection(int zoom);
    // Sets the selection's zoom per direction, keeping its centre.
    void zoomSelection(int zoomH, int zoomV);
    // Makes the object the selection and shows the handles around it, as a
    // press on it does.
    void select(int id);
    // After an undo or redo: the handles follow the selection, or hide when it is gone.
    void followSelection();
    // The selection when it is an item in the composition; 0 otherwise. With
    // several selected, one of them.
    int selectedObject() const;
    // Every selected item in the composition: several, the one selected, or none.
    QList<int> selectedItems() const;
    // Whether several items are selected.
    bool severalSelected() const;
    // Makes the items the selection and shows the handles round them;
    // `primary` (when among them, else the last) is selectedObject. One item
    // is selected as select does; none leaves nothing selected.
    void selectItems(const QList<int> &ids, int primary = 0);
    // The rubber band being dragged; empty while none is shown.
    QRect band() const;

    // Where handle 1-8 goes for an object occupying the rectangle.
    static QPoint handlePosition(int handle, const QRect &object);
    // The clockwise bearing of (x, y) from the centre, measured from straight
    // up, in whole degrees before the box takes it modulo 360 (-180 to 180).
    static int bearing(int x, int y, int centreX, int centreY);
    // An item's zoom after `notches` wheel notches (positive: in), both
    // directions by the same factor, held in the zoom range; a notch at the
    // end of the range leaves it as it is.
    static QSize nextZoom(QSize zoom, int notches);
    // The zoom a resize by `handle` gives an item drawn as `start` at `zoom`
    // when the dragged corner or edge is at `to`; `freeAspect` lets a corner
    // change the two directions apart.
    static QSize resizedZoom(int handle, const QRect &start, QSize zoom, QPoint to, bool freeAspect);
    // Where an item resized by `handle` from `start` to `size` goes: the
    // opposite corner or edge stays, an edge resize keeps the other axis's centre.
    static QPoint resizedPlace(int handle, const QRect &start, QSize size);
    // A text item's box after a resize from `startZoom` to `zoom`: its own
    // size at the press `source` scaled alike, within 1-TextStyle::kMaxBoxSide.
    static QSize textBox(QSize source, QSize startZoom, QSize zoom);
    static bool isResizeHandle(int id);

private:
    struct Resize
    {
        int handle = 0;
        int id = 0;
        QRect start;  // the drawn bounds at the press
        QSize zoom;   // zoomH, zoomV at the press
        QPoint grab;  // the press point less the dragged corner or edge
        CanvasCommand::Side before;
        QSize source;  // a text item's own size at the press (its box, or its words' room)
    };

    struct Band
    {
        QPoint from;
        QRect rect;
        bool adding = false;  // Shift held at the press: adds to the selection
        bool shown = false;   // moved past kClickSlop from the press
    };

    void endRotateSession();
    void resizeTo(QPoint point, bool freeAspect);
    void resizeSeveral(QPoint point, bool freeAspect);
    void endResize();
    void finishBand();
    // Lays the handles round whatever is selected (several) or the item.
    void followWith(int id);

    CanvasState &m_state;
    CompositionModel &m_model;
    CanvasHandles &m_handles;
    CanvasHistory &m_history;
    // The dragged object as it was at the press, until the release.
    std::optional<CanvasCommand::Side> m_dragStart;
    // The turned object as it was when rotate mode began.
    std::optional<CanvasCommand::Side> m_rotateStart;
    // From a press on the rotate handle to its release; whether it moved.
    bool m_rotateHeld = false;
    bool m_rotateDragged = false;
    std::optional<Resize> m_resize;
    // Several selected items as they were when a drag, turn or resize of them began.
    std::optional<CanvasSelection::Start> m_several;
    std::optional<Band> m_band;
    // The press was a Shift+click that added or took out an item.
    bool m_toggled = false;
};
