// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A ZIP archive held in memory: written whole from a list of entries, or read
// whole into one, with limits that a hostile archive cannot get past.
//
// Reading never trusts what the archive says about itself: every entry is
// inflated in pieces and counted as it comes out, so an entry that claims to be
// small and unpacks to gigabytes (a ZIP bomb) is stopped at the limit, and the
// unpacked total of all entries is capped as well. Names with a ".." part, an
// absolute path, a drive letter or a backslash are refused, as are two entries
// of the same name. Nothing is ever written to disk while reading.
class ZipArchive
{
public:
    struct Entry
    {
        QString name;  // "a/b.png": relative, '/' between parts
        QByteArray bytes;
        // Stored as they are when false (pictures that are compressed already),
        // deflated otherwise.
        bool compress = true;
    };

    struct Limits
    {
        qint64 maxArchiveBytes = qint64(512) * 1024 * 1024;
        qint64 maxEntryBytes = qint64(64) * 1024 * 1024;
        qint64 maxTotalBytes = qint64(512) * 1024 * 1024;
        int maxEntries = 4096;
    };

    enum class Refusal {
        None,
        NotAnArchive,  // not a ZIP at all, or its directory is damaged
        UnsafeName,    // "..", an absolute path, a drive letter, a backslash, an empty or doubled name
        TooLarge,      // over one of the limits (the archive, an entry, the total, the entry count)
        Damaged,       // an entry that does not inflate, or whose checksum is wrong
        Unreadable,    // the file cannot be opened or read
    };

    struct ReadResult
    {
        QList<Entry> entries;  // in the archive's order; empty when refused
        Refusal refusal = Refusal::None;
        QString detail;  // the entry the refusal is about, when there is one
        bool ok() const { return refusal == Refusal::None; }
    };

    static ReadResult read(const QByteArray &archive, const Limits &limits);
    static ReadResult read(const QByteArray &archive) { return read(archive, Limits()); }
    // Reads a file of at most limits.maxArchiveBytes (a FIFO or device is refused, never waited on).
    static ReadResult readFile(const QString &path, const Limits &limits);
    static ReadResult readFile(const QString &path) { return readFile(path, Limits()); }

    // The archive's bytes; empty when it could not be made. The same entries
    // always make the same bytes.
    static QByteArray write(const QList<Entry> &entries);
    // The deflate level (libdeflate's, 1-12) entries that are compressed are packed at.
    static constexpr int kDeflateLevel = 6;

    // Whether a name may appear in an archive we read.
    static bool safeName(const QString &name);
};
