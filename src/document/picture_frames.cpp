// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/picture_frames.h"

#include "document/composition.h"
#include "runtime/animated_picture.h"

#include <QMutexLocker>

#include <set>

// Tells which frame of an animated picture shows at a given time and keeps decoded frames for
// reuse. A query first checks the container's header without locking, then takes the mutex and
// finds or makes the entry for those bytes, which decodes through AnimatedPicture. All entries
// draw on one running total of held bytes, which frameAt raises and keepOnly lowers.
struct PictureFrames::Entry
{
    QByteArray bytes;                          // keeps the key's storage alive
    std::unique_ptr<AnimatedPicture> picture;  // null when still or unreadable
    std::map<int, QImage> held;
};

PictureFrames::PictureFrames(qint64 budgetBytes)
    : m_budget(std::max<qint64>(0, budgetBytes))
{
}

PictureFrames::~PictureFrames() = default;

bool PictureFrames::mayAnimate(const QByteArray &bytes)
{
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return true;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        // acTL must come before the first IDAT.
        const qsizetype control = bytes.indexOf("acTL");
        const qsizetype data = bytes.indexOf("IDAT");
        // With no IDAT found, an acTL anywhere is enough.
        return control >= 0 && (data < 0 || control < data);
    }
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        // An animated WebP is VP8X with the animation flag and an ANIM chunk next.
        return bytes.mid(12, 4) == "VP8X" && bytes.size() > 20 && (bytes.at(20) & 0x02) != 0;
    }
    return false;
}

// The caller must hold m_mutex. The key is address and length, not content: copies sharing storage
// share an entry, while equal bytes stored elsewhere get their own.
PictureFrames::Entry *PictureFrames::entry(const QByteArray &bytes)
{
    const auto key = std::make_pair(bytes.constData(), bytes.size());
    auto found = m_entries.find(key);
    if (found != m_entries.end())
        return found->second.get();
    auto made = std::make_unique<Entry>();
    // Without this shared copy the storage could be freed and its address reused, and another
    // picture of the same length would find this entry.
    made->bytes = bytes;
    if (mayAnimate(bytes)) {
        // Frames are kept here, against the whole composition's budget, not
        // by the picture itself.
        std::unique_ptr<AnimatedPicture> picture = AnimatedPicture::fromBytes(bytes, 0);
        // A still or unreadable picture leaves the pointer null, but its entry is kept, so the
        // bytes are not parsed again on the next query.
        if (picture && picture->isAnimated())
            made->picture = std::move(picture);
    }
    return m_entries.emplace(key, std::move(made)).first->second.get();
}

qint64 PictureFrames::durationMs(const QByteArray &bytes)
{
    if (!mayAnimate(bytes))
        return 0;
    QMutexLocker lock(&m_mutex);
    const Entry *found = entry(bytes);
    return found->picture ? found->picture->durationMs() : 0;
}

PictureFrames::Frame PictureFrames::frameAt(const QByteArray &bytes, qint64 timeMs)
{
    if (!mayAnimate(bytes))
        return {};
    QMutexLocker lock(&m_mutex);
    Entry *found = entry(bytes);
    if (!found->picture)
        return {};
    Frame frame;
    frame.index = found->picture->frameAt(timeMs);
    if (frame.index == 0)
        return frame;
    const auto held = found->held.find(frame.index);
    if (held != found->held.end()) {
        frame.picture = held->second;
        return frame;
    }
    frame.picture = found->picture->frame(frame.index);
    const qint64 bytesOf = frame.picture.sizeInBytes();
    // Nothing is evicted to make room. With 60 MiB held of 64, an 8 MiB frame is returned but not
    // kept, while a later 4 MiB one still fits.
    if (!frame.picture.isNull() && m_held + bytesOf <= m_budget) {
        found->held.emplace(frame.index, frame.picture);
        m_held += bytesOf;
    }
    return frame;
}

void PictureFrames::keepOnly(const Composition &composition)
{
    QMutexLocker lock(&m_mutex);
    if (m_entries.empty())
        return;
    std::set<std::pair<const char *, qsizetype>> shown;
    for (const Composition::Item &item : composition.items) {
        if (item.isPicture())
            shown.emplace(item.bytes.constData(), item.bytes.size());
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (shown.count(it->first) != 0) {
            ++it;
            continue;
        }
        // Must run before the erase; otherwise the total would stay too high and keep new frames
        // out for good.
        for (const auto &kept : it->second->held)
            m_held -= kept.second.sizeInBytes();
        it = m_entries.erase(it);
    }
}

qint64 PictureFrames::heldBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_held;
}
