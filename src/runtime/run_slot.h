// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A file of this run's own in a folder that several runs of the program share,
// and what runs that ended without cleaning up (killed, crashed, power lost)
// left there.
//
// Each slot is a pair: "<name>.lock", which its run holds locked (flock) for as
// long as the slot is claimed, and "<name><suffix>", the data the run keeps
// there. The kernel drops the lock when a run dies, however it dies, so a lock
// that can be taken marks a slot left behind; a live run's slot is never taken.
class RunSlot
{
public:
    // Claims a new slot in `folder` (made when missing). claimed() tells whether it worked.
    RunSlot(const QString &folder, const QString &suffix);
    ~RunSlot();
    RunSlot(const RunSlot &) = delete;
    RunSlot &operator=(const RunSlot &) = delete;

    bool claimed() const { return m_lockFd >= 0; }
    // Where this run keeps its data; empty when the slot is not claimed.
    QString dataPath() const { return m_dataPath; }

    // Moves the data of the newest slot left behind in the folder into this
    // slot (dataPath() then holds it) and removes what was left of that slot.
    // False when no slot with data was left behind. Only a regular file is
    // data: slots without one (nothing, a folder, a link) are cleared away;
    // older ones stay for later runs.
    bool adoptLeftBehind();

    // Removes the data and the lock file and lets the lock go. Later calls do nothing.
    void release();

private:
    QString m_folder;
    QString m_suffix;
    QString m_lockPath;
    QString m_dataPath;
    int m_lockFd = -1;
};
