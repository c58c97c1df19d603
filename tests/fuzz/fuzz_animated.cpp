// SPDX-License-Identifier: GPL-3.0-or-later
// Moving material as the library and the canvas read it: AnimatedPicture over
// any bytes (GIF, APNG, WebP or a still), with a small budget so that frames
// are dropped and decoded again, then its first frames in order.

#include "fuzz/fuzz_support.h"
#include "runtime/animated_picture.h"

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 kBudget = 256 * 1024;
constexpr int kFramesRead = 40;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AnimatedPicture::Problem problem = AnimatedPicture::Problem::None;
    const std::unique_ptr<AnimatedPicture> picture =
        AnimatedPicture::fromBytes(fuzz::view(data, size), kBudget, &problem);
    if (!picture) {
        fuzz::promise(problem != AnimatedPicture::Problem::None, "a refused picture says why");
        return 0;
    }
    fuzz::promise(problem == AnimatedPicture::Problem::None, "an opened picture reports no problem");
    const QSize pictureSize = picture->size();
    fuzz::promise(!pictureSize.isEmpty() && pictureSize.width() <= AnimatedPicture::kMaxSide
                      && pictureSize.height() <= AnimatedPicture::kMaxSide,
                  "an opened picture's size is within the limits");
    fuzz::promise(picture->frameCount() >= 1, "an opened picture has a frame");
    fuzz::promise(picture->frame(-1).isNull() && picture->frame(picture->frameCount()).isNull(),
                  "a frame out of range is null");
    const int frames = std::min(picture->frameCount(), kFramesRead);
    for (int i = 0; i < frames; ++i) {
        const QImage frame = picture->frame(i);
        fuzz::promise(!frame.isNull(), "every frame comes back");
        fuzz::promise(frame.size() == pictureSize, "every frame has the picture's size");
        fuzz::promise(frame.format() == QImage::Format_ARGB32_Premultiplied, "every frame is premultiplied ARGB32");
        fuzz::promise(picture->heldBytes() <= picture->budgetBytes(), "the frames held fit in the budget");
        fuzz::promise(picture->delayMs(i) >= AnimatedPicture::kShortestDelayMs,
                      "no frame plays shorter than the shortest delay");
    }
    // Going back restarts the decoder from the first frame.
    if (frames > 1) {
        const QImage first = picture->frame(0);
        fuzz::promise(!first.isNull() && first.size() == pictureSize, "the first frame comes back after the others");
    }
    return 0;
}
