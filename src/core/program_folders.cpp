// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/program_folders.h"

#include "runtime/run_directory.h"

#include <array>
#include <utility>

namespace {

using Folder = ProgramFolders::Folder;

// The array size is written out, so it has to grow with the table. Each path starts with a slash
// and is relative to the run folder.
const std::array<std::pair<Folder, const char *>, 6> kFolders{{
    {Folder::Pictures, "/cache/My picture"},
    {Folder::Projects, "/cache/My project"},
    {Folder::Recovery, "/recovery"},
    {Folder::Config, "/config"},
    {Folder::Packs, "/cache/My pack"},
    {Folder::Templates, "/cache/My template"},
}};

}  // namespace

// Searches the table for the folder's row. Every enum value needs one, because running past the
// loop is undefined behaviour.
QString ProgramFolders::path(Folder folder, const QString &runFolder)
{
    for (const auto &[which, relative] : kFolders) {
        if (which == folder)
            return RunDirectory::join(runFolder, QString::fromUtf8(relative));
    }
    Q_UNREACHABLE();
}

QStringList ProgramFolders::all(const QString &runFolder)
{
    QStringList folders;
    for (const auto &[which, relative] : kFolders)
        folders.append(RunDirectory::join(runFolder, QString::fromUtf8(relative)));
    return folders;
}
