// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QMimeData;

// A picture of the user's own, from a file, the clipboard or a drop: PNG, JPEG,
// GIF, BMP or WebP, with its transparency; of an animated GIF, APNG or WebP the
// picture is its first frame, and asked for (Frames::Kept) the animation is kept. Anything else, a
// file over kMaxBytes and a picture over kMaxSide on a side are refused, and the
// refusal says why in the program's own words. Files are opened as material is
// (PictureFile): a FIFO or device named like a picture never holds the program.
class OwnPicture
{
public:
    static constexpr qint64 kMaxBytes = qint64(64) * 1024 * 1024;
    static constexpr int kMaxSide = 16384;

    // Incomplete: the data ends before the picture does (PictureCompleteness).
    // TooLargeToMove: an animation over AnimatedPicture::kMaxMovingPixels.
    enum class Refusal { None, NotAPicture, TooManyBytes, TooLarge, Unreadable, NotLocal, Incomplete, TooLargeToMove };

    // First: only the first frame matters (the picture). Kept: an animated
    // picture keeps its own bytes in `bytes` (its first frame decoded, as for a
    // still; a later frame that does not decode plays as the one before it).
    // Checked: as Kept, and every frame is decoded once; one that does not
    // decode refuses the picture as Unreadable.
    enum class Frames { First, Kept, Checked };

    // What the user knows the picture by: the file's name, or words for the clipboard.
    QString name;
    // The file it was read from; empty for a picture given as bytes.
    QString path;
    // Null when refused.
    QImage picture;
    // The source's own bytes when it is a PNG read at its own size (no `fit`),
    // so that a copy can keep them exactly; empty otherwise.
    QByteArray pngBytes;
    // The format the picture was read in, as QImageReader names it ("png",
    // "jpeg", "gif", "bmp", "webp"); empty when refused.
    QByteArray format;
    // Read with Frames::Kept or Checked: the source's own bytes (shared, never
    // copied), and whether they move (an animated GIF, APNG or WebP of more
    // than one frame). Empty and false with Frames::First.
    QByteArray bytes;
    bool animated = false;
    Refusal refusal = Refusal::None;

    bool accepted() const { return refusal == Refusal::None; }
    // The file's name without its last suffix ("cat.jpeg" gives "cat"); "图片" for bytes.
    QString baseName() const;
    // Why the picture was refused, naming it: 「cat.txt」不是能用的图片 (a name longer
    // than kShownNameLength shortened in the middle). Empty when accepted.
    static constexpr int kShownNameLength = 12;
    QString refusalText() const;

    // A picture decoded no larger than `fit` (aspect ratio kept, never enlarged)
    // when `fit` is valid, at its own size otherwise.
    static OwnPicture fromFile(const QString &path, const QSize &fit = QSize(), Frames frames = Frames::First);
    static OwnPicture fromBytes(const QByteArray &bytes, const QString &name, const QSize &fit = QSize(),
                                Frames frames = Frames::First);

    // The pictures a clipboard or a drop offers: the picture it holds as bytes
    // (image/png, image/webp, image/jpeg, image/gif, image/bmp, the first that
    // decodes), otherwise each entry of its text/uri-list in order. Empty when
    // it offers neither. Reading more than the first frame, an animated GIF, WebP or APNG among
    // the picture types is taken before the others (a program that offers an
    // animation also offers a still of it, often as image/png first).
    static QList<OwnPicture> fromMimeData(const QMimeData &data, const QSize &fit = QSize(),
                                          Frames frames = Frames::First);
    // The same one at a time, each handed to `take` as soon as it is read, so
    // that only one picture is held at once. Picture bytes over kMaxBytes are
    // refused (TooManyBytes) and let go at once, and no type after them is read.
    static void forEachInMimeData(const QMimeData &data, const QSize &fit,
                                  const std::function<void(OwnPicture &&)> &take, Frames frames = Frames::First);
    // A copy of what the data offers that fromMimeData reads (the picture types
    // and the list of files), which outlives the drop and can go to a worker
    // thread. Picture bytes over kMaxBytes are not kept, only the fact, so that
    // reading the copy refuses them alike.
    static std::unique_ptr<QMimeData> detached(const QMimeData &data);
    // Whether the data offers picture bytes or a list of files (checked before it is read).
    static bool offersPictures(const QMimeData &data);

    // One message for the refused ones among `pictures` (headline, then one line
    // each, at most kListedRefusals of them); empty when none was refused.
    static constexpr int kListedRefusals = 3;
    static QString refusalsMessage(const QString &headline, const QList<OwnPicture> &pictures);

    // The picture MIME types taken as bytes, most preferred first.
    static QList<QString> pictureMimeTypes();
};
