#include "export/picture_encoder.h"

#include "export/encoder.h"
#include "runtime/large_picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <array>
#include <cstring>

namespace {

struct EncoderEntry
{
    int code;
    const char *classId;
    const char *qtFormat;  // nullptr: written by the encoder layer in `format`
    Encoder::Format format;
};

constexpr std::array<EncoderEntry, 5> kEncoders = {{
    {PictureEncoder::Bmp, "{557CF400-1A04-11D3-9A73-0000F81EF32E}", "bmp", Encoder::Format::Png},
    {PictureEncoder::Jpeg, "{557CF401-1A04-11D3-9A73-0000F81EF32E}", nullptr, Encoder::Format::Jpeg},
    {PictureEncoder::Gif, "{557CF402-1A04-11D3-9A73-0000F81EF32E}", nullptr, Encoder::Format::Gif},
    {PictureEncoder::Tiff, "{557CF405-1A04-11D3-9A73-0000F81EF32E}", "tiff", Encoder::Format::Png},
    {PictureEncoder::Png, "{557CF406-1A04-11D3-9A73-0000F81EF32E}", nullptr, Encoder::Format::Png},
}};

const EncoderEntry *encoderFor(int formatCode)
{
    for (const EncoderEntry &entry : kEncoders) {
        if (entry.code == formatCode)
            return &entry;
    }
    return nullptr;
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The reader's default allocation limit (256 MB) stays: it keeps a hostile file
    // from exhausting memory, and every snapshot this program makes fits inside it.
    return LargePicture::read(reader);
}

QImage flattenedOntoWhite(const QImage &picture)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage flat(picture.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

QByteArray encodeWithQt(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture))
        return {};
    buffer.close();
    return bytes;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    // The old file is replaced only once the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits at `pos`; false when any is not a hex digit.
bool readHex(const QString &text, qsizetype pos, int digits, quint64 &value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = hexValue(text.at(pos + i));
        if (v < 0)
            return false;
        value = (value << 4) | static_cast<quint64>(v);
    }
    return true;
}

}  // namespace

bool PictureEncoder::Guid::isNull() const
{
    return *this == Guid();
}

bool PictureEncoder::Guid::operator==(const Guid &other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3
        && std::memcmp(data4, other.data4, sizeof data4) == 0;
}

bool PictureEncoder::convertPicture(const QByteArray &input, int formatCode, const QString &targetPath,
                                    QByteArray &output, bool flatten, bool *fileWritten)
{
    if (fileWritten != nullptr)
        *fileWritten = false;
    if (input.size() < 3 || encoderFor(formatCode) == nullptr)
        return false;
    return encodePicture(decode(input), formatCode, targetPath, output, flatten, fileWritten);
}

bool PictureEncoder::encodePicture(const QImage &source, int formatCode, const QString &targetPath, QByteArray &output,
                                   bool flatten, bool *fileWritten)
{
    if (fileWritten != nullptr)
        *fileWritten = false;
    const EncoderEntry *encoder = encoderFor(formatCode);
    if (encoder == nullptr || source.isNull())
        return false;
    const QImage picture = flatten ? flattenedOntoWhite(source) : source;
    if (picture.isNull())
        return false;

    const QByteArray encoded = encoder->qtFormat != nullptr
        ? encodeWithQt(picture, encoder->qtFormat)
        : Encoder::encode(encoder->format, {AnimationFrame{picture, 0}});
    if (encoded.isEmpty())
        return false;

    if (!isBlankPath(targetPath)) {
        const bool written = writeWholeFile(targetPath, encoded);
        if (fileWritten != nullptr)
            *fileWritten = written;
    }
    output = encoded;
    return true;
}

QString PictureEncoder::encoderClassIdText(int formatCode)
{
    const EncoderEntry *encoder = encoderFor(formatCode);
    return encoder != nullptr ? QString::fromLatin1(encoder->classId) : QString();
}

int PictureEncoder::formatCodeForClassId(const QString &classIdText)
{
    const Guid guid = guidFromText(classIdText);
    if (guid.isNull())
        return 0;
    for (const EncoderEntry &entry : kEncoders) {
        if (guidFromText(QString::fromLatin1(entry.classId)) == guid)
            return entry.code;
    }
    return 0;
}

PictureEncoder::Guid PictureEncoder::guidFromText(const QString &text)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.at(0) != u'{' || text.at(37) != u'}' || text.at(9) != u'-' || text.at(14) != u'-'
        || text.at(19) != u'-' || text.at(24) != u'-')
        return {};
    Guid guid;
    quint64 value = 0;
    if (!readHex(text, 1, 8, value))
        return {};
    guid.data1 = static_cast<quint32>(value);
    if (!readHex(text, 10, 4, value))
        return {};
    guid.data2 = static_cast<quint16>(value);
    if (!readHex(text, 15, 4, value))
        return {};
    guid.data3 = static_cast<quint16>(value);
    static constexpr int kByteStarts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text, kByteStarts[i], 2, value))
            return {};
        guid.data4[i] = static_cast<quint8>(value);
    }
    return guid;
}

bool PictureEncoder::isBlankPath(const QString &path)
{
    for (const QChar c : path) {
        if (c != u' ' && c != QChar(0x3000))
            return false;
    }
    return true;
}
