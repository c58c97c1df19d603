// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"
#include "export/encoder.h"

#include <QRect>
#include <QSize>

// One loop of a composition's animation as the frames of an animated picture,
// made one at a time so that a caller can spread the work over the event loop
// and hand each frame on at once (only one frame is held here).
//
// The frames are 25 a second: frame i shows the moment i * kFrameMs and stays
// kFrameMs, the last one only up to the end of the loop (Renderer::loopMs,
// capped at Renderer::kMaxLoopMs). A composition where nothing moves gives one
// frame.
//
// Ground::Own draws every frame as 保存并复制 draws the composition (its ground,
// the output size of the two size boxes). Ground::Transparent draws it as the
// transparent sticker does; with both size boxes empty the cut goes around the
// content of all frames together, so that nothing that moves leaves the
// picture: every frame is measured first, then drawn again and cut alike.
//
// The animated pictures' frames come from a store of this object's own (see
// PictureFrames::separateStore), decoded as the frames are made, so an
// instance belongs to one thread at a time.
class AnimationFrames
{
public:
    enum class Ground { Own, Transparent };

    static constexpr int kFrameMs = 40;
    // Frames larger than this are not made: an animation keeps a few frames in
    // memory at once and encodes every one of them.
    static constexpr qint64 kMaxFramePixels = 2048LL * 2048LL;

    AnimationFrames(const Composition &composition, Ground ground);

    // False when no frame can be made: the output size breaks a limit.
    bool isValid() const { return m_valid; }
    // How many frames next() gives in all.
    int frameCount() const { return m_count; }
    // Whether all the work is done (or it failed).
    bool atEnd() const;
    // Whether a frame could not be drawn (memory); nothing more is made then.
    bool failed() const { return m_failed; }

    // Does the next piece of work, about one frame drawn: while the cut is not
    // known yet it measures a frame and gives a null image; afterwards it gives
    // the frames in order.
    AnimationFrame next();

    // The animated pictures' frames decoded for this animation so far.
    qint64 framesDecoded() const;

    // One loop in milliseconds, 0 when nothing moves.
    static qint64 loopMs(const Composition &composition);
    static int frameCountOf(qint64 loopMs);
    // How long frame `index` of a loop of loopMs stays; the last one's delay
    // ends the loop exactly.
    static int delayOf(qint64 loopMs, int index);

    // The whole animation encoded at once, on this thread; empty when it cannot
    // be made.
    static QByteArray encode(const Composition &composition, Ground ground, Encoder::Format format);

private:
    QImage draw(qint64 timeMs) const;

    Composition m_composition;
    Ground m_ground;
    qint64 m_loopMs = 0;
    int m_count = 1;
    bool m_valid = false;
    bool m_failed = false;
    bool m_measuring = false;
    int m_measured = 0;
    QRect m_content;
    QImage m_lastMeasured;  // the last frame measured, drawn at the size the frames are cut from
    int m_next = 0;
};
