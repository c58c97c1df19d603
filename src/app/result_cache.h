// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>

#include <list>
#include <mutex>
#include <optional>

// The render service's answers kept by the hash of what made them (a render
// is a pure function of its template and its inputs), within a budget of
// bytes: the answer used longest ago goes first when a new one needs room,
// and an answer larger than the whole budget is not kept. A budget of 0 keeps
// nothing. Safe from any thread.
class ResultCache
{
public:
    struct Answer
    {
        QByteArray bytes;
        const char *contentType = "";
    };

    struct Counts
    {
        quint64 hits = 0;
        quint64 misses = 0;
        qint64 bytes = 0;  // held: every kept answer's bytes and its key's
        qint64 budget = 0;
        qint64 entries = 0;
    };

    explicit ResultCache(qint64 budgetBytes);

    bool enabled() const { return m_budget > 0; }
    // The answer kept under `key`, counted as a hit (and made the latest used)
    // or a miss. Nothing is counted when the cache is off.
    std::optional<Answer> find(const QByteArray &key);
    void keep(const QByteArray &key, const Answer &answer);
    Counts counts() const;

private:
    using Entry = std::pair<QByteArray, Answer>;
    static qint64 sizeOf(const QByteArray &key, const Answer &answer);

    const qint64 m_budget;
    mutable std::mutex m_mutex;
    std::list<Entry> m_order;  // the latest used first
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
    qint64 m_bytes = 0;
    quint64 m_hits = 0;
    quint64 m_misses = 0;
};
