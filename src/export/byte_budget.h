// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Brings a still sticker's file under a byte limit, giving up first what
// shows least: the quality of a lossy format (WebP, JPEG) or the colours of a
// PNG (a palette, then fewer colours), then the size it is drawn at. Each
// knob is searched in few encodes: the file at the top and at the floor of
// the knob, a model of the bytes against the knob through those two (bytes
// grow about exponentially with quality and with the colours' bits), its
// guess for the limit, then a bisection steered by the same model between the
// nearest setting that fits and the nearest that does not.
class ByteBudget
{
public:
    // The picture drawn with its content at `scale` of the size first asked
    // for (1 the first time); null when it cannot be drawn.
    using Draw = std::function<QImage(qreal scale)>;

    struct Outcome
    {
        // The file; empty when nothing fits the limit (or nothing could be encoded).
        QByteArray bytes;
        bool fits = false;
        Encoder::Format format = Encoder::Format::Png;
        qint64 limit = 0;  // 0: none
        int encodes = 0;
        // What the file was made with.
        int quality = -1;  // lossy quality 0-100; -1 for a lossless format
        int colours = 0;   // a PNG's palette; 0 for full colour
        qreal scale = 1;   // the content's size against the one first asked for
        QSize size;        // the picture's pixels
        // The file at full quality and size, and the smallest tried when none fits.
        qint64 firstBytes = 0;
        qint64 smallestBytes = 0;
        // A moving sticker: its frames, frames a second (and those first
        // asked for), how long a loop plays, and how its time was fitted to
        // the platform's (cut or sped up), for the user; empty when not.
        int frames = 1;
        int framesPerSecond = 0;
        int firstFramesPerSecond = 0;
        qint64 durationMs = 0;
        QString timing;
    };

    static constexpr int kTopQuality = 90;
    static constexpr int kWebpFloor = 30;
    static constexpr int kJpegFloor = 40;
    static constexpr int kColourFloor = 16;
    // The content is never drawn smaller than this part of its size.
    static constexpr qreal kMinScale = 0.25;
    // The model aims this far under the limit, so that its first guess fits.
    static constexpr double kAim = 0.97;

    // A moving sticker's frames drawn with the content at `scale` at
    // `framesPerSecond`; empty when they cannot be drawn.
    using DrawFrames = std::function<QList<AnimationFrame>(qreal scale, int framesPerSecond)>;

    // The frame rates a moving sticker may drop to, highest first, below `rate`
    // and giving at least `minFrames` frames in `durationMs`.
    static QList<int> lowerRates(int rate, qint64 durationMs, int minFrames);
    static constexpr int kWebmTopQuality = 80;
    static constexpr int kWebmFloor = 10;

    // The same for a moving sticker in an animated format (WebM, WebP, APNG,
    // GIF): first the quality (WebM, WebP) or the colours (APNG: a palette of
    // 256, then fewer), then the frame rate (`rates`, the first the one asked
    // for), then the size. Each frame rate and size is drawn once and encoded
    // as few times as the search needs. `loops` is the file's loop count.
    static Outcome fitMoving(Encoder::Format format, qint64 limit, const QList<int> &rates, int loops,
                             const DrawFrames &draw);
    // One animation encoded: WebM and WebP at `quality`, APNG in full colour
    // (colours 0) or with one palette of `colours`, GIF as the encoder layer writes it.
    static QByteArray encodeMoving(const QList<AnimationFrame> &frames, Encoder::Format format, int quality,
                                   int colours, int loops);

    // The smallest change that brings the file under `limit` bytes (fewer
    // than: a limit of 0 takes the first encode as it is).
    static Outcome fit(Encoder::Format format, qint64 limit, const Draw &draw);

    // One picture encoded: WebP and JPEG at `quality` (0-100), PNG in full
    // colour (colours 0) or with a palette of `colours`, GIF as the encoder
    // layer writes it. Empty when it cannot be encoded.
    static QByteArray encode(const QImage &picture, Encoder::Format format, int quality, int colours);

    // What a file that fits gave up, one phrase each (quality, colours, size);
    // empty when it is at full quality and size.
    static QStringList changes(const Outcome &outcome);
    // What happened, for the user: the file's size and limit and what was given up.
    static QString report(const Outcome &outcome);
};
