// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The folders of the run folder that the program writes its own files into,
// named in this one table: each writer takes its folder from here, and the
// start-up sweep of copies half made by a run that was killed
// (NewFile::removeStaleStaging) goes through all() of them, so a folder added
// here cannot be missed by the sweep. Folders outside the table that the
// program also writes into (the material library's categories, the folders of
// recent compositions) are added to the sweep by their owners.
class ProgramFolders
{
public:
    enum class Folder {
        Pictures,   // cache/My picture: 保存并复制 and the stickers
        Projects,   // cache/My project: where 保存工程 first proposes to save
        Recovery,   // recovery: the canvas kept against a kill
        Config,     // config: the settings and the recent compositions
        Packs,      // cache/My pack: a folder for each sticker pack
        Templates,  // cache/My template: 保存为模板
    };
    // The templates shipped with the sample library (read, never written).
    static constexpr const char *kShippedTemplates = "/cache/template";

    // The folder in `runFolder`, without a trailing separator; it may not exist yet.
    static QString path(Folder folder, const QString &runFolder);
    // Every folder of the table, in its order.
    static QStringList all(const QString &runFolder);
};
