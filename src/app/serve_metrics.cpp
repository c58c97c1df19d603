// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/serve_metrics.h"

#include <QFile>
#include <QList>

#include <unistd.h>

// Counts answers and render times and writes them out, with the caller's gauges, in the Prometheus
// text format. The two count methods and text() share one mutex, so they may be called from
// different threads. The counters only grow and live here; the queue, worker, template and cache
// figures are passed in by the caller at each call of text(), and resident memory is read from the
// system at that moment.
void ServeMetrics::countAnswer(int status)
{
    const std::lock_guard lock(m_mutex);
    // A status seen for the first time gets its entry here, starting from zero; text() therefore
    // lists only statuses that have been answered.
    ++m_answers[status];
}

void ServeMetrics::countRender(double seconds)
{
    const std::lock_guard lock(m_mutex);
    ++m_renders;
    m_renderSeconds += seconds;
    // The buckets are cumulative, as the histogram format wants: a render counts in every bucket
    // whose bound it does not exceed. One slower than the last bound is in none of them and shows
    // only in m_renders.
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i])
            ++m_buckets[i];
}

QByteArray ServeMetrics::text(const Gauges &gauges) const
{
    QByteArray out;
    // 17 significant digits are enough to read back the same double; 0.1 comes out as
    // 0.10000000000000001.
    const auto number = [](double value) { return QByteArray::number(value, 'g', 17); };
    out += "# HELP pelmora_serve_requests_total Answers given, by HTTP status.\n"
           "# TYPE pelmora_serve_requests_total counter\n";
    // Held until the return, so the buckets, the sum and the count all describe the same renders.
    const std::lock_guard lock(m_mutex);
    for (const auto &[status, count] : m_answers)
        out += "pelmora_serve_requests_total{status=\"" + QByteArray::number(status) + "\"} "
            + QByteArray::number(count) + '\n';
    out += "# HELP pelmora_serve_render_seconds Time a worker took for one render.\n"
           "# TYPE pelmora_serve_render_seconds histogram\n";
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        out += "pelmora_serve_render_seconds_bucket{le=\"" + number(kBuckets[i]) + "\"} "
            + QByteArray::number(m_buckets[i]) + '\n';
    // The +Inf bucket holds every render by definition, so it has to equal the count written
    // below.
    out += "pelmora_serve_render_seconds_bucket{le=\"+Inf\"} " + QByteArray::number(m_renders) + '\n';
    out += "pelmora_serve_render_seconds_sum " + number(m_renderSeconds) + '\n';
    out += "pelmora_serve_render_seconds_count " + QByteArray::number(m_renders) + '\n';
    const auto gauge = [&out](const char *name, const char *help, qint64 value) {
        out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + " gauge\n" + name + ' '
            + QByteArray::number(value) + '\n';
    };
    gauge("pelmora_serve_queue_length", "Renders waiting for a worker.", gauges.queued);
    gauge("pelmora_serve_queue_limit", "Renders that may wait at most.", gauges.queueLimit);
    gauge("pelmora_serve_busy_workers", "Workers rendering now.", gauges.busy);
    gauge("pelmora_serve_workers", "Workers in the pool.", gauges.workers);
    gauge("pelmora_serve_templates", "Templates loaded.", gauges.templates);
    gauge("process_resident_memory_bytes", "Resident memory size in bytes.", residentBytes());
    gauge("pelmora_serve_moving_renders", "Renders of a moving template to an animation now.", gauges.movingBusy);
    gauge("pelmora_serve_moving_limit", "Moving renders at once at most (0: no bound).", gauges.movingLimit);
    const auto counter = [&out](const char *name, const char *help, quint64 value) {
        out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + " counter\n" + name + ' '
            + QByteArray::number(value) + '\n';
    };
    counter("pelmora_serve_cache_hits_total", "Renders answered from the cache.", gauges.cacheHits);
    counter("pelmora_serve_cache_misses_total", "Renders the cache did not hold.", gauges.cacheMisses);
    gauge("pelmora_serve_cache_bytes", "Bytes of answers the cache holds.", gauges.cacheBytes);
    gauge("pelmora_serve_cache_budget_bytes", "Bytes the cache may hold at most (0: no cache).", gauges.cacheBudget);
    gauge("pelmora_serve_cache_entries", "Answers the cache holds.", gauges.cacheEntries);
    return out;
}

// The second field of statm is the resident size in pages: 2500 pages of 4096 bytes make 10240000.
// A file that cannot be opened or has too few fields gives 0, so the metrics are still written.
qint64 ServeMetrics::residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields.at(1).toLongLong() * qint64(sysconf(_SC_PAGESIZE));
}
