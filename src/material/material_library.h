// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "material/thumbnail_cache.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The material library: the category and picture lists of the body and face
// pickers, scanned from RunDirectory/cache/body and RunDirectory/cache/face, the
// body category last clicked, the variant saved at the last exit, the bytes of a
// picked picture, and the thumbnails. No widget: a binder shows the lists.
//
// A picture list holds the paths of the files a load listed, never their contents: a picture's bytes are read when it
// is picked, and thumbnails are made for what is shown. Listing pumps events, so a click can start a second load inside
// a first; the later load wins, and the overtaken one stops without touching the list again. Each change of a picture
// list is announced at once by picturesChanged(), with no event pumped in between, so a binder that follows it shows
// item i as element i - 1 at every moment a handler can observe.
class MaterialLibrary : public QObject
{
    Q_OBJECT
public:
    enum class Side { Body, Face };

    static inline const QString kNoFace = QStringLiteral("no face");
    static inline const QString kHaveFace = QStringLiteral("have face");
    // The pictures a folder of the library lists: PNG, and GIF and WebP (which may move).
    static inline const QList<QString> kPicturePatterns{QStringLiteral("*.png"), QStringLiteral("*.gif"),
                                                        QStringLiteral("*.webp")};

    explicit MaterialLibrary(QString runDirectory, qint64 thumbnailBudgetBytes = ThumbnailCache::kDefaultBudgetBytes,
                             QObject *parent = nullptr);
    ~MaterialLibrary() override;

    QString bodyRoot() const;
    QString faceRoot() const;
    // RunDirectory/cache, which holds both roots.
    QString cacheRoot() const;
    QString root(Side side) const { return side == Side::Body ? bodyRoot() : faceRoot(); }

    // Every folder that holds pictures of the library, as it is on disk now: each
    // body category's "no face" and "have face" and each face category. Lists
    // without pumping events.
    QList<QString> pictureFolders() const;

    // Lists the categories of a side (subfolders of its root) afresh; returns how many.
    int scanCategories(Side side);
    const QList<QString> &categoryNames(Side side) const;
    int categoryCount(Side side) const;

    // The position of the body category last clicked (1-based), 0 until the first click.
    int selectedBodyCategory() const { return m_selectedBodyCategory; }
    void setSelectedBodyCategory(int position) { m_selectedBodyCategory = position; }
    // The body variant text read from the settings file at start.
    QString savedBodyVariant() const { return m_savedBodyVariant; }
    void setSavedBodyVariant(const QString &variant) { m_savedBodyVariant = variant; }

    // Refill a picture list from RunDirectory/cache/body/<category>/<variant> (an
    // empty variant is "no face") or RunDirectory/cache/face/<category>. Pump events.
    void loadBodyPictures(const QString &category, const QString &variant);
    void loadFacePictures(const QString &category);

    // The folder a side's picture list was last loaded from; empty before the first load.
    QString shownFolder(Side which) const { return side(which).folder; }
    // Loads a side's picture list again from the folder it shows. Pumps events.
    void reloadShown(Side which);

    // The files of a side's picture list, in listing order (item i is element i - 1).
    const QList<QString> &pictures(Side side) const;
    int pictureCount(Side side) const { return static_cast<int>(pictures(side).size()); }
    // Reads the picture of item `item` (1-based) now: exactly the bytes on disk; empty
    // bytes when the file is gone, not a regular file, unreadable or over
    // PictureFile::kMaxBytes. Nothing for an item not in the list.
    std::optional<QByteArray> pickedPictureBytes(Side side, int item) const;

    // The thumbnail of item `item`: Pending (and nothing started) until wanted.
    ThumbnailCache::State thumbnail(Side side, int item, const QSize &box, bool stretch, QImage *image);
    // The items of a side to make thumbnails for: [firstShown, lastShown] first, then
    // the rest of [firstAround, lastAround], the rows after the screen before those above.
    void wantThumbnails(Side side, int firstShown, int lastShown, int firstAround, int lastAround, const QSize &box,
                        bool stretch);
    ThumbnailCache &thumbnails() { return m_thumbnails; }

Q_SIGNALS:
    // A side's picture list was emptied or refilled.
    void picturesChanged(MaterialLibrary::Side side);
    // Thumbnails were made; what is shown may have changed.
    void thumbnailsMade();

private:
    struct PictureSide
    {
        QList<QString> files;
        QString folder;
        // Raised by every load: a load that finds it changed after listing was
        // overtaken by a later one. Also the version of the list's thumbnails.
        quint64 generation = 0;
        // The side's last wish, kept while the other side's list asks for its own.
        QList<ThumbnailCache::Picture> wanted;
    };
    PictureSide &side(Side which) { return which == Side::Body ? m_body : m_face; }
    const PictureSide &side(Side which) const { return which == Side::Body ? m_body : m_face; }
    void loadPictures(Side which, const QString &folder);

    QString m_runDirectory;
    QList<QString> m_bodyCategoryNames;
    QList<QString> m_faceCategoryNames;
    int m_selectedBodyCategory = 0;
    QString m_savedBodyVariant;
    PictureSide m_body;
    PictureSide m_face;
    ThumbnailCache m_thumbnails;
};
