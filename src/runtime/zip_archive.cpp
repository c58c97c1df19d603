// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/zip_archive.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <memory>

namespace {

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
struct SourceFreer
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

ZipArchive::ReadResult refused(ZipArchive::Refusal refusal, const QString &detail = QString())
{
    ZipArchive::ReadResult result;
    result.refusal = refusal;
    result.detail = detail;
    return result;
}

}  // namespace

bool ZipArchive::safeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // "C:..." names a drive on some systems.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    const QList<QStringView> parts = QStringView(name).split(QLatin1Char('/'));
    for (const QStringView part : parts) {
        if (part == u"..")
            return false;
    }
    return true;
}

ZipArchive::ReadResult ZipArchive::readFile(const QString &path, const Limits &limits)
{
    const QFileInfo info(path);
    if (!info.exists())
        return refused(Refusal::Unreadable, path);
    if (!info.isFile())
        return refused(Refusal::NotAnArchive, path);
    if (info.size() > limits.maxArchiveBytes)
        return refused(Refusal::TooLarge, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(Refusal::Unreadable, path);
    // One byte more than allowed tells a file that grew since it was looked at.
    const QByteArray bytes = file.read(limits.maxArchiveBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(Refusal::Unreadable, path);
    if (bytes.size() > limits.maxArchiveBytes)
        return refused(Refusal::TooLarge, path);
    return read(bytes, limits);
}

ZipArchive::ReadResult ZipArchive::read(const QByteArray &archive, const Limits &limits)
{
    if (archive.size() > limits.maxArchiveBytes)
        return refused(Refusal::TooLarge);
    // libzip takes no bytes at all for an empty archive; a file is never that.
    if (archive.isEmpty())
        return refused(Refusal::NotAnArchive);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return refused(Refusal::NotAnArchive);
    }
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return refused(Refusal::NotAnArchive);
    }

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0)
        return refused(Refusal::NotAnArchive);
    if (count > limits.maxEntries)
        return refused(Refusal::TooLarge);

    ReadResult result;
    QSet<QString> seen;
    qint64 total = 0;
    // Names first: one unsafe name refuses the archive before anything is inflated.
    QList<QString> names;
    for (zip_int64_t index = 0; index < count; ++index) {
        const char *raw = zip_get_name(zip.get(), zip_uint64_t(index), ZIP_FL_ENC_GUESS);
        if (raw == nullptr)
            return refused(Refusal::NotAnArchive);
        const QString name = QString::fromUtf8(raw);
        if (!safeName(name) || seen.contains(name))
            return refused(Refusal::UnsafeName, name);
        seen.insert(name);
        names.append(name);
    }

    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (zip_int64_t index = 0; index < count; ++index) {
        const QString &name = names.at(index);
        if (name.endsWith(QLatin1Char('/')))
            continue;  // a folder entry holds nothing
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(index), 0, &stat) != 0)
            return refused(Refusal::Damaged, name);
        // The header's claim is a first, cheap check only; the count below is what holds.
        if ((stat.valid & ZIP_STAT_SIZE) != 0
            && (stat.size > zip_uint64_t(limits.maxEntryBytes) || qint64(stat.size) > limits.maxTotalBytes - total))
            return refused(Refusal::TooLarge, name);
        std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(zip.get(), zip_uint64_t(index), 0));
        if (!file)
            return refused(Refusal::Damaged, name);
        QByteArray bytes;
        if ((stat.valid & ZIP_STAT_SIZE) != 0)
            bytes.reserve(qsizetype(stat.size));
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), chunk.data(), zip_uint64_t(chunk.size()));
            if (got < 0)
                return refused(Refusal::Damaged, name);
            if (got == 0)
                break;
            if (bytes.size() + got > limits.maxEntryBytes || total + bytes.size() + got > limits.maxTotalBytes)
                return refused(Refusal::TooLarge, name);
            bytes.append(chunk.constData(), qsizetype(got));
        }
        total += bytes.size();
        result.entries.append(Entry{name, bytes, true});
    }
    return result;
}

QByteArray ZipArchive::write(const QList<Entry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        zip_error_fini(&error);
        return {};
    }
    // The archive takes a reference of its own; this one keeps the bytes after zip_close.
    zip_source_keep(buffer.get());
    zip_t *zip = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (zip == nullptr) {
        zip_source_free(buffer.get());  // the reference the archive would have taken
        return {};
    }
    for (const Entry &entry : entries) {
        // The entry's bytes stay alive (in `entries`) until zip_close has written them.
        zip_source_t *data = zip_source_buffer(zip, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        if (data == nullptr) {
            zip_discard(zip);
            return {};
        }
        const zip_int64_t index = zip_file_add(zip, entry.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            zip_discard(zip);
            return {};
        }
        zip_set_file_compression(zip, zip_uint64_t(index), entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 entry.compress ? 6 : 0);
        // A fixed time keeps the archive the same for the same entries.
        zip_file_set_mtime(zip, zip_uint64_t(index), 315532800 + 86400, 0);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return {};
    }

    QByteArray out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer.get(), &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0
        || zip_source_open(buffer.get()) != 0)
        return {};
    out.resize(qsizetype(stat.size));
    const zip_int64_t got = zip_source_read(buffer.get(), out.data(), stat.size);
    zip_source_close(buffer.get());
    if (got != zip_int64_t(stat.size))
        return {};
    return out;
}
