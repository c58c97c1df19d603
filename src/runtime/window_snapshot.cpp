#include "runtime/window_snapshot.h"

#include <QPainter>
#include <QWidget>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

void putLe16(char *at, quint16 value)
{
    qToLittleEndian(value, at);
}

void putLe32(char *at, quint32 value)
{
    qToLittleEndian(value, at);
}

// MulDiv(value, numerator, 100) for non-negative operands: rounded, halves up.
qint64 percentOf(qint64 value, qint64 percent)
{
    return (value * percent + 50) / 100;
}

}  // namespace

qint64 WindowSnapshot::targetExtent(int sourceExtent, int target)
{
    if (target == 0)
        return sourceExtent;
    if (target > 0)
        return target;
    qint64 percent = -static_cast<qint64>(target);
    if (percent < 10)
        percent = 10;
    return percentOf(sourceExtent, percent);
}

QSize WindowSnapshot::targetSize(const QSize &source, int targetWidth, int targetHeight)
{
    if (source.width() <= 0 || source.height() <= 0)
        return {};
    const qint64 width = targetExtent(source.width(), targetWidth);
    const qint64 height = targetExtent(source.height(), targetHeight);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

QByteArray WindowSnapshot::windowSnapshot(const QWidget *widget, int targetWidth, int targetHeight)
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
    shot.fill(widget->palette().color(widget->backgroundRole()));
    const_cast<QWidget *>(widget)->render(&shot, QPoint(), QRegion(),
                                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (target != own) {
        shot = shot.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (shot.isNull())
            return {};
    }
    return toBmp(shot);
}

QByteArray WindowSnapshot::toBmp(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return {};
    const qint64 width = bgr.width();
    const qint64 height = bgr.height();
    const qint64 rowBytes = width * 3;
    const qint64 stride = (rowBytes + 3) & ~qint64(3);
    const qint64 imageSize = stride * height;
    const qint64 fileSize = kHeaderSize + imageSize;
    if (fileSize > std::numeric_limits<qint32>::max())
        return {};

    QByteArray bytes(static_cast<qsizetype>(fileSize), Qt::Uninitialized);
    if (bytes.size() != fileSize)
        return {};
    char *out = bytes.data();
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

    char *row = out + kHeaderSize;
    const qint64 padding = stride - rowBytes;
    for (qint64 y = height - 1; y >= 0; --y) {
        std::memcpy(row, bgr.constScanLine(static_cast<int>(y)), static_cast<size_t>(rowBytes));
        if (padding > 0)
            std::memset(row + rowBytes, 0, static_cast<size_t>(padding));
        row += stride;
    }
    return bytes;
}
