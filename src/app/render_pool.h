// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A fixed number of worker threads and a queue of bounded length in front of
// them: the render service's whole capacity. A job is taken only when a place
// in the queue is free, so work waiting for a worker never grows past the
// bound, whatever arrives.
//
// A job whose caller stopped waiting for it (its time ran out) is dropped when
// a worker reaches it, without running.
//
// A job can be marked heavy (a moving render: its frames and their encoding
// take many times a still's memory). At most `heavyAtOnce` of them run at
// once; a heavy job beyond that waits in the queue, in its place, while the
// workers take the jobs behind it that are not heavy.
class RenderPool
{
public:
    struct Ticket;
    using Job = std::function<void()>;

    // `holdFifo`, when not empty, is a named pipe every worker reads one byte
    // from before each job: a test holds the workers with it and lets each job
    // go when it chooses (a byte each), so a full pool is a state it can make,
    // not a race.
    // Each worker hands its place to a new thread after `renewAfter` jobs (0:
    // never), so that no thread's caches grow without bound.
    // `heavyAtOnce` 0: no bound. `holdHeavyFifo`, when not empty, holds the
    // heavy jobs in place of `holdFifo`, so a test can let a still job go
    // while a heavy one stays held.
    RenderPool(int workers, int queueLength, const QString &holdFifo = QString(), int renewAfter = 0,
               int heavyAtOnce = 0, const QString &holdHeavyFifo = QString());
    ~RenderPool();
    RenderPool(const RenderPool &) = delete;
    RenderPool &operator=(const RenderPool &) = delete;

    // Queues the job; null when the queue is full (or the pool stopping).
    std::shared_ptr<Ticket> submit(Job job, bool heavy = false);
    // Waits until the job has run or `timeoutMs` has passed; true when it ran.
    // When the time ran out a job not yet started is dropped, and one running
    // finishes with nobody waiting for it.
    bool wait(const std::shared_ptr<Ticket> &ticket, int timeoutMs);

    int workers() const { return int(m_threads.size()); }
    int queueLimit() const { return m_queueLimit; }
    int queued() const;
    int busy() const { return m_busy.load(); }
    int heavyLimit() const { return m_heavyAtOnce; }
    int heavyRunning() const;

    // Lets the workers finish what they have started and what is queued, then ends them.
    void stop();

private:
    void keepWorking();
    // Runs up to m_renewAfter jobs; false when the pool is stopping.
    bool work(int hold, int holdHeavy);
    // The first queued job a worker may take now (m_mutex held); end() when none.
    std::deque<std::shared_ptr<Ticket>>::iterator nextJob();

    const int m_queueLimit;
    const QString m_holdFifo;
    const int m_renewAfter;
    const int m_heavyAtOnce;
    const QString m_holdHeavyFifo;
    int m_heavyRunning = 0;  // guarded by m_mutex
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Ticket>> m_queue;
    bool m_stopping = false;
    std::atomic<int> m_busy{0};
    std::vector<std::thread> m_threads;
};

struct RenderPool::Ticket
{
    Job job;
    bool heavy = false;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
};
