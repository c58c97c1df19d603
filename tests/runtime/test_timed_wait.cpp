// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/timed_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <climits>

// Checks how an amount and a unit become milliseconds, and that the wait built on them keeps
// dispatching events for as long as it lasts. The duration rows are plain arithmetic; the other
// tests time real waits, with tight lower bounds and very generous upper ones, so that a busy
// machine does not fail them. The quit test stays last, because Qt Test runs slots in declaration
// order and an event loop started after QCoreApplication::exit returns at once.
class TestTimedWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void durations_data()
    {
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qlonglong>("expected");
        QTest::newRow("milliseconds") << 500 << 0 << 500LL;
        QTest::newRow("2 seconds") << 2 << 1 << 2000LL;
        QTest::newRow("1 minute") << 1 << 2 << 60000LL;
        QTest::newRow("1 hour") << 1 << 3 << 3600000LL;
        // The cast comes before the multiplication, so the product, about 7.7e15, is formed in 64
        // bits; in int it would overflow.
        QTest::newRow("longest") << INT_MAX << 3 << qlonglong(INT_MAX) * 3600000LL;
        QTest::newRow("zero") << 0 << 0 << 0LL;
        QTest::newRow("negative") << -5 << 1 << 0LL;
        QTest::newRow("INT_MIN") << INT_MIN << 3 << 0LL;
        // Units run from 0 to 3, so 4 and -1 probe the first value past each end.
        QTest::newRow("unknown unit") << 5 << 4 << 0LL;
        QTest::newRow("negative unit") << 5 << -1 << 0LL;
    }

    void durations()
    {
        QFETCH(int, amount);
        QFETCH(int, unit);
        QFETCH(qlonglong, expected);
        QCOMPARE(TimedWait::durationMs(amount, unit), expected);
    }

    void waitsTheWholeTime()
    {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(TimedWait::waitPumping(300));
        // One millisecond of slack, as elapsed() counts whole milliseconds.
        QVERIFY2(clock.elapsed() >= 299, QByteArray::number(clock.elapsed()).constData());
    }

    void oddInputReturnsTrueAtOnce_data()
    {
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("unit");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("negative") << -1000 << 0;
        QTest::newRow("INT_MIN hours") << INT_MIN << 3;
        QTest::newRow("unknown unit") << 1 << 99;
    }

    void oddInputReturnsTrueAtOnce()
    {
        QFETCH(int, amount);
        QFETCH(int, unit);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(TimedWait::waitPumping(amount, unit));
        // Mishandled, these wait far longer (-1000 ms taken as unsigned is weeks,
        // INT_MIN hours overflowed is years); a busy machine's pause stays far below.
        QVERIFY2(clock.elapsed() < 30000, QByteArray::number(clock.elapsed()).constData());
    }

    void eventsAreHandledDuringTheWait()
    {
        QPushButton button(QStringLiteral("press me"));
        button.resize(100, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        QElapsedTimer clock;
        // -1 stands for "never happened"; the lambdas below overwrite it.
        qint64 clickedAt = -1;
        qint64 tickedAt = -1;
        connect(&button, &QPushButton::clicked, this, [&] { clickedAt = clock.elapsed(); });
        QTimer::singleShot(100, this, [&] { tickedAt = clock.elapsed(); });
        // Input that is queued, as the window system delivers it, not sent directly.
        const QPointF centre(50, 20);
        // postEvent takes ownership, so the event must come from the heap. The point is the middle
        // of the 100 x 40 button, and a click needs both press and release inside it.
        QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                             button.mapToGlobal(centre), Qt::LeftButton,
                                                             Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                             button.mapToGlobal(centre), Qt::LeftButton,
                                                             Qt::NoButton, Qt::NoModifier));
        // Neither the posted events nor the timer are handled before the wait dispatches them, so
        // the lambdas read a clock that is already running.
        clock.start();
        QVERIFY(TimedWait::waitPumping(400));
        const qint64 total = clock.elapsed();

        QVERIFY2(clickedAt >= 0 && clickedAt < total, "the click was not handled inside the wait");
        QVERIFY2(tickedAt >= 100 && tickedAt < total, "the timer did not fire inside the wait");
        QVERIFY(total >= 399);
    }

    void nestedWaitsEachLastTheirTime()
    {
        QElapsedTimer clock;
        qint64 innerStart = -1;
        qint64 innerEnd = -1;
        // The inner wait starts at about 50 ms and ends at about 450 ms. The outer one is due at
        // 200 ms but cannot return before this lambda does.
        QTimer::singleShot(50, this, [&] {
            innerStart = clock.elapsed();
            TimedWait::waitPumping(400);
            innerEnd = clock.elapsed();
        });
        clock.start();
        TimedWait::waitPumping(200);
        const qint64 outer = clock.elapsed();
        // The inner wait runs inside the outer one and holds it until it ends.
        QVERIFY(innerStart >= 50);
        QVERIFY(innerEnd - innerStart >= 399);
        QVERIFY(outer >= innerEnd);
    }

    void quitEndsALongWait()
    {
        QTimer::singleShot(100, this, [] { QCoreApplication::exit(0); });
        QElapsedTimer clock;
        clock.start();
        // A full wait would take 600,000 ms, so ending below 30,000 shows that the quit cut it
        // short. The result is still true.
        QVERIFY(TimedWait::waitPumping(10, TimedWait::Minutes));
        QVERIFY2(clock.elapsed() < 30000, QByteArray::number(clock.elapsed()).constData());
    }
};

// The button needs a QApplication, which the guiless main does not create.
QTEST_MAIN(TestTimedWait)
#include "test_timed_wait.moc"
