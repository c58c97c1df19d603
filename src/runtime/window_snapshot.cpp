/*
 * Renders a widget into a 32-bit image, stretches that to the requested size and writes it out as
 * BMP bytes. The target size is settled before rendering, so a refused size ends the call early.
 * Failure passes along the chain as an empty size, then a null image, then empty bytes, and each
 * stage tests for it. No state is kept between calls.
 */
#include "runtime/window_snapshot.h"

#include "runtime/large_picture.h"

#include <QPainter>
#include <QWidget>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// The destination need not be aligned: the file size, for one, sits at offset 2.
void putLe16(uchar *at, quint16 value)
{
    qToLittleEndian(value, at);
}

void putLe32(uchar *at, quint32 value)
{
    qToLittleEndian(value, at);
}

// MulDiv(value, numerator, 100) for non-negative operands: rounded, halves up.
qint64 percentOf(qint64 value, qint64 percent)
{
    // Adding 50 before the division rounds: 50 percent of 15 gives (750 + 50) / 100 = 8.
    return (value * percent + 50) / 100;
}

}  // namespace

qint64 WindowSnapshot::targetExtent(int sourceExtent, int target)
{
    if (target == 0)
        return sourceExtent;
    if (target > 0)
        return target;
    // Widened before the sign changes, because negating the smallest int would overflow. A target
    // of -5 becomes 5 here and is then raised to 10.
    qint64 percent = -static_cast<qint64>(target);
    if (percent < 10)
        percent = 10;
    return percentOf(sourceExtent, percent);
}

QSize WindowSnapshot::targetSize(const QSize &source, int targetWidth, int targetHeight)
{
    // An empty source is refused even when both targets are given in pixels.
    if (source.width() <= 0 || source.height() <= 0)
        return {};
    const qint64 width = targetExtent(source.width(), targetWidth);
    const qint64 height = targetExtent(source.height(), targetHeight);
    // The side checks come first and short-circuit, so the product is formed only from bounded
    // values and cannot overflow. A 4-pixel side at 10 percent rounds to 0 and is refused here.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

QByteArray WindowSnapshot::windowSnapshot(const QWidget *widget, int targetWidth, int targetHeight)
{
    return toBmp(snapshotPicture(widget, targetWidth, targetHeight));
}

QImage WindowSnapshot::snapshotPicture(const QWidget *widget, int targetWidth, int targetHeight)
{
    if (widget == nullptr)
        return {};
    const QSize own = widget->size();
    const QSize target = targetSize(own, targetWidth, targetHeight);
    if (target.isEmpty())
        return {};

    // Rendered into a plain image rather than grabbed, so the picture has the
    // widget's logical size whatever the screen's device pixel ratio.
    QImage shot(own, QImage::Format_RGB32);
    if (shot.isNull())
        return {};
    // A new QImage holds uninitialised memory, so areas the widget leaves unpainted need a colour
    // first.
    shot.fill(widget->palette().color(widget->backgroundRole()));
    // render() is not a const member, hence the cast.
    const_cast<QWidget *>(widget)->render(&shot, QPoint(), QRegion(),
                                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return stretched(shot, target);
}

QImage WindowSnapshot::stretched(const QImage &picture, const QSize &target)
{
    if (target == picture.size())
        return picture;
    // One shrinking direction is enough to send both through scaled(), even if the other grows.
    if (target.width() < picture.width() || target.height() < picture.height())
        return picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Enlarged: drawn straight into a large picture, without an intermediate copy.
    QImage enlarged = LargePicture::create(
        target, picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (enlarged.isNull())
        return {};
    QPainter painter(&enlarged);
    // Source mode replaces the destination pixels, alpha included, instead of blending with what
    // the new picture held.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), target), picture);
    painter.end();
    return enlarged;
}

QByteArray WindowSnapshot::toBmp(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // The row loop reads each pixel as a QRgb, so other layouts, such as the premultiplied one
    // stretched() can return, are converted first.
    const QImage source = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return {};
    const qint64 width = source.width();
    const qint64 height = source.height();
    const qint64 rowBytes = width * 3;
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes, (15 + 3) & ~3 = 16, so one byte
    // of padding.
    const qint64 stride = (rowBytes + 3) & ~qint64(3);
    const qint64 imageSize = stride * height;
    const qint64 fileSize = kHeaderSize + imageSize;
    // Keeps every size cast to 32 bits below free of loss.
    if (fileSize > std::numeric_limits<qint32>::max())
        return {};

    QByteArray bytes(static_cast<qsizetype>(fileSize), Qt::Uninitialized);
    if (bytes.size() != fileSize)
        return {};
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    // The buffer starts uninitialised; this also supplies the header fields not set below, such as
    // the resolution.
    std::memset(out, 0, kHeaderSize);
    // BITMAPFILEHEADER
    out[0] = 'B';
    out[1] = 'M';
    putLe32(out + 2, static_cast<quint32>(fileSize));
    putLe32(out + 10, kHeaderSize);
    // BITMAPINFOHEADER
    putLe32(out + 14, 40);
    putLe32(out + 18, static_cast<quint32>(width));
    putLe32(out + 22, static_cast<quint32>(height));
    putLe16(out + 26, 1);
    putLe16(out + 28, 24);
    putLe32(out + 30, 0);  // BI_RGB
    putLe32(out + 34, static_cast<quint32>(imageSize));

    // Rows bottom-up, pixels as B, G, R (alpha dropped), padding zeroed.
    uchar *row = out + kHeaderSize;
    // The source is walked from its last row up while the output pointer moves forward, which
    // matches the positive height in the header.
    for (qint64 y = height - 1; y >= 0; --y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(source.constScanLine(static_cast<int>(y)));
        uchar *at = row;
        for (qint64 x = 0; x < width; ++x) {
            const QRgb pixel = pixels[x];
            at[0] = static_cast<uchar>(qBlue(pixel));
            at[1] = static_cast<uchar>(qGreen(pixel));
            at[2] = static_cast<uchar>(qRed(pixel));
            at += 3;
        }
        // Padding must be written too, or it would keep uninitialised bytes; at width 5 this sets
        // only row[15].
        for (qint64 pad = rowBytes; pad < stride; ++pad)
            row[pad] = 0;
        row += stride;
    }
    return bytes;
}
