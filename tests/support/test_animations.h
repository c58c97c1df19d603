// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

// Small animated pictures for the tests, made the way users' files are made:
// GIF by ImageMagick's convert, WebP by img2webp (the webp package), APNG put
// together chunk by chunk. Each frame is one flat colour, so a frame is known
// by any of its pixels.
namespace TestAnimations {

inline QByteArray run(const QString &program, const QStringList &arguments, const QString &output)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s made nothing", qPrintable(program));
    return file.readAll();
}

// A GIF of `size` with one frame per colour, each shown for 10 hundredths, looping forever.
inline QByteArray gif(QSize size, const QList<QColor> &colours)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.gif"));
    QStringList arguments{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                          QStringLiteral("-delay"), QStringLiteral("10")};
    for (const QColor &colour : colours)
        arguments << QStringLiteral("xc:") + colour.name();
    arguments << QStringLiteral("-loop") << QStringLiteral("0") << path;
    return run(QStringLiteral("convert"), arguments, path);
}

// A lossless animated WebP of `size`, one frame per colour, 100 ms each.
inline QByteArray webp(QSize size, const QList<QColor> &colours)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.webp"));
    QStringList arguments{QStringLiteral("-loop"), QStringLiteral("0"), QStringLiteral("-lossless"),
                          QStringLiteral("-d"), QStringLiteral("100")};
    for (int i = 0; i < colours.size(); ++i) {
        QImage frame(size, QImage::Format_ARGB32);
        frame.fill(colours.at(i));
        const QString framePath = folder.filePath(QStringLiteral("%1.png").arg(i));
        frame.save(framePath, "PNG");
        arguments << framePath;
    }
    arguments << QStringLiteral("-o") << path;
    return run(QStringLiteral("img2webp"), arguments, path);
}

// A still picture in `format` ("webp" lossless, "gif", "png", ...).
inline QByteArray still(QSize size, const QColor &colour, const char *format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    if (QByteArray(format) == "gif") {
        // Qt writes no GIF: ImageMagick does.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("still.gif"));
        return run(QStringLiteral("convert"),
                   {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                    QStringLiteral("xc:") + colour.name(), path},
                   path);
    }
    return writer.write(image) ? bytes : QByteArray();
}

inline QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uchar>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &body)
{
    return be32(static_cast<quint32>(body.size())) + type + body + be32(crc32Of(type + body));
}

inline QList<QByteArray> chunkBodies(const QByteArray &png, const QByteArray &type)
{
    QList<QByteArray> bodies;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) == type)
            bodies.append(png.mid(at + 8, length));
        at += length + 12;
    }
    return bodies;
}

// An APNG of `size`, one whole frame per colour, 100 ms each, the first frame
// being the PNG's own picture. With `spoilFrame` >= 1 that frame's image data
// is damaged (its chunks still whole, with right checksums).
inline QByteArray apng(QSize size, const QList<QColor> &colours, int spoilFrame = -1)
{
    QList<QByteArray> pngs;
    for (const QColor &colour : colours) {
        QImage frame(size, QImage::Format_ARGB32);
        frame.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "PNG");
        pngs.append(bytes);
    }
    QByteArray out = pngs.first().left(8) + pngChunk("IHDR", chunkBodies(pngs.first(), "IHDR").first());
    out += pngChunk("acTL", be32(static_cast<quint32>(colours.size())) + be32(0));
    quint32 sequence = 0;
    for (int i = 0; i < pngs.size(); ++i) {
        QByteArray control = be32(sequence++) + be32(static_cast<quint32>(size.width()))
            + be32(static_cast<quint32>(size.height())) + be32(0) + be32(0);
        control += QByteArray("\x00\x01\x00\x0a\x00\x00", 6);  // 1/10 s, no disposal, source
        out += pngChunk("fcTL", control);
        for (QByteArray data : chunkBodies(pngs.at(i), "IDAT")) {
            if (i == spoilFrame)
                data[data.size() / 2] = static_cast<char>(data.at(data.size() / 2) ^ 0x5A);
            out += i == 0 ? pngChunk("IDAT", data) : pngChunk("fdAT", be32(sequence++) + data);
        }
    }
    return out + pngChunk("IEND", QByteArray());
}

}  // namespace TestAnimations
