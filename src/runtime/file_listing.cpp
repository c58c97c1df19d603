#include "runtime/file_listing.h"

#include "runtime/event_pump.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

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
    qint64 size = 0;
    qint64 modified = 0;
};

// Entries of the folder, folders or files, in enumeration order. Files are regular
// files and links to regular files only: a FIFO, socket or device node would block
// whoever opens it, and a dangling link holds nothing.
QList<Entry> entries(const QString &folder, QDir::Filters kind)
{
    QList<Entry> found;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    if (!dir.exists())
        return found;
    const QFileInfoList infos =
        dir.entryInfoList(kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    found.reserve(infos.size());
    for (const QFileInfo &info : infos) {
        if (kind == QDir::Files ? !info.isFile() : !info.isDir())
            continue;
        const QString name = info.fileName();
        found.append(Entry{name, upcased(name), info.size(),
                           info.lastModified().toMSecsSinceEpoch()});
    }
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

int FileListing::listFiles(const QString &folder, const QString &pattern, QList<QString> &result,
                           bool withFullPath)
{
    const QString base = withoutTrailingSeparator(folder);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    const NameMatcher matcher(pattern);
    const QList<Entry> found = entries(base, QDir::Files);
    for (const Entry &entry : found) {
        if (!matcher.matches(entry.name))
            continue;
        result.append(withFullPath ? prefix + entry.name : entry.name);
        EventPump::pumpMessages();
    }
    return static_cast<int>(result.size());
}

int FileListing::listFiles(const QString &folder, const QString &pattern, QList<File> &result)
{
    const QString base = withoutTrailingSeparator(folder);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    const NameMatcher matcher(pattern);
    const QList<Entry> found = entries(base, QDir::Files);
    for (const Entry &entry : found) {
        if (!matcher.matches(entry.name))
            continue;
        result.append(File{prefix + entry.name, entry.size, entry.modified});
        EventPump::pumpMessages();
    }
    return static_cast<int>(result.size());
}

void FileListing::listSubfolders(const QString &folder, QList<QString> &result)
{
    const QList<Entry> found = entries(withoutTrailingSeparator(folder), QDir::Dirs);
    for (const Entry &entry : found)
        result.append(entry.name);
}
