// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recent_compositions.h"

#include "core/program_folders.h"
#include "runtime/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A list file far larger than five paths is not ours; it is not read whole.
constexpr qint64 kMaxFileBytes = 64 * 1024;

}  // namespace

RecentCompositions::RecentCompositions(QString runDirectory)
    : m_runDirectory(std::move(runDirectory))
{
}

QString RecentCompositions::path() const
{
    return ProgramFolders::path(ProgramFolders::Folder::Config, m_runDirectory) + QStringLiteral("/recent.txt");
}

QStringList RecentCompositions::paths() const
{
    QFile file(path());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.read(kMaxFileBytes).split('\n');
    QStringList result;
    for (const QByteArray &line : lines) {
        const QString entry = QString::fromUtf8(line).trimmed();
        if (entry.isEmpty() || result.contains(entry))
            continue;
        result.append(entry);
        if (result.size() == kCount)
            break;
    }
    return result;
}

bool RecentCompositions::add(const QString &entry) const
{
    QStringList list = paths();
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > kCount)
        list.removeLast();
    return store(list);
}

bool RecentCompositions::remove(const QString &entry) const
{
    QStringList list = paths();
    if (list.removeAll(entry) == 0)
        return true;
    return store(list);
}

bool RecentCompositions::store(const QStringList &list) const
{
    QByteArray bytes;
    for (const QString &entry : list) {
        // A line break in a path would split it into two entries; such a path is not kept.
        if (entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r')))
            continue;
        bytes += entry.toUtf8() + '\n';
    }
    QDir().mkpath(QFileInfo(path()).absolutePath());
    return NewFile::replace(path(), bytes);
}
