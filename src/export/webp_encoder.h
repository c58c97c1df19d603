// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"

#include <QImage>
#include <QSize>

struct WebPAnimEncoder;

// Animated and still WebP through libwebp's animation encoder: lossy frames
// with their alpha kept, each frame stored as the rectangle that changed, as
// the animation encoder decides.
class WebpEncoder : public Encoder
{
public:
    // `wholeFirstFrame` stores the first frame as the whole picture even where
    // the animation encoder would store only its visible part (WhatsApp asks for it).
    // `method` is libwebp's effort, 0-6.
    explicit WebpEncoder(int loopCount, float quality = kQuality, bool wholeFirstFrame = false, int method = kMethod);
    ~WebpEncoder() override;

    bool addFrame(const QImage &frame, int delayMs) override;
    QByteArray finish() override;

    static constexpr int kSideLimit = 16383;  // the format's 14-bit sizes
    static constexpr float kQuality = 70.0F;
    // Method 2 of 0-6: most of the size of the slower methods at a fraction of their time.
    static constexpr int kMethod = 2;

private:
    int m_loopCount;
    float m_quality;
    bool m_wholeFirstFrame;
    int m_method;
    QImage m_first;  // straight RGBA, kept only for a whole first frame
    QSize m_size;
    WebPAnimEncoder *m_encoder = nullptr;
    int m_timestampMs = 0;
    bool m_anyTransparency = false;
    bool m_failed = false;
    bool m_finished = false;
};
