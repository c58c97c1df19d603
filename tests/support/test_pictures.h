// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

// Pictures the canvas tests place, made in memory as real PNG files.
namespace TestPictures {

inline QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QImage filled(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

inline QByteArray filledPng(int width, int height, const QColor &colour)
{
    return png(filled(width, height, colour));
}

// Transparent on the left half, opaque colour on the right half.
inline QImage halfTransparent(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(width / 2, 0, width - width / 2, height, colour);
    return image;
}

} // namespace TestPictures
