// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The system clipboard as the target of a finished picture.
class ClipboardCopy
{
public:
    // Puts the picture decoded from the file bytes on the clipboard as an image,
    // replacing everything it held before. Bytes that are not a readable picture
    // leave the clipboard empty. The clipboard keeps its own copy: it stays valid
    // after the call and after every object of the caller is gone. The bytes are
    // decoded when a program first asks for the picture, so copying a large
    // picture costs no time here. Without a GUI application nothing happens.
    static void copyPictureToClipboard(const QByteArray &pictureBytes);
    // The same for a picture that was saved as the file `filePath`: beside the
    // picture, the file itself is offered (text/uri-list, and
    // x-special/gnome-copied-files as file managers copy files), so that
    // programs that take files, animated ones whole, can have it. An empty
    // path offers the picture alone.
    static void copyPictureFile(const QByteArray &pictureBytes, const QString &filePath);
    // The same for a picture in memory; a null picture empties the clipboard.
    static void copyImageToClipboard(const QImage &picture);
    // A picture with transparency: programs that ask for image/png get the PNG
    // bytes as they are, alpha and all; every other picture type is made from
    // the flattened version, for programs that cannot take transparency.
    // Empty bytes or a null flattened picture empty the clipboard.
    static void copyTransparentPicture(const QByteArray &pngBytes, const QImage &flattened);
};
