// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// Listing of a folder's files and subfolders, in the order a Windows (NTFS) folder
// enumerates them: names compared code unit by code unit after upper-casing each
// unit, so every machine shows the same order. Hidden entries are included. Files
// are regular files and links to regular files only: FIFOs, sockets, device nodes
// and dangling links are never listed, so nothing that opens a listed file can
// block on it being one of those. A missing or unreadable folder lists nothing;
// nothing is reported.
class FileListing
{
public:
    // Appends to `result` the files of `folder` whose names match `pattern`
    // (wildcards * and ?, letter case ignored; "*.*" matches every name, and a
    // pattern ending in ".*" also matches names without an extension). Folders are
    // never listed, whatever their names. With `withFullPath` each element is the
    // folder, one '/' and the name (a trailing '/' or '\' of the folder is not
    // doubled); otherwise the bare name. Pending events are pumped after the first
    // file found and then every few milliseconds while files are found, so any
    // handler may run meanwhile: `result` should be the caller's own local list. Returns the element count of `result`
    // afterwards.
    static int listFiles(const QString &folder, const QString &pattern, QList<QString> &result, bool withFullPath);
    // The same for the names matching any of `patterns`, each listed once, in the one enumeration order.
    static int listFiles(const QString &folder, const QList<QString> &patterns, QList<QString> &result,
                         bool withFullPath);

    // Appends to `result` the bare names of the subfolders of `folder` ("." and ".."
    // excepted). Pumps no events.
    static void listSubfolders(const QString &folder, QList<QString> &result);

    // True when `name` matches `pattern` under the rules of listFiles.
    static bool matches(const QString &name, const QString &pattern);
    // The enumeration order: true when `a` comes before `b`.
    static bool comesBefore(const QString &a, const QString &b);
    // The folder without one trailing separator ('/' or '\'); the root stays "/".
    static QString withoutTrailingSeparator(const QString &folder);
};
