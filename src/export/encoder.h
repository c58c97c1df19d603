// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include <memory>

// One picture of an animation and how long it stays on screen.
struct AnimationFrame
{
    QImage image;
    int delayMs = 0;
};

// The encoders of every picture file the program writes, over frames: a frame is
// handed in with the time it stays on screen, and finish() gives the file's bytes.
//
// Contract for every format:
//  - Every frame has the size of the first one; a null frame or one of another
//    size makes addFrame false and the whole encode fail (finish() gives empty
//    bytes). finish() gives empty bytes as well when no frame was added.
//  - Still formats (JPEG, PNG) keep the first frame and ignore the rest.
//  - Animated formats (GIF, WebP, APNG, WebM) play the frames in order, each for its delay,
//    loopCount times in all (0: forever). A single frame gives a still file of
//    that format.
//  - An encoder is used once: after finish() it accepts nothing more.
class Encoder
{
public:
    // Apng and Webm (VP9 video) are the moving stickers' formats; a single
    // frame gives a one-frame file of that format.
    enum class Format { Jpeg, Png, Gif, WebP, Apng, Webm };

    virtual ~Encoder() = default;

    virtual bool addFrame(const QImage &frame, int delayMs) = 0;
    virtual QByteArray finish() = 0;

    static std::unique_ptr<Encoder> create(Format format, int loopCount = 0);
    // The whole encode in one call.
    static QByteArray encode(Format format, const QList<AnimationFrame> &frames, int loopCount = 0);

protected:
    Encoder() = default;
};
