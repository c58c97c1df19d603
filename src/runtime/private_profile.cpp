// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/private_profile.h"

#include "runtime/picture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <limits>
#include <sys/mman.h>

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr qsizetype kBomSize = 3;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// A half-open byte range [begin, end) of the file.
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;

    qsizetype size() const { return end - begin; }
    bool isEmpty() const { return end <= begin; }
};

Span trimmed(const char *data, Span span)
{
    while (span.begin < span.end && isBlank(data[span.begin]))
        ++span.begin;
    while (span.end > span.begin && isBlank(data[span.end - 1]))
        --span.end;
    return span;
}

bool isAscii(const char *data, Span span)
{
    for (qsizetype i = span.begin; i < span.end; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

// One parse of the file: the lines of the wanted section and the wanted key,
// found in a single pass over the bytes. Lines end at CR LF, LF or a lone CR;
// no line's content holds a CR or LF.
class ProfileScan
{
public:
    struct Result
    {
        bool sectionFound = false;
        Span key;      // the key's line (content only), when found
        Span keyName;  // its key name, trimmed
        bool keyFound = false;
        qsizetype afterLastEntry = -1;       // end of the last non-blank line of the section, line break included
        qsizetype lastEntryContentEnd = -1;  // end of that line's content
    };

    ProfileScan(const QByteArray &data, qsizetype start, const QString &section, const QString &key)
        : m_data(data.constData())
        , m_size(data.size())
        , m_start(start)
        , m_section(section)
        , m_key(key)
        , m_sectionBytes(encode(section))
        , m_keyBytes(encode(key))
    {
    }

    Result run()
    {
        Result result;
        qsizetype pos = m_start;
        while (pos < m_size) {
            Span line{pos, pos};
            while (line.end < m_size && !isLineBreak(m_data[line.end]))
                ++line.end;
            qsizetype next = line.end;
            if (next < m_size) {
                next += (m_data[next] == '\r' && next + 1 < m_size && m_data[next + 1] == '\n') ? 2 : 1;
            }
            pos = next;

            const Span content = trimmed(m_data, line);
            if (!content.isEmpty() && m_data[content.begin] == '[') {
                if (result.sectionFound)
                    break;  // the next section starts
                if (matches(sectionName(content), m_sectionBytes, m_section)) {
                    result.sectionFound = true;
                    result.afterLastEntry = next;
                    result.lastEntryContentEnd = line.end;
                }
                continue;
            }
            if (!result.sectionFound)
                continue;
            if (!content.isEmpty()) {
                result.afterLastEntry = next;
                result.lastEntryContentEnd = line.end;
            }
            if (!result.keyFound) {
                const void *eq = std::memchr(m_data + line.begin, '=', static_cast<size_t>(line.size()));
                if (eq != nullptr) {
                    const qsizetype at = static_cast<const char *>(eq) - m_data;
                    const Span name = trimmed(m_data, Span{line.begin, at});
                    if (matches(name, m_keyBytes, m_key)) {
                        result.keyFound = true;
                        result.key = line;
                        result.keyName = name;
                    }
                }
            }
        }
        return result;
    }

    QString decode(const char *bytes, qsizetype size)
    {
        m_decoder.resetState();
        return m_decoder.decode(QByteArrayView(bytes, size));
    }

private:
    static QByteArray encode(const QString &text)
    {
        QStringEncoder encoder("GBK");
        return encoder(text);
    }

    Span sectionName(Span content) const
    {
        // content starts with '['; the name runs to the first ']' or the line's end.
        const qsizetype from = content.begin + 1;
        const void *close = std::memchr(m_data + from, ']', static_cast<size_t>(content.end - from));
        const qsizetype to = close != nullptr ? static_cast<const char *>(close) - m_data : content.end;
        return trimmed(m_data, Span{from, to});
    }

    // Names compare case-insensitively as text; pure ASCII needs no decoding.
    bool matches(Span stored, const QByteArray &wantedBytes, const QString &wanted)
    {
        if (isAscii(m_data, stored) && isAscii(wantedBytes.constData(), Span{0, wantedBytes.size()})) {
            return stored.size() == wantedBytes.size()
                && qstrnicmp(m_data + stored.begin, wantedBytes.constData(), stored.size()) == 0;
        }
        return QString::compare(decode(m_data + stored.begin, stored.size()), wanted, Qt::CaseInsensitive) == 0;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_start;
    QString m_section;
    QString m_key;
    QByteArray m_sectionBytes;
    QByteArray m_keyBytes;
    QStringDecoder m_decoder{"GBK"};
};

qsizetype bomSize(const QByteArray &data)
{
    return data.startsWith(QByteArrayView(kBom, kBomSize)) ? kBomSize : 0;
}

// The value part of a "key=value" line: blanks and one pair of matching quotes removed.
Span valueOf(const char *data, Span line)
{
    const auto *eq = static_cast<const char *>(std::memchr(data + line.begin, '=', static_cast<size_t>(line.size())));
    Span value = trimmed(data, Span{eq - data + 1, line.end});
    if (value.size() >= 2) {
        const char first = data[value.begin];
        if ((first == '"' || first == '\'') && data[value.end - 1] == first) {
            ++value.begin;
            --value.end;
        }
    }
    return value;
}

// At most limit bytes, never ending inside a double-byte character.
qsizetype clip936(const char *bytes, qsizetype size, qsizetype limit)
{
    if (size <= limit)
        return size;
    qsizetype i = 0;
    while (i < limit) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const qsizetype step = (c >= 0x81 && c <= 0xFE && i + 1 < size) ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

// The whole file, read once into one buffer of its size. A large buffer is
// taken straight from the kernel in a form it may back with huge pages: the
// first touch of fresh memory, not the scan, dominates the time of a large
// file otherwise. (The file itself is not mapped: a file cut short by another
// program while it is mapped would end this one.)
class FileBytes
{
public:
    // Empty bytes for a file that is not open. A file over `limit` bytes, also
    // one that grows past it while it is read, is not taken (tooLarge()).
    FileBytes(QFile &file, qint64 limit)
    {
        if (!file.isOpen())
            return;
        const qint64 size = file.size();
        if (size > limit) {
            m_tooLarge = true;
            return;
        }
        if (size < kLargeBytes) {
            readBounded(file, limit);
            return;
        }
        const auto length = static_cast<size_t>(size);
        void *memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            readBounded(file, limit);
            return;
        }
        m_memory = memory;
        m_length = length;
        ::madvise(memory, length, MADV_HUGEPAGE);  // a hint; failure is harmless
        const qint64 got = file.read(static_cast<char *>(memory), size);
        if (got == size && file.atEnd()) {
            m_bytes = QByteArray::fromRawData(static_cast<const char *>(memory), static_cast<qsizetype>(size));
            return;
        }
        // The file changed while it was read: take it as it is now.
        file.seek(0);
        readBounded(file, limit);
    }
    ~FileBytes()
    {
        m_bytes.clear();
        if (m_memory != nullptr)
            ::munmap(m_memory, m_length);
    }
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    const QByteArray &bytes() const { return m_bytes; }
    bool tooLarge() const { return m_tooLarge; }

private:
    static constexpr qint64 kLargeBytes = qint64(4) * 1024 * 1024;

    // At most limit + 1 bytes, enough to tell a file over the limit.
    void readBounded(QFile &file, qint64 limit)
    {
        QByteArray bytes;
        char chunk[65536];
        while (bytes.size() <= limit) {
            const qint64 got = file.read(chunk, static_cast<qint64>(sizeof chunk));
            if (got <= 0)
                break;
            bytes.append(chunk, static_cast<qsizetype>(got));
        }
        if (bytes.size() > limit) {
            m_tooLarge = true;
            return;
        }
        m_bytes = bytes;
    }

    void *m_memory = nullptr;
    size_t m_length = 0;
    QByteArray m_bytes;
    bool m_tooLarge = false;
};

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

}  // namespace

QString PrivateProfile::trimFront(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() <= 32)
        ++i;
    return text.mid(i);
}

QString PrivateProfile::firstLine(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) != u'\r' && text.at(i) != u'\n')
        ++i;
    return text.left(i);
}

QString PrivateProfile::read(const QString &path, const QString &section, const QString &key)
{
    const QString p = trimFront(path);
    const QString s = trimFront(section);
    const QString k = trimFront(key);
    if (p.isEmpty() || s.isEmpty() || k.isEmpty())
        return {};

    QFile file;
    if (!PictureFile::open(p, file))
        return {};
    const FileBytes contents(file, kMaxFileBytes);
    if (contents.tooLarge())
        return {};
    const QByteArray &data = contents.bytes();
    ProfileScan scan(data, bomSize(data), s, k);
    const ProfileScan::Result found = scan.run();
    if (!found.keyFound)
        return {};
    const Span value = valueOf(data.constData(), found.key);
    const char *bytes = data.constData() + value.begin;
    return scan.decode(bytes, clip936(bytes, value.size(), kReadBufferSize - 1));
}

void PrivateProfile::write(const QString &path, const QString &section, const QString &key, const QString &value)
{
    const QString p = trimFront(path);
    const QString s = trimFront(section);
    const QString k = trimFront(key);
    if (p.isEmpty() || s.isEmpty() || k.isEmpty() || holdsLineBreak(s) || holdsLineBreak(k))
        return;
    const QFileInfo info(p);
    if (info.isDir() || !info.absoluteDir().exists())
        return;  // never create folders

    // Something there that is not a regular file, cannot be read or is too
    // large is left as it is: never clobber what we cannot see.
    QFile in;
    if (info.exists() && !PictureFile::open(p, in))
        return;
    const FileBytes contents(in, kMaxFileBytes);
    if (contents.tooLarge())
        return;
    const QByteArray &data = contents.bytes();

    QStringEncoder encoder("GBK");
    const QByteArray valueBytes = encoder(firstLine(value));
    const QByteArray crlf("\r\n");
    const ProfileScan::Result found = ProfileScan(data, bomSize(data), s, k).run();
    const char *bytes = data.constData();

    // The new file is the old bytes with one range replaced or one insertion:
    // every other byte, line ends included, stays as it was.
    QByteArray added;
    qsizetype keepUpTo = data.size();  // old bytes before the change
    qsizetype resumeAt = data.size();  // old bytes after it
    if (found.keyFound) {
        keepUpTo = found.key.begin;
        resumeAt = found.key.end;
        added = QByteArray(bytes + found.keyName.begin, found.keyName.size()) + '=' + valueBytes;
        if (found.key.end == data.size())
            added += crlf;
    } else if (found.sectionFound) {
        keepUpTo = resumeAt = found.afterLastEntry;
        if (found.afterLastEntry == found.lastEntryContentEnd)
            added += crlf;  // the section's last line had no line break
        added += encoder(k) + '=' + valueBytes + crlf;
    } else {
        if (data.size() > bomSize(data) && !isLineBreak(data.back()))
            added += crlf;
        added += '[' + encoder(s) + ']' + crlf + encoder(k) + '=' + valueBytes + crlf;
    }

    // Write beside the file and swap it in, so a failed write never leaves half a file.
    QSaveFile file(p);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(bytes, keepUpTo) != keepUpTo || file.write(added) != added.size()
        || file.write(bytes + resumeAt, data.size() - resumeAt) != data.size() - resumeAt) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

bool PrivateProfile::exists(const QString &path)
{
    const QString p = trimFront(path);
    return !p.isEmpty() && QFileInfo::exists(p);
}
