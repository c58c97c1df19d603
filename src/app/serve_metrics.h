// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <array>
#include <map>
#include <mutex>

// What the render service counts, written out in Prometheus' text format:
// answers by status, how long renders take (a histogram), and, read when
// asked, the queue, the busy workers and the resident memory.
class ServeMetrics
{
public:
    // Upper bounds of the render time buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};

    void countAnswer(int status);
    void countRender(double seconds);

    struct Gauges
    {
        int queued = 0;
        int queueLimit = 0;
        int busy = 0;
        int workers = 0;
        int templates = 0;
        int movingBusy = 0;
        int movingLimit = 0;  // 0: no bound
        // The cache of answers (see ResultCache).
        quint64 cacheHits = 0;
        quint64 cacheMisses = 0;
        qint64 cacheBytes = 0;
        qint64 cacheBudget = 0;
        qint64 cacheEntries = 0;
    };
    QByteArray text(const Gauges &gauges) const;

    // This process's resident memory in bytes (from /proc/self/statm); 0 when unknown.
    static qint64 residentBytes();

private:
    mutable std::mutex m_mutex;
    std::map<int, quint64> m_answers;
    std::array<quint64, kBuckets.size()> m_buckets{};
    quint64 m_renders = 0;
    double m_renderSeconds = 0;
};
