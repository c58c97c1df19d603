// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/render_pool.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

RenderPool::RenderPool(int workers, int queueLength, const QString &holdFifo, int renewAfter, int heavyAtOnce,
                       const QString &holdHeavyFifo)
    : m_queueLimit(queueLength)
    , m_holdFifo(holdFifo)
    , m_renewAfter(renewAfter)
    , m_heavyAtOnce(heavyAtOnce)
    , m_holdHeavyFifo(holdHeavyFifo)
{
    m_threads.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { keepWorking(); });
}

RenderPool::~RenderPool()
{
    stop();
}

std::shared_ptr<RenderPool::Ticket> RenderPool::submit(Job job, bool heavy)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->job = std::move(job);
    ticket->heavy = heavy;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || int(m_queue.size()) >= m_queueLimit)
            return nullptr;
        m_queue.push_back(ticket);
    }
    m_wake.notify_one();
    return ticket;
}

bool RenderPool::wait(const std::shared_ptr<Ticket> &ticket, int timeoutMs)
{
    std::unique_lock lock(ticket->mutex);
    if (ticket->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ticket->finished; }))
        return true;
    ticket->abandoned = true;
    return false;
}

int RenderPool::queued() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

int RenderPool::heavyRunning() const
{
    const std::lock_guard lock(m_mutex);
    return m_heavyRunning;
}

std::deque<std::shared_ptr<RenderPool::Ticket>>::iterator RenderPool::nextJob()
{
    const bool heavyFree = m_heavyAtOnce <= 0 || m_heavyRunning < m_heavyAtOnce;
    return std::find_if(m_queue.begin(), m_queue.end(),
                        [heavyFree](const std::shared_ptr<Ticket> &ticket) { return heavyFree || !ticket->heavy; });
}

void RenderPool::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void RenderPool::keepWorking()
{
    // Open for reading and writing, so that the open does not wait for a
    // writer and a byte written before a worker reads is never lost.
    const auto openHold = [](const QString &fifo) {
        return fifo.isEmpty() ? -1 : ::open(fifo.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    };
    const int hold = openHold(m_holdFifo);
    const int holdHeavy = m_holdHeavyFifo.isEmpty() ? hold : openHold(m_holdHeavyFifo);
    // Each round on a new thread: what Qt and the renderer keep per thread
    // (fonts, their glyphs at every scale drawn, drawn pictures) goes with the
    // thread that kept it.
    bool more = true;
    while (more) {
        std::thread round([this, hold, holdHeavy, &more] { more = work(hold, holdHeavy); });
        round.join();
        // What the ended thread freed goes back to the system, not only to the allocator.
        malloc_trim(0);
    }
    if (holdHeavy >= 0 && holdHeavy != hold)
        ::close(holdHeavy);
    if (hold >= 0)
        ::close(hold);
}

bool RenderPool::work(int hold, int holdHeavy)
{
    for (int done = 0; m_renewAfter <= 0 || done < m_renewAfter; ++done) {
        std::shared_ptr<Ticket> ticket;
        {
            std::unique_lock lock(m_mutex);
            // Stopping, the worker still takes what is queued: a heavy job
            // waiting for a place is taken when a running one ends.
            m_wake.wait(lock, [this] { return (m_stopping && m_queue.empty()) || nextJob() != m_queue.end(); });
            const auto next = nextJob();
            if (next == m_queue.end())
                return false;
            ticket = std::move(*next);
            m_queue.erase(next);
            if (ticket->heavy)
                ++m_heavyRunning;
            ++m_busy;
        }
        if (const int held = ticket->heavy ? holdHeavy : hold; held >= 0) {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(held, &byte, 1);
        }
        bool run = false;
        {
            const std::lock_guard lock(ticket->mutex);
            run = !ticket->abandoned;
        }
        if (run)
            ticket->job();
        {
            const std::lock_guard lock(ticket->mutex);
            ticket->finished = true;
        }
        ticket->done.notify_all();
        if (ticket->heavy) {
            // Whatever the heavy job left freed goes back to the system at
            // once, not at the thread's end.
            malloc_trim(0);
            {
                const std::lock_guard lock(m_mutex);
                --m_heavyRunning;
            }
            // A heavy job waiting behind the place freed may now be taken.
            m_wake.notify_all();
        }
        --m_busy;
    }
    return true;
}
