#pragma once

#include <QString>

// The folder every program path is built from: the folder of the executable,
// without a trailing separator. Tests and tools may point it elsewhere.
class RunDirectory
{
public:
    static QString path();
    static void setPath(const QString &folder);  // for tests and tools
    // path() + relative, where relative starts with '/' or '\' (a backslash is turned into '/').
    static QString join(const QString &relative);
    static QString join(const QString &folder, const QString &relative);
};
