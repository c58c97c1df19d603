// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

// An item's picture as it is drawn: either a picture given decoded, or a
// picture's file bytes and its drawn size, decoded the first time its pixels
// are needed (drawn, hit, compared) and then kept. A plain value: copies share
// the picture and its one decoding, from any thread.
//
// It stands in for a QImage wherever an item's picture is read: it converts to
// one, and answers the size without decoding. A picture whose decoding fails
// when first needed keeps its size and bytes (the item stays, and is saved as
// it was) but has no pixels: it draws nothing and is never hit.
class ItemPicture
{
public:
    ItemPicture();
    ItemPicture(const QImage &picture);  // NOLINT(google-explicit-constructor): stands in for a QImage
    ItemPicture &operator=(const QImage &picture);

    // The bytes decoded as Composition::decodePicture does it, at `size`, when
    // first needed. `size` must be valid; `own` is the picture's own size as
    // its header gives it (for decodeBytes; `size` stands in when invalid).
    static ItemPicture deferred(const QByteArray &bytes, const QSize &size, const QSize &own = QSize());

    // The pixels, decoded now if they were not yet; null when there is no
    // picture or it does not decode.
    const QImage &image() const;
    operator const QImage &() const { return image(); }  // NOLINT(google-explicit-constructor)

    // Without decoding: the drawn size ((0, 0) without a picture).
    QSize size() const;
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    QRect rect() const { return QRect(QPoint(0, 0), size()); }
    // No picture given (or a null one). A deferred picture is not null, even
    // when its decoding fails: image() is null then.
    bool isNull() const;
    // Whether the pixels are at hand without decoding.
    bool isDecoded() const;
    // The most memory decoding it may hold at once: the picture at its own
    // size and at its drawn size, each with one converted copy, 4 bytes a
    // pixel. 0 when there is nothing to decode.
    qint64 decodeBytes() const;
    static qint64 decodeBytes(const QSize &own, const QSize &drawn);
    // Equal for copies of one picture (and, for a picture given decoded, for
    // every ItemPicture made from that QImage); never changes with decoding.
    qint64 cacheKey() const;

    // What a QImage answers, of the decoded pixels.
    QRgb pixel(int x, int y) const { return image().pixel(x, y); }
    QRgb pixel(const QPoint &point) const { return image().pixel(point); }
    QColor pixelColor(int x, int y) const { return image().pixelColor(x, y); }
    QColor pixelColor(const QPoint &point) const { return image().pixelColor(point); }
    QImage::Format format() const { return image().format(); }
    bool hasAlphaChannel() const { return image().hasAlphaChannel(); }
    QImage copy(const QRect &rect = QRect()) const { return image().copy(rect); }
    QImage convertToFormat(QImage::Format format) const { return image().convertToFormat(format); }
    QImage scaled(const QSize &size, Qt::AspectRatioMode aspect = Qt::IgnoreAspectRatio,
                  Qt::TransformationMode mode = Qt::FastTransformation) const
    {
        return image().scaled(size, aspect, mode);
    }
    QImage mirrored(bool horizontally = false, bool vertically = true) const
    {
        return image().mirrored(horizontally, vertically);
    }
    qsizetype sizeInBytes() const { return image().sizeInBytes(); }
    qsizetype bytesPerLine() const { return image().bytesPerLine(); }
    const uchar *constScanLine(int line) const { return image().constScanLine(line); }
    qreal devicePixelRatio() const { return image().devicePixelRatio(); }
    bool save(const QString &fileName, const char *format = nullptr, int quality = -1) const
    {
        return image().save(fileName, format, quality);
    }
    bool save(QIODevice *device, const char *format = nullptr, int quality = -1) const
    {
        return image().save(device, format, quality);
    }

    // Same pixels (decoding both when needed).
    bool operator==(const ItemPicture &other) const;
    bool operator==(const QImage &other) const { return image() == other; }

    class Data;

private:
    std::shared_ptr<Data> m_data;
};
