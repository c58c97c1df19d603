// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"

// JPEG (quality 75, opaque: alpha is dropped as the JPEG writer does) and PNG
// (the program's PNG writer, alpha kept) of the first frame.
class StillEncoder : public Encoder
{
public:
    explicit StillEncoder(Format format);

    bool addFrame(const QImage &frame, int delayMs) override;
    QByteArray finish() override;

    static constexpr int kJpegQuality = 75;

private:
    Format m_format;
    QImage m_first;
    bool m_failed = false;
    bool m_finished = false;
};
