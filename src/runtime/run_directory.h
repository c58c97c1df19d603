// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The folder every program path is built from, without a trailing separator.
//
// A bundle (the executable's folder holds `cache` or `config`) runs from the
// executable's folder, as a portable copy always has. An installed program runs
// from the user's data folder, $XDG_DATA_HOME/pelmora (~/.local/share/pelmora by
// default), which is made on the first start and filled with the sample material.
class RunDirectory
{
public:
    // The outcome of choosing and preparing the run folder at start-up.
    struct Choice
    {
        QString folder;          // the run folder, no trailing separator
        bool installed = false;  // the user's data folder, not a bundle
        bool usable = true;      // false: the data folder could not be made; folder names it anyway
    };

    static QString path();
    static void setPath(const QString &folder);  // for tests and tools
    // path() + relative, where relative starts with '/' or '\' (a backslash is turned into '/').
    static QString join(const QString &relative);
    static QString join(const QString &folder, const QString &relative);

    // A folder that holds `cache` or `config` is a bundle folder.
    static bool isBundle(const QString &folder);
    // $XDG_DATA_HOME/pelmora when XDG_DATA_HOME is an absolute path, otherwise
    // <home>/.local/share/pelmora.
    static QString userDataFolder();
    // Where an installed program finds its sample material: <exe>/../share/pelmora
    // first, then pelmora in each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
    static QStringList sampleFolders(const QString &executableFolder);

    // Chooses the run folder for a program whose executable lies in executableFolder
    // and makes it ready. A bundle is used as it is. Otherwise dataFolder is used:
    // `config` and `cache/My picture` are made in it, and when its `cache` folder is
    // new, the first existing sampleFolders entry is copied in (its `cache/...` tree).
    // A file already in dataFolder is never replaced.
    static Choice prepare(const QString &executableFolder, const QString &dataFolder, const QStringList &sampleFolders);
    // prepare() for this program: the executable's folder, userDataFolder(), and
    // sampleFolders(); the chosen folder becomes path().
    static Choice prepareForThisProgram();
};
