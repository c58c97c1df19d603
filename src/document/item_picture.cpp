// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/item_picture.h"

#include "document/composition.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

// Holds one picture behind a shared pointer, so copies of an ItemPicture use the same pixels, key
// and single decoding. A picture given decoded is ready at once; a deferred one keeps its bytes
// until image() first runs, which decodes them under a mutex and then publishes the result through
// an atomic flag. Size and key are fixed at construction, so they can be read without locking or
// decoding.
class ItemPicture::Data
{
public:
    explicit Data(const QImage &picture)
        : m_size(picture.size())
        , m_own(picture.size())
        , m_key(picture.cacheKey())
        , m_picture(picture)
        , m_decoded(true)
    {
    }

    Data(const QByteArray &bytes, const QSize &size, const QSize &own)
        : m_size(size)
        , m_own(own.isValid() ? own : size)
        , m_key(nextDeferredKey())
        , m_bytes(bytes)
    {
    }

    const QImage &image()
    {
        // Pairs with the release store below: a thread that sees true here also sees the finished
        // m_picture, so later reads skip the mutex.
        if (m_decoded.load(std::memory_order_acquire))
            return m_picture;
        QMutexLocker lock(&m_mutex);
        // Checked again because another thread may have decoded while this one waited for the
        // lock.
        if (!m_decoded.load(std::memory_order_relaxed)) {
            QImage picture = Composition::decodePicture(m_bytes, m_size);
            // The drawn size is part of the document: the pixels always have it.
            if (picture.size() != m_size)
                picture = QImage();
            m_picture = picture;
            m_bytes.clear();
            // Must come last, as readers on the unlocked path take m_picture as soon as this is
            // true. It is set after a failed decoding too, so that is not retried.
            m_decoded.store(true, std::memory_order_release);
        }
        return m_picture;
    }

    bool decoded() const { return m_decoded.load(std::memory_order_acquire); }
    QSize size() const { return m_size; }
    QSize own() const { return m_own; }
    qint64 key() const { return m_key; }

private:
    // Keys of deferred pictures are negative, so they never meet a QImage's.
    static qint64 nextDeferredKey()
    {
        static std::atomic<qint64> last{0};
        // Counts -1, -2 and so on; 0 is left for an ItemPicture without a picture.
        return -(++last);
    }

    const QSize m_size;
    const QSize m_own;
    const qint64 m_key;
    QByteArray m_bytes;  // until decoded
    QImage m_picture;
    QMutex m_mutex;
    std::atomic<bool> m_decoded{false};
};

namespace {

const QImage &nullImage()
{
    static const QImage null;
    return null;
}

}  // namespace

ItemPicture::ItemPicture() = default;

ItemPicture::ItemPicture(const QImage &picture)
    : m_data(picture.isNull() ? nullptr : std::make_shared<Data>(picture))
{
}

ItemPicture &ItemPicture::operator=(const QImage &picture)
{
    m_data = picture.isNull() ? nullptr : std::make_shared<Data>(picture);
    return *this;
}

ItemPicture ItemPicture::deferred(const QByteArray &bytes, const QSize &size, const QSize &own)
{
    ItemPicture picture;
    if (!bytes.isEmpty() && size.isValid() && !size.isEmpty())
        picture.m_data = std::make_shared<Data>(bytes, size, own);
    return picture;
}

qint64 ItemPicture::decodeBytes() const
{
    return isDecoded() ? 0 : decodeBytes(m_data->own(), m_data->size());
}

qint64 ItemPicture::decodeBytes(const QSize &own, const QSize &drawn)
{
    const auto pixels = [](const QSize &size) { return size.isValid() ? qint64(size.width()) * size.height() : 0; };
    // For 4000x3000 drawn at 400x300: 8 * (12,000,000 + 120,000) = 96,960,000 bytes.
    return 2 * 4 * (pixels(own) + pixels(drawn));
}

const QImage &ItemPicture::image() const
{
    return m_data ? m_data->image() : nullImage();
}

QSize ItemPicture::size() const
{
    return m_data ? m_data->size() : QSize(0, 0);
}

bool ItemPicture::isNull() const
{
    return !m_data;
}

bool ItemPicture::isDecoded() const
{
    return !m_data || m_data->decoded();
}

qint64 ItemPicture::cacheKey() const
{
    return m_data ? m_data->key() : 0;
}

bool ItemPicture::operator==(const ItemPicture &other) const
{
    // Copies of one picture, or two empty ones, are equal without decoding anything.
    if (m_data == other.m_data)
        return true;
    return image() == other.image();
}
