// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"

#include <QRect>

#include <deque>
#include <memory>

// Animated and still GIF89a. Each frame gets its own palette of up to 256
// colours, built by libimagequant for the part of the frame that may be
// stored. Which pixels are stored is decided against what a viewer has on
// screen, not against the frame before: a pixel whose shown colour is close to
// the frame's stays (written transparent, which packs to almost nothing), every
// other one is stored, and only the rectangle around the stored pixels is
// written. A pixel once stored a little off is so set right later, and none
// stays stale behind what moves. Pixels under half opaque are transparent, the
// rest opaque; partly transparent pixels kept are composed on white first, so
// soft edges look right on the light grounds stickers are mostly shown on.
// When a frame turns shown pixels transparent, the frame before it is disposed
// to the (transparent) background over a rectangle that covers them; otherwise
// frames stay on screen and the next one draws over them. A frame identical to
// the one before it lengthens that frame's delay instead of being stored.
// Delays are stored in hundredths of a second, rounded so that their running
// sum stays on the running sum of the given milliseconds.
//
// Frames are reduced to their palettes on other threads, a few side by side,
// while the next frames come in; they are written in order.
class GifEncoder : public Encoder
{
public:
    explicit GifEncoder(int loopCount);
    ~GifEncoder() override;

    bool addFrame(const QImage &frame, int delayMs) override;
    QByteArray finish() override;

    static constexpr int kSideLimit = 65535;  // screen and image sizes are 16-bit fields

private:
    struct Pending
    {
        QImage picture;  // the whole frame as shown, straight RGBA, alpha 0 or 255
        QRect holes;     // pixels the next frame clears, which this frame's rectangle must cover
        QRect changes;   // where the frame differs from the one before
        QRect area;      // where its pixels may be stored
        qint64 startMs = 0;
        qint64 endMs = 0;
        bool clearsAfter = false;  // disposal to background
    };

    struct Queued;

    // Starts reducing the frame to its palette; false when nothing could start.
    bool queueFrame(const Pending &frame, bool more);
    // Writes the oldest queued frames, each once it is reduced, until at most
    // `keep` are left waiting.
    bool writeQueued(size_t keep);
    bool writeHeader(QSize size, bool animated);

    int m_loopCount;
    bool m_failed = false;
    bool m_finished = false;
    bool m_headerWritten = false;
    bool m_hasPending = false;
    qint64 m_clockMs = 0;
    Pending m_pending;
    int m_framesWritten = 0;
    QImage m_screen;       // what a viewer shows after the frames written so far
    QImage m_lastPicture;  // the last frame written, as given
    std::deque<std::unique_ptr<Queued>> m_queued;
    QByteArray m_out;
    void *m_gif = nullptr;  // GifFileType, opened with the header
};
