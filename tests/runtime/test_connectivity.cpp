// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/page_site.h"
#include "runtime/connectivity.h"

#include <QTest>

// Checks how Connectivity answers when its state is forced, and how it probes a page when it is
// not. A state can be forced through the PELMORA_CONNECTIVITY variable or through setForcedState,
// and both outlive a single test, so they are reset before and after each row. The local site
// plays the internet: its pages give the probe an answer, and its record of requests shows whether
// one was sent.
class TestConnectivity : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_site.isRunning(), qPrintable(m_site.error())); }
    void init()
    {
        qunsetenv("PELMORA_CONNECTIVITY");
        // Live in the seam means nothing is forced there, so the environment variable gets its
        // say.
        Connectivity::setForcedState(Connectivity::State::Live);
        // Requests of earlier rows would otherwise upset the checks on what was asked for.
        m_site.clearRequests();
    }
    void cleanup()
    {
        qunsetenv("PELMORA_CONNECTIVITY");
        Connectivity::setForcedState(Connectivity::State::Live);
    }

    void forcedStatesAnswerEveryQuestion_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("dialUp");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("online") << "online" << true << false << true;
        QTest::newRow("dialup") << "dialup" << true << true << true;
        QTest::newRow("offline") << "offline" << false << false << false;
        // Surrounding blanks and letter case are ignored, so this equals "dialup".
        QTest::newRow("letter case and blanks") << " DialUp " << true << true << true;
    }
    void forcedStatesAnswerEveryQuestion()
    {
        QFETCH(QString, environment);
        QFETCH(bool, connected);
        QFETCH(bool, dialUp);
        QFETCH(bool, reachable);
        // The page would answer if asked, so the offline row can be unreachable only because the
        // state is forced.
        m_site.setPage(QStringLiteral("probe"), "ok");

        // Through the environment variable, as the end-to-end runs force it ...
        qputenv("PELMORA_CONNECTIVITY", environment.toUtf8());
        QCOMPARE(Connectivity::isSystemConnected(), connected);
        QCOMPARE(Connectivity::isDialUpOnline(), dialUp);
        QCOMPARE(Connectivity::isInternetReachable(m_site.url(QStringLiteral("probe"))), reachable);

        // ... and through the seam, which wins over the environment.
        qputenv("PELMORA_CONNECTIVITY", "offline");
        // The variable now says offline, so the true answers expected for online and dialup must
        // come from the seam.
        Connectivity::setForcedState(Connectivity::stateFromText(environment));
        QCOMPARE(Connectivity::isSystemConnected(), connected);
        QCOMPARE(Connectivity::isDialUpOnline(), dialUp);
        QCOMPARE(Connectivity::isInternetReachable(m_site.url(QStringLiteral("probe"))), reachable);

        // A forced state never costs a request.
        QVERIFY(m_site.noRequests());
    }

    void unknownEnvironmentValueAsksTheSystem()
    {
        qputenv("PELMORA_CONNECTIVITY", "sometimes");
        // A word that names no state forces nothing, rather than counting as offline.
        QCOMPARE(Connectivity::forcedState(), Connectivity::State::Live);
        Connectivity::setForcedState(Connectivity::State::Offline);
        QCOMPARE(Connectivity::forcedState(), Connectivity::State::Offline);
        // Setting Live withdraws the forced state; the variable still holds the unknown word, so
        // the result is Live again.
        Connectivity::setForcedState(Connectivity::State::Live);
        QCOMPARE(Connectivity::forcedState(), Connectivity::State::Live);
    }

    void probeNeedsA2xxAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("answers");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("503") << 503 << false;
    }
    void probeNeedsA2xxAnswer()
    {
        QFETCH(int, status);
        QFETCH(bool, answers);
        // An HTTP 204 answer has no body, so that row serves an empty page. The probe must still
        // accept it, which shows that the status decides and not the content.
        m_site.setPage(QStringLiteral("probe"), status == 204 ? QByteArray() : QByteArray("page"), status);
        QCOMPARE(Connectivity::probeAnswers(m_site.url(QStringLiteral("probe"))), answers);
        // The record must hold this one page once, on failing statuses too.
        QCOMPARE(m_site.requestedPages(1), QStringList{QStringLiteral("probe")});
    }

    void probeRefusesWhatIsNotAWebPage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("nothing listening") << PageSite::deadUrl();
        // The empty text is a marker, which the test replaces with the address of a page the site
        // does not have.
        QTest::newRow("missing page") << QString();
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/probe");
        // The bracket opens an IPv6 host and is never closed, so this does not parse as a URL.
        QTest::newRow("garbage") << QStringLiteral("http://[bad");
    }
    void probeRefusesWhatIsNotAWebPage()
    {
        QFETCH(QString, url);
        if (url.isEmpty())
            url = m_site.url(QStringLiteral("absent"));
        QVERIFY(!Connectivity::probeAnswers(url));
        // With nothing forced, reachability has to fail along with the probe it rests on.
        QVERIFY(!Connectivity::isInternetReachable(url));
    }

    void liveReachabilityNeedsTheProbe()
    {
        // Whatever the interfaces say, an unanswered probe means unreachable.
        QVERIFY(!Connectivity::isInternetReachable(PageSite::deadUrl()));
    }
};

QTEST_GUILESS_MAIN(TestConnectivity)
#include "test_connectivity.moc"
