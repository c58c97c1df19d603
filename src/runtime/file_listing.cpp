// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/file_listing.h"

#include "runtime/event_pump.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr qint64 kPumpIntervalMs = 4;

// The name as NTFS compares it: each UTF-16 code unit upper-cased on its own.
QString upcased(const QString &name)
{
    QString key = name;
    for (QChar &unit : key) {
        if (!unit.isSurrogate())
            unit = unit.toUpper();
    }
    return key;
}

struct Entry
{
    QString name;
    QString key;
};

// What an entry is, from its directory record where that says, else from the
// entry it leads to (links are followed).
bool isKind(int dirFd, const dirent *record, bool wantFolders)
{
    if (record->d_type == DT_REG)
        return !wantFolders;
    if (record->d_type == DT_DIR)
        return wantFolders;
    if (record->d_type != DT_LNK && record->d_type != DT_UNKNOWN)
        return false;
    struct stat info
    {
    };
    if (::fstatat(dirFd, record->d_name, &info, 0) != 0)
        return false;
    return wantFolders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

// Entries of the folder, folders or files, in enumeration order. Files are regular
// files and links to regular files only: a FIFO, socket or device node would block
// whoever opens it, and a dangling link holds nothing. Only links and entries of
// unknown type cost a stat, so a folder of thousands of pictures lists quickly.
QList<Entry> entries(const QString &folder, bool wantFolders)
{
    QList<Entry> found;
    if (folder.isEmpty())
        return found;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr)
        return found;
    const int dirFd = ::dirfd(dir);
    while (const dirent *record = ::readdir(dir)) {
        if (std::strcmp(record->d_name, ".") == 0 || std::strcmp(record->d_name, "..") == 0)
            continue;
        if (!isKind(dirFd, record, wantFolders))
            continue;
        const QString name = QFile::decodeName(record->d_name);
        found.append(Entry{name, upcased(name)});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) {
        const int byKey = QString::compare(a.key, b.key, Qt::CaseSensitive);
        // Names that differ only in case cannot share an NTFS folder but can share
        // this one: their own code units settle the order.
        return byKey != 0 ? byKey < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return found;
}

// A pattern with the wildcards * and ?, compiled once for a whole listing.
class NameMatcher
{
public:
    explicit NameMatcher(const QString &pattern)
        : m_all(pattern == QStringLiteral("*") || pattern == QStringLiteral("*.*"))
        , m_empty(pattern.isEmpty())
        , m_full(compile(pattern))
    {
        // "*.png" and the like, the common case, need no expression: the name's end is compared.
        const QString tail = pattern.mid(1);
        const bool plain = std::all_of(tail.cbegin(), tail.cend(), [](QChar unit) {
            return unit.unicode() > 0x20 && unit.unicode() < 0x7F && unit != QLatin1Char('*')
                && unit != QLatin1Char('?');
        });
        if (pattern.startsWith(QLatin1Char('*')) && tail.startsWith(QLatin1Char('.')) && tail.size() > 1 && plain)
            m_tail = tail;
        // As on Windows, "name.*" also finds "name" without an extension.
        if (pattern.endsWith(QStringLiteral(".*"))) {
            m_withoutExtension = compile(pattern.left(pattern.size() - 2));
            m_extensionOptional = true;
        }
    }

    bool matches(const QString &name) const
    {
        if (m_empty || name.isEmpty())
            return false;
        if (!m_tail.isEmpty())
            return name.endsWith(m_tail, Qt::CaseInsensitive);
        if (m_all || m_full.match(name).hasMatch())
            return true;
        return m_extensionOptional && !name.contains(QLatin1Char('.')) && m_withoutExtension.match(name).hasMatch();
    }

private:
    static QRegularExpression compile(const QString &wildcards)
    {
        QString expression;
        expression.reserve(wildcards.size() * 2);
        for (const QChar unit : wildcards) {
            if (unit == QLatin1Char('*'))
                expression += QStringLiteral(".*");
            else if (unit == QLatin1Char('?'))
                expression += QLatin1Char('.');
            else
                expression += QRegularExpression::escape(QString(unit));
        }
        return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                  QRegularExpression::CaseInsensitiveOption
                                      | QRegularExpression::DotMatchesEverythingOption);
    }

    bool m_all;
    bool m_empty;
    bool m_extensionOptional = false;
    QString m_tail;  // the pattern is "*" and this
    QRegularExpression m_full;
    QRegularExpression m_withoutExtension;
};

}  // namespace

QString FileListing::withoutTrailingSeparator(const QString &folder)
{
    if (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        return folder.left(folder.size() - 1);
    if (folder == QStringLiteral("\\"))
        return QStringLiteral("/");
    return folder;
}

bool FileListing::matches(const QString &name, const QString &pattern)
{
    return NameMatcher(pattern).matches(name);
}

bool FileListing::comesBefore(const QString &a, const QString &b)
{
    const int byKey = QString::compare(upcased(a), upcased(b), Qt::CaseSensitive);
    return byKey != 0 ? byKey < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

int FileListing::listFiles(const QString &folder, const QString &pattern, QList<QString> &result, bool withFullPath)
{
    return listFiles(folder, QList<QString>{pattern}, result, withFullPath);
}

int FileListing::listFiles(const QString &folder, const QList<QString> &patterns, QList<QString> &result,
                           bool withFullPath)
{
    const QString base = withoutTrailingSeparator(folder);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    std::vector<NameMatcher> matchers;
    matchers.reserve(static_cast<size_t>(patterns.size()));
    for (const QString &pattern : patterns)
        matchers.emplace_back(pattern);
    const QList<Entry> found = entries(base, false);
    QElapsedTimer sincePump;
    bool pumped = false;
    for (const Entry &entry : found) {
        if (std::none_of(matchers.cbegin(), matchers.cend(),
                         [&entry](const NameMatcher &matcher) { return matcher.matches(entry.name); }))
            continue;
        result.append(withFullPath ? prefix + entry.name : entry.name);
        // After the first file, then as often as a smooth window needs: pumping after
        // each of thousands of files would cost more than the listing itself.
        if (!pumped || sincePump.hasExpired(kPumpIntervalMs)) {
            sincePump.start();
            pumped = true;
            EventPump::pumpMessages();
        }
    }
    return static_cast<int>(result.size());
}

void FileListing::listSubfolders(const QString &folder, QList<QString> &result)
{
    const QList<Entry> found = entries(withoutTrailingSeparator(folder), true);
    for (const Entry &entry : found)
        result.append(entry.name);
}
