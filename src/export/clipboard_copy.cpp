#include "export/clipboard_copy.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

void ClipboardCopy::copyPictureToClipboard(const QByteArray &pictureBytes)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return;

    QImage picture;
    if (!pictureBytes.isEmpty()) {
        QBuffer buffer;
        buffer.setData(pictureBytes);
        if (buffer.open(QIODevice::ReadOnly)) {
            QImageReader reader(&buffer);
            reader.setDecideFormatFromContent(true);
            picture = reader.read();
        }
    }
    if (picture.isNull()) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    clipboard->setImage(picture, QClipboard::Clipboard);
}
