// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/render_pool.h"

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

RenderPool::RenderPool(int workers, int queueLength, const QString &holdFifo)
    : m_queueLimit(queueLength)
    , m_holdFifo(holdFifo)
{
    m_threads.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { work(); });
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

void RenderPool::work()
{
    // Open for reading and writing, so that the open does not wait for a
    // writer and a byte written before this worker reads is never lost.
    const int hold = m_holdFifo.isEmpty() ? -1 : ::open(m_holdFifo.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    for (;;) {
        std::shared_ptr<Ticket> ticket;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                break;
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
            ticket->started = run;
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
    if (hold >= 0)
        ::close(hold);
}
