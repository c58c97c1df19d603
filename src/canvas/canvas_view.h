// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_hit.h"
#include "canvas/canvas_playback.h"

#include <QWidget>

#include <optional>

class CanvasHandles;
class QPainter;
class CompositionModel;

// The canvas's drawing surface (动画框1): paints the composition on white
// through the renderer, with the selection's handles over it, and raises its
// mouse events in area coordinates. For one left click the order is
// leftPressed, objectLeftPressed, mousePositionChanged..., objectLeftReleased.
// What lies under the mouse at a press is found once, before either press
// event runs, so a handler that hides the handles does not change what the
// click is reported to have hit: an item, a shown handle or nothing
// (CanvasHit). The older signals carry the hit's number (CanvasHit::number);
// the hit* signals the hit itself, each right after its older one.
// Moving items are drawn at the moment its playback's clock shows; the
// handles and every hit stay on the items' places at rest.
class CanvasView : public QWidget
{
    Q_OBJECT
public:
    CanvasView(CompositionModel &model, CanvasHandles &handles, QWidget *parent = nullptr);

    // The item or shown handle at a point, as a click finds it.
    CanvasHit hitAt(QPoint point) const { return hitAt(m_model, m_handles, point); }
    static CanvasHit hitAt(const CompositionModel &model, const CanvasHandles &handles, QPoint point);
    // The same hit's number (0: nothing).
    int objectAt(QPoint point) const { return hitAt(point).number(); }
    static int objectAt(const CompositionModel &model, const CanvasHandles &handles, QPoint point)
    {
        return hitAt(model, handles, point).number();
    }

    // The clock the motions and animated pictures play by.
    CanvasPlayback &playback() { return m_playback; }
    const CanvasPlayback &playback() const { return m_playback; }

    // Wheel notches from an angle delta: delta / 120 truncated toward zero.
    static int notchesFromDelta(int delta) { return delta / 120; }

    // The mark of a text item whose words overflow its box: a small red
    // triangle in its lower right corner, this many pixels a side. Drawn on
    // the canvas only, never in a sticker.
    static constexpr int kOverflowMark = 10;
    static void paintOverflowMarks(QPainter &painter, const CompositionModel &model, const QRect &exposed);

Q_SIGNALS:
    void leftPressed(int x, int y);
    void objectLeftPressed(int id);
    // pressedObject: while the left button is held, the object it went down on
    // (-1 when it went down on nothing); 0 while it is not held.
    // modifiers: the keys held (Shift frees a corner resize's aspect).
    void mousePositionChanged(int x, int y, int pressedObject, Qt::KeyboardModifiers modifiers);
    void objectLeftReleased(int id);
    // A right click: the press (the item under it is selected), then the
    // release (the layer menu opens).
    void objectRightPressed(int id);
    void objectRightReleased(int id);
    // Positive away from the user.
    void wheelTurned(int notches);
    // A double click of the left button, on its release: the item it went down on (0: nothing).
    void objectDoubleClicked(int id);

    // The left press's point and hit, and the keys held (Shift adds to the selection).
    void hitLeftPressed(QPoint at, CanvasHit hit, Qt::KeyboardModifiers modifiers);
    // pressed: what the held left button went down on; nullopt while it is not held.
    void hitMoved(int x, int y, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers);
    void hitLeftReleased(QPoint at, CanvasHit hit);
    void hitRightPressed(CanvasHit hit);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Out of sight the canvas plays nothing (see CanvasPlayback::setPaused).
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    static constexpr int kMostPartsApart = 8;

    void leftPress(QMouseEvent *event);
    void paintSlotTags(QPainter &painter) const;

    CompositionModel &m_model;
    CanvasHandles &m_handles;
    CanvasPlayback m_playback;
    bool m_leftHeld = false;
    CanvasHit m_pressed;
    int m_pendingDelta = 0;
    int m_doubleClicked = 0;
};
