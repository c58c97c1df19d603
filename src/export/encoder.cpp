// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/encoder.h"

#include "export/apng_encoder.h"
#include "export/gif_encoder.h"
#include "export/still_encoder.h"
#include "export/webm_encoder.h"
#include "export/webp_encoder.h"

// Picks the encoder that writes a format and, for callers holding all frames at once, feeds it
// each frame in order before taking the file's bytes from finish().
std::unique_ptr<Encoder> Encoder::create(Format format, int loopCount)
{
    switch (format) {
    case Format::Jpeg:
    case Format::Png:
        return std::make_unique<StillEncoder>(format);
    case Format::Gif:
        return std::make_unique<GifEncoder>(loopCount);
    case Format::WebP:
        return std::make_unique<WebpEncoder>(loopCount);
    case Format::Apng:
        return std::make_unique<ApngEncoder>(loopCount, 0);
    case Format::Webm:
        return std::make_unique<WebmEncoder>();
    }
    // Reached only by a value outside the enum, such as a cast integer; encode() turns the null
    // into empty bytes.
    return nullptr;
}

QByteArray Encoder::encode(Format format, const QList<AnimationFrame> &frames, int loopCount)
{
    const std::unique_ptr<Encoder> encoder = create(format, loopCount);
    if (encoder == nullptr)
        return {};
    for (const AnimationFrame &frame : frames) {
        // One refused frame drops the whole encode: the encoder is destroyed without finish(), so
        // no shortened animation is returned.
        if (!encoder->addFrame(frame.image, frame.delayMs))
            return {};
    }
    return encoder->finish();
}
