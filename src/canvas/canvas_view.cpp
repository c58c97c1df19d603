// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_view.h"

#include "canvas/canvas_handles.h"
#include "canvas/canvas_ids.h"
#include "document/composition_model.h"
#include "document/picture_frames.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

// The pixel the pointer is in.
QPoint pixelAt(const QPointF &position)
{
    return QPoint(static_cast<int>(std::floor(position.x())), static_cast<int>(std::floor(position.y())));
}

}  // namespace

CanvasView::CanvasView(CompositionModel &model, CanvasHandles &handles, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_handles(handles)
    , m_playback(model)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_model, &CompositionModel::changed, this, [this](const QRect &area) { update(area); });
    connect(&m_handles, &CanvasHandles::changed, this, [this](const QRect &area) { update(area); });
    connect(&m_playback, &CanvasPlayback::frameDue, this, [this](const QRegion &area) { update(area); });
    m_playback.review();
}

int CanvasView::objectAt(const CompositionModel &model, const CanvasHandles &handles, QPoint point)
{
    const int item = model.itemAt(point);
    // The handles lie above the items up to their layer and beneath the rest.
    const int handle = handles.handleAt(point);
    if (handle != 0 && (item == 0 || model.itemLayer(item) <= handles.layer()))
        return handle;
    return item;
}

void CanvasView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_playback.setPaused(false);
}

void CanvasView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_playback.setPaused(true);
}

void CanvasView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qint64 time = m_playback.timeMs();
    // A paint late for its moment, or far off the frame decoded last, shows
    // the frame at hand; the next frames bring the animated pictures up to time.
    const PictureFrames::NoWaiting noWaiting;
    const auto paintPart = [&](const QRect &part) {
        painter.fillRect(part, Qt::white);
        if (m_handles.shown())
            m_model.paint(
                painter, part, m_handles.layer(), [this, &painter] { m_handles.paint(painter); }, time);
        else
            m_model.paint(painter, part, 0, {}, time);
        paintOverflowMarks(painter, m_model, part);
    };
    // A frame exposes the reaches of the moving items, often far from each
    // other: a few parts are drawn each apart, so only the items there are
    // drawn; many (overlapping reaches cut into bands) in one pass.
    const QRegion &region = event->region();
    if (region.rectCount() > kMostPartsApart) {
        painter.setClipRegion(region);
        paintPart(region.boundingRect());
        return;
    }
    for (const QRect &part : region) {
        painter.setClipRect(part);
        paintPart(part);
    }
}

void CanvasView::paintOverflowMarks(QPainter &painter, const CompositionModel &model, const QRect &exposed)
{
    for (const Composition::Item &item : model.composition().items) {
        if (!item.isTextItem() || !model.itemOverflows(item.id))
            continue;
        const QRect box = model.itemRect(item.id);
        const QPoint corner = box.bottomRight() + QPoint(1, 1);
        const QRect mark(corner - QPoint(kOverflowMark, kOverflowMark), QSize(kOverflowMark, kOverflowMark));
        if (!mark.intersects(exposed))
            continue;
        const QPointF points[] = {QPointF(corner), QPointF(corner.x() - kOverflowMark, corner.y()),
                                  QPointF(corner.x(), corner.y() - kOverflowMark)};
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe0, 0x20, 0x20));
        painter.drawPolygon(points, 3);
        painter.restore();
    }
}

void CanvasView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        leftPress(event);
    else if (event->button() == Qt::RightButton)
        Q_EMIT objectRightPressed(objectAt(pixelAt(event->position())));
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    if (event->button() == Qt::LeftButton) {
        leftPress(event);
        m_doubleClicked = m_pressedObject > 0 ? m_pressedObject : 0;
    }
}

void CanvasView::leftPress(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    const int under = objectAt(at);
    m_leftHeld = true;
    m_pressedObject = under != 0 ? under : -1;
    Q_EMIT leftPressed(at.x(), at.y());
    Q_EMIT objectLeftPressed(under);
}

void CanvasView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    const bool leftHeld = m_leftHeld && event->buttons().testFlag(Qt::LeftButton);
    Q_EMIT mousePositionChanged(at.x(), at.y(), leftHeld ? m_pressedObject : 0, event->modifiers());
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    if (event->button() == Qt::LeftButton) {
        m_leftHeld = false;
        m_pressedObject = 0;
        const int doubleClicked = std::exchange(m_doubleClicked, 0);
        Q_EMIT objectLeftReleased(objectAt(at));
        if (doubleClicked != 0 && m_model.contains(doubleClicked))
            Q_EMIT objectDoubleClicked(doubleClicked);
    } else if (event->button() == Qt::RightButton) {
        Q_EMIT objectRightReleased(objectAt(at));
    }
}

void CanvasView::wheelEvent(QWheelEvent *event)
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
