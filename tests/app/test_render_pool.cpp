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
