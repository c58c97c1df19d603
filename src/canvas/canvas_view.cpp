// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_view.h"

#include "canvas/canvas_handles.h"
#include "document/composition_model.h"
#include "document/picture_frames.h"
#include "kit/skin.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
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

CanvasHit CanvasView::hitAt(const CompositionModel &model, const CanvasHandles &handles, QPoint point)
{
    const int item = model.itemAt(point);
    // The handles lie above the items up to their layer and beneath the rest.
    const CanvasHit handle = handles.hitAt(point);
    if (handle.isHandle() && (item == 0 || model.itemLayer(item) <= handles.layer()))
        return handle;
    return CanvasHit::onItem(item);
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
        paintSlotTags(painter);
        paintOverflowMarks(painter, m_model, part);
        m_handles.paintBand(painter);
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

void CanvasView::paintSlotTags(QPainter &painter) const
{
    // Editor chrome like the handles: a tag at each slot's top-left corner,
    // inside its drawn rectangle (so a repaint of the item repaints it), never
    // part of the composition.
    const QFont font = Skin::uiFont(11, QStringLiteral("微软雅黑"));
    const QFontMetrics metrics(font);
    for (const Composition::Item &item : m_model.composition().items) {
        if (!item.slot)
            continue;
        const QRect rect = m_model.itemRect(item.id);
        if (rect.isEmpty())
            continue;
        const QString text =
            metrics.elidedText(QStringLiteral("槽·") + item.slot->name, Qt::ElideRight, std::max(rect.width() - 2, 24));
        const QRect tag =
            QRect(rect.topLeft(), QSize(metrics.horizontalAdvance(text) + 8, metrics.height() + 2)).intersected(rect);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe8, 0x6a, 0x1c, 220));
        painter.drawRoundedRect(tag, 3, 3);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(tag, Qt::AlignCenter, text);
        painter.restore();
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
    else if (event->button() == Qt::RightButton) {
        const CanvasHit hit = hitAt(pixelAt(event->position()));
        Q_EMIT objectRightPressed(hit.number());
        Q_EMIT hitRightPressed(hit);
    }
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    if (event->button() == Qt::LeftButton) {
        leftPress(event);
        m_doubleClicked = m_pressed.isItem() ? m_pressed.number() : 0;
    }
}

void CanvasView::leftPress(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    const CanvasHit under = hitAt(at);
    m_leftHeld = true;
    m_pressed = under;
    Q_EMIT leftPressed(at.x(), at.y());
    Q_EMIT objectLeftPressed(under.number());
    Q_EMIT hitLeftPressed(at, under, event->modifiers());
}

void CanvasView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    const bool leftHeld = m_leftHeld && event->buttons().testFlag(Qt::LeftButton);
    const int pressedNumber = !leftHeld ? 0 : m_pressed.isNothing() ? -1 : m_pressed.number();
    Q_EMIT mousePositionChanged(at.x(), at.y(), pressedNumber, event->modifiers());
    Q_EMIT hitMoved(at.x(), at.y(), leftHeld ? std::optional<CanvasHit>(m_pressed) : std::nullopt, event->modifiers());
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
    if (event->button() == Qt::LeftButton) {
        m_leftHeld = false;
        m_pressed = CanvasHit::nothing();
        const int doubleClicked = std::exchange(m_doubleClicked, 0);
        const CanvasHit hit = hitAt(at);
        Q_EMIT objectLeftReleased(hit.number());
        Q_EMIT hitLeftReleased(at, hit);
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
