#include "kit/animation_box.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

// The pixel the pointer is in.
QPoint pixelAt(const QPointF &position)
{
    return QPoint(static_cast<int>(std::floor(position.x())), static_cast<int>(std::floor(position.y())));
}

}  // namespace

AnimationBox::AnimationBox(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_scene, &AnimationScene::changed, this, [this](const QRect &area) { update(area); });
}

void AnimationBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    m_scene.paint(painter, event->rect());
}

void AnimationBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        leftPress(event);
}

void AnimationBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    if (event->button() == Qt::LeftButton)
        leftPress(event);
}

void AnimationBox::leftPress(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    const int under = m_scene.objectAt(at);
    m_leftHeld = true;
    m_pressedObject = under != 0 ? under : -1;
    Q_EMIT leftPressed(at.x(), at.y());
    Q_EMIT objectLeftPressed(under);
}

void AnimationBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    const bool leftHeld = m_leftHeld && event->buttons().testFlag(Qt::LeftButton);
    Q_EMIT mousePositionChanged(at.x(), at.y(), leftHeld ? m_pressedObject : 0);
}

void AnimationBox::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    if (event->button() == Qt::LeftButton) {
        m_leftHeld = false;
        m_pressedObject = 0;
        Q_EMIT objectLeftReleased(m_scene.objectAt(at));
    } else if (event->button() == Qt::RightButton) {
        Q_EMIT objectRightReleased(m_scene.objectAt(at));
    }
}

void AnimationBox::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta == 0)
        return;
    // Fine-grained devices (touchpads, free-spinning wheels) send parts of a
    // notch; they are gathered into whole notches so that turning away from the
    // user never reads as a notch toward the user.
    if ((m_pendingDelta > 0 && delta < 0) || (m_pendingDelta < 0 && delta > 0))
        m_pendingDelta = 0;
    m_pendingDelta += delta;
    const int notches = notchesFromDelta(m_pendingDelta);
    if (notches == 0)
        return;
    m_pendingDelta -= notches * 120;
    Q_EMIT wheelTurned(notches);
}
