// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>

#include <map>
#include <memory>
#include <utility>

class AnimatedPicture;
struct Composition;

// The frames of a composition's animated pictures (GIF, APNG, animated WebP),
// shared by every copy of the composition. A picture's bytes are looked at when
// first asked about; its frames are decoded when first drawn and kept while
// all the frames kept fit in the budget; past it, a frame is decoded again each
// time it is drawn. Safe to use from several threads.
class PictureFrames
{
public:
    static constexpr qint64 kDefaultBudget = qint64(64) * 1024 * 1024;

    explicit PictureFrames(qint64 budgetBytes = kDefaultBudget);
    ~PictureFrames();
    PictureFrames(const PictureFrames &) = delete;
    PictureFrames &operator=(const PictureFrames &) = delete;

    // Whether the bytes may hold more than one frame, judged from their
    // container alone (no decoding): a GIF, a PNG with an animation control
    // chunk, a WebP with an animation chunk.
    static bool mayAnimate(const QByteArray &bytes);

    // One play of the bytes' frames in milliseconds; 0 for a still picture or
    // bytes that do not read.
    qint64 durationMs(const QByteArray &bytes);

    struct Frame
    {
        int index = 0;   // 0 for a still picture
        QImage picture;  // null for frame 0 or a still picture: the item's own picture shows
    };
    // The frame shown `timeMs` after the start, the animation looping forever.
    Frame frameAt(const QByteArray &bytes, qint64 timeMs);

    // Lets go of the pictures `composition` does not show (removed items):
    // their frames are decoded again should they come back.
    void keepOnly(const Composition &composition);

    qint64 budgetBytes() const { return m_budget; }
    // The bytes of the decoded frames kept now.
    qint64 heldBytes() const;

private:
    struct Entry;
    Entry *entry(const QByteArray &bytes);

    const qint64 m_budget;
    mutable QMutex m_mutex;
    qint64 m_held = 0;
    // Keyed by the bytes' storage, which the entry's own copy keeps alive.
    std::map<std::pair<const char *, qsizetype>, std::unique_ptr<Entry>> m_entries;
};
