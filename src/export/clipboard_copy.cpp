// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/clipboard_copy.h"

#include "export/picture_mime_data.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

namespace {

QClipboard *systemClipboard()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    return QGuiApplication::clipboard();
}

// A picture whose header reads and names a size; its pixels are read later.
bool isReadablePicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && !reader.size().isEmpty();
}

}  // namespace

void ClipboardCopy::copyPictureToClipboard(const QByteArray &pictureBytes)
{
    copyPictureFile(pictureBytes, QString());
}

void ClipboardCopy::copyPictureFile(const QByteArray &pictureBytes, const QString &filePath)
{
    QClipboard *clipboard = systemClipboard();
    if (clipboard == nullptr)
        return;
    if (!isReadablePicture(pictureBytes)) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    clipboard->setMimeData(new PictureMimeData(pictureBytes, filePath), QClipboard::Clipboard);
}

void ClipboardCopy::copyImageToClipboard(const QImage &picture)
{
    QClipboard *clipboard = systemClipboard();
    if (clipboard == nullptr)
        return;
    if (picture.isNull()) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    clipboard->setImage(picture, QClipboard::Clipboard);
}

void ClipboardCopy::copyTransparentPicture(const QByteArray &pngBytes, const QImage &flattened)
{
    QClipboard *clipboard = systemClipboard();
    if (clipboard == nullptr)
        return;
    if (pngBytes.isEmpty() || flattened.isNull()) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    auto *data = new QMimeData;
    // Data stored under a type is served before any conversion of the image,
    // so image/png keeps the alpha while BMP, JPEG and the rest come from white.
    data->setData(QStringLiteral("image/png"), pngBytes);
    data->setImageData(flattened);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}
