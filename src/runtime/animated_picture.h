// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <map>
#include <memory>

// A picture that may move: an animated GIF, APNG or animated WebP, or any still
// picture Qt reads (one frame). Opening it reads the file's structure only (the
// frame count, each frame's delay, the loop count); frames are decoded when
// asked for, in order, each composed over the ones before it as the format
// says. Decoded frames are kept while their bytes fit in the budget given;
// frames past it are decoded again whenever they are asked for, so a picture of
// thousands of frames holds no more than the budget.
//
// The limits of the user's own pictures hold: the file at most kMaxBytes, each
// frame at most kMaxSide on a side. They are checked from the file's header
// and structure before any frame or canvas is allocated. A frame whose data is broken shows the last
// frame decoded before it (transparent when there is none); the frames after a
// broken one do the same.
class AnimatedPicture
{
public:
    static constexpr qint64 kMaxBytes = qint64(64) * 1024 * 1024;
    static constexpr int kMaxSide = 16384;
    // The decoded frames one composition may hold.
    static constexpr qint64 kDefaultBudget = qint64(64) * 1024 * 1024;
    // Delays under kShortestDelayMs play as kShortDelayMs, as browsers play them.
    static constexpr int kShortestDelayMs = 20;
    static constexpr int kShortDelayMs = 100;

    // A GIF's screen or a WebP's canvas larger than this many pixels must be
    // reached by its frames: the readers take the whole canvas for every
    // frame, so a few bytes that claim 16,000 x 16,000 would cost gigabytes.
    // Smaller canvases are taken as they are.
    static constexpr qint64 kFreeScreenPixels = qint64(4096) * 4096;
    // A picture that moves holds at most this many pixels on its canvas: each
    // frame is composed on a canvas of that size and the readers hold a few
    // such canvases at once, so a larger one would cost gigabytes to play
    // (TooLargeToMove).
    static constexpr qint64 kMaxMovingPixels = qint64(8192) * 8192;

    enum class Kind { Still, Gif, Apng, WebP };
    enum class Problem { None, NotAPicture, TooManyBytes, TooLarge, TooLargeToMove, Unreadable };

    ~AnimatedPicture();
    AnimatedPicture(const AnimatedPicture &) = delete;
    AnimatedPicture &operator=(const AnimatedPicture &) = delete;

    // Null, with *problem telling why, when the bytes are no picture, too many,
    // too large a picture, or not even the first frame decodes.
    static std::unique_ptr<AnimatedPicture> fromBytes(const QByteArray &bytes, qint64 budgetBytes = kDefaultBudget,
                                                      Problem *problem = nullptr);
    // What the canvas of the GIF or WebP `bytes` says against it, read from
    // its structure alone: TooLarge past kMaxSide, Unreadable when it is
    // larger than kFreeScreenPixels and its frames do not reach it; None
    // otherwise, and for bytes that are neither.
    static Problem canvasProblem(const QByteArray &bytes);
    // The file at path, opened as material is (a regular file only).
    static std::unique_ptr<AnimatedPicture> fromFile(const QString &path, qint64 budgetBytes = kDefaultBudget,
                                                     Problem *problem = nullptr);

    Kind kind() const { return m_kind; }
    QSize size() const { return m_size; }
    int frameCount() const { return static_cast<int>(m_delaysMs.size()); }
    bool isAnimated() const { return frameCount() > 1; }
    // The delay frame `index` plays for, short delays already lengthened.
    int delayMs(int index) const;
    // One play of every frame.
    qint64 durationMs() const { return m_durationMs; }
    // How many times the animation plays in all; 0 forever.
    int loopCount() const { return m_loopCount; }
    // The frame on screen `ms` after the start, the animation looping forever.
    int frameAt(qint64 ms) const;

    // Frame `index` (0 to frameCount() - 1) as ARGB32 premultiplied of size();
    // null for an index out of range.
    QImage frame(int index);
    // Whether a frame up to the last one decoded had broken data (and showed the
    // one before it instead); cleared when decoding starts over from the first.
    bool brokenSoFar() const { return m_broken; }

    qint64 budgetBytes() const { return m_budget; }
    // The bytes of the decoded frames held now.
    qint64 heldBytes() const { return m_heldBytes; }
    // The frames the decoder has given so far, those it gave again after a
    // start over included.
    qint64 framesDecoded() const { return m_framesDecoded; }

    class Decoder;  // one format's frames in order

private:
    AnimatedPicture() = default;

    void restart();

    Kind m_kind = Kind::Still;
    QSize m_size;
    QList<int> m_delaysMs;
    QList<qint64> m_endsMs;  // running sums of the delays
    qint64 m_durationMs = 0;
    int m_loopCount = 0;
    qint64 m_budget = kDefaultBudget;
    qint64 m_heldBytes = 0;
    std::map<int, QImage> m_held;
    std::unique_ptr<Decoder> m_decoder;
    int m_nextIndex = 0;  // the frame the decoder gives next
    QImage m_last;        // the frame before m_nextIndex
    bool m_broken = false;
    qint64 m_framesDecoded = 0;
};
