#pragma once

#include "runtime/large_picture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

class QWidget;

// A widget as it is displayed, as the bytes of a 24-bit BMP file.
//
// Target size, per direction: 0 keeps the widget's own size; -p takes p percent
// of it (rounded to nearest, halves away from zero), with p raised to 10 when
// smaller; a positive value is the size in pixels. A direction that ends at 0
// or less gives empty bytes. Other sizes are stretched smoothly, without
// keeping the aspect ratio: enlarging interpolates bilinearly, shrinking
// averages the pixels each target pixel covers.
//
// Limits (the program's picture limits, LargePicture): a picture wider or
// taller than kMaxSide pixels, or of more than kMaxPixels pixels (256 MiB as
// 32-bit pixels), is not made: empty bytes, at once, before any pixel memory
// is taken.
//
// The BMP: 14-byte file header ("BM", file size, two zero words, offset 54), a
// 40-byte BITMAPINFOHEADER (width, positive height, 1 plane, 24 bits, BI_RGB,
// image size, 0 resolution, no colour table), then rows bottom-up in B, G, R
// order, each padded with zeros to a multiple of 4 bytes.
class WindowSnapshot
{
public:
    static constexpr int kMaxSide = LargePicture::kMaxSide;
    static constexpr qint64 kMaxPixels = LargePicture::kMaxPixels;
    static constexpr int kHeaderSize = 54;

    // The widget and its children as displayed (device pixel ratio 1), at the
    // target size. A null widget gives empty bytes.
    static QByteArray windowSnapshot(const QWidget *widget, int targetWidth = 0, int targetHeight = 0);
    // The same snapshot as a picture (RGB32, opaque), before it becomes BMP
    // bytes: toBmp(snapshotPicture(...)) is windowSnapshot(...). A null picture
    // where windowSnapshot gives empty bytes.
    static QImage snapshotPicture(const QWidget *widget, int targetWidth = 0, int targetHeight = 0);

    // A picture stretched to `target` as the rules above stretch a snapshot
    // (itself when the size is already right); an enlarged one is drawn straight
    // into a large picture (LargePicture). Alpha is kept. Null when the memory
    // cannot be had.
    static QImage stretched(const QImage &picture, const QSize &target);
    // The size the rules above give for a source size; an empty size when the
    // result is 0 or less in a direction or breaks a limit.
    static QSize targetSize(const QSize &source, int targetWidth, int targetHeight);
    // One direction of targetSize, before the limits; 64-bit so that no input overflows.
    static qint64 targetExtent(int sourceExtent, int target);

    // The BMP file bytes of a picture (alpha dropped); empty for a null picture.
    static QByteArray toBmp(const QImage &picture);
};
