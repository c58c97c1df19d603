// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

// The small pictures the picker lists show, made off the user-interface thread and
// kept within a fixed memory budget.
//
// A thumbnail is decoded straight to the size it is drawn at (the full-size
// picture exists only for a moment inside a worker) and is known by the file's
// path and a version together with that size; the library gives every load its
// own version, so a file changed since the last load is made afresh. Only what was last asked for is made: want()
// replaces the waiting requests, so scrolling past a thousand rows starts no thousand decodes. The cache drops the
// least recently shown thumbnails first once the budget is spent. A file that is not a whole picture (damaged, cut off,
// too large, gone, not a regular file) gets an empty entry, so it is not tried again at every paint.
//
// Used from the user-interface thread only; the workers touch nothing of it but
// post their results back to it.
class ThumbnailCache : public QObject
{
    Q_OBJECT
public:
    enum class State { Pending, Ready, Empty };
    struct Picture
    {
        QString path;
        quint64 version = 0;
    };
    static constexpr qint64 kDefaultBudgetBytes = 24 * 1024 * 1024;

    explicit ThumbnailCache(qint64 budgetBytes = kDefaultBudgetBytes, QObject *parent = nullptr);
    ~ThumbnailCache() override;

    // What is known of the thumbnail of `picture` for a box of `box` pixels (filled when
    // `stretch`, else fitted with the aspect kept); Ready sets `image`. Counts as
    // showing it. Starts nothing: a thumbnail not cached is Pending until wanted.
    State thumbnail(const Picture &picture, const QSize &box, bool stretch, QImage *image);
    // The thumbnails to make next, most wanted first; those not yet started from an
    // earlier call are forgotten.
    void want(const QList<Picture> &pictures, const QSize &box, bool stretch);

    // Blocks until every started and waiting thumbnail is made and delivered (tests
    // and benchmarks only: it runs the event loop).
    void waitForIdle();
    qint64 usedBytes() const { return m_cache.totalCost(); }
    qint64 budgetBytes() const { return m_cache.maxCost(); }
    int cachedCount() const { return static_cast<int>(m_cache.count()); }
    // How many thumbnails are made at once at most (one a processor, less one).
    int workerCount() const { return m_pool.maxThreadCount(); }

    // The work of one thumbnail: a null image when the file is not a whole picture
    // of a size that can be decoded; of an animation, its first frame. Safe on any thread; never reads a file larger
    // than PictureFile::kMaxBytes, never opens anything but a regular file.
    static QImage decode(const QString &path, const QSize &box, bool stretch);

Q_SIGNALS:
    // One or more thumbnails became Ready or Empty.
    void thumbnailsMade();

private:
    struct Entry
    {
        QImage image;  // null: Empty
    };
    struct Job
    {
        QString key;
        QString path;
        QSize box;
        bool stretch = false;
    };
    static QString keyOf(const Picture &picture, const QSize &box, bool stretch);
    void startWaiting();
    void finished(const QString &key, const QImage &image);

    QCache<QString, Entry> m_cache;
    QList<Job> m_waiting;
    QSet<QString> m_running;
    QThreadPool m_pool;
};
