// SPDX-License-Identifier: GPL-3.0-or-later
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

namespace {

// Ties a format code to one of two encoding routes. A non-null qtFormat selects Qt's writer, and
// format is then not read.
struct EncoderEntry
{
    int code;
    const char *qtFormat;  // nullptr: written by the encoder layer in `format`
    Encoder::Format format;
};

// The Png in the Bmp and Tiff rows only fills the field, since both rows name a Qt format.
constexpr std::array<EncoderEntry, 5> kEncoders = {{
    {PictureEncoder::Bmp, "bmp", Encoder::Format::Png},
    {PictureEncoder::Jpeg, nullptr, Encoder::Format::Jpeg},
    {PictureEncoder::Gif, nullptr, Encoder::Format::Gif},
    {PictureEncoder::Tiff, "tiff", Encoder::Format::Png},
    {PictureEncoder::Png, nullptr, Encoder::Format::Png},
}};

// Doubles as the validity check for format codes: a code without a row, such as 6, gives nullptr.
const EncoderEntry *encoderFor(int formatCode)
{
    for (const EncoderEntry &entry : kEncoders) {
        if (entry.code == formatCode)
            return &entry;
    }
    return nullptr;
}

// Failure shows as a null image, which encodePicture rejects, so convertPicture passes the result
// on unchecked.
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
    // Without alpha there is nothing to compose, but the result is still converted so that both
    // branches return RGB32.
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage flat(picture.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    // A new QImage has uninitialised pixels, so the white must be laid down before painting. Black
    // at alpha 128 then comes out as a grey of about 127.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

// Empty bytes stand for failure, which is what encodePicture tests for.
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
    // A short count or the error value -1 both differ from the full size; the write is then
    // cancelled and the old file stays as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

bool PictureEncoder::convertPicture(const QByteArray &input, int formatCode, const QString &targetPath,
                                    QByteArray &output, bool flatten, bool *fileWritten)
{
    if (fileWritten != nullptr)
        *fileWritten = false;
    // The format code is checked before decoding, so an unknown one costs no decoding work.
    if (input.size() < 3 || encoderFor(formatCode) == nullptr)
        return false;
    return encodePicture(decode(input), formatCode, targetPath, output, flatten, fileWritten);
}

bool PictureEncoder::encodePicture(const QImage &source, int formatCode, const QString &targetPath, QByteArray &output,
                                   bool flatten, bool *fileWritten)
{
    // Cleared before the first early return, so the caller never reads a stale value after a
    // failure.
    if (fileWritten != nullptr)
        *fileWritten = false;
    const EncoderEntry *encoder = encoderFor(formatCode);
    if (encoder == nullptr || source.isNull())
        return false;
    const QImage picture = flatten ? flattenedOntoWhite(source) : source;
    if (picture.isNull())
        return false;

    // A still picture goes to the encoder layer as a sequence of one frame with a delay of 0.
    const QByteArray encoded = encoder->qtFormat != nullptr
        ? encodeWithQt(picture, encoder->qtFormat)
        : Encoder::encode(encoder->format, {AnimationFrame{picture, 0}});
    if (encoded.isEmpty())
        return false;

    // Only a finished encode reaches the disk, and a failed write is reported through fileWritten
    // alone.
    if (!isBlankPath(targetPath)) {
        const bool written = writeWholeFile(targetPath, encoded);
        if (fileWritten != nullptr)
            *fileWritten = written;
    }
    // Assigned last, so the failure paths above leave it untouched and an input sharing the
    // variable has already been decoded.
    output = encoded;
    return true;
}

// An empty path counts as blank because the loop never runs. Other white space does not: a single
// tab makes the path non-blank.
bool PictureEncoder::isBlankPath(const QString &path)
{
    for (const QChar c : path) {
        if (c != u' ' && c != QChar(0x3000))
            return false;
    }
    return true;
}
