// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMimeData>

// Clipboard content that holds a picture as the bytes of its file and decodes
// it only when a program asks for the picture (a paste), once. Offered as an
// image (from which X11 derives its own list of image types; not on Wayland,
// where Qt would answer every image type from it) and, on every platform, by
// name as image/png, image/jpeg and image/bmp. Each named type is
// made when first asked for: the file's own bytes when they already are of
// that type, otherwise the decoded picture encoded once.
//
// Bytes of a type that cannot be made from a decoded picture without losing
// what it is (an animated GIF or WebP) are offered as they are under their own
// type (image/gif, image/webp), first. Given the path of the file the bytes were
// saved as, the file is offered too: as text/uri-list and as
// x-special/gnome-copied-files ("copy" and the file's address, the way GNOME's
// and most other file managers copy a file).
class PictureMimeData : public QMimeData
{
    Q_OBJECT
public:
    explicit PictureMimeData(const QByteArray &pictureBytes, const QString &filePath = QString());

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    const QImage &picture() const;
    QByteArray encoded(const QString &mimeType) const;

    QByteArray m_bytes;
    QByteArray m_bytesType;  // image/... of m_bytes, empty when not one of the named types
    QString m_ownType;       // image/gif or image/webp for bytes of those types, else empty
    bool m_offersFile = false;
    bool m_offersImage = true;  // as application/x-qt-image
    mutable QImage m_picture;
    mutable bool m_decoded = false;
    mutable QHash<QString, QByteArray> m_encoded;
};
