// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/result_cache.h"

#include <QtTest>

namespace {

// Checks a cache of answers that is bounded in bytes and lets the least recently used go, through
// its find, keep and counts calls. Each test makes a cache of its own, so counters start from
// nothing. An entry weighs its body plus its key: 100 bytes kept under "a" count as 101, and the
// content type adds nothing. The budgets below are built on that sum. The test program makes no
// application object, so nothing here can rely on an event loop.
ResultCache::Answer answerOf(qsizetype bytes, char fill)
{
    return {QByteArray(bytes, fill), "image/png"};
}

}  // namespace

class TestResultCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKeptAnswerIsFoundWithItsBytes()
    {
        ResultCache cache(1000);
        QVERIFY(!cache.find("a"));
        cache.keep("a", answerOf(100, 'x'));
        const auto found = cache.find("a");
        QVERIFY(found);
        QCOMPARE(found->bytes, QByteArray(100, 'x'));
        QCOMPARE(QByteArray(found->contentType), QByteArray("image/png"));
        const ResultCache::Counts counts = cache.counts();
        QCOMPARE(counts.hits, quint64(1));
        QCOMPARE(counts.misses, quint64(1));
        QCOMPARE(counts.bytes, qint64(101));
        QCOMPARE(counts.entries, qint64(1));
    }

    // The answer used longest ago goes first; one found is used anew.
    void theLeastRecentlyUsedGoesFirst()
    {
        // Room for exactly three entries of 100 + 1 bytes, so keeping "d" has to push one out. The
        // find of "a" has made "b" the oldest by then.
        ResultCache cache(3 * 101);
        cache.keep("a", answerOf(100, 'a'));
        cache.keep("b", answerOf(100, 'b'));
        cache.keep("c", answerOf(100, 'c'));
        QVERIFY(cache.find("a"));
        cache.keep("d", answerOf(100, 'd'));
        QVERIFY(cache.find("a"));
        QVERIFY(!cache.find("b"));
        QVERIFY(cache.find("c"));
        QVERIFY(cache.find("d"));
        QCOMPARE(cache.counts().bytes, qint64(3 * 101));
    }

    // Answers of every size, one after another: what is held never passes the
    // budget, and an answer larger than the whole budget is not kept.
    void theBudgetIsNeverExceeded_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::newRow("small") << qint64(5000);
        QTest::newRow("one answer's worth") << qint64(1200);
    }
    void theBudgetIsNeverExceeded()
    {
        QFETCH(qint64, budget);
        ResultCache cache(budget);
        quint32 seed = 11;
        for (int i = 0; i < 500; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top twelve bits give 0 to 4095, reduced to 0 to 1499: larger than the budget of
            // 1200 at times, never than the one of 5000.
            const qsizetype size = qsizetype(seed >> 20) % 1500;
            cache.keep(QByteArray::number(i), answerOf(size, 'p'));
            const ResultCache::Counts counts = cache.counts();
            QVERIFY2(counts.bytes <= budget, QByteArray::number(counts.bytes).constData());
            if (size + QByteArray::number(i).size() <= budget)
                QVERIFY(cache.find(QByteArray::number(i)));
            else
                QVERIFY(!cache.find(QByteArray::number(i)));
        }
        QVERIFY(cache.counts().entries > 0);
    }

    void aBudgetOfNothingKeepsNothing()
    {
        ResultCache cache(0);
        QVERIFY(!cache.enabled());
        cache.keep("a", answerOf(1, 'a'));
        QVERIFY(!cache.find("a"));
        const ResultCache::Counts counts = cache.counts();
        QCOMPARE(counts.entries, qint64(0));
        QCOMPARE(counts.bytes, qint64(0));
        // While the cache is off, the find above is not counted as a miss.
        QCOMPARE(counts.hits + counts.misses, quint64(0));
    }
};

QTEST_APPLESS_MAIN(TestResultCache)
#include "test_result_cache.moc"
