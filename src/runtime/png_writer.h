// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRgb>
#include <QSize>

// The program's one PNG writer: 8-bit RGB, or RGBA when the picture has an alpha
// channel (straight, not premultiplied; a premultiplied picture is unpremultiplied
// by StraightAlpha, the same on every processor), or a palette of at most 256
// colours with their alphas for an Indexed8 picture, not interlaced. Each row gets the
// filter that leaves it the least entropy, and the rows are deflated by libdeflate,
// which packs as tight as zlib's default level in a third of its time. A large
// picture's rows are filtered and deflated in two halves side by side and joined
// into one zlib stream; the bytes do not depend on the machine.
class PngWriter
{
public:
    // The bytes of a PNG file; empty for a null picture or a failed encode.
    // `level` is libdeflate's (1-12): lower is quicker and looser.
    static QByteArray encode(const QImage &picture, int level);
    static QByteArray encode(const QImage &picture) { return encode(picture, kDeflateLevel); }

    // One frame of an animated PNG (APNG): the rectangle it stores, where it
    // lies, how long it shows and what becomes of it.
    struct Frame
    {
        enum class Dispose : uchar { None = 0, Background = 1, Previous = 2 };
        enum class Blend : uchar { Source = 0, Over = 1 };
        // Straight RGBA8888, or Indexed8 holding indices of the animation's palette.
        QImage picture;
        QPoint offset;
        int delayMs = 0;
        Dispose dispose = Dispose::None;
        Blend blend = Blend::Source;
    };
    // The bytes of an APNG of `size`: the first frame must cover the whole
    // picture at (0, 0) (it is the still picture too), the others lie inside
    // it. With a `palette` (at most 256 straight RGBA colours) every frame is
    // Indexed8 into it; without one every frame is RGBA8888. `loops` 0 plays
    // forever. Empty when a frame breaks these rules or the encode fails.
    static QByteArray encodeAnimation(QSize size, const QList<Frame> &frames, const QList<QRgb> &palette, int loops,
                                      int level = kDeflateLevel);

    // libdeflate's level (1-12) the rows are deflated at.
    static constexpr int kDeflateLevel = 6;
    // For a picture that is made often and looked at little (a file's preview).
    static constexpr int kQuickDeflateLevel = 1;
};
