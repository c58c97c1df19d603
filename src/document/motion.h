// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QRectF>
#include <QTransform>

// Where a moving item is drawn at a moment of its motion: a transform applied
// on top of its place (in area pixels, about the item's drawn rectangle) and an
// opacity. Each motion repeats every period and is at rest (identity, opaque)
// at time 0 and at every whole period.
//
//   Shake    a quick jitter of at most kShakePixels either way
//   Spin     one full clockwise turn a period about the centre
//   Bounce   up off the ground by kBounceShare of its height and back, as a
//            thrown ball flies (a parabola), landing at the end of the period
//   Breathe  grows by up to kBreatheGrowth about the centre and shrinks back
//   Sway     turns back and forth by up to kSwayDegrees about the bottom centre
//   Blink    shown for the first half of the period, hidden for the second
class MotionPose
{
public:
    static constexpr qreal kShakePixels = 3;
    static constexpr qreal kBounceShare = 0.25;
    static constexpr qreal kBounceMinPixels = 6;
    static constexpr qreal kBreatheGrowth = 0.10;
    static constexpr qreal kSwayDegrees = 12;

    QTransform transform;
    qreal opacity = 1;

    bool atRest() const { return transform.isIdentity() && opacity == 1; }

    // The pose of `motion` at `timeMs` for an item drawn in `rect`.
    static MotionPose at(const Composition::Motion &motion, const QRectF &rect, qint64 timeMs);
    // How far through its period a motion is at `timeMs`: 0 <= phase < 1.
    static qreal phase(const Composition::Motion &motion, qint64 timeMs);

    static MotionPose shake(const QRectF &rect, qreal phase);
    static MotionPose spin(const QRectF &rect, qreal phase);
    static MotionPose bounce(const QRectF &rect, qreal phase);
    static MotionPose breathe(const QRectF &rect, qreal phase);
    static MotionPose sway(const QRectF &rect, qreal phase);
    static MotionPose blink(const QRectF &rect, qreal phase);
};
