// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/render_pool.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <vector>

class TestRenderPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A worker whose first job waits for the test: the queue behind it takes
    // exactly its length, and one more is refused.
    void aFullQueueRefusesTheNextJob_data()
    {
        QTest::addColumn<int>("queueLength");
        QTest::newRow("one place") << 1;
        QTest::newRow("three places") << 3;
    }
    void aFullQueueRefusesTheNextJob()
    {
        QFETCH(int, queueLength);
        RenderPool pool(1, queueLength);
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::atomic<int> ran{0};
        const auto held = pool.submit([opened, &ran] {
            opened.wait();
            ++ran;
        });
        QVERIFY(held);
        QTRY_COMPARE(pool.busy(), 1);
        std::vector<std::shared_ptr<RenderPool::Ticket>> queued;
        for (int i = 0; i < queueLength; ++i) {
            queued.push_back(pool.submit([&ran] { ++ran; }));
            QVERIFY(queued.back());
        }
        QCOMPARE(pool.queued(), queueLength);
        QVERIFY(!pool.submit([&ran] { ++ran; }));
        gate.set_value();
        QVERIFY(pool.wait(held, 60000));
        for (const auto &ticket : queued)
            QVERIFY(pool.wait(ticket, 60000));
        QCOMPARE(ran.load(), 1 + queueLength);
        QCOMPARE(pool.queued(), 0);
        // Room again once the queue is empty.
        const auto later = pool.submit([&ran] { ++ran; });
        QVERIFY(later);
        QVERIFY(pool.wait(later, 60000));
    }

    void aJobNobodyWaitsForIsDropped()
    {
        RenderPool pool(1, 4);
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        const auto held = pool.submit([opened] { opened.wait(); });
        QTRY_COMPARE(pool.busy(), 1);
        bool dropped = true;
        const auto late = pool.submit([&dropped] { dropped = false; });
        QVERIFY(!pool.wait(late, 1));
        bool after = false;
        const auto next = pool.submit([&after] { after = true; });
        gate.set_value();
        // Jobs are taken in order: the dropped one is behind us once the next has run.
        QVERIFY(pool.wait(next, 60000));
        QVERIFY(after);
        QVERIFY(dropped);
        QVERIFY(pool.wait(held, 60000));
    }

    void workersAreRenewed_data()
    {
        QTest::addColumn<int>("renewAfter");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("threads");
        QTest::newRow("never") << 0 << 6 << 1;
        QTest::newRow("after two") << 2 << 6 << 3;
        QTest::newRow("after each") << 1 << 4 << 4;
    }
    void workersAreRenewed()
    {
        QFETCH(int, renewAfter);
        QFETCH(int, jobs);
        QFETCH(int, threads);
        RenderPool pool(1, jobs, QString(), renewAfter);
        // Thread ids are reused once a thread has ended; what a thread has
        // counted is its own, and a new thread starts from nothing.
        std::vector<int> countOnThread;
        for (int i = 0; i < jobs; ++i) {
            const auto ticket = pool.submit([&countOnThread] {
                thread_local int count = 0;
                countOnThread.push_back(++count);
            });
            QVERIFY(pool.wait(ticket, 60000));
        }
        QCOMPARE(int(countOnThread.size()), jobs);
        int fresh = 0;
        for (int i = 0; i < jobs; ++i) {
            QCOMPARE(countOnThread[std::size_t(i)], renewAfter > 0 ? i % renewAfter + 1 : i + 1);
            fresh += countOnThread[std::size_t(i)] == 1 ? 1 : 0;
        }
        QCOMPARE(fresh, threads);
    }

    // Two workers, one heavy place: the second heavy job waits in the queue
    // while a job behind it that is not heavy is taken and run.
    void aHeavyJobWaitsWhileLightOnesRun()
    {
        RenderPool pool(2, 8, QString(), 0, 1);
        QCOMPARE(pool.heavyLimit(), 1);
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::atomic<int> heavyAtOnce{0};
        std::atomic<int> mostHeavyAtOnce{0};
        const auto heavyJob = [&heavyAtOnce, &mostHeavyAtOnce, opened] {
            const int now = ++heavyAtOnce;
            int most = mostHeavyAtOnce.load();
            while (now > most && !mostHeavyAtOnce.compare_exchange_weak(most, now)) {
            }
            opened.wait();
            --heavyAtOnce;
        };
        const auto first = pool.submit(heavyJob, true);
        QTRY_COMPARE(pool.heavyRunning(), 1);
        bool secondRan = false;
        const auto second = pool.submit(
            [&secondRan, heavyJob] {
                heavyJob();
                secondRan = true;
            },
            true);
        QVERIFY(second);
        QCOMPARE(pool.queued(), 1);
        bool lightRan = false;
        const auto light = pool.submit([&lightRan] { lightRan = true; });
        QVERIFY(pool.wait(light, 60000));
        QVERIFY(lightRan);
        // The heavy one is still in its place in the queue, the other worker idle.
        QCOMPARE(pool.queued(), 1);
        QCOMPARE(pool.heavyRunning(), 1);
        QVERIFY(!secondRan);
        gate.set_value();
        QVERIFY(pool.wait(first, 60000));
        QVERIFY(pool.wait(second, 60000));
        QVERIFY(secondRan);
        QCOMPARE(mostHeavyAtOnce.load(), 1);
        QTRY_COMPARE(pool.heavyRunning(), 0);
    }

    // However many heavy jobs are queued, no more than the bound run at once,
    // every one runs, and no bound (0) lets them run on every worker.
    void heavyJobsRunAtMostTheBoundAtOnce_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("most");
        QTest::newRow("one of four") << 4 << 1 << 1;
        QTest::newRow("two of four") << 4 << 2 << 2;
        QTest::newRow("no bound") << 3 << 0 << 3;
    }
    void heavyJobsRunAtMostTheBoundAtOnce()
    {
        QFETCH(int, workers);
        QFETCH(int, bound);
        QFETCH(int, most);
        RenderPool pool(workers, 16, QString(), 2, bound);
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::atomic<int> running{0};
        std::atomic<int> seen{0};
        std::atomic<int> ran{0};
        std::vector<std::shared_ptr<RenderPool::Ticket>> tickets;
        for (int i = 0; i < 12; ++i) {
            tickets.push_back(pool.submit(
                [&, opened] {
                    const int now = ++running;
                    int before = seen.load();
                    while (now > before && !seen.compare_exchange_weak(before, now)) {
                    }
                    opened.wait();
                    --running;
                    ++ran;
                },
                true));
            QVERIFY(tickets.back());
        }
        // The bound's worth are taken and the rest wait, whatever the workers do meanwhile.
        QTRY_COMPARE(running.load(), most);
        QCOMPARE(pool.busy(), most);
        QCOMPARE(pool.queued(), 12 - most);
        gate.set_value();
        for (const auto &ticket : tickets)
            QVERIFY(pool.wait(ticket, 60000));
        QCOMPARE(ran.load(), 12);
        QCOMPARE(seen.load(), most);
    }

    void stopFinishesWhatWasQueued()
    {
        std::atomic<int> ran{0};
        {
            RenderPool pool(2, 8, QString(), 3);
            for (int i = 0; i < 8; ++i)
                QVERIFY(pool.submit([&ran] { ++ran; }));
            pool.stop();
            QVERIFY(!pool.submit([&ran] { ++ran; }));
        }
        QCOMPARE(ran.load(), 8);
    }
};

QTEST_GUILESS_MAIN(TestRenderPool)
#include "test_render_pool.moc"
