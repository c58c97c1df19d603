// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>

class RunSlot;

// Keeps the canvas safe from a run that ends without the exit routine. Every
// change hands the composition in; it is written as a composition file into
// this run's slot of the recovery folder, off the interface thread, replaced
// in one step, at most once every kMinIntervalMs and kQuietMs after the last
// change. An empty canvas leaves no file. finish() (the exit routine) removes
// it; a run that never gets there leaves it, and the next start takes it over.
// Slots are held with file locks (RunSlot), so a live run's file is never taken.
class Recovery : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinIntervalMs = 1000;
    static constexpr int kQuietMs = 200;

    // Claims this run's slot in `folder` (made when missing).
    explicit Recovery(const QString &folder, QObject *parent = nullptr);
    ~Recovery() override;

    // The composition the newest run that ended without cleaning up left
    // behind, now this run's; nullopt when there is none or it cannot be read.
    std::optional<Composition> takeLeftBehind();

    // The composition after a change.
    void changed(const Composition &composition);

    // Waits for a write in progress, removes this run's file and lets the
    // slot go; changes after it are not kept. Runs once.
    void finish();

    // Where this run's composition is kept; empty when no slot could be had.
    QString path() const;
    // Whether a composition holds nothing worth keeping: no picture, no caption text.
    static bool isEmpty(const Composition &composition);

Q_SIGNALS:
    // A write (or the removal for an empty canvas) has finished.
    void written();

private:
    void schedule();
    void writeNow();

    std::unique_ptr<RunSlot> m_slot;
    QThreadPool m_pool;
    QTimer m_timer;
    QElapsedTimer m_sinceWrite;
    std::optional<Composition> m_pending;
    bool m_writing = false;
    bool m_finished = false;
};
