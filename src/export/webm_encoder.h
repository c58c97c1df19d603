// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"

#include <QList>
#include <QSize>

// WebM video in VP9 through libvpx, no sound, for Telegram's moving
// stickers. The frames are turned into BT.601 YUV 4:2:0 (each pair of rows
// and columns' colour taken from its pixels weighed by their alpha, so
// transparent pixels lend no colour to an edge), encoded at a constant
// quality with alt-ref frames, one key frame at the start. A frame that is
// not opaque everywhere makes the video transparent: the alpha goes to a
// second VP9 stream as the Y plane (a little coarser than the colours), one frame of it in each block's
// BlockAdditional (runtime/webm_writer). The frames are held until finish():
// the encoder decides about alpha from all of them.
//
// `quality` 0-100 is the budget's knob: 100 is VP9's finest quantiser, 0 its
// coarsest. The encoder runs a fixed number of threads, so the bytes are the
// same on every machine.
class WebmEncoder : public Encoder
{
public:
    explicit WebmEncoder(int quality = kDefaultQuality);

    bool addFrame(const QImage &frame, int delayMs) override;
    QByteArray finish() override;

    // VP9's constant-quality level (0-63) of a budget quality.
    static int levelOf(int quality);

    static constexpr int kDefaultQuality = 60;
    static constexpr int kSideLimit = 4096;

private:
    int m_quality;
    QSize m_size;
    QList<AnimationFrame> m_frames;  // straight RGBA8888
    bool m_failed = false;
    bool m_finished = false;
};
