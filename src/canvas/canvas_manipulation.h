#pragma once

#include <QPoint>
#include <QRect>

class AnimationScene;
struct AppState;

// Direct manipulation of the canvas with the mouse: selecting an object shows
// the eight handles around it, dragging moves it, the rotate handle (object 2)
// starts rotate mode, the wheel zooms the selection about its centre.
// The state it works on (pressPoint, dragState, selection, zoomSize) is the
// program-wide state, so the layer menu sees the same selection.
class CanvasManipulation
{
public:
    // Each notch away from the user adds this much to the wheel zoom, each notch
    // toward the user takes twice as much, and the zoom stays in [min, max].
    static constexpr int kZoomStepUp = 50;
    static constexpr int kZoomStepDown = 100;
    static constexpr int kMinZoomSize = 100;
    static constexpr int kMaxZoomSize = 5000;

    CanvasManipulation(AppState &state, AnimationScene &scene);

    // The box's events.
    void press(int x, int y);
    void objectPress(int id);
    void mouseMove(int x, int y, int pressedObject);
    void objectRelease(int id);
    void wheel(int notches);

    void showHandles();
    void hideHandles();
    void layOutHandles(int id);
    void zoomSelection(int zoom);

    // Where handle 1-8 goes for an object occupying the rectangle.
    static QPoint handlePosition(int handle, const QRect &object);
    // The clockwise bearing of (x, y) from the centre, measured from straight
    // up, in whole degrees before the box takes it modulo 360 (-180 to 180).
    static int bearing(int x, int y, int centreX, int centreY);
    // The next wheel zoom from the present one.
    static int nextZoomSize(int zoomSize, int notches);

private:
    AppState &m_state;
    AnimationScene &m_scene;
};
