#include "runtime/new_file.h"

#include "runtime/file_listing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <limits>

#include <fcntl.h>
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

// Creates a file that did not exist (O_EXCL) and fills it; on failure nothing
// of it is left behind. errno tells EEXIST apart from other failures.
bool createExclusive(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    const int savedErrno = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.constData());
        errno = written ? EIO : savedErrno;
        return false;
    }
    return true;
}

// A hidden name beside the target, no other writer's.
QByteArray stagingPath(const QDir &dir)
{
    return QFile::encodeName(
        dir.filePath(QStringLiteral(".saving-%1-%2.tmp")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))));
}

}  // namespace

QString NewFile::write(const QString &folder, const QByteArray &bytes, const NameSource &names)
{
    const QDir dir(folder);
    const QByteArray staging = stagingPath(dir);
    bool linkable = createExclusive(staging, bytes);

    QString result;
    QString name = names(QString());
    while (!name.isEmpty()) {
        const QString path = dir.filePath(name);
        const QByteArray target = QFile::encodeName(path);
        bool claimed = false;
        if (linkable) {
            // link() claims the name atomically and fails when it exists.
            claimed = ::link(staging.constData(), target.constData()) == 0;
            if (!claimed && errno != EEXIST) {
                // No hard links here (some removable and network file systems):
                // create the name exclusively and write into it instead.
                linkable = false;
                claimed = createExclusive(target, bytes);
            }
        } else {
            claimed = createExclusive(target, bytes);
        }
        if (claimed) {
            result = path;
            break;
        }
        if (errno != EEXIST)
            break;  // the folder cannot take the file
        name = names(name);
    }
    ::unlink(staging.constData());
    return result;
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

bool NewFile::replace(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        return false;
    const QByteArray staging = stagingPath(target.dir());
    const int fd = ::open(staging.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Flushed before the rename: after a power cut the name holds old or new bytes, not an empty file.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(staging.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(staging.constData());
        return false;
    }
    return true;
}
