// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_playback.h"

#include "document/composition_model.h"
#include "document/item_shape.h"
#include "document/motion.h"
#include "document/renderer.h"

#include <cmath>

// Keeps moving items repainted by emitting frameDue with the region to redraw on each timer tick.
// Every edit of the model leads to review, which runs the timer only while something in the
// composition moves and playback is not paused. Each tick, advance reads the clock and gathers the
// rectangles the moving items can reach, joined with those of the tick before. Working out a reach
// can be costly, so reaches are kept per item until its motion or rectangles change.
CanvasPlayback::CanvasPlayback(const CompositionModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    m_elapsed.start();
    // Milliseconds since construction, unless setClock puts another source in its place.
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_timer.setInterval(kFrameMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CanvasPlayback::advance);
    connect(&m_model, &CompositionModel::edited, this, &CanvasPlayback::review);
}

// The clock must be callable, since advance calls it unchecked. The new time shows from the next
// advance on.
void CanvasPlayback::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

// Resuming goes through review instead of starting the timer directly, because edits made during
// the pause may have left nothing that moves.
void CanvasPlayback::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    if (paused)
        m_timer.stop();
    else
        review();
}

void CanvasPlayback::review()
{
    if (m_paused)
        return;
    if (Renderer::moves(m_model.composition())) {
        if (!m_timer.isActive()) {
            m_timer.start();
            // Gives the first frame at once instead of one interval later.
            advance();
        }
        return;
    }
    // With the timer already idle, an ordinary edit of a still composition asks for no extra
    // frame.
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    m_reaches.clear();
    // The last frame may have left an item off its place of rest.
    QRegion last;
    for (const QRect &rect : std::as_const(m_lastRects))
        last += rect;
    m_lastRects.clear();
    if (!last.isEmpty())
        Q_EMIT frameDue(last);
}

// The rectangles of the last tick are redrawn along with the present ones, so an item that an edit
// moved or stopped is also cleared from where it was.
void CanvasPlayback::advance()
{
    m_timeMs = m_clock();
    const QList<QRect> now = movingRects();
    QRegion due;
    for (const QRect &rect : joined(now + m_lastRects))
        due += rect;
    m_lastRects = now;
    if (!due.isEmpty())
        Q_EMIT frameDue(due);
}

QRegion CanvasPlayback::movingArea() const
{
    QRegion area;
    for (const QRect &rect : movingRects())
        area += rect;
    return area;
}

// Though const, this replaces the kept reaches. The new map holds just the items met in this pass,
// so entries of removed or stilled items drop out.
QList<QRect> CanvasPlayback::movingRects() const
{
    const Composition &composition = m_model.composition();
    QList<QRect> rects;
    std::map<int, KeptReach> kept;
    // A grouped item moves about its group's bounds.
    std::map<int, QRect> groupRects;
    // Still members count as well, since the bounds are those of the whole group.
    for (const Composition::Item &item : composition.items)
        if (item.group != 0)
            groupRects[item.group] |= m_model.shape(item.id).rect();
    for (const Composition::Item &item : composition.items) {
        const bool animated = item.isPicture() && composition.frames && composition.frames->durationMs(item.bytes) > 0;
        if (!item.motion.moves() && !animated)
            continue;
        const ItemShape &shape = m_model.shape(item.id);
        if (shape.paintedRect().isEmpty())
            continue;
        const auto group = item.group != 0 ? groupRects.find(item.group) : groupRects.end();
        const QRect rect = group != groupRects.end() ? group->second : shape.rect();
        const auto found = m_reaches.find(item.id);
        KeptReach known;
        // A kept reach holds only while motion, bounds and painted rectangle are all unchanged;
        // reusing it spares sway its 95 sampled poses on every tick.
        if (found != m_reaches.end() && found->second.motion == item.motion && found->second.rect == rect
            && found->second.painted == shape.paintedRect())
            known = found->second;
        else
            known = {item.motion, rect, shape.paintedRect(), reach(item.motion, rect, shape.paintedRect())};
        rects << known.reach;
        kept.emplace(item.id, known);
    }
    m_reaches = std::move(kept);
    return joined(rects);
}

// Starts over after each merge, because the united rectangle may now lie near one that was passed
// over before. Each merge shortens the list by one, so the loop ends.
QList<QRect> CanvasPlayback::joined(QList<QRect> rects)
{
    bool joinedAny = true;
    while (joinedAny) {
        joinedAny = false;
        for (qsizetype i = 0; i < rects.size() && !joinedAny; ++i) {
            const QRect near = rects.at(i).adjusted(-kJoinGap, -kJoinGap, kJoinGap, kJoinGap);
            for (qsizetype j = i + 1; j < rects.size(); ++j) {
                if (near.intersects(rects.at(j))) {
                    rects[i] = rects.at(i).united(rects.at(j));
                    rects.removeAt(j);
                    joinedAny = true;
                    break;
                }
            }
        }
    }
    return rects;
}

QRect CanvasPlayback::reach(const Composition::Motion &motion, const ItemShape &shape)
{
    return reach(motion, shape.rect(), shape.paintedRect());
}

QRect CanvasPlayback::reach(const Composition::Motion &motion, const QRect &moving, const QRect &paintedRect)
{
    // The poses turn and move the item about its drawn rectangle (or its
    // group's); what it paints (an outline past it included) goes along.
    const QRectF rect(moving);
    const QRectF painted(paintedRect);
    if (painted.isEmpty())
        return {};
    QRectF covered = painted;
    qreal margin = kReachMargin;
    // A motion that does not move counts as None whatever its kind, so an animated picture at rest
    // gets its painted rectangle plus the margin.
    switch (motion.moves() ? motion.kind : Composition::Motion::Kind::None) {
    case Composition::Motion::Kind::None:
    case Composition::Motion::Kind::Blink:
        break;
    case Composition::Motion::Kind::Shake:
        margin += MotionPose::kShakePixels;
        break;
    case Composition::Motion::Kind::Spin: {
        // A whole turn about the centre: the circle through the farthest corner.
        const QPointF centre = rect.center();
        qreal radius = 0;
        for (const QPointF &corner :
             {painted.topLeft(), painted.topRight(), painted.bottomLeft(), painted.bottomRight()})
            radius = std::max(radius, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
        // The centre is that of the moving bounds, so a group member far from it sweeps a wide
        // circle. A lone 100 x 100 item at (0, 0) has radius 70.7 and covers -20.7 to 120.7 both
        // ways.
        covered = QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        break;
    }
    case Composition::Motion::Kind::Bounce:
        // Highest half way through the period.
        covered = covered.united(MotionPose::bounce(rect, 0.5).transform.mapRect(painted));
        break;
    case Composition::Motion::Kind::Breathe:
        // Largest half way through the period.
        covered = covered.united(MotionPose::breathe(rect, 0.5).transform.mapRect(painted));
        break;
    case Composition::Motion::Kind::Sway: {
        // Back and forth through less than a quarter turn: the poses at many
        // moments, with room for the few degrees between two of them.
        constexpr int kSamples = 96;
        // Takes the poses at 1/96 to 95/96 of the period; the painted rectangle at rest is already
        // in the covered area.
        for (int i = 1; i < kSamples; ++i)
            covered = covered.united(MotionPose::sway(rect, qreal(i) / kSamples).transform.mapRect(painted));
        const QPointF pivot(rect.center().x(), rect.bottom());
        qreal radius = 0;
        for (const QPointF &corner :
             {painted.topLeft(), painted.topRight(), painted.bottomLeft(), painted.bottomRight()})
            radius = std::max(radius, std::hypot(corner.x() - pivot.x(), corner.y() - pivot.y()));
        // The most a sine swing turns between two samples, in radians; times the radius it is the
        // farthest a corner travels unseen. A swing of 10 degrees gives about 0.0114, or 2.3
        // pixels at radius 200.
        const qreal stepRadians = MotionPose::kSwayDegrees * 2 * M_PI / kSamples * M_PI / 180;
        margin += radius * stepRadians;
        break;
    }
    }
    // Rounds outward to whole pixels, so partly covered edge pixels are redrawn too.
    return covered.adjusted(-margin, -margin, margin, margin).toAlignedRect();
}
