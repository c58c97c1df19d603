// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QTimer>

#include <QList>

#include <functional>
#include <map>

class CompositionModel;
class ItemShape;

// The canvas's clock for motions and animated pictures. While anything in the
// composition moves, a timer asks 25 times a second for the areas the moving
// items can reach to be drawn again at the clock's present moment; while
// nothing moves the timer stands still. The clock is the canvas's own: the
// moment shown never reaches the saved pictures, which take their own.
class CanvasPlayback : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrameMs = 40;  // 25 frames a second
    // Every reach is grown by this much, for the smoothing at a moved picture's edges.
    static constexpr int kReachMargin = 2;

    explicit CanvasPlayback(const CompositionModel &model, QObject *parent = nullptr);

    // The moment of the animation on show, in ms of the clock.
    qint64 timeMs() const { return m_timeMs; }
    bool playing() const { return m_timer.isActive(); }
    // Milliseconds on a steady clock; tests put their own in.
    void setClock(std::function<qint64()> clock);

    // Looks again at whether anything moves and starts or stops the timer.
    // Runs on every edit of the composition.
    void review();
    // A view out of sight (hidden, its window minimised or closed) wants no
    // frames: paused, the timer stops whatever moves, and review() starts it
    // again once the view is back.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    // Takes the clock's present moment and asks for the moving areas, and the
    // ones of the frame before, to be drawn again.
    void advance();

    // The area (area pixels) the moving items and animated pictures can cover
    // at any moment: their reaches, those that meet or nearly meet joined into
    // one rectangle, so that a frame draws a few rectangles rather than many
    // slivers.
    QRegion movingArea() const;
    // The area an item of that shape can cover over its motion, grown by
    // kReachMargin; its painted area for an item that stands still.
    static QRect reach(const Composition::Motion &motion, const ItemShape &shape);
    // The same for an item painting `painted` whose motion plays about
    // `rect` (its group's bounds, for an item of a group).
    static QRect reach(const Composition::Motion &motion, const QRect &rect, const QRect &painted);

Q_SIGNALS:
    // The area (area pixels) to draw again at timeMs().
    void frameDue(const QRegion &area);

private:
    const CompositionModel &m_model;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_clock;
    qint64 m_timeMs = 0;
    struct KeptReach
    {
        Composition::Motion motion;
        QRect rect;
        QRect painted;
        QRect reach;
    };

    QList<QRect> movingRects() const;
    // Joins rectangles that meet or lie within kJoinGap of each other until none do.
    static QList<QRect> joined(QList<QRect> rects);
    static constexpr int kJoinGap = 8;

    // What the last frame drew again: a moving item dragged away leaves its
    // motion's traces there, which the next frame covers.
    QList<QRect> m_lastRects;
    // Each moving item's reach as last worked out, kept while its place and motion stay.
    mutable std::map<int, KeptReach> m_reaches;
    bool m_paused = false;
};
