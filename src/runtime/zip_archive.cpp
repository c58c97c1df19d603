// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/zip_archive.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <libdeflate.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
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

namespace {

void putLe16(uchar *at, quint32 value)
{
    at[0] = uchar(value & 0xFF);
    at[1] = uchar((value >> 8) & 0xFF);
}

void putLe32(uchar *at, quint32 value)
{
    putLe16(at, value & 0xFFFF);
    putLe16(at + 2, value >> 16);
}

struct CompressorFreer
{
    void operator()(libdeflate_compressor *compressor) const { libdeflate_free_compressor(compressor); }
};

// One entry as it goes into the archive: its name, its bytes as stored
// (deflated, or the entry's own bytes), and what the headers say of them.
struct Packed
{
    QByteArray name;
    QByteArray deflated;  // empty for a stored entry
    const QByteArray *original = nullptr;
    quint32 crc = 0;
    bool compressed = false;
    quint32 offset = 0;    // of the local header
    qsizetype packed = 0;  // the bytes as stored
    const char *data() const { return compressed ? deflated.constData() : original->constData(); }
    qsizetype size() const { return packed; }
};

constexpr qsizetype kLocalHeader = 30;
constexpr qsizetype kCentralHeader = 46;
constexpr qsizetype kEndRecord = 22;
constexpr quint32 kFlagUtf8 = 0x0800;
constexpr quint32 kVersionNeeded = 20;  // 2.0: deflate
constexpr quint32 kMethodStore = 0;
constexpr quint32 kMethodDeflate = 8;
// A fixed time (1980-01-02 00:00, MS-DOS form) keeps the archive the same for the same entries.
constexpr quint32 kDosTime = 0;
constexpr quint32 kDosDate = (0 << 9) | (1 << 5) | 2;

// The fields a local header and its central directory record share, from "version needed" on.
void putCommon(uchar *at, const Packed &entry)
{
    putLe16(at, kVersionNeeded);
    putLe16(at + 2, kFlagUtf8);
    putLe16(at + 4, entry.compressed ? kMethodDeflate : kMethodStore);
    putLe16(at + 6, kDosTime);
    putLe16(at + 8, kDosDate);
    putLe32(at + 10, entry.crc);
    putLe32(at + 14, quint32(entry.size()));
    putLe32(at + 18, quint32(entry.original->size()));
    putLe16(at + 22, quint32(entry.name.size()));
    putLe16(at + 24, 0);  // no extra field
}

}  // namespace

// Written here rather than through libzip: the archive is made in one buffer of
// its final size, each entry's bytes copied once, checksummed and deflated by
// libdeflate. Plain ZIP (no ZIP64): an archive past 4 GiB or 65535 entries is not made.
QByteArray ZipArchive::write(const QList<Entry> &entries)
{
    if (entries.size() > 0xFFFF)
        return {};
    try {
        std::unique_ptr<libdeflate_compressor, CompressorFreer> compressor;
        std::vector<Packed> packed;
        packed.reserve(size_t(entries.size()));
        qint64 total = kEndRecord;
        for (const Entry &entry : entries) {
            Packed one;
            one.name = entry.name.toUtf8();
            one.original = &entry.bytes;
            if (one.name.isEmpty() || one.name.size() > 0xFFFF)
                return {};
            one.crc = quint32(libdeflate_crc32(0, entry.bytes.constData(), size_t(entry.bytes.size())));
            if (entry.compress) {
                if (!compressor)
                    compressor.reset(libdeflate_alloc_compressor(kDeflateLevel));
                if (!compressor)
                    return {};
                const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size_t(entry.bytes.size()));
                one.deflated.resize(qsizetype(bound));
                const size_t made = libdeflate_deflate_compress(compressor.get(), entry.bytes.constData(),
                                                                size_t(entry.bytes.size()), one.deflated.data(), bound);
                if (made == 0)
                    return {};
                one.deflated.truncate(qsizetype(made));
                one.compressed = true;
            }
            one.packed = one.compressed ? one.deflated.size() : entry.bytes.size();
            if (entry.bytes.size() > qint64(0xFFFFFFFE) || one.size() > qint64(0xFFFFFFFE))
                return {};
            total += kLocalHeader + kCentralHeader + 2 * one.name.size() + one.size();
            packed.push_back(std::move(one));
        }
        if (total > qint64(0xFFFFFFFE))
            return {};

        QByteArray out(qsizetype(total), Qt::Uninitialized);
        auto *at = reinterpret_cast<uchar *>(out.data());
        quint32 offset = 0;
        for (Packed &entry : packed) {
            entry.offset = offset;
            putLe32(at, 0x04034b50);
            putCommon(at + 4, entry);
            std::memcpy(at + kLocalHeader, entry.name.constData(), size_t(entry.name.size()));
            if (entry.size() > 0)
                std::memcpy(at + kLocalHeader + entry.name.size(), entry.data(), size_t(entry.size()));
            const qsizetype length = kLocalHeader + entry.name.size() + entry.size();
            at += length;
            offset += quint32(length);
            entry.deflated = QByteArray();  // copied; no need to hold it twice
        }
        const quint32 directory = offset;
        for (const Packed &entry : packed) {
            putLe32(at, 0x02014b50);
            putLe16(at + 4, kVersionNeeded);  // made by: MS-DOS attributes, version 2.0
            putCommon(at + 6, entry);
            putLe16(at + 32, 0);  // no comment
            putLe16(at + 34, 0);  // disk 0
            putLe16(at + 36, 0);  // internal attributes
            putLe32(at + 38, 0);  // external attributes
            putLe32(at + 42, entry.offset);
            std::memcpy(at + kCentralHeader, entry.name.constData(), size_t(entry.name.size()));
            at += kCentralHeader + entry.name.size();
        }
        const auto directorySize = quint32(at - reinterpret_cast<const uchar *>(out.constData())) - directory;
        putLe32(at, 0x06054b50);
        putLe16(at + 4, 0);  // this disk
        putLe16(at + 6, 0);  // the directory's disk
        putLe16(at + 8, quint32(packed.size()));
        putLe16(at + 10, quint32(packed.size()));
        putLe32(at + 12, directorySize);
        putLe32(at + 16, directory);
        putLe16(at + 20, 0);  // no comment
        return out;
    } catch (const std::bad_alloc &) {
        return {};
    }
}
