#include "runtime/run_directory.h"

#include <QCoreApplication>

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
