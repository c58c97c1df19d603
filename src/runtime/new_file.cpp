// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/new_file.h"

#include "runtime/file_listing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes every byte to the open descriptor; false on any error.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, at, static_cast<size_t>(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += done;
        left -= done;
    }
    return true;
}

int lockNoWait(int fd, int how)
{
    int result = 0;
    do {
        result = ::flock(fd, how);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The file system does not offer this way of publishing a name at all (as
// opposed to refusing this one name).
bool notOffered(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM
        || error == EMLINK;
}

const QRegularExpression &stagingPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\.saving-([1-9][0-9]{0,9})-[0-9a-f]{16}\\.tmp$"));
    return pattern;
}

// The names of the staging files this process has made and not yet removed
// or published. A sweep (on any thread) leaves them alone: on a file system
// without locks nothing else tells this run's own files from those of an
// earlier run that had the same process number.
class OwnStaging
{
public:
    static void add(const QString &name)
    {
        const QMutexLocker locker(&mutex());
        names().insert(name);
    }
    static void remove(const QString &name)
    {
        const QMutexLocker locker(&mutex());
        names().remove(name);
    }
    static bool contains(const QString &name)
    {
        const QMutexLocker locker(&mutex());
        return names().contains(name);
    }

private:
    static QMutex &mutex()
    {
        static QMutex shared;
        return shared;
    }
    static QSet<QString> &names()
    {
        static QSet<QString> shared;
        return shared;
    }
};

// The staging file: created exclusively, locked while it lives, filled once.
class Staging
{
public:
    Staging(const QDir &dir, const QByteArray &bytes)
        : m_name(QStringLiteral(".saving-%1-%2.tmp")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')))
    {
        m_path = QFile::encodeName(dir.filePath(m_name));
        // Known as this run's before it exists, so no sweep ever sees it unknown.
        OwnStaging::add(m_name);
        m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0) {
            OwnStaging::remove(m_name);
            return;
        }
        // Held until the file is published or removed: a later start tells a
        // live writer's file from one left by a run that is gone. A file system
        // without locks still works; the process check then decides alone.
        lockNoWait(m_fd, LOCK_EX | LOCK_NB);
        const bool written = writeAll(m_fd, bytes);
        if (!written) {
            discard();
            return;
        }
        m_ready = true;
    }
    ~Staging() { discard(); }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    bool ready() const { return m_ready; }
    const QByteArray &path() const { return m_path; }
    bool flush() const { return m_fd >= 0 && ::fsync(m_fd) == 0; }
    // The name now belongs to the published file (rename) or is to go (link).
    void published(bool nameMoved)
    {
        if (nameMoved)
            m_path.clear();
        discard();
    }

private:
    void discard()
    {
        if (!m_path.isEmpty() && m_fd >= 0)
            ::unlink(m_path.constData());
        if (m_fd >= 0) {
            ::close(m_fd);  // releases the lock, after the name is gone
            OwnStaging::remove(m_name);
        }
        m_fd = -1;
        m_ready = false;
    }

    QString m_name;
    QByteArray m_path;
    int m_fd = -1;
    bool m_ready = false;
};

// An flock on the folder, for the plain-rename way: taken on first use, held
// until the write ends.
class FolderLock
{
public:
    explicit FolderLock(QByteArray folder)
        : m_folder(std::move(folder))
    {
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    void take()
    {
        if (m_fd >= 0)
            return;
        m_fd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            lockNoWait(m_fd, LOCK_EX);  // best effort: no lock, still the name is checked just before
    }

private:
    QByteArray m_folder;
    int m_fd = -1;
};

enum class Way { NoReplaceRename, Link, CheckedRename };

}  // namespace

QString NewFile::write(const QString &folder, const QByteArray &bytes, const NameSource &names)
{
    const QDir dir(folder);
    Staging staging(dir, bytes);
    if (!staging.ready())
        return {};
    FolderLock folderLock(QFile::encodeName(dir.path()));

    Way way = Way::NoReplaceRename;
    QString name = names(QString());
    while (!name.isEmpty()) {
        const QString path = dir.filePath(name);
        const QByteArray target = QFile::encodeName(path);
        int error = 0;
        switch (way) {
        case Way::NoReplaceRename:
            if (::renameat2(AT_FDCWD, staging.path().constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
                == 0) {
                staging.published(true);
                return path;
            }
            error = errno;
            if (notOffered(error) && error != EPERM) {
                way = Way::Link;
                continue;  // the same name, the next way
            }
            break;
        case Way::Link:
            if (::link(staging.path().constData(), target.constData()) == 0) {
                staging.published(false);
                return path;
            }
            error = errno;
            if (notOffered(error)) {
                way = Way::CheckedRename;
                continue;
            }
            break;
        case Way::CheckedRename:
            folderLock.take();
            if (nameTaken(folder, name)) {
                error = EEXIST;
                break;
            }
            if (::rename(staging.path().constData(), target.constData()) == 0) {
                staging.published(true);
                return path;
            }
            error = errno;
            break;
        }
        if (error != EEXIST)
            return {};  // the folder cannot take the file
        name = names(name);
    }
    return {};
}

bool NewFile::nameTaken(const QString &folder, const QString &name)
{
    const QFileInfo info(QDir(folder).filePath(name));
    return info.exists() || info.isSymLink();
}

int NewFile::nextNumber(const QString &folder, const QString &suffix)
{
    QList<QString> names;
    const int count = FileListing::listFiles(folder, QLatin1Char('*') + suffix, names, false);
    QSet<QString> takenLower;
    for (const QString &name : names)
        takenLower.insert(name.toLower());
    int number = count + 1;
    while (number < std::numeric_limits<int>::max()) {
        const QString name = QString::number(number) + suffix;
        if (!takenLower.contains(name.toLower()) && !nameTaken(folder, name))
            break;
        ++number;
    }
    return number;
}

QString NewFile::writeNumbered(const QString &folder, const QByteArray &bytes, const QString &suffix)
{
    int number = 0;
    return write(folder, bytes, [&](const QString &lost) {
        number = lost.isEmpty() ? nextNumber(folder, suffix) : number + 1;
        while (number < std::numeric_limits<int>::max() && nameTaken(folder, QString::number(number) + suffix))
            ++number;
        return number < std::numeric_limits<int>::max() ? QString::number(number) + suffix : QString();
    });
}

bool NewFile::isStagingName(const QString &name)
{
    return stagingPattern().match(name).hasMatch();
}

int NewFile::removeStaleStaging(const QString &folder)
{
    const QByteArray encodedFolder = QFile::encodeName(folder);
    DIR *listing = ::opendir(encodedFolder.constData());
    if (listing == nullptr)
        return 0;
    const qint64 ownPid = QCoreApplication::applicationPid();
    int removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = stagingPattern().match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid == ownPid && OwnStaging::contains(name))
            continue;  // this run is writing it
        if (pid != ownPid && pid <= std::numeric_limits<pid_t>::max()
            && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            continue;  // its writer may still be at work
        const int fd = ::openat(dirfd(listing), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info
        {
        };
        const bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
            && (lockNoWait(fd, LOCK_EX | LOCK_NB) == 0 || errno == ENOLCK || errno == EOPNOTSUPP);
        if (stale && ::unlinkat(dirfd(listing), entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

bool NewFile::replace(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        return false;
    Staging staging(target.dir(), bytes);
    // Flushed before the rename: after a power cut the name holds old or new bytes, not an empty file.
    if (!staging.ready() || !staging.flush()
        || ::rename(staging.path().constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    staging.published(true);
    return true;
}
