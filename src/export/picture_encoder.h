// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

// Re-encoding of picture file bytes: anything Qt's image readers decode (BMP, PNG,
// JPEG, GIF, TIFF, ...) becomes a BMP, JPEG, GIF, TIFF or PNG file: JPEG, GIF and
// PNG through the encoder layer (JPEG at quality 75), BMP and TIFF with Qt's
// writers' defaults.
class PictureEncoder
{
public:
    enum FormatCode : int { Bmp = 1, Jpeg = 2, Gif = 3, Tiff = 4, Png = 5 };

    // Contract:
    //  - Returns true when encoded bytes were produced; only then is output replaced
    //    (input and output may be the same variable).
    //  - Fewer than 3 input bytes, input that cannot be decoded and a format code
    //    outside 1-5 give false, write no file and leave output untouched.
    //  - flatten composes the picture onto white and drops its alpha channel first.
    //  - targetPath: when it is empty after trimming ASCII spaces and the full-width
    //    space U+3000 from both ends, no file is written; otherwise the file at the
    //    path exactly as given (untrimmed) is replaced whole by the encoded bytes.
    //    A failed write does not change the result; *fileWritten (when given) tells
    //    whether the file now holds the bytes.
    static bool convertPicture(const QByteArray &input, int formatCode, const QString &targetPath, QByteArray &output,
                               bool flatten, bool *fileWritten = nullptr);
    // convertPicture for a picture already decoded: the same bytes as converting
    // a lossless file of it. A null picture gives false.
    static bool encodePicture(const QImage &picture, int formatCode, const QString &targetPath, QByteArray &output,
                              bool flatten, bool *fileWritten = nullptr);

    // True when the path holds nothing but ASCII spaces and U+3000.
    static bool isBlankPath(const QString &path);
};
