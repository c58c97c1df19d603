// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/recovery.h"

#include "document/composition_file.h"
#include "runtime/new_file.h"
#include "runtime/run_slot.h"

#include <QFile>

#include <algorithm>

// Writes the newest composition to the run's slot after changes settle. A change replaces the
// pending composition and sets the timer; the timer hands it to a single pool thread, whose
// completion is queued back here and schedules whatever arrived meanwhile. The pending, writing
// and finished state stays off the pool thread, which works on its own copies.
Recovery::Recovery(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_slot(std::make_unique<RunSlot>(folder, CompositionFile::kSuffix))
{
    // One writer: writes land in the order they were asked for.
    m_pool.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Recovery::writeNow);
}

Recovery::~Recovery()
{
    // Waits out a running task, which still refers to this object; does nothing if finish()
    // already ran.
    finish();
}

QString Recovery::path() const
{
    return m_slot->dataPath();
}

bool Recovery::isEmpty(const Composition &composition)
{
    return std::none_of(composition.items.cbegin(), composition.items.cend(),
                        [](const Composition::Item &item) { return item.isPicture() || !item.text.isEmpty(); });
}

std::optional<Composition> Recovery::takeLeftBehind()
{
    if (m_finished || !m_slot->adoptLeftBehind())
        return std::nullopt;
    const CompositionFile::Loaded loaded = CompositionFile::read(m_slot->dataPath());
    if (!loaded.ok() || isEmpty(loaded.composition)) {
        QFile::remove(m_slot->dataPath());
        return std::nullopt;
    }
    return loaded.composition;
}

void Recovery::changed(const Composition &composition)
{
    if (m_finished || !m_slot->claimed())
        return;
    // Only the newest state is kept, so several changes during one write lead to a single further
    // write.
    m_pending = composition;
    schedule();
}

void Recovery::schedule()
{
    if (!m_pending || m_writing || m_finished)
        return;
    const qint64 sinceWrite = m_sinceWrite.isValid() ? m_sinceWrite.elapsed() : kMinIntervalMs;
    // 300 ms after the last write began the wait is 700; after 900 ms it is the quiet time of 200,
    // as for a first write.
    const int wait = int(std::max<qint64>(kQuietMs, kMinIntervalMs - sinceWrite));
    // Moved on by each change while quiet, but never past the interval: a long
    // drag is still kept once a second.
    if (!m_timer.isActive() || m_timer.remainingTime() < wait)
        m_timer.start(wait);
}

void Recovery::writeNow()
{
    if (!m_pending || m_writing || m_finished)
        return;
    const Composition composition = std::move(*m_pending);
    m_pending.reset();
    m_writing = true;
    m_sinceWrite.start();
    const QString path = m_slot->dataPath();
    m_pool.start([this, composition, path] {
        if (isEmpty(composition)) {
            QFile::remove(path);
        } else {
            // Empty bytes skip the replacement, leaving the earlier file as it was.
            const QByteArray bytes = CompositionFile::toBytes(composition);
            if (!bytes.isEmpty())
                NewFile::replace(path, bytes);
        }
        // Queued to the interface thread; dropped with the object should it be gone.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_writing = false;
                Q_EMIT written();
                schedule();
            },
            Qt::QueuedConnection);
    });
}

void Recovery::finish()
{
    if (m_finished)
        return;
    // Set first, so a completion still queued finds schedule() returning at once.
    m_finished = true;
    m_timer.stop();
    m_pending.reset();
    // Must precede the release, or a running task could write the file after the slot is let go.
    m_pool.waitForDone();
    m_slot->release();
}
