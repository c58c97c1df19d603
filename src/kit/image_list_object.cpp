/*
 * Keeps encoded pictures under increasing numbers and turns them into images on request. Adding
 * takes one of two paths: a PNG whose chunks are in order is stored as bytes with the size from
 * its header, while other data is decoded at once and kept as an image. Each entry carries the
 * fixed size in force when it was added, so a copy of it can be sized and decoded without the
 * store. initialise() has to come before the first add, which otherwise fails.
 */
#include "kit/image_list_object.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <cstring>

namespace {

quint32 bigEndian32(const char *at)
{
    return qFromBigEndian<quint32>(at);
}

// Whether a picture of this size can be decoded at all (Qt refuses larger ones).
bool decodable(const QSize &size)
{
    // The limit is in megabytes, and 0 means no limit; a pixel is counted as 4 bytes. With a limit
    // of 256, a picture of 8192 x 8192 needs exactly 268435456 bytes and still passes.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 needed = qint64(size.width()) * size.height() * 4;
    return limitBytes <= 0 || needed <= limitBytes;
}

// One counter serves every store, so pictures from two stores never share a key. Keys start at 1,
// leaving 0 to the null Picture.
qint64 nextKey()
{
    static qint64 key = 0;
    return ++key;
}

}  // namespace

// Reads chunk headers only: checksums are not compared and pixels not decoded, so damaged pixel
// data shows up later, in Picture::image(). Bytes after IEND are ignored.
QSize ImageListObject::wellFormedPngSize(const QByteArray &bytes)
{
    static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    const qsizetype total = bytes.size();
    if (total < 8 || std::memcmp(bytes.constData(), signature, 8) != 0)
        return {};
    const char *data = bytes.constData();
    qsizetype at = 8;
    QSize size;
    bool sawData = false;
    // Every chunk: 4-byte length, 4-byte type, data, 4-byte CRC; IHDR first, IEND last.
    while (at + 12 <= total) {
        const quint32 length = bigEndian32(data + at);
        // The loop condition guarantees 12 bytes from here, so the subtraction cannot go below
        // zero, and a chunk claiming more data than is left is rejected.
        if (length > 0x7FFFFFFFu || qint64(length) > qint64(total - at - 12))
            return {};
        const char *type = data + at + 4;
        if (at == 8) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return {};
            const quint32 width = bigEndian32(data + at + 8);
            const quint32 height = bigEndian32(data + at + 12);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
                return {};
            size = QSize(int(width), int(height));
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return sawData ? size : QSize();
        }
        // The 12 bytes are length, type and CRC: IHDR at 8 with its 13 data bytes puts the next
        // chunk at 33.
        at += 12 + qsizetype(length);
    }
    return {};
}

QSize ImageListObject::Picture::size() const
{
    if (m_fixed.isEmpty() || m_size.isEmpty())
        return m_size;
    // Smaller pictures are enlarged too. A very flat one could round to nothing: 400 x 1 fitted to
    // 100 x 100 gives 100 x 0, which is raised to 100 x 1.
    return m_size.scaled(m_fixed, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage ImageListObject::Picture::image() const
{
    if (isNull())
        return {};
    QImage image = m_decoded;
    if (image.isNull())
        image = QImage::fromData(m_bytes);
    if (image.isNull())
        return {};
    // size() has already worked out the aspect, so the image is scaled to exactly that size.
    const QSize shown = size();
    if (image.size() != shown)
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ImageListObject::initialise(int width, int height)
{
    m_initialised = true;
    m_width = qMax(0, width);
    m_height = qMax(0, height);
}

int ImageListObject::addPicture(const QByteArray &bytes)
{
    if (!m_initialised || bytes.isEmpty())
        return -1;
    Picture entry;
    entry.m_size = wellFormedPngSize(bytes);
    if (!entry.m_size.isEmpty()) {
        if (!decodable(entry.m_size))
            return -1;
        entry.m_bytes = bytes;  // shared, decoded when shown
    } else {
        // Other formats (a JPEG or BMP named .png) are rare: checked by decoding them.
        entry.m_decoded = QImage::fromData(bytes);
        if (entry.m_decoded.isNull())
            return -1;
        entry.m_size = entry.m_decoded.size();
    }
    // Both sides must be positive: initialise(100, 0) leaves pictures at their own size.
    if (m_width > 0 && m_height > 0)
        entry.m_fixed = QSize(m_width, m_height);
    entry.m_key = nextKey();
    // Counted up only once the picture is accepted, so a failed add uses no number; the first is
    // 1.
    const int number = ++m_lastNumber;
    m_pictures.insert(number, entry);
    return number;
}

int ImageListObject::handle(int number) const
{
    return m_pictures.contains(number) ? number : -1;
}

ImageListObject::Picture ImageListObject::stored(int handle) const
{
    return m_pictures.value(handle);
}

QImage ImageListObject::picture(int handle) const
{
    return stored(handle).image();
}

void ImageListObject::release(int handle)
{
    m_pictures.remove(handle);
}

void ImageListObject::release(const QList<int> &handles)
{
    for (const int handle : handles)
        m_pictures.remove(handle);
}
