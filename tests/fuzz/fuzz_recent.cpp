// SPDX-License-Identifier: GPL-3.0-or-later
// The list of recent compositions over any config/recent.txt: read, a
// composition put first, then dropped again.

#include "core/recent_compositions.h"
#include "fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;

void checkList(const QStringList &paths)
{
    fuzz::promise(paths.size() <= RecentCompositions::kCount, "the list holds at most kCount paths");
    for (qsizetype i = 0; i < paths.size(); ++i) {
        fuzz::promise(!paths.at(i).isEmpty() && paths.at(i) == paths.at(i).trimmed(), "no entry is blank");
        fuzz::promise(paths.indexOf(paths.at(i)) == i, "no entry is listed twice");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(false);
    folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid() || !QDir(folder->path()).mkpath(QStringLiteral("config")))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const RecentCompositions recent(folder->path());
    QFile file(recent.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();

    const QStringList before = recent.paths();
    checkList(before);

    // The last listed path when it can be stored (it moves up), a new one otherwise.
    const auto storable = [](const QString &path) { return !path.contains(u'\r') && !path.contains(u'\n'); };
    const QString opened =
        !before.isEmpty() && storable(before.last()) ? before.last() : QStringLiteral("/home/user/贴纸/新的.pelmora");
    fuzz::promise(recent.add(opened), "adding a composition is stored");
    const QStringList added = recent.paths();
    checkList(added);
    // What the file held, the opened one first, less any entry holding a line
    // break (it would read back as two).
    QStringList expected = before;
    expected.removeAll(opened);
    expected.prepend(opened);
    while (expected.size() > RecentCompositions::kCount)
        expected.removeLast();
    expected.removeIf([&storable](const QString &path) { return !storable(path); });
    fuzz::promise(added == expected, "the opened composition comes first and the rest keep their order");

    fuzz::promise(recent.remove(opened), "dropping a composition is stored");
    const QStringList removed = recent.paths();
    checkList(removed);
    expected.removeFirst();
    fuzz::promise(removed == expected, "a dropped composition leaves the others in their order");
    return 0;
}
