// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writing a file under a name that nobody else has. The name is claimed
// exclusively: another program (or another instance) writing into the same
// folder at the same moment never gets the same name, and an existing file is
// never replaced.
//
// The bytes are written once, into a hidden staging file beside the target
// (".saving-<pid>-<16 hex digits>.tmp", held under an flock while it exists),
// which is then published under the first free name in one step, so that a
// real name shows a complete file or nothing, even when the program is killed
// at any point:
//  - renameat2(RENAME_NOREPLACE) where the file system has it;
//  - otherwise link() and unlink() of the staging name;
//  - otherwise (FAT and exFAT through FUSE have neither) a plain rename() after
//    checking the name is free, with an flock on the folder held across both,
//    so that instances of this program never race each other for a name.
// A staging file whose run is gone (a kill, a power cut) is removed by
// removeStaleStaging() at the next start.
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

    // Numbered files "1.jpg", "2.jpg", ... (`suffix` ".jpg"): the first number
    // n, from the count of *<suffix> files in the folder plus 1 upward, whose
    // name is taken in no letter case.
    static int nextNumber(const QString &folder, const QString &suffix);
    // Writes the bytes as the next free numbered file (write() claims it; a
    // number lost to another writer moves on to the next free one). Returns the
    // path, or empty text when nothing could be written.
    static QString writeNumbered(const QString &folder, const QByteArray &bytes, const QString &suffix);

    // Whether `name` is a staging file's name.
    static bool isStagingName(const QString &name);
    // Removes the staging files in `folder` left by runs that are gone: no
    // process holds its lock, and the process it names is not running (or is
    // this one, and the file is not one this run is writing). Safe on any
    // thread, also while this run writes into the folder, with or without
    // locks on its file system. Returns how many were removed.
    static int removeStaleStaging(const QString &folder);
    // Writes `bytes` as the file `path`, replacing a file of that name in one
    // step: they go whole to a hidden file beside it, which is flushed to disk
    // and then renamed over it, so readers see the old file or the new one, never
    // a part. Only for a name the user chose to overwrite and for the program's
    // own files. False, with the old file untouched and nothing left, on failure.
    static bool replace(const QString &path, const QByteArray &bytes);
};
