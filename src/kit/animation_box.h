#pragma once

#include "kit/animation_scene.h"

#include <QWidget>

// The animation box: paints an AnimationScene on white and raises the box's
// mouse events in box coordinates. For one left click the order is
// leftPressed, objectLeftPressed, mousePositionChanged..., objectLeftReleased.
// The object under the mouse at a press is found once, before either press
// event runs, so a handler that hides objects does not change what the click
// is reported to have hit.
class AnimationBox : public QWidget
{
    Q_OBJECT
public:
    explicit AnimationBox(QWidget *parent = nullptr);

    AnimationScene &scene() { return m_scene; }
    const AnimationScene &scene() const { return m_scene; }

    // The operation the caption window calls; the same as the scene's.
    void setObjectText(int id, const QString &text, const std::optional<QFont> &font = std::nullopt,
                       const std::optional<QColor> &colour = std::nullopt)
    {
        m_scene.setObjectText(id, text, font, colour);
    }

    // Wheel notches from an angle delta: delta / 120 truncated toward zero.
    static int notchesFromDelta(int delta) { return delta / 120; }

Q_SIGNALS:
    void leftPressed(int x, int y);
    void objectLeftPressed(int id);
    // pressedObject: while the left button is held, the object it went down on
    // (-1 when it went down on no object); 0 while it is not held.
    void mousePositionChanged(int x, int y, int pressedObject);
    void objectLeftReleased(int id);
    void objectRightReleased(int id);
    // Positive away from the user.
    void wheelTurned(int notches);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void leftPress(QMouseEvent *event);

    AnimationScene m_scene;
    bool m_leftHeld = false;
    int m_pressedObject = 0;
    int m_pendingDelta = 0;
};
