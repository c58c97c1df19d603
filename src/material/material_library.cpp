// SPDX-License-Identifier: GPL-3.0-or-later
#include "material/material_library.h"

#include "runtime/file_listing.h"
#include "runtime/picture_file.h"
#include "runtime/run_directory.h"

#include <QDir>

#include <utility>

// Keeps the category names and picture lists of two sides, body and face, as read from folders
// under the run directory, and passes thumbnail requests on to a cache. A load ends in
// loadPictures(), which empties the side's list, lists the folder and publishes the result through
// picturesChanged(), unless a later load of that side overtook it. Both sides share one
// ThumbnailCache, so wantThumbnails() hands it their wishes together. Callers count items from 1,
// the lists from 0.
MaterialLibrary::MaterialLibrary(QString runDirectory, qint64 thumbnailBudgetBytes, QObject *parent)
    : QObject(parent)
    , m_runDirectory(std::move(runDirectory))
    , m_thumbnails(thumbnailBudgetBytes)
{
    connect(&m_thumbnails, &ThumbnailCache::thumbnailsMade, this, &MaterialLibrary::thumbnailsMade);
}

MaterialLibrary::~MaterialLibrary() = default;

QString MaterialLibrary::bodyRoot() const
{
    return RunDirectory::join(m_runDirectory, QStringLiteral("/cache/body"));
}

QString MaterialLibrary::faceRoot() const
{
    return RunDirectory::join(m_runDirectory, QStringLiteral("/cache/face"));
}

QString MaterialLibrary::cacheRoot() const
{
    return RunDirectory::join(m_runDirectory, QStringLiteral("/cache"));
}

QList<QString> MaterialLibrary::pictureFolders() const
{
    QList<QString> folders;
    // QDir leaves hidden folders out unless asked, so a category whose name starts with a dot
    // counts here too.
    const QDir::Filters subfolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QDir body(bodyRoot());
    for (const QString &category : body.entryList(subfolders)) {
        // Both variant folders are named without a look at the disk, so a returned path may not
        // exist.
        folders.append(body.filePath(category + QLatin1Char('/') + kNoFace));
        folders.append(body.filePath(category + QLatin1Char('/') + kHaveFace));
    }
    const QDir face(faceRoot());
    for (const QString &category : face.entryList(subfolders))
        folders.append(face.filePath(category));
    return folders;
}

int MaterialLibrary::scanCategories(Side which)
{
    QList<QString> &names = which == Side::Body ? m_bodyCategoryNames : m_faceCategoryNames;
    names.clear();
    FileListing::listSubfolders(which == Side::Body ? bodyRoot() : faceRoot(), names);
    return static_cast<int>(names.size());
}

const QList<QString> &MaterialLibrary::categoryNames(Side which) const
{
    return which == Side::Body ? m_bodyCategoryNames : m_faceCategoryNames;
}

int MaterialLibrary::categoryCount(Side which) const
{
    return static_cast<int>(categoryNames(which).size());
}

void MaterialLibrary::loadBodyPictures(const QString &category, const QString &variant)
{
    const QString shownVariant = variant.isEmpty() ? kNoFace : variant;
    loadPictures(Side::Body, bodyRoot() + QLatin1Char('/') + category + QLatin1Char('/') + shownVariant);
}

void MaterialLibrary::loadFacePictures(const QString &category)
{
    loadPictures(Side::Face, faceRoot() + QLatin1Char('/') + category);
}

void MaterialLibrary::reloadShown(Side which)
{
    // A copy, because loadPictures() takes the path by reference and a load nested in its listing
    // may change this side's folder.
    const QString folder = side(which).folder;
    if (!folder.isEmpty())
        loadPictures(which, folder);
}

void MaterialLibrary::loadPictures(Side which, const QString &folder)
{
    PictureSide &target = side(which);
    // Taken before the listing, so an overtaken load can tell: if this load gets 5 and one nested
    // in it gets 6, this one finds 6 after listing and returns.
    const quint64 generation = ++target.generation;
    target.folder = folder;
    if (!target.files.isEmpty()) {
        target.files.clear();
        // The old wishes name files of the list just emptied, so they go with it.
        target.wanted.clear();
        Q_EMIT picturesChanged(which);
    }

    // Listing pumps events: another load of this side may run inside it.
    QList<QString> files;
    FileListing::listFiles(folder, kPicturePatterns, files, true);
    if (generation != target.generation)
        return;  // overtaken: the later load owns the list now

    target.files = std::move(files);
    target.wanted.clear();
    Q_EMIT picturesChanged(which);
}

const QList<QString> &MaterialLibrary::pictures(Side which) const
{
    return side(which).files;
}

std::optional<QByteArray> MaterialLibrary::pickedPictureBytes(Side which, int item) const
{
    const QList<QString> &files = pictures(which);
    if (item < 1 || item > files.size())
        return std::nullopt;
    return PictureFile::read(files.at(item - 1));
}

ThumbnailCache::State MaterialLibrary::thumbnail(Side which, int item, const QSize &box, bool stretch, QImage *image)
{
    const PictureSide &source = side(which);
    if (item < 1 || item > source.files.size())
        return ThumbnailCache::State::Empty;
    // The generation goes along with the path, so after a reload the same file is asked for under
    // a new number.
    return m_thumbnails.thumbnail({source.files.at(item - 1), source.generation}, box, stretch, image);
}

void MaterialLibrary::wantThumbnails(Side which, int firstShown, int lastShown, int firstAround, int lastAround,
                                     const QSize &box, bool stretch)
{
    PictureSide &target = side(which);
    const int count = static_cast<int>(target.files.size());
    firstShown = qMax(1, firstShown);
    lastShown = qMin(count, lastShown);
    // The outer range is widened to hold the shown one. With 20 files, 5 to 8 shown and 3 to 12
    // around, the order becomes 5 to 8, 9 to 12, then 4 and 3.
    firstAround = qMax(1, qMin(firstAround, firstShown));
    lastAround = qMin(count, qMax(lastAround, lastShown));
    QList<ThumbnailCache::Picture> wanted;
    // An empty list gives first 1 and last 0, so nothing is reserved or added.
    wanted.reserve(qMax(0, lastAround - firstAround + 1));
    const auto add = [&](int item) { wanted.append({target.files.at(item - 1), target.generation}); };
    for (int item = firstShown; item <= lastShown; ++item)
        add(item);
    for (int item = lastShown + 1; item <= lastAround; ++item)
        add(item);
    for (int item = firstShown - 1; item >= firstAround; --item)
        add(item);
    // The other side's list is painted too: its wishes stay until it paints again.
    const PictureSide &other = side(which == Side::Body ? Side::Face : Side::Body);
    // Copied before the move below empties the local list; this side's wishes stand ahead of the
    // other's.
    QList<ThumbnailCache::Picture> all = wanted;
    all.append(other.wanted);
    target.wanted = std::move(wanted);
    m_thumbnails.want(all, box, stretch);
}
