// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/result_cache.h"

// Keeps the answers in a list ordered by use, with a hash of iterators into it, and changes both
// together under one mutex. A lookup moves its entry to the front; an insertion drops entries from
// the back until the new one fits the budget.
ResultCache::ResultCache(qint64 budgetBytes)
    : m_budget(qMax<qint64>(0, budgetBytes))
{
}

qint64 ResultCache::sizeOf(const QByteArray &key, const Answer &answer)
{
    return key.size() + answer.bytes.size();
}

std::optional<ResultCache::Answer> ResultCache::find(const QByteArray &key)
{
    if (!enabled())
        return std::nullopt;
    const std::lock_guard lock(m_mutex);
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd()) {
        ++m_misses;
        return std::nullopt;
    }
    ++m_hits;
    // splice relinks the node without copying it, so the iterator stored in m_index stays valid.
    m_order.splice(m_order.begin(), m_order, it.value());
    return it.value()->second;
}

void ResultCache::keep(const QByteArray &key, const Answer &answer)
{
    const qint64 size = sizeOf(key, answer);
    if (!enabled() || size > m_budget)
        return;
    const std::lock_guard lock(m_mutex);
    if (m_index.contains(key))
        return;
    while (!m_order.empty() && m_bytes + size > m_budget) {
        // `last` refers into the node itself, so its size and index entry are dealt with before
        // pop_back destroys it.
        const Entry &last = m_order.back();
        m_bytes -= sizeOf(last.first, last.second);
        m_index.remove(last.first);
        m_order.pop_back();
    }
    m_order.emplace_front(key, answer);
    m_index.insert(key, m_order.begin());
    m_bytes += size;
}

ResultCache::Counts ResultCache::counts() const
{
    const std::lock_guard lock(m_mutex);
    return {m_hits, m_misses, m_bytes, m_budget, qint64(m_order.size())};
}
