// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/animation_frames.h"

#include "document/picture_frames.h"
#include "document/renderer.h"
#include "export/sticker_export.h"
#include "export/transparent_sticker.h"
#include "runtime/picture_stretch.h"

#include <algorithm>
#include <new>

// Turns one loop of a composition into timed frames, pulled one step at a time through next() or
// encoded in one go by encode(). The constructor settles the loop length, the frame count, the
// size limit and whether the content must be measured first. If so, next() goes through all
// moments once, uniting their content bounds and returning null images, and then starts again at
// frame 0 to draw and cut. A null picture or a failed allocation sets m_failed, which makes
// atEnd() true and so ends a caller's loop.
AnimationFrames::AnimationFrames(const Composition &composition, Ground ground)
    : m_composition(composition)
    , m_ground(ground)
    , m_loopMs(loopMs(composition))
    , m_count(frameCountOf(m_loopMs))
{
    // The animated pictures' frames are asked for in order here, while the
    // canvas may be playing the same pictures at its own moments: each has
    // its own decoders, so neither rewinds the other's.
    if (m_composition.frames)
        m_composition.frames = m_composition.frames->separateStore();
    QSize frameSize;
    const Composition::OutputSize &output = composition.outputSize;
    if (ground == Ground::Own) {
        frameSize = Renderer::outputPixels(composition);
    } else if (output.width && output.height) {
        frameSize = PictureStretch::targetSize(composition.canvasSize, *output.width, *output.height);
    } else {
        // Cut to the content (never larger than the canvas and its margins), or the canvas as it is.
        const int margins = 2 * TransparentSticker::kMargin;
        // An empty canvas must stay an empty size: with the margins added it would pass the check
        // below.
        frameSize = composition.canvasSize.isEmpty() ? QSize() : composition.canvasSize + QSize(margins, margins);
        // One size box filled in is enough to skip the measuring; m_content then stays a null
        // rectangle.
        m_measuring = !output.width && !output.height;
    }
    // The product is taken in 64 bits, since two large int sides could overflow. Exactly 2048 by
    // 2048 still passes.
    m_valid = !frameSize.isEmpty() && qint64(frameSize.width()) * frameSize.height() <= kMaxFramePixels;
}

qint64 AnimationFrames::loopMs(const Composition &composition)
{
    return std::clamp<qint64>(Renderer::loopMs(composition), 0, Renderer::kMaxLoopMs);
}

int AnimationFrames::frameCountOf(qint64 loopMs)
{
    if (loopMs <= 0)
        return 1;
    // Rounded up so that the rest of the loop gets a frame too: 100 ms gives (100 + 39) / 40 = 3
    // frames.
    return static_cast<int>((loopMs + kFrameMs - 1) / kFrameMs);
}

int AnimationFrames::delayOf(qint64 loopMs, int index)
{
    if (loopMs <= 0)
        return 0;
    // For a loop of 100 ms, frames 0 and 1 stay 40 ms and frame 2 stays 100 - 80 = 20 ms, which
    // adds up to 100.
    return static_cast<int>(std::clamp<qint64>(loopMs - qint64(index) * kFrameMs, 0, kFrameMs));
}

bool AnimationFrames::atEnd() const
{
    // m_next stands still during measuring, so that pass does not count towards the end.
    return !m_valid || m_failed || m_next >= m_count;
}

QImage AnimationFrames::draw(qint64 timeMs) const
{
    if (m_ground == Ground::Own)
        return StickerExport::picture(m_composition, StickerProfile::saveAndCopy(), timeMs);
    // Whole: the frames are cut alike afterwards, around what all of them draw.
    return StickerExport::canvas(m_composition, StickerProfile::transparentSticker(), timeMs);
}

AnimationFrame AnimationFrames::next()
{
    if (atEnd())
        return {};
    try {
        const qint64 timeMs = qint64(m_measuring ? m_measured : m_next) * kFrameMs;
        if (m_measuring) {
            m_lastMeasured = draw(timeMs);
            if (m_lastMeasured.isNull()) {
                m_failed = true;
                return {};
            }
            m_content |= TransparentSticker::contentBounds(m_lastMeasured);
            // The measuring ends after the last moment. Three frames thus take six calls: three
            // that give null images, then three that give frames.
            m_measuring = ++m_measured < m_count;
            return {};
        }
        // A loop of one frame was drawn while it was measured.
        QImage drawn =
            m_count == 1 && !m_lastMeasured.isNull() ? std::exchange(m_lastMeasured, QImage()) : draw(timeMs);
        // Every frame is cut with the same m_content, complete by now; bounds taken frame by frame
        // would make the content jump about.
        if (m_ground == Ground::Transparent && !drawn.isNull())
            drawn = TransparentSticker::sizedSticker(drawn, m_composition.outputSize, m_content);
        if (drawn.isNull()) {
            m_failed = true;
            return {};
        }
        const int delay = delayOf(m_loopMs, m_next);
        ++m_next;
        return AnimationFrame{drawn, delay};
    } catch (const std::bad_alloc &) {
        m_failed = true;
        return {};
    }
}

qint64 AnimationFrames::framesDecoded() const
{
    return m_composition.frames ? m_composition.frames->framesDecoded() : 0;
}

QByteArray AnimationFrames::encode(const Composition &composition, Ground ground, Encoder::Format format)
{
    AnimationFrames frames(composition, ground);
    const std::unique_ptr<Encoder> encoder = Encoder::create(format, 0);
    if (!frames.isValid() || encoder == nullptr)
        return {};
    while (!frames.atEnd()) {
        const AnimationFrame frame = frames.next();
        // A null image is skipped here because it may be just a measuring step; a real failure is
        // caught by failed() after the loop.
        if (!frame.image.isNull() && !encoder->addFrame(frame.image, frame.delayMs))
            return {};
    }
    if (frames.failed())
        return {};
    return encoder->finish();
}
