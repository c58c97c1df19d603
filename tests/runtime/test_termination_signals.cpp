// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/event_pump.h"
#include "runtime/termination_signals.h"
#include "runtime/timed_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>

// The signals reach the program as a quit request from wherever the UI
// thread happens to dispatch events: a wait, a loop that pumps by hand, or
// before any event loop has run.
class TestTerminationSignals : public QObject
{
    Q_OBJECT

private:
    // Pumps by hand, as the folder scan does, until a quit is requested.
    static bool pumpUntilQuit()
    {
        QElapsedTimer clock;
        clock.start();
        while (!EventPump::quitRequested() && clock.elapsed() < 60000) {
            EventPump::pumpMessages();
            QThread::msleep(5);
        }
        return EventPump::quitRequested();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(TerminationSignals::install());
        QVERIFY(TerminationSignals::install());  // a second call changes nothing
        TerminationSignals::attach(this);
    }

    void cleanup()
    {
        EventPump::clearQuitRequest();
    }

    // First: once a quit has ended event loops, Qt ends later ones at once too.
    void signalEndsAWaitThatPumpsEvents()
    {
        QTimer::singleShot(100, this, [] { ::raise(SIGTERM); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(TimedWait::waitPumping(2, TimedWait::Minutes));
        QVERIFY2(clock.elapsed() < 60000, QByteArray::number(clock.elapsed()).constData());
        QVERIFY(EventPump::quitRequested());
        QCOMPARE(EventPump::quitExitCode(), 0);
    }

    void waitAfterAQuitReturnsAtOnce()
    {
        EventPump::requestQuit(0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(TimedWait::waitPumping(2, TimedWait::Minutes));
        QVERIFY2(clock.elapsed() < 60000, QByteArray::number(clock.elapsed()).constData());
    }

    void eachSignalBecomesAQuitRequest_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void eachSignalBecomesAQuitRequest()
    {
        QFETCH(int, number);
        QVERIFY(!EventPump::quitRequested());
        ::raise(number);  // the default action would end this test program here
        QVERIFY(pumpUntilQuit());
        QCOMPARE(EventPump::quitExitCode(), 0);
    }

    void aStormOfSignalsIsOneRequest()
    {
        for (int i = 0; i < 100000; ++i)
            ::raise(SIGTERM);  // never blocks, though the socket fills up
        QVERIFY(pumpUntilQuit());
        EventPump::clearQuitRequest();
        // Everything pending was taken at once: no second request follows.
        for (int i = 0; i < 20; ++i)
            EventPump::pumpMessages();
        QVERIFY(!EventPump::quitRequested());
    }

    void theFirstExitCodeCounts()
    {
        EventPump::requestQuit(3);
        EventPump::requestQuit(0);
        QVERIFY(EventPump::quitRequested());
        QCOMPARE(EventPump::quitExitCode(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "test_termination_signals.moc"
