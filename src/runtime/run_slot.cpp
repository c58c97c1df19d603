// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/run_slot.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLockSuffix = QStringLiteral(".lock");

// Opens and locks `path` without waiting; -1 when it is missing or another holds it.
int lockExisting(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // The name may have been removed (by the run that cleared it) between open and lock.
    if (!QFileInfo::exists(path)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

RunSlot::RunSlot(const QString &folder, const QString &suffix)
    : m_folder(folder)
    , m_suffix(suffix)
{
    if (!QDir().mkpath(folder))
        return;
    const QDir dir(folder);
    for (int attempt = 0; attempt < 8 && m_lockFd < 0; ++attempt) {
        const QString name = QStringLiteral("run-%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        // Locked under a hidden name first and only then given its name: a run
        // looking for slots left behind never sees the lock file unlocked.
        const QString staging = dir.filePath(QLatin1Char('.') + name + QStringLiteral(".new"));
        const QByteArray stagingName = QFile::encodeName(staging);
        const int fd = ::open(stagingName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        const QString lockPath = dir.filePath(name + kLockSuffix);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || QFileInfo::exists(lockPath)
            || ::rename(stagingName.constData(), QFile::encodeName(lockPath).constData()) != 0) {
            ::unlink(stagingName.constData());
            ::close(fd);
            continue;
        }
        m_lockFd = fd;
        m_lockPath = lockPath;
        m_dataPath = dir.filePath(name + suffix);
    }
}

RunSlot::~RunSlot()
{
    release();
}

bool RunSlot::adoptLeftBehind()
{
    if (!claimed())
        return false;
    const QDir dir(m_folder);
    const QStringList locks = dir.entryList({QLatin1Char('*') + kLockSuffix}, QDir::Files | QDir::Hidden);
    QString newestLock;
    QString newestData;
    int newestFd = -1;
    QDateTime newestTime;
    for (const QString &lockName : locks) {
        const QString lockPath = dir.filePath(lockName);
        if (lockPath == m_lockPath)
            continue;
        const int fd = lockExisting(lockPath);
        if (fd < 0)
            continue;  // a live run's
        const QString data = dir.filePath(lockName.chopped(kLockSuffix.size()) + m_suffix);
        const QByteArray dataName = QFile::encodeName(data);
        struct stat status
        {
        };
        const bool present = ::lstat(dataName.constData(), &status) == 0;
        if (!present || !S_ISREG(status.st_mode)) {
            // Left behind before it held anything, or holding what no run
            // writes (a folder, a link): cleared while it is held. Moved into
            // this slot it would stand where this run's file is to be
            // written, and so in every run after. A folder with something in
            // it stays (never read: it has no lock any more).
            if (present)
                S_ISDIR(status.st_mode) ? ::rmdir(dataName.constData()) : ::unlink(dataName.constData());
            ::unlink(QFile::encodeName(lockPath).constData());
            ::close(fd);
            continue;
        }
        const QFileInfo info(data);
        if (newestFd < 0 || info.lastModified() > newestTime) {
            if (newestFd >= 0)
                ::close(newestFd);
            newestFd = fd;
            newestLock = lockPath;
            newestData = data;
            newestTime = info.lastModified();
        } else {
            ::close(fd);
        }
    }
    if (newestFd < 0)
        return false;
    const bool moved =
        ::rename(QFile::encodeName(newestData).constData(), QFile::encodeName(m_dataPath).constData()) == 0;
    if (moved)
        ::unlink(QFile::encodeName(newestLock).constData());
    ::close(newestFd);
    return moved;
}

void RunSlot::release()
{
    if (!claimed())
        return;
    // Data first: a lock file without data is cleared by the next run, data without its lock is never read.
    ::unlink(QFile::encodeName(m_dataPath).constData());
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_lockFd);
    m_lockFd = -1;
    m_dataPath.clear();
    m_lockPath.clear();
}
