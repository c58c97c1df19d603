#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writing a file under a name that nobody else has. The name is claimed
// exclusively: another program (or another instance) writing into the same
// folder at the same moment never gets the same name, and an existing file is
// never replaced. Where the file system has hard links, the file is written
// whole under a hidden name beside it first and then linked in, so it appears
// complete or not at all; elsewhere it is created exclusively and filled, and
// removed again when filling fails.
class NewFile
{
public:
    // Offers the names to try, in order. It is called with the name that was
    // lost to an existing file (empty at the first call) and answers the next
    // name; an empty answer gives up.
    using NameSource = std::function<QString(const QString &lost)>;

    // Writes `bytes` into `folder` under the first name from `names` that is
    // free, and returns the file's path; empty text when the folder cannot take
    // the file or the names ran out, with nothing left behind.
    static QString write(const QString &folder, const QByteArray &bytes, const NameSource &names);

    // A name is taken when a file, folder or link (even a dangling one) of that name exists.
    static bool nameTaken(const QString &folder, const QString &name);
};
