// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/run_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
QString &overridePath()
{
    static QString value;
    return value;
}

QString withoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

// Copies every file under from into the same place under to, making folders as
// needed. Files that exist in to are left as they are; a file that cannot be
// copied is skipped, so that one bad file does not cost the rest.
void copyTreeKeepingExisting(const QString &from, const QString &to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + source.relativeFilePath(file);
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}
}  // namespace

QString RunDirectory::path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return withoutTrailingSeparator(QCoreApplication::applicationDirPath());
}

void RunDirectory::setPath(const QString &folder)
{
    overridePath() = withoutTrailingSeparator(folder);
}

QString RunDirectory::join(const QString &relative)
{
    return join(path(), relative);
}

QString RunDirectory::join(const QString &folder, const QString &relative)
{
    QString rel = relative;
    rel.replace(u'\\', u'/');
    if (!rel.startsWith(u'/'))
        rel.prepend(u'/');
    return withoutTrailingSeparator(folder) + rel;
}

bool RunDirectory::isBundle(const QString &folder)
{
    return QFileInfo(join(folder, QStringLiteral("/cache"))).isDir()
        || QFileInfo(join(folder, QStringLiteral("/config"))).isDir();
}

QString RunDirectory::userDataFolder()
{
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base =
        !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.local/share");
    return join(base, QStringLiteral("/pelmora"));
}

QStringList RunDirectory::sampleFolders(const QString &executableFolder)
{
    QStringList folders{QDir::cleanPath(executableFolder + QStringLiteral("/../share/pelmora"))};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(dir))
            continue;
        const QString folder = QDir::cleanPath(dir + QStringLiteral("/pelmora"));
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

RunDirectory::Choice RunDirectory::prepare(const QString &executableFolder, const QString &dataFolder,
                                           const QStringList &sampleFolders)
{
    Choice choice;
    if (isBundle(executableFolder)) {
        choice.folder = withoutTrailingSeparator(executableFolder);
        return choice;
    }
    choice.folder = withoutTrailingSeparator(dataFolder);
    choice.installed = true;

    // The sample material comes in once, with the cache folder, so that pictures
    // the user removed later do not come back at the next start.
    const bool firstStart = !QFileInfo(join(choice.folder, QStringLiteral("/cache"))).exists();
    const bool made = QDir().mkpath(join(choice.folder, QStringLiteral("/config")))
        && QDir().mkpath(join(choice.folder, QStringLiteral("/cache/My picture")));
    if (!made) {
        choice.usable = false;
        return choice;
    }
    if (firstStart) {
        for (const QString &sample : sampleFolders) {
            const QString cache = join(sample, QStringLiteral("/cache"));
            if (QFileInfo(cache).isDir()) {
                copyTreeKeepingExisting(cache, join(choice.folder, QStringLiteral("/cache")));
                break;
            }
        }
    }
    return choice;
}

RunDirectory::Choice RunDirectory::prepareForThisProgram()
{
    const QString executableFolder = withoutTrailingSeparator(QCoreApplication::applicationDirPath());
    const Choice choice = prepare(executableFolder, userDataFolder(), sampleFolders(executableFolder));
    setPath(choice.folder);
    return choice;
}
