// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/picture_file.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The path is opened first and judged afterwards through the descriptor already held, so swapping
// the file in between cannot change what was checked; read() takes its bytes only through this
// route.
bool PictureFile::open(const QString &path, QFile &file)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // Reading a regular file never waits on a writer, so the flag can stay.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // From here `file` owns the descriptor and closes it.
    return true;
}

QByteArray PictureFile::read(const QString &path)
{
    QFile file;
    if (!open(path, file))
        return {};
    if (file.size() > kMaxBytes)
        return {};
    // The cap still holds if the file grows after the size check.
    QByteArray bytes = file.read(kMaxBytes);
    return bytes;
}
