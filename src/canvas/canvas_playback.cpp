// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_playback.h"

#include "document/composition_model.h"
#include "document/renderer.h"

#include <cmath>

CanvasPlayback::CanvasPlayback(const CompositionModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_timer.setInterval(kFrameMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CanvasPlayback::advance);
    connect(&m_model, &CompositionModel::edited, this, &CanvasPlayback::review);
}

void CanvasPlayback::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

bool CanvasPlayback::anythingMoves() const
{
    return Renderer::loopMs(m_model.composition()) > 0;
}

void CanvasPlayback::review()
{
    if (anythingMoves()) {
        if (!m_timer.isActive()) {
            m_timer.start();
            advance();
        }
        return;
    }
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    // The last frame may have left an item off its place of rest.
    if (!m_lastArea.isEmpty())
        Q_EMIT frameDue(m_lastArea);
    m_lastArea = QRegion();
}

void CanvasPlayback::advance()
{
    m_timeMs = m_clock();
    const QRegion area = movingArea();
    const QRegion due = area.united(m_lastArea);
    m_lastArea = area;
    if (!due.isEmpty())
        Q_EMIT frameDue(due);
}

QRegion CanvasPlayback::movingArea() const
{
    QRegion area;
    for (const Composition::Item &item : m_model.composition().items) {
        if (!item.motion.moves())
            continue;
        const QRect painted = m_model.shape(item.id).paintedRect();
        if (!painted.isEmpty())
            area += reach(item.motion, painted);
    }
    return area;
}

QRect CanvasPlayback::reach(const Composition::Motion &motion, const QRect &painted)
{
    if (!motion.moves() || painted.isEmpty())
        return painted;
    // Whatever the motion, the item stays within a turn of it about its centre
    // or about its bottom centre, grown by a fifth.
    const QRectF rest(painted);
    const qreal w = rest.width();
    const qreal h = rest.height();
    const qreal aboutCentre = 1.2 * std::hypot(w, h) / 2;
    const qreal aboutBottom = 1.2 * std::hypot(w / 2, h);
    const QPointF centre = rest.center();
    const QPointF bottom(centre.x(), rest.bottom());
    const QRectF covered =
        QRectF(centre - QPointF(aboutCentre, aboutCentre), QSizeF(2 * aboutCentre, 2 * aboutCentre))
            .united(QRectF(bottom - QPointF(aboutBottom, aboutBottom), QSizeF(2 * aboutBottom, 2 * aboutBottom)));
    return covered.toAlignedRect().adjusted(-kReachMargin, -kReachMargin, kReachMargin, kReachMargin);
}
