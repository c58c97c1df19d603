// SPDX-License-Identifier: GPL-3.0-or-later
#include "material/thumbnail_cache.h"

#include "runtime/picture_completeness.h"
#include "runtime/picture_file.h"
#include "runtime/still_picture.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <QtEndian>

#include <cstring>

namespace {

// Workers leave one core to the user interface, so scrolling stays smooth while
// thumbnails are made.
int poolSize()
{
    return qMax(1, QThread::idealThreadCount() - 1);
}
// What an entry costs beyond its pixels (key, node, image header).
constexpr qint64 kEntryOverhead = 256;

const char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};

// True when the PNG on `file` has all its chunks, IHDR first and IEND last with
// image data between: a file cut off or patched together is not shown in part. Walks
// the chunk headers without reading the data.
bool wellFormedPng(QFile &file)
{
    const qint64 total = file.size();
    qint64 at = 8;
    bool sawData = false;
    while (at + 12 <= total) {
        char header[8];
        if (!file.seek(at) || file.read(header, 8) != 8)
            return false;
        const quint32 length = qFromBigEndian<quint32>(header);
        if (length > 0x7FFFFFFFu || qint64(length) > total - at - 12)
            return false;
        const char *type = header + 4;
        if (at == 8) {
            char size[8];
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13 || file.read(size, 8) != 8)
                return false;
            const quint32 width = qFromBigEndian<quint32>(size);
            const quint32 height = qFromBigEndian<quint32>(size + 4);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
                return false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return sawData;
        }
        at += 12 + qint64(length);
    }
    return false;
}

}  // namespace

ThumbnailCache::ThumbnailCache(qint64 budgetBytes, QObject *parent)
    : QObject(parent)
    , m_cache(budgetBytes)
{
    m_pool.setMaxThreadCount(poolSize());
}

ThumbnailCache::~ThumbnailCache()
{
    m_waiting.clear();
    // Workers post to this object; it must not go while one runs.
    m_pool.waitForDone();
}

QString ThumbnailCache::keyOf(const Picture &picture, const QSize &box, bool stretch)
{
    return QStringLiteral("%1|%2|%3x%4|%5")
        .arg(picture.version)
        .arg(stretch ? 1 : 0)
        .arg(box.width())
        .arg(box.height())
        .arg(picture.path);
}

ThumbnailCache::State ThumbnailCache::thumbnail(const Picture &picture, const QSize &box, bool stretch, QImage *image)
{
    const Entry *entry = m_cache.object(keyOf(picture, box, stretch));
    if (entry == nullptr)
        return State::Pending;
    if (entry->image.isNull())
        return State::Empty;
    if (image != nullptr)
        *image = entry->image;
    return State::Ready;
}

void ThumbnailCache::want(const QList<Picture> &pictures, const QSize &box, bool stretch)
{
    m_waiting.clear();
    m_waiting.reserve(pictures.size());
    for (const Picture &picture : pictures) {
        QString key = keyOf(picture, box, stretch);
        if (m_cache.contains(key) || m_running.contains(key))
            continue;
        m_waiting.append(Job{std::move(key), picture.path, box, stretch});
    }
    startWaiting();
}

void ThumbnailCache::startWaiting()
{
    while (m_running.size() < m_pool.maxThreadCount() && !m_waiting.isEmpty()) {
        Job job = m_waiting.takeFirst();
        if (m_cache.contains(job.key) || m_running.contains(job.key))
            continue;
        m_running.insert(job.key);
        m_pool.start([this, job] {
            const QImage image = decode(job.path, job.box, job.stretch);
            QMetaObject::invokeMethod(
                this, [this, key = job.key, image] { finished(key, image); }, Qt::QueuedConnection);
        });
    }
}

void ThumbnailCache::finished(const QString &key, const QImage &image)
{
    m_running.remove(key);
    m_cache.insert(key, new Entry{image}, image.sizeInBytes() + kEntryOverhead);
    startWaiting();
    Q_EMIT thumbnailsMade();
}

void ThumbnailCache::waitForIdle()
{
    while (!m_running.isEmpty() || !m_waiting.isEmpty()) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}

QImage ThumbnailCache::decode(const QString &path, const QSize &box, bool stretch)
{
    if (box.isEmpty())
        return {};
    QFile file;
    if (!PictureFile::open(path, file) || file.size() > PictureFile::kMaxBytes)
        return {};
    const QByteArray head = file.peek(12);
    QByteArray whole;
    if (head.startsWith(QByteArray::fromRawData(kPngSignature, 8))) {
        if (!wellFormedPng(file) || !file.seek(0))
            return {};
    } else if (head.startsWith("GIF8") || (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")) {
        // Their readers show a picture cut off in part: the whole file is checked
        // first (material is at most PictureFile::kMaxBytes).
        whole = file.read(PictureFile::kMaxBytes);
        const QByteArray format = head.startsWith("GIF8") ? QByteArrayLiteral("gif") : QByteArrayLiteral("webp");
        if (PictureCompleteness::endsEarly(whole, format))
            return {};
    }
    if (whole.isNull()) {
        if (!file.seek(0))
            return {};
        whole = file.read(PictureFile::kMaxBytes);
    }
    // The first frame of an animation, decoded as the canvas decodes it.
    const StillPicture::Header header = StillPicture::probe(whole);
    const QSize own = header.size;
    if (header.problem != StillPicture::Problem::None || own.isEmpty())
        return {};
    // Qt refuses pictures past its allocation limit; so do the thumbnails.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && qint64(own.width()) * own.height() * 4 > limit)
        return {};
    const QSize target = stretch ? box : own.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage image = StillPicture::decode(whole, target);
    if (image.isNull())
        return {};
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
