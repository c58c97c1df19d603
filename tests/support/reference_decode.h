// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

// Pictures as ImageMagick, the reference decoder, decodes them, and the means
// to set a decode of ours beside one.
namespace ReferenceDecode {

// The first frame of the file as ImageMagick's convert decodes it, 8 bits a
// channel, not premultiplied; null when convert refuses the file. Its gAMA,
// cHRM and colour profile are left out, as most viewers (and this program)
// leave them out. EXIF orientation is not applied.
inline QImage picture(const QString &path)
{
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {path + QStringLiteral("[0]"), QStringLiteral("-set"), QStringLiteral("colorspace"),
                   QStringLiteral("sRGB"), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("-print"),
                   QStringLiteral("%w %h\\n"), QStringLiteral("RGBA:-")});
    if (!convert.waitForFinished(-1) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0)
        return {};
    const QByteArray out = convert.readAllStandardOutput();
    const qsizetype lineEnd = out.indexOf('\n');
    if (lineEnd < 0)
        return {};
    const QList<QByteArray> size = out.left(lineEnd).split(' ');
    if (size.size() != 2)
        return {};
    const int width = size.at(0).toInt();
    const int height = size.at(1).toInt();
    const QByteArray pixels = out.mid(lineEnd + 1);
    if (width <= 0 || height <= 0 || pixels.size() != qsizetype(width) * height * 4)
        return {};
    const QImage wrapped(reinterpret_cast<const uchar *>(pixels.constData()), width, height, width * 4,
                         QImage::Format_RGBA8888);
    return wrapped.convertToFormat(QImage::Format_ARGB32);
}

// The reference at `size`, through the same smooth scaler the program uses, so
// that only the decode can tell the two apart.
inline QImage scaled(const QImage &reference, const QSize &size)
{
    const QImage premultiplied = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return premultiplied.size() == size ? premultiplied
                                        : premultiplied.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The ground transparent pixels are shown on: a colour no PngSuite picture is made of.
inline QColor ground()
{
    return QColor(64, 160, 224);
}

// `picture` drawn over `colour`: transparency compared as it is seen.
inline QImage flattened(const QImage &picture, const QColor &colour = ground())
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(colour);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

// The largest difference of one channel between two pictures of one size,
// both seen over the ground; -1 when their sizes differ.
inline int largestDifference(const QImage &one, const QImage &other, const QColor &colour = ground())
{
    if (one.size() != other.size())
        return -1;
    const QImage a = flattened(one, colour);
    const QImage b = flattened(other, colour);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest =
                std::max({largest, std::abs(qRed(left[x]) - qRed(right[x])),
                          std::abs(qGreen(left[x]) - qGreen(right[x])), std::abs(qBlue(left[x]) - qBlue(right[x]))});
        }
    }
    return largest;
}

// Every PNG of the suite, valid and corrupt (whose names start with x).
inline QStringList pngSuite(bool corrupt)
{
    const QDir folder(QStringLiteral(PELMORA_FIXTURES_DIR "/pngsuite"));
    QStringList files;
    for (const QString &name : folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        if (name.startsWith(QLatin1Char('x')) == corrupt)
            files.append(folder.filePath(name));
    }
    return files;
}

}  // namespace ReferenceDecode
