// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"

#include <QSize>

struct WebPAnimEncoder;

// Animated and still WebP through libwebp's animation encoder: lossy frames
// with their alpha kept, each frame stored as the rectangle that changed, as
// the animation encoder decides.
class WebpEncoder : public Encoder
{
public:
    explicit WebpEncoder(int loopCount);
    ~WebpEncoder() override;

    bool addFrame(const QImage &frame, int delayMs) override;
    QByteArray finish() override;

    static constexpr int kSideLimit = 16383;  // the format's 14-bit sizes
    static constexpr float kQuality = 70.0F;

private:
    int m_loopCount;
    QSize m_size;
    WebPAnimEncoder *m_encoder = nullptr;
    int m_timestampMs = 0;
    bool m_anyTransparency = false;
    bool m_failed = false;
    bool m_finished = false;
};
