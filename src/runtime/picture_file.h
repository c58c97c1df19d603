// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Opening and reading a material file that the user may have put in the folders.
// A path can name anything by the time it is opened, whatever a listing said: it
// is opened without blocking (O_NONBLOCK), and only a regular file is read, so a
// FIFO, socket or device node never holds the program.
class PictureFile
{
public:
    // A material file larger than this is never read whole.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    // The whole file, or empty bytes when it is gone, not a regular file, unreadable
    // or larger than kMaxBytes.
    static QByteArray read(const QString &path);
    // Opens `file` (not yet open) read-only on the regular file at `path`; false,
    // with `file` closed, when it is anything else or cannot be opened.
    static bool open(const QString &path, QFile &file);
};
