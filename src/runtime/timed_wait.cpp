// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/timed_wait.h"

#include "runtime/event_pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <limits>

namespace {

// QTimer intervals are int milliseconds; longer waits are slept in slices.
constexpr long long kSliceMs = std::numeric_limits<int>::max();

}  // namespace

long long TimedWait::durationMs(int amount, int unit)
{
    long long multiplier = 0;
    switch (unit) {
    case Milliseconds:
        multiplier = 1;
        break;
    case Seconds:
        multiplier = 1000;
        break;
    case Minutes:
        multiplier = 60000;
        break;
    case Hours:
        multiplier = 3600000;
        break;
    default:
        return 0;
    }
    if (amount <= 0)
        return 0;
    return static_cast<long long>(amount) * multiplier;  // at most 2^31 × 3.6e6: fits
}

bool TimedWait::waitPumping(int amount, int unit)
{
    const long long total = durationMs(amount, unit);
    if (total <= 0 || EventPump::quitRequested())
        return true;
    const QDeadlineTimer deadline(total, Qt::PreciseTimer);

    if (QCoreApplication::instance() == nullptr) {
        while (!deadline.hasExpired())
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(deadline.remainingTime(), 1000)));
        return true;
    }

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            loop.quit();
            return;
        }
        timer.start(static_cast<int>(qMin<qint64>(left, kSliceMs)));
    });
    // A quit request (EventPump::requestQuit) ends every running event loop,
    // this one included, and a wait that starts after it returns at once, so a
    // closing program is never held up here.
    timer.start(static_cast<int>(qMin<qint64>(total, kSliceMs)));
    if (!EventPump::quitRequested())
        loop.exec(QEventLoop::AllEvents);
    return true;
}
