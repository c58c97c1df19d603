// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/picture_frames.h"

#include "document/composition.h"
#include "runtime/animated_picture.h"

#include <QMutexLocker>

#include <mutex>
#include <set>
#include <system_error>

namespace {

thread_local int t_noWaiting = 0;

}  // namespace

struct PictureFrames::Entry
{
    QByteArray bytes;  // keeps the key's storage alive
    // Null when still or unreadable. Its timing is fixed once made; its frames
    // are decoded under `decoding` alone, never under the store's lock.
    std::unique_ptr<AnimatedPicture> picture;
    std::mutex decoding;  // taken before the store's lock, never while holding it
    int next = 1;         // under `decoding`: the frame the decoder gives next; -1 when not known

    // The rest under the store's lock.
    qint64 decoded = 0;  // picture->framesDecoded() as last told
    std::map<int, QImage> held;
    bool gone = false;  // let go of by keepOnly()
    // For the paints that do not wait: the frame last decoded, and the one
    // they ask for (0: none).
    int shownIndex = 0;
    QImage shown;
    int asked = 0;
};

PictureFrames::NoWaiting::NoWaiting()
{
    ++t_noWaiting;
}

PictureFrames::NoWaiting::~NoWaiting()
{
    --t_noWaiting;
}

PictureFrames::PictureFrames(qint64 budgetBytes)
    : m_pool(std::make_shared<Pool>(std::max<qint64>(0, budgetBytes)))
{
}

PictureFrames::PictureFrames(std::shared_ptr<Pool> pool)
    : m_pool(std::move(pool))
{
}

PictureFrames::~PictureFrames()
{
    {
        QMutexLocker lock(&m_mutex);
        m_closing = true;
    }
    m_asked.wakeAll();
    if (m_decoder.joinable())
        m_decoder.join();
    release(m_held);
}

std::shared_ptr<PictureFrames> PictureFrames::separateStore() const
{
    return std::shared_ptr<PictureFrames>(new PictureFrames(m_pool));
}

bool PictureFrames::reserve(qint64 bytes)
{
    qint64 held = m_pool->held.load();
    while (held + bytes <= m_pool->budget) {
        if (m_pool->held.compare_exchange_weak(held, held + bytes))
            return true;
    }
    return false;
}

void PictureFrames::release(qint64 bytes)
{
    m_pool->held -= bytes;
}

bool PictureFrames::mayAnimate(const QByteArray &bytes)
{
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return true;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        // acTL must come before the first IDAT: the chunks before it are walked
        // by their lengths, so a still picture costs a few reads, not a scan.
        qsizetype at = 8;
        while (at + 8 <= bytes.size()) {
            const auto *head = reinterpret_cast<const uchar *>(bytes.constData() + at);
            const quint32 length =
                (quint32(head[0]) << 24) | (quint32(head[1]) << 16) | (quint32(head[2]) << 8) | head[3];
            const QByteArrayView type(bytes.constData() + at + 4, 4);
            if (type == "acTL")
                return true;
            if (type == "IDAT")
                return false;
            at += qsizetype(length) + 12;
        }
        return false;
    }
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        // An animated WebP is VP8X with the animation flag and an ANIM chunk next.
        return bytes.mid(12, 4) == "VP8X" && bytes.size() > 20 && (bytes.at(20) & 0x02) != 0;
    }
    return false;
}

std::shared_ptr<PictureFrames::Entry> PictureFrames::entry(const QByteArray &bytes)
{
    const auto key = std::make_pair(bytes.constData(), bytes.size());
    auto found = m_entries.find(key);
    if (found != m_entries.end())
        return found->second;
    auto made = std::make_shared<Entry>();
    made->bytes = bytes;
    if (mayAnimate(bytes)) {
        // Frames are kept here, against the whole composition's budget, not
        // by the picture itself.
        std::unique_ptr<AnimatedPicture> picture = AnimatedPicture::fromBytes(bytes, 0);
        if (picture && picture->isAnimated()) {
            made->decoded = picture->framesDecoded();
            made->picture = std::move(picture);
        }
    }
    return m_entries.emplace(key, std::move(made)).first->second;
}

qint64 PictureFrames::durationMs(const QByteArray &bytes)
{
    if (!mayAnimate(bytes))
        return 0;
    QMutexLocker lock(&m_mutex);
    const std::shared_ptr<Entry> found = entry(bytes);
    return found->picture ? found->picture->durationMs() : 0;
}

PictureFrames::Frame PictureFrames::frameAt(const QByteArray &bytes, qint64 timeMs)
{
    if (!mayAnimate(bytes))
        return {};
    std::shared_ptr<Entry> found;
    Frame frame;
    const bool noWaiting = t_noWaiting > 0;
    {
        QMutexLocker lock(&m_mutex);
        found = entry(bytes);
        if (!found->picture)
            return {};
        frame.index = found->picture->frameAt(timeMs);
        if (frame.index == 0)
            return frame;
        const auto held = found->held.find(frame.index);
        if (held != found->held.end()) {
            frame.picture = held->second;
            return frame;
        }
    }
    std::unique_lock decoding(found->decoding, std::defer_lock);
    if (noWaiting) {
        // Not waiting, a paint still decodes the decoder's very next frame
        // (the one a paint on time asks for) when no other thread is decoding
        // the picture; any other it leaves to the store's thread.
        if (!decoding.try_lock() || found->next != frame.index) {
            if (decoding.owns_lock())
                decoding.unlock();
            QMutexLocker lock(&m_mutex);
            const Frame shown = shownFrame(*found, frame.index);
            if (shown.index >= 0)
                return shown;
            lock.unlock();
            decoding.lock();
        }
    } else {
        decoding.lock();
    }
    frame.picture = found->picture->frame(frame.index);
    found->next = frame.picture.isNull() ? -1 : frame.index + 1;
    const qint64 decoded = found->picture->framesDecoded();
    decoding.unlock();
    QMutexLocker lock(&m_mutex);
    decodedTo(*found, frame.index, frame.picture, decoded);
    return frame;
}

PictureFrames::Frame PictureFrames::shownFrame(Entry &entry, int index)
{
    if (!m_decoder.joinable()) {
        try {
            m_decoder = std::thread([this] { decodeAsked(); });
        } catch (const std::system_error &) {
            return Frame{-1, {}};  // no thread to be had: the paint decodes it itself
        }
    }
    entry.asked = index;
    m_asked.wakeAll();
    return Frame{entry.shown.isNull() ? 0 : entry.shownIndex, entry.shown};
}

void PictureFrames::decodeAsked()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_closing)
            return;
        std::shared_ptr<Entry> work;
        for (const auto &kept : m_entries) {
            if (kept.second->asked != 0) {
                work = kept.second;
                break;
            }
        }
        if (work == nullptr) {
            m_asked.wait(&m_mutex);
            continue;
        }
        // One frame at a time toward the one asked for, each shown as it
        // comes: a paint far ahead of the decoder sees it catch up. Asked for
        // one before, the decoder starts over.
        lock.unlock();
        QImage picture;
        qint64 decoded = 0;
        int step = 0;
        {
            const std::lock_guard decoding(work->decoding);
            lock.relock();
            const int asked = work->asked;
            // A paint may have decoded it meanwhile.
            if (asked == 0 || work->shownIndex == asked || work->held.count(asked) != 0)
                work->asked = 0;
            else
                step = work->next <= 0 ? asked : asked >= work->next ? work->next : 1;
            lock.unlock();
            if (step > 0) {
                picture = work->picture->frame(step);
                work->next = picture.isNull() ? -1 : step + 1;
                decoded = work->picture->framesDecoded();
            }
        }
        lock.relock();
        if (step == 0)
            continue;
        decodedTo(*work, step, picture, decoded);
        if (work->gone || picture.isNull())
            work->asked = 0;
    }
}

void PictureFrames::decodedTo(Entry &entry, int index, const QImage &picture, qint64 decoded)
{
    if (entry.gone)
        m_decodedGone += decoded - entry.decoded;
    entry.decoded = decoded;
    if (picture.isNull())
        return;
    entry.shown = picture;
    entry.shownIndex = index;
    if (entry.asked == index)
        entry.asked = 0;
    const qint64 bytesOf = picture.sizeInBytes();
    if (!entry.gone && entry.held.count(index) == 0 && reserve(bytesOf)) {
        entry.held.emplace(index, picture);
        m_held += bytesOf;
    }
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
        Entry &entry = *it->second;
        qint64 letGo = 0;
        for (const auto &kept : entry.held)
            letGo += kept.second.sizeInBytes();
        m_held -= letGo;
        release(letGo);
        entry.held.clear();
        entry.gone = true;
        entry.asked = 0;
        // A decode still going on adds its frames once it is done.
        m_decodedGone += entry.decoded;
        it = m_entries.erase(it);
    }
}

qint64 PictureFrames::heldBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_held;
}

qint64 PictureFrames::framesDecoded() const
{
    QMutexLocker lock(&m_mutex);
    qint64 decoded = m_decodedGone;
    for (const auto &kept : m_entries)
        decoded += kept.second->decoded;
    return decoded;
}
