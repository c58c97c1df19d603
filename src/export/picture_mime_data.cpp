// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/picture_mime_data.h"

#include "runtime/large_picture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

namespace {

const QString kImageType = QStringLiteral("application/x-qt-image");

struct NamedType
{
    const char *mimeType;
    const char *writerFormat;  // as QImageReader::format() names it too
};

// Offered by name on every platform, in this order: PNG first, as desktops expect.
const NamedType kNamedTypes[] = {
    {"image/png", "png"},
    {"image/jpeg", "jpeg"},
    {"image/bmp", "bmp"},
};

// Offered as they are, under their own type, before the named types.
const NamedType kOwnTypes[] = {
    {"image/gif", "gif"},
    {"image/webp", "webp"},
};

const QString kUriListType = QStringLiteral("text/uri-list");
const QString kCopiedFilesType = QStringLiteral("x-special/gnome-copied-files");

const NamedType *namedType(const QString &mimeType)
{
    for (const NamedType &type : kNamedTypes) {
        if (mimeType == QLatin1String(type.mimeType))
            return &type;
    }
    return nullptr;
}

}  // namespace

PictureMimeData::PictureMimeData(const QByteArray &pictureBytes, const QString &filePath)
    : m_bytes(pictureBytes)
    // Qt's Wayland clipboard answers every image/... request itself, from the
    // image, whenever one is offered: an animated GIF would go out as a BMP of its
    // first frame, a JPEG as a new encode. There the named types, served from the
    // bytes, stand alone; a Qt program pasting makes its image from image/png.
    , m_offersImage(!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
    QBuffer buffer;
    buffer.setData(m_bytes);
    if (buffer.open(QIODevice::ReadOnly)) {
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        const QByteArray format = reader.format().toLower();
        for (const NamedType &type : kNamedTypes) {
            if (format == type.writerFormat)
                m_bytesType = type.mimeType;
        }
        for (const NamedType &type : kOwnTypes) {
            if (format == type.writerFormat)
                m_ownType = QString::fromLatin1(type.mimeType);
        }
    }
    if (!filePath.isEmpty()) {
        const QUrl url = QUrl::fromLocalFile(filePath);
        // Kept by QMimeData itself; retrieveData hands these two on to it.
        setUrls({url});
        setData(kCopiedFilesType, "copy\n" + url.toEncoded());
        m_offersFile = true;
    }
}

QStringList PictureMimeData::formats() const
{
    QStringList types;
    if (!m_ownType.isEmpty())
        types.append(m_ownType);
    if (m_offersImage)
        types.append(kImageType);
    for (const NamedType &type : kNamedTypes)
        types.append(QString::fromLatin1(type.mimeType));
    if (m_offersFile)
        types += {kUriListType, kCopiedFilesType};
    return types;
}

bool PictureMimeData::hasFormat(const QString &mimeType) const
{
    return (m_offersImage && mimeType == kImageType) || namedType(mimeType) != nullptr
        || (!m_ownType.isEmpty() && mimeType == m_ownType)
        || (m_offersFile && (mimeType == kUriListType || mimeType == kCopiedFilesType));
}

const QImage &PictureMimeData::picture() const
{
    if (!m_decoded) {
        m_decoded = true;
        QBuffer buffer;
        buffer.setData(m_bytes);
        if (buffer.open(QIODevice::ReadOnly)) {
            QImageReader reader(&buffer);
            reader.setDecideFormatFromContent(true);
            m_picture = LargePicture::read(reader);
        }
    }
    return m_picture;
}

QByteArray PictureMimeData::encoded(const QString &mimeType) const
{
    if (mimeType.toLatin1() == m_bytesType)
        return m_bytes;
    if (const auto it = m_encoded.constFind(mimeType); it != m_encoded.cend())
        return it.value();
    QByteArray bytes;
    if (const NamedType *type = namedType(mimeType); type != nullptr && !picture().isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, type->writerFormat);
        if (!writer.write(picture()))
            bytes.clear();
    }
    // Also a failure is kept: it would fail again.
    m_encoded.insert(mimeType, bytes);
    return bytes;
}

QVariant PictureMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (!m_ownType.isEmpty() && mimeType == m_ownType)
        return m_bytes;
    if (m_offersImage && mimeType == kImageType)
        return picture();
    if (namedType(mimeType) != nullptr) {
        const QByteArray bytes = encoded(mimeType);
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    return QMimeData::retrieveData(mimeType, type);
}
