// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The compositions the user saved or opened last, newest first, at most kCount:
// RunDirectory/config/recent.txt, one absolute path a line in UTF-8. Like the
// settings file nothing is cached: every read goes to the file and every change
// replaces it in one step, so two instances never leave a part of one.
class RecentCompositions
{
public:
    static constexpr int kCount = 5;

    explicit RecentCompositions(QString runDirectory);

    QString path() const;
    // The list as the file holds it: blank lines and repeats dropped, at most kCount.
    QStringList paths() const;
    // Puts `path` first (moving it up when it is listed already).
    bool add(const QString &path) const;
    // Drops `path` from the list; nothing when it is not listed.
    bool remove(const QString &path) const;

private:
    bool store(const QStringList &paths) const;

    QString m_runDirectory;
};
