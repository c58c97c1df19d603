#include "export/picture_mime_data.h"

#include "runtime/large_picture.h"

#include <QBuffer>
#include <QImageReader>

namespace {

const QString kImageType = QStringLiteral("application/x-qt-image");

}  // namespace

PictureMimeData::PictureMimeData(const QByteArray &pictureBytes)
    : m_bytes(pictureBytes)
{
}

QStringList PictureMimeData::formats() const
{
    return {kImageType};
}

bool PictureMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == kImageType;
}

QVariant PictureMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType != kImageType)
        return QMimeData::retrieveData(mimeType, type);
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
