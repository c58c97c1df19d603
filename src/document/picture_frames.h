// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <utility>

class AnimatedPicture;
struct Composition;

// The frames of a composition's animated pictures (GIF, APNG, animated WebP),
// shared by every copy of the composition. A picture's bytes are looked at when
// first asked about; its frames are decoded when first drawn and kept while
// all the frames kept fit in the budget; past it, a frame is decoded again each
// time it is drawn. Safe to use from several threads.
//
// Each store has its own decoders: a GIF (or APNG, WebP) decodes in order, so
// two users asking for far-apart frames of one decoder would each rewind it to
// the first frame, again and again. The canvas's playback uses the
// composition's store; an export takes a separate store (separateStore()) for
// its one pass over the frames in order.
class PictureFrames
{
public:
    // While one lives on a thread, frameAt() on that thread decodes at most
    // the one frame that follows the last one decoded, and only when no other
    // thread is decoding that picture. A frame further off (a paint late, or
    // one that jumps ahead) is decoded on a thread of the store's own, frame
    // by frame toward it, while the call gives the frame last decoded (null
    // before the first); a later call gives it once it is there. For a view
    // that draws again on its own clock (the canvas playing), so that no
    // paint waits on more than one frame's decoding.
    class NoWaiting
    {
    public:
        NoWaiting();
        ~NoWaiting();
        NoWaiting(const NoWaiting &) = delete;
        NoWaiting &operator=(const NoWaiting &) = delete;
    };

    static constexpr qint64 kDefaultBudget = qint64(64) * 1024 * 1024;

    explicit PictureFrames(qint64 budgetBytes = kDefaultBudget);
    ~PictureFrames();
    PictureFrames(const PictureFrames &) = delete;
    PictureFrames &operator=(const PictureFrames &) = delete;

    // A new, empty store with decoders and frames of its own, whose kept
    // frames count against this store's budget: what the two keep together
    // stays within it. Neither store rewinds a decoder or lets go of a frame
    // for the other, and neither waits while the other decodes.
    std::shared_ptr<PictureFrames> separateStore() const;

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

    // The budget this store shares with the stores separated from it (and
    // the one it was separated from).
    qint64 budgetBytes() const { return m_pool->budget; }
    // The bytes of the decoded frames this store keeps now.
    qint64 heldBytes() const;
    // How many frames this store's decoders have decoded in all, the pictures
    // let go of included: each decoder starting over from the first frame
    // shows here as the frames it decodes again.
    qint64 framesDecoded() const;

private:
    struct Entry;
    // What the stores sharing one budget keep.
    struct Pool
    {
        explicit Pool(qint64 bytes)
            : budget(bytes)
        {
        }
        const qint64 budget;
        std::atomic<qint64> held{0};
    };

    explicit PictureFrames(std::shared_ptr<Pool> pool);
    std::shared_ptr<Entry> entry(const QByteArray &bytes);
    // Under m_mutex: what a paint that does not wait shows of frame `index`.
    Frame shownFrame(Entry &entry, int index);
    // The thread that decodes the frames asked for without waiting.
    void decodeAsked();
    // Under m_mutex: the entry's decoder gave frame `index` (null when it
    // failed), `decoded` frames in all; the frame is kept while the budget
    // allows.
    void decodedTo(Entry &entry, int index, const QImage &picture, qint64 decoded);
    // Takes `bytes` of the shared budget when they fit.
    bool reserve(qint64 bytes);
    void release(qint64 bytes);

    const std::shared_ptr<Pool> m_pool;
    mutable QMutex m_mutex;
    qint64 m_held = 0;
    qint64 m_decodedGone = 0;  // decoded by the pictures let go of
    // Keyed by the bytes' storage, which the entry's own copy keeps alive.
    // A decode in progress holds its entry, which may be let go of meanwhile.
    std::map<std::pair<const char *, qsizetype>, std::shared_ptr<Entry>> m_entries;
    QWaitCondition m_asked;  // a frame was asked for without waiting, or the store goes
    bool m_closing = false;
    std::thread m_decoder;  // started at the first frame asked for without waiting
};
