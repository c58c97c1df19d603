// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/motion.h"

#include <cmath>

namespace {

// A transform that works about `pivot` instead of the origin.
QTransform about(const QPointF &pivot, const QTransform &work)
{
    // Qt applies the left factor of a product first: the pivot moves to the origin, the work
    // happens there, then the pivot moves back. In any other order the pivot itself would shift.
    return QTransform::fromTranslate(-pivot.x(), -pivot.y()) * work * QTransform::fromTranslate(pivot.x(), pivot.y());
}

}  // namespace

qreal MotionPose::phase(const Composition::Motion &motion, qint64 timeMs)
{
    if (!motion.moves())
        return 0;
    const qint64 period = motion.periodMs;
    // The remainder of a negative time is negative in C++, so the period is added and the
    // remainder taken again: with a period of 1000, -250 stays -250, then becomes 750.
    const qint64 within = ((timeMs % period) + period) % period;
    return static_cast<qreal>(within) / static_cast<qreal>(period);
}

MotionPose MotionPose::at(const Composition::Motion &motion, const QRectF &rect, qint64 timeMs)
{
    const qreal p = phase(motion, timeMs);
    // Exact comparison is sound, as the phase is 0 only when the remainder is 0. Whole periods
    // thus give a true identity, free of sine rounding.
    if (p == 0)
        return {};
    switch (motion.kind) {
    case Composition::Motion::Kind::None:
        return {};
    case Composition::Motion::Kind::Shake:
        return shake(rect, p);
    case Composition::Motion::Kind::Spin:
        return spin(rect, p);
    case Composition::Motion::Kind::Bounce:
        return bounce(rect, p);
    case Composition::Motion::Kind::Breathe:
        return breathe(rect, p);
    case Composition::Motion::Kind::Sway:
        return sway(rect, p);
    case Composition::Motion::Kind::Blink:
        return blink(rect, p);
    }
    return {};
}

MotionPose MotionPose::shake(const QRectF &rect, qreal phase)
{
    Q_UNUSED(rect);
    // Two sines of different whole frequencies: an uneven jitter that still
    // closes on itself at the end of the period.
    MotionPose pose;
    const qreal dx = kShakePixels * std::sin(2 * M_PI * 5 * phase);
    const qreal dy = kShakePixels * std::sin(2 * M_PI * 3 * phase);
    pose.transform = QTransform::fromTranslate(dx, dy);
    return pose;
}

MotionPose MotionPose::spin(const QRectF &rect, qreal phase)
{
    MotionPose pose;
    pose.transform = about(rect.center(), QTransform().rotate(360 * phase));
    return pose;
}

MotionPose MotionPose::bounce(const QRectF &rect, qreal phase)
{
    MotionPose pose;
    // An item 100 pixels tall rises 25; one 16 tall would rise only 4, so it gets the minimum of
    // 6.
    const qreal height = std::max(kBounceMinPixels, kBounceShare * rect.height());
    // 4p(1 - p): leaves the ground at 0, highest at half the period, lands at 1.
    pose.transform = QTransform::fromTranslate(0, -height * 4 * phase * (1 - phase));
    return pose;
}

MotionPose MotionPose::breathe(const QRectF &rect, qreal phase)
{
    MotionPose pose;
    // The cosine term runs from 0 to 1 and back: phase 0.25 gives 1.05, phase 0.5 the full 1.10.
    const qreal scale = 1 + kBreatheGrowth * (1 - std::cos(2 * M_PI * phase)) / 2;
    pose.transform = about(rect.center(), QTransform::fromScale(scale, scale));
    return pose;
}

MotionPose MotionPose::sway(const QRectF &rect, qreal phase)
{
    MotionPose pose;
    const QPointF bottomCentre(rect.center().x(), rect.bottom());
    pose.transform = about(bottomCentre, QTransform().rotate(kSwayDegrees * std::sin(2 * M_PI * phase)));
    return pose;
}

MotionPose MotionPose::blink(const QRectF &rect, qreal phase)
{
    Q_UNUSED(rect);
    MotionPose pose;
    // Phase 0.5 already counts as hidden. Renderer::paint skips an item whose opacity is 0.
    pose.opacity = phase < 0.5 ? 1 : 0;
    return pose;
}
