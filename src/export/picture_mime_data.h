#pragma once

#include <QByteArray>
#include <QImage>
#include <QMimeData>

// Clipboard content that holds a picture as the bytes of its file and decodes
// it only when a program asks for the picture (a paste), once. Offered as an
// image; the window system derives PNG, BMP and the other image types from it.
class PictureMimeData : public QMimeData
{
    Q_OBJECT
public:
    explicit PictureMimeData(const QByteArray &pictureBytes);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QByteArray m_bytes;
    mutable QImage m_picture;
    mutable bool m_decoded = false;
};
