#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

// Re-encoding of picture file bytes: anything Qt's image readers decode (BMP, PNG,
// JPEG, GIF, TIFF, ...) becomes a BMP, JPEG, GIF, TIFF or PNG file: JPEG, GIF and
// PNG through the encoder layer (JPEG at quality 75), BMP and TIFF with Qt's
// writers' defaults.
//
// The format codes keep the class-id texts of the encoders they stand for; they
// name the formats and travel as text where a format has to be named.
class PictureEncoder
{
public:
    enum FormatCode : int { Bmp = 1, Jpeg = 2, Gif = 3, Tiff = 4, Png = 5 };

    // The standard 16-byte GUID layout: 32-bit, 16-bit and 16-bit fields, then 8 bytes.
    struct Guid
    {
        quint32 data1 = 0;
        quint16 data2 = 0;
        quint16 data3 = 0;
        quint8 data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

        bool isNull() const;
        bool operator==(const Guid &other) const;
        bool operator!=(const Guid &other) const { return !(*this == other); }
    };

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

    // "{557CF401-1A04-11D3-9A73-0000F81EF32E}" for code 2 and so on; empty for any other code.
    static QString encoderClassIdText(int formatCode);
    // The code that a class-id text names (case-insensitive), 0 for none.
    static int formatCodeForClassId(const QString &classIdText);

    // The braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in
    // either case) to a GUID; any other text gives the all-zero GUID.
    static Guid guidFromText(const QString &text);

    // True when the path holds nothing but ASCII spaces and U+3000.
    static bool isBlankPath(const QString &path);
};
