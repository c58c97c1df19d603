#pragma once

#include <QByteArray>

// The system clipboard as the target of a finished picture.
class ClipboardCopy
{
public:
    // Puts the picture decoded from the file bytes on the clipboard as an image,
    // replacing everything it held before. Bytes that do not decode leave the
    // clipboard empty. The clipboard keeps its own copy: it stays valid after the
    // call and after every object of the caller is gone. Without a GUI application
    // nothing happens.
    static void copyPictureToClipboard(const QByteArray &pictureBytes);
};
