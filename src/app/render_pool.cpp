// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/render_pool.h"

#include <chrono>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

RenderPool::RenderPool(int workers, int queueLength, const QString &holdFifo, int renewAfter)
    : m_queueLimit(queueLength)
    , m_holdFifo(holdFifo)
    , m_renewAfter(renewAfter)
{
    m_threads.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { keepWorking(); });
}

RenderPool::~RenderPool()
{
    stop();
}

std::shared_ptr<RenderPool::Ticket> RenderPool::submit(Job job)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->job = std::move(job);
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
    const int hold = m_holdFifo.isEmpty() ? -1 : ::open(m_holdFifo.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    // Each round on a new thread: what Qt and the renderer keep per thread
    // (fonts, their glyphs at every scale drawn, drawn pictures) goes with the
    // thread that kept it.
    bool more = true;
    while (more) {
        std::thread round([this, hold, &more] { more = work(hold); });
        round.join();
        // What the ended thread freed goes back to the system, not only to the allocator.
        malloc_trim(0);
    }
    if (hold >= 0)
        ::close(hold);
}

bool RenderPool::work(int hold)
{
    for (int done = 0; m_renewAfter <= 0 || done < m_renewAfter; ++done) {
        std::shared_ptr<Ticket> ticket;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return false;
            ticket = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_busy;
        }
        if (hold >= 0) {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(hold, &byte, 1);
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
        --m_busy;
    }
    return true;
}
