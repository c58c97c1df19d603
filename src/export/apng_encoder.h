// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"

#include <QList>
#include <QSize>

// Animated PNG through the program's PNG writer, in full RGBA or, with
// `colours`, with one palette of at most that many colours for every frame
// (libimagequant over all the frames together). After the first frame, which
// is whole, each frame stores only the rectangle that differs from what a
// viewer shows before it, and the encoder chooses per frame:
//  - how the frame before is disposed of: left as it is, or its rectangle
//    cleared to transparent when that leaves less to store (what vanishes);
//  - how the rectangle is laid on: over what is shown, its unchanged pixels
//    written transparent (which packs to almost nothing), where every changed
//    pixel is opaque or lands on a transparent one; in place otherwise (a
//    pixel that turns more transparent).
// A viewer so shows every frame exactly as it was given (after the palette).
// A frame identical to the one before it lengthens that frame's delay. The
// frames are held until finish(): the palette is built from all of them.
class ApngEncoder : public Encoder
{
public:
    ApngEncoder(int loopCount, int colours);

    bool addFrame(const QImage &frame, int delayMs) override;
    QByteArray finish() override;

    static constexpr int kSideLimit = 16384;

private:
    int m_loopCount;
    int m_colours;
    QSize m_size;
    QList<AnimationFrame> m_frames;  // straight RGBA8888
    bool m_failed = false;
    bool m_finished = false;
};
