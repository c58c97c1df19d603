// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/local_test_server.h"
#include "runtime/curl_transfer.h"
#include "runtime/web_download.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Downloads from a local test server and checks the bytes returned and the status written through
// an optional pointer. A complete answer, an error page included, gives its body and its own
// status; a failed, refused or aborted transfer gives no bytes and status 0. One server, started
// in initTestCase, is shared, so tests that count its requests clear its record first. The
// deadline, trusted certificates and abort set on CurlTransfer reach beyond a single call and are
// put back after use.
QList<QByteArray> headerLines(const QByteArray &request)
{
    QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    // The request line is no header. split() returns at least one element, so there is one to
    // remove.
    lines.removeFirst();
    // Splitting at the line feed leaves a carriage return behind, which would defeat the exact
    // matches made with contains().
    for (QByteArray &line : lines)
        line = line.trimmed();
    return lines;
}

}  // namespace

class TstWebDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void plainGetFromTheNetwork();
    void redirectsFollowed();
    void errorPagesKeepTheirBody();
    void transportFailuresGiveNothing_data();
    void transportFailuresGiveNothing();
    void selfSignedCertificateRefused();
    void eventsDispatchedWhileWaiting();
    void endlessBodyGivesNothing();
    void deadlineEndsATrickle();
    void otherRedirectStatusesAreFinal();
    void httpsNeverRedirectsToHttp();
    void quitAbortsARunningDownload();

private:
    // Declared before the server and so destroyed after it: the folder it serves outlives it. The
    // certificates and keys are written here too.
    QTemporaryDir m_root;
    LocalTestServer m_web;
};

// If this fails, Qt Test runs none of the tests that depend on the server.
void TstWebDownload::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_web.start({QStringLiteral("--root"), m_root.path()}), qPrintable(m_web.error()));
}

void TstWebDownload::plainGetFromTheNetwork()
{
    m_web.clearRequests();
    int status = -1;
    const QByteArray first = WebDownload::downloadBytes(m_web.url(QStringLiteral("/page?v=1")), &status);
    const QByteArray second = WebDownload::downloadBytes(m_web.url(QStringLiteral("/page?v=1")));
    QCOMPARE(status, 200);

    // Both reads reached the server: nothing came from a cache.
    const QList<QByteArray> requests = m_web.requests(2);
    // Checked first, because at(0) and at(1) below need both entries.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(first, requests.at(0));  // the echo page is the request itself
    QCOMPARE(second, requests.at(1));
    QVERIFY(first.startsWith("GET /page?v=1 HTTP/1.1\r\n"));
    const QList<QByteArray> lines = headerLines(first);
    QVERIFY(lines.contains("Cache-Control: no-cache"));
    QVERIFY(lines.contains("Pragma: no-cache"));
    QVERIFY(first.endsWith("\r\n\r\n"));  // no body went out
}

void TstWebDownload::redirectsFollowed()
{
    m_web.clearRequests();
    int status = 0;
    // The encoded target unpacks to /redirect?to=/final, so the first redirect leads to a second
    // one, and that one to the page.
    const QByteArray body = WebDownload::downloadBytes(
        m_web.url(QStringLiteral("/redirect?code=301&to=/redirect%3Fto%3D/final")), &status);
    QCOMPARE(status, 200);
    QVERIFY(body.startsWith("GET /final HTTP/1.1\r\n"));
    // Two redirects and the final page.
    QCOMPARE(m_web.requests(3).size(), 3);
}

void TstWebDownload::errorPagesKeepTheirBody()
{
    int status = 0;
    QCOMPARE(WebDownload::downloadBytes(m_web.url(QStringLiteral("/status?code=404")), &status),
             QByteArray("status page 404"));
    QCOMPARE(status, 404);
    QCOMPARE(WebDownload::downloadBytes(m_web.url(QStringLiteral("/status?code=500")), &status),
             QByteArray("status page 500"));
    QCOMPARE(status, 500);
}

void TstWebDownload::transportFailuresGiveNothing_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("closed mid-body") << "/truncate";
    QTest::newRow("closed without a word") << "/close";
    QTest::newRow("not http") << "/garbage";
    QTest::newRow("ftp") << "ftp://127.0.0.1/";
    QTest::newRow("no scheme") << "127.0.0.1/page";
    QTest::newRow("empty") << "";
    // A marker, not an address: the test replaces it with the URL of a server that has gone.
    QTest::newRow("refused") << "refused";
}

void TstWebDownload::transportFailuresGiveNothing()
{
    QFETCH(QString, url);
    if (url.startsWith(u'/')) {
        url = m_web.url(url);
    } else if (url == u"refused") {
        // This server lasts only to the end of the block. Its URL is used afterwards, when nobody
        // listens there.
        LocalTestServer gone;
        QVERIFY2(gone.start(), qPrintable(gone.error()));
        url = gone.url(QStringLiteral("/x"));
    }
    // Starting from -1 shows that the call itself writes the 0.
    int status = -1;
    QCOMPARE(WebDownload::downloadBytes(url, &status), QByteArray());
    QCOMPARE(status, 0);
}

void TstWebDownload::selfSignedCertificateRefused()
{
    const QString cert = m_root.filePath(QStringLiteral("cert.pem"));
    const QString key = m_root.filePath(QStringLiteral("key.pem"));
    QVERIFY2(LocalTestServer::makeCertificate(cert, key), "no certificate: is openssl installed?");

    LocalTestServer tls;
    QVERIFY2(tls.start({QStringLiteral("--tls"), cert, key}), qPrintable(tls.error()));
    QCOMPARE(WebDownload::downloadBytes(tls.url(QStringLiteral("/"))), QByteArray());
    // The certificate is rejected during the TLS handshake, before an HTTP request could be sent.
    QVERIFY(tls.requests(1, 300).isEmpty());
}

void TstWebDownload::eventsDispatchedWhileWaiting()
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    QCOMPARE(WebDownload::downloadBytes(m_web.url(QStringLiteral("/trickle?count=3&gap=0.3"))), QByteArray("xxx"));
    // The two gaps between three bytes take 0.6 s, room for 12 ticks of 50 ms; 8 allows for a slow
    // machine. A wait that blocked the event loop would leave the count at 0.
    QVERIFY2(ticks >= 8, QByteArray::number(ticks).constData());
}

void TstWebDownload::endlessBodyGivesNothing()
{
    int status = -1;
    // What had arrived by the time the call gave up is dropped, not returned as a shortened body.
    QCOMPARE(WebDownload::downloadBytes(m_web.url(QStringLiteral("/endless")), &status), QByteArray());
    QCOMPARE(status, 0);
}

void TstWebDownload::deadlineEndsATrickle()
{
    // The trickle would last 20,000 s with a byte every 0.2 s, so a limit on silence would not end
    // it; a limit on the whole transfer does.
    CurlTransfer::setDefaultDeadline(3000);
    QElapsedTimer clock;
    clock.start();
    int status = -1;
    const QByteArray body =
        WebDownload::downloadBytes(m_web.url(QStringLiteral("/trickle?count=100000&gap=0.2")), &status);
    const qint64 elapsed = clock.elapsed();
    // Reset before the checks: a failing QCOMPARE returns at once and would leave later tests with
    // the short deadline.
    CurlTransfer::setDefaultDeadline(0);
    QCOMPARE(body, QByteArray());
    QCOMPARE(status, 0);
    QVERIFY2(elapsed >= 2900 && elapsed < 30000, QByteArray::number(elapsed).constData());
}

void TstWebDownload::otherRedirectStatusesAreFinal()
{
    // These statuses are not followed even with a target given: the caller gets the redirect's own
    // body and code.
    for (int code : {300, 305, 306, 399}) {
        m_web.clearRequests();
        int status = 0;
        QCOMPARE(WebDownload::downloadBytes(m_web.url(QStringLiteral("/redirect?code=%1&to=/final").arg(code)),
                                            &status),
                 QByteArray("moved"));
        QCOMPARE(status, code);
        // Had the redirect been followed, /final would be a second request.
        QCOMPARE(m_web.requests(2, 500).size(), 1);
    }
}

void TstWebDownload::httpsNeverRedirectsToHttp()
{
    const QString cert = m_root.filePath(QStringLiteral("trusted.pem"));
    const QString key = m_root.filePath(QStringLiteral("trusted-key.pem"));
    QVERIFY2(LocalTestServer::makeCertificate(cert, key), "no certificate: is openssl installed?");
    LocalTestServer tls;
    QVERIFY2(tls.start({QStringLiteral("--tls"), cert, key}), qPrintable(tls.error()));
    CurlTransfer::setTrustedCertificates(cert);

    int status = 0;
    // Shows first that the certificate is now accepted, so the empty result further down comes
    // from the redirect and not from TLS.
    QCOMPARE(WebDownload::downloadBytes(tls.url(QStringLiteral("/status?code=200")), &status),
             QByteArray("status page 200"));
    QCOMPARE(status, 200);

    m_web.clearRequests();
    // Encoded whole, so that the colons and slashes of the address stay inside the one query
    // value.
    const QString plain = QString::fromLatin1(QUrl::toPercentEncoding(m_web.url(QStringLiteral("/landing"))));
    QCOMPARE(WebDownload::downloadBytes(tls.url(QStringLiteral("/redirect?code=302&to=") + plain), &status),
             QByteArray());
    // The status is 0, not 302: a forbidden redirect counts as a failed transfer.
    QCOMPARE(status, 0);
    CurlTransfer::setTrustedCertificates({});
    QVERIFY(m_web.requests(1, 500).isEmpty());
}

void TstWebDownload::quitAbortsARunningDownload()
{
    // The timer can fire only because the download dispatches events while it waits.
    QTimer::singleShot(500, [] { CurlTransfer::abortAll(); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(WebDownload::downloadBytes(m_web.url(QStringLiteral("/trickle?count=200&gap=0.2"))), QByteArray());
    const qint64 elapsed = clock.elapsed();
    // Lifts the abort so that it does not reach downloads made after this one.
    CurlTransfer::clearAbort();
    // The body would trickle for forty seconds: cut short, however busy the machine.
    QVERIFY2(elapsed < 20000, QByteArray::number(elapsed).constData());
}

QTEST_GUILESS_MAIN(TstWebDownload)
#include "test_web_download.moc"
