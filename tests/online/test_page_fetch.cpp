// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/code_pages.h"
#include "support/local_test_server.h"
#include "online/page_fetch.h"
#include "runtime/curl_transfer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Put into an output before a fetch that must not fill it. Finding it there afterwards tells a
// part that was not given from one that was given empty.
const QString kUntouched = QStringLiteral("untouched");
// The failure texts as the user sees them.
const QString k701 = QStringLiteral("701 解析URL地址失败!");
// In the tests below, 710 comes before anything is sent and 711 covers a failed connection or
// handshake. With 712 no usable final response head came, refused redirects included, and with 713
// the head was good but the body broke off.
const QString k710 = QStringLiteral("710 设置协议头失败!");
const QString k711 = QStringLiteral("711 发送请求失败!");
const QString k712 = QStringLiteral("712 服务器未响应!");
const QString k713 = QStringLiteral("713 读取数据失败!");

// Gives the request line and header lines without the blank line that ends them. A request that
// has no blank line is returned whole.
QByteArray headPart(const QByteArray &request)
{
    const qsizetype end = request.indexOf("\r\n\r\n");
    return end < 0 ? request : request.left(end);
}

// Skips the four bytes of the blank line's CR LF CR LF. Without that separator there is no body
// and the result is empty.
QByteArray bodyPart(const QByteArray &request)
{
    const qsizetype end = request.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : request.mid(end + 4);
}

// When there is no line break, as with an empty request, indexOf() gives -1 and left() an empty
// array, so a comparison with an expected line fails plainly.
QByteArray requestLine(const QByteArray &request)
{
    return request.left(request.indexOf("\r\n"));
}

// Splits at the line feed and trims, so the carriage returns go, but so do spaces at the ends of a
// line. The first item is the request line and is dropped; split() gives at least one item, so
// removeFirst() has something to remove even for an empty request.
QList<QByteArray> headerLines(const QByteArray &request)
{
    QList<QByteArray> lines = headPart(request).split('\n');
    lines.removeFirst();
    for (QByteArray &line : lines)
        line = line.trimmed();
    return lines;
}

// Header lines whose name is `name`, in any letter case.
QList<QByteArray> linesNamed(const QByteArray &request, const QByteArray &name)
{
    QList<QByteArray> found;
    for (const QByteArray &line : headerLines(request)) {
        // The separator is part of the match, so asking for "Accept" does not find
        // "Accept-Encoding". The semicolon is libcurl's way of writing a header without a value; a
        // line that went out in that form would be found here and fail the comparison of the whole
        // line.
        if (line.toLower().startsWith(name.toLower() + ':') || line.toLower().startsWith(name.toLower() + ';'))
            found.append(line);
    }
    return found;
}

// Uses Qt's own encoder instead of CodePages, so that the page bytes made with it do not depend on
// the code that later decodes them.
QByteArray encoded(const char *codec, const QString &text)
{
    QStringEncoder encoder(codec);
    return encoder.encode(text);
}

// The parts of a response that a test reads, each into a variable of its own:
// a part the fetch did not give leaves its variable as it was.
struct Outputs
{
    QString *cookies = nullptr;
    QString *received = nullptr;
    QString *headers = nullptr;
    QString *location = nullptr;
    QString *status = nullptr;
    QByteArray *body = nullptr;
};

// Runs one fetch and spreads the response over the variables the caller named. They are written
// only after the fetch has returned, which lets a test use one variable both as the cookies it
// sends and as the place for the merged ones.
QString fetch(const PageFetch::Request &request, const Outputs &outputs)
{
    const PageFetch::Response response = PageFetch::fetchPage(request);
    // Copies a part only if the test asked for it and the response holds it. Everything handed to
    // it is an optional, so an empty value that is present does overwrite the target, while an
    // absent one does not.
    const auto take = [](auto *target, const auto &part) {
        if (target != nullptr && part)
            *target = *part;
    };
    take(outputs.cookies, response.cookies);
    take(outputs.received, response.receivedCookies);
    take(outputs.headers, response.headers);
    take(outputs.location, response.redirectLocation);
    take(outputs.body, response.body);
    // The status text is not optional, so a requested status is overwritten after every fetch,
    // including one that failed.
    if (outputs.status != nullptr)
        *outputs.status = response.statusText;
    return response.text;
}

}  // namespace

// One local server, m_web, serves all tests. A test asks for one of its built-in paths or stores a
// response in m_root, served under /raw/, then fetches it and checks both sides: what the response
// gave and what the server recorded. The record spans tests, so those that look at it call
// clearRequests() first or count from what is already there. Deadline, accepted certificates and
// abort state belong to CurlTransfer as a whole, so tests that change them set them back.
class TstPageFetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void methodAndObjectName_data();
    void methodAndObjectName();
    void defaultHeaderRows();
    void headerBlockRules_data();
    void headerBlockRules();
    void callerRowsOnTheWire_data();
    void callerRowsOnTheWire();
    void malformedHeaderLine();

    void cookiesOmittedSuppliedEmpty();
    void setCookieVariants();
    void cookiesSetOnRedirectTravelWhenSupplied();
    void mergeCookies_data();
    void mergeCookies();

    void redirects_data();
    void redirects();
    void redirectLoopFails();
    void rawHeaderBlockAndStatus();
    void basicCredentials();
    void proxy();
    void proxyCredentials();
    void environmentProxyIgnored();

    void stallWaitingForAnswer();
    void stallInBody();
    void timeoutIsPerPhase();
    void tlsHandshakeStall();
    void brokenResponses_data();
    void brokenResponses();
    void connectionRefused();
    void unparsableAddress_data();
    void unparsableAddress();
    void selfSignedCertificateRefused();
    void eventsDispatchedWhileWaiting();

    void charsetPages_data();
    void charsetPages();

    void endlessBodyStopsAtTheCap();
    void deadlineEndsATrickle_data();
    void deadlineEndsATrickle();
    void headerBytesCountAsActivity();
    void otherRedirectStatusesAreFinal_data();
    void otherRedirectStatusesAreFinal();
    void failedRedirectIsNoResponse_data();
    void failedRedirectIsNoResponse();
    void httpsNeverRedirectsToHttp();
    void oneCookieLineAfterARedirect();
    void quitAbortsARunningFetch();
    void errorTexts();

private:
    QString rawResponse(const QString &name, const QByteArray &bytes);
    QString page(const QString &name, const QByteArray &headExtra, const QByteArray &body);
    bool makeCertificate();

    // Declared before m_web, and members are destroyed in reverse order, so the server goes before
    // the directory it serves.
    QTemporaryDir m_root;
    LocalTestServer m_web;
    // Both paths stay empty until makeCertificate() has succeeded; a filled m_cert means that the
    // certificate and the key are both there.
    QString m_cert;
    QString m_key;
};

// Qt Test runs this before the other tests and skips them if it fails, so they can count on the
// directory and the running server.
void TstPageFetch::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_web.start({QStringLiteral("--root"), m_root.path()}), qPrintable(m_web.error()));
}

// Stores a complete response, status line and headers included, under the given name and returns
// the address that serves it. The bytes are the test's own, so it can send bare line feeds or
// chunked data. If the file cannot be written in full the address is empty, and a fetch of that
// ends with 701.
QString TstPageFetch::rawResponse(const QString &name, const QByteArray &bytes)
{
    QFile file(m_root.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return m_web.url(QStringLiteral("/raw/") + name);
}

// Wraps a body in a correct 200 response whose length is counted in bytes, not characters.
// headExtra stands directly before Content-Length, so it must be empty or consist of lines that
// each end in CR LF.
QString TstPageFetch::page(const QString &name, const QByteArray &headExtra, const QByteArray &body)
{
    return rawResponse(name, "HTTP/1.1 200 OK\r\n" + headExtra + "Content-Length: "
                                 + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// Makes the pair once and reuses it for every TLS test. The members are set only after success, so
// a later caller tries again after a failure.
bool TstPageFetch::makeCertificate()
{
    if (!m_cert.isEmpty())
        return true;
    const QString cert = m_root.filePath(QStringLiteral("cert.pem"));
    const QString key = m_root.filePath(QStringLiteral("key.pem"));
    if (!LocalTestServer::makeCertificate(cert, key))
        return false;
    m_cert = cert;
    m_key = key;
    return true;
}

void TstPageFetch::methodAndObjectName_data()
{
    QTest::addColumn<QString>("path");
    // The rows show the numbering: 0 sends GET, 1 POST, 2 HEAD and 3 PUT. Numbers outside that
    // range, here 7 and -1, fall back to GET.
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("postData");
    QTest::addColumn<QByteArray>("expectedLine");

    QTest::newRow("bare host asks for /") << "" << 0 << QByteArray() << QByteArray("GET / HTTP/1.1");
    // Escapes already in the address must travel as they are, neither decoded nor escaped a second
    // time to %25E4.
    QTest::newRow("path and query together") << "/a/b.html?x=1&y=%E4%B8%AD" << 0 << QByteArray()
                                             << QByteArray("GET /a/b.html?x=1&y=%E4%B8%AD HTTP/1.1");
    QTest::newRow("query without path") << "?q=1" << 0 << QByteArray() << QByteArray("GET /?q=1 HTTP/1.1");
    QTest::newRow("fragment stays home") << "/p#part" << 0 << QByteArray() << QByteArray("GET /p HTTP/1.1");
    QTest::newRow("space is escaped") << "/a b" << 0 << QByteArray() << QByteArray("GET /a%20b HTTP/1.1");
    QTest::newRow("post") << "/form" << 1 << QByteArray("a=1&b=%D6%D0") << QByteArray("POST /form HTTP/1.1");
    QTest::newRow("empty post") << "/form" << 1 << QByteArray() << QByteArray("POST /form HTTP/1.1");
    QTest::newRow("head") << "/h" << 2 << QByteArray() << QByteArray("HEAD /h HTTP/1.1");
    QTest::newRow("head with a body") << "/h" << 2 << QByteArray("q=1") << QByteArray("HEAD /h HTTP/1.1");
    // libcurl can add "Expect: 100-continue" to a large post by itself and hold the body back for
    // a while; the test demands that no such line goes out.
    QTest::newRow("large post, no expectation") << "/big" << 1 << QByteArray(200000, 'z')
                                                << QByteArray("POST /big HTTP/1.1");
    // The length is given because the data starts with a zero byte: 3 escaped bytes and the 7 of "
    // binary" make 10. Without it the array would end before its first byte.
    QTest::newRow("put") << "/file" << 3 << QByteArray("\x00\x01\xff binary", 10) << QByteArray("PUT /file HTTP/1.1");
    QTest::newRow("7 sends get") << "/g" << 7 << QByteArray() << QByteArray("GET /g HTTP/1.1");
    QTest::newRow("-1 sends get") << "/g" << -1 << QByteArray() << QByteArray("GET /g HTTP/1.1");
    QTest::newRow("get with a body") << "/g" << 0 << QByteArray("x=y") << QByteArray("GET /g HTTP/1.1");
}

void TstPageFetch::methodAndObjectName()
{
    QFETCH(QString, path);
    QFETCH(int, method);
    QFETCH(QByteArray, postData);
    QFETCH(QByteArray, expectedLine);

    // The record must be empty, so that the last request is surely the one this row causes.
    m_web.clearRequests();
    QString status;
    QByteArray body;
    const QString result = fetch({.url = m_web.url(path), .method = method, .postData = postData},
                                 {.status = &status, .body = &body});
    QCOMPARE(status, QStringLiteral("200 OK"));
    const QByteArray request = m_web.lastRequest();
    QCOMPARE(requestLine(request), expectedLine);
    // HEAD goes out without a body.
    const QByteArray sent = method == 2 ? QByteArray() : postData;
    QCOMPARE(bodyPart(request), sent);
    const QList<QByteArray> lengths = linesNamed(request, "Content-Length");
    QVERIFY(linesNamed(request, "Expect").isEmpty());
    // A GET or HEAD without a body has no Content-Length at all, whereas an empty POST or PUT must
    // say "Content-Length: 0".
    if (sent.isEmpty() && method != 1 && method != 3)
        QVERIFY(lengths.isEmpty());
    else
        QCOMPARE(lengths, QList<QByteArray>{"Content-Length: " + QByteArray::number(sent.size())});

    if (method == 2) {
        QVERIFY(result.isEmpty());
        QVERIFY(body.isEmpty());
    } else {
        // The echo page is the request itself.
        QCOMPARE(body, request);
        // The text stops at the first zero byte while the raw body goes on. In the PUT row the
        // text therefore ends with the request's blank line, although body still holds all ten
        // bytes that were sent.
        QCOMPARE(result, CodePages::fromGbk(request.left(request.indexOf('\0') < 0 ? request.size() : request.indexOf('\0'))));
    }
}

void TstPageFetch::defaultHeaderRows()
{
    m_web.clearRequests();
    PageFetch::fetchPage({.url = m_web.url(QStringLiteral("/rows"))}).text;
    const QByteArray request = m_web.lastRequest();
    const QList<QByteArray> lines = headerLines(request);
    const QList<QByteArray> expected = {
        "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
        "Accept: text/html, application/xhtml+xml, */*",
        "Accept-Encoding: gbk, GB2312",
        "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded",
        "Cache-Control: no-cache",
    };
    for (const QByteArray &line : expected)
        QVERIFY2(lines.contains(line), line.constData());
    // Nothing else but the host: one agent, no cookie, no expectation, no connection games.
    QCOMPARE(lines.size(), expected.size() + 1);
    // This is the one line beyond the expected rows, so exactly seven header lines go out: the six
    // defaults and Host.
    QCOMPARE(linesNamed(request, "Host"), QList<QByteArray>{"Host: " + m_web.hostAndPort().toLatin1()});
    // The rows go out in their order.
    qsizetype previous = -1;
    for (const QByteArray &line : expected) {
        // A missing row gives -1, which is not greater than previous even on the first pass, so
        // absence and wrong order both fail here.
        const qsizetype at = request.indexOf(line);
        QVERIFY(at > previous);
        previous = at;
    }
}

void TstPageFetch::headerBlockRules_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("cookiesSupplied");
    QTest::addColumn<QString>("cookies");
    QTest::addColumn<QString>("expected");

    // The default rows are kept apart so that an expected block can leave out exactly the one that
    // the caller's header displaces.
    const QString agent = QStringLiteral("User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n");
    const QString accept = QStringLiteral("Accept: text/html, application/xhtml+xml, */*\r\n");
    const QString encoding = QStringLiteral("Accept-Encoding: gbk, GB2312\r\n");
    const QString language = QStringLiteral("Accept-Language: zh-cn\r\n");
    const QString type = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
    const QString cache = QStringLiteral("Cache-Control: no-cache\r\n");
    const QString all = agent + accept + encoding + language + type + cache;

    QTest::newRow("empty") << "" << false << "" << all;
    // Cookies that are supplied but empty add no Cookie row; the block equals the one without
    // cookies.
    QTest::newRow("cookies supplied but empty") << "" << true << "" << all;
    QTest::newRow("cookies") << "" << true << "a=1; b=2" << all + "Cookie: a=1; b=2\r\n";
    // A caller's own header displaces the default even in another letter case, keeps its spelling
    // and moves to the front.
    QTest::newRow("own agent in lower case") << "user-agent: Me/1" << false << ""
                                             << "user-agent: Me/1\r\n" + accept + encoding + language + type + cache;
    // Content-Type is the exception: it is looked for in its exact spelling, so the lower-case
    // line does not count and the default row is added as well.
    QTest::newRow("content type letter case counts") << "content-type: text/plain" << false << ""
                                                      << "content-type: text/plain\r\n" + all;
    QTest::newRow("own content type") << "Content-Type: text/plain" << false << ""
                                      << "Content-Type: text/plain\r\n" + agent + accept + encoding + language + cache;
    // The search covers the whole block, not only the names. The text "accept:" inside the value
    // of X-Note is enough to drop the default Accept row, while Accept-Encoding and
    // Accept-Language stay.
    QTest::newRow("name anywhere in the block") << "X-Note: accept: me" << false << ""
                                                << "X-Note: accept: me\r\n" + agent + encoding + language + type + cache;
    // A Cookie line of the caller's, in any letter case, displaces the supplied cookies
    // altogether: a=1 does not appear.
    QTest::newRow("own cookie line") << "COOKIE: mine=1" << true << "a=1"
                                     << "COOKIE: mine=1\r\n" + all;
    // The caller's lines come first in their own order, closed with CR LF, and the remaining
    // defaults follow in theirs.
    QTest::newRow("two lines") << "Accept-Language: en\r\nCache-Control: max-age=0" << false << ""
                               << "Accept-Language: en\r\nCache-Control: max-age=0\r\n" + agent + accept + encoding + type;
}

void TstPageFetch::headerBlockRules()
{
    QFETCH(QString, extra);
    QFETCH(bool, cookiesSupplied);
    QFETCH(QString, cookies);
    QFETCH(QString, expected);
    // A null pointer means that no cookies were supplied, which differs from a pointer to an empty
    // string; the two "empty" rows cover both.
    QCOMPARE(PageFetch::requestHeaderBlock(extra, cookiesSupplied ? &cookies : nullptr), expected);
}

void TstPageFetch::callerRowsOnTheWire_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QList<QByteArray>>("present");
    QTest::addColumn<QList<QByteArray>>("absentNames");

    QTest::newRow("own agent wins") << "user-agent: Me/1.0"
                                    << QList<QByteArray>{"user-agent: Me/1.0"} << QList<QByteArray>{};
    // The default Content-Type row is still appended and, as a later line of
    // the same name, replaces the caller's.
    QTest::newRow("lower-case content type loses") << "content-type: text/plain"
                                                   << QList<QByteArray>{"Content-Type: application/x-www-form-urlencoded"}
                                                   << QList<QByteArray>{};
    // The exact spelling displaces the default row, so the caller's line is the only one of its
    // name. Compare the lower-case row above, where the default wins.
    QTest::newRow("own content type wins") << "Content-Type: text/plain; charset=gbk"
                                           << QList<QByteArray>{"Content-Type: text/plain; charset=gbk"}
                                           << QList<QByteArray>{};
    // A Host line from the caller takes the place of the one derived from the address; the request
    // still goes to the local server.
    QTest::newRow("own accept and host") << "ACCEPT: */*\r\nHost: example.test"
                                         << QList<QByteArray>{"ACCEPT: */*", "Host: example.test"}
                                         << QList<QByteArray>{};
    // Header text travels as code page 936, so the expected line is built from the encoded bytes,
    // not from UTF-8.
    QTest::newRow("extra rows and chinese value") << "X-One: 1\r\nX-Two: 中文"
                                                  << QList<QByteArray>{"X-One: 1", CodePages::toGbk(QStringLiteral("X-Two: 中文"))}
                                                  << QList<QByteArray>{};
    // In libcurl's header list a name with nothing after the colon means removal. This row shows
    // that an empty value still reaches the wire.
    QTest::newRow("empty value") << "X-Empty:" << QList<QByteArray>{"X-Empty:"} << QList<QByteArray>{};
    // Names are matched without regard to letter case, and the later line goes out with its own
    // spelling.
    QTest::newRow("later line replaces") << "X-Dup: 1\r\nx-dup: 2" << QList<QByteArray>{"x-dup: 2"}
                                         << QList<QByteArray>{};
    // The line break at the end does not count as one more, empty header line, which would be
    // refused as malformed.
    QTest::newRow("trailing line break") << "X-A: 1\r\n" << QList<QByteArray>{"X-A: 1"} << QList<QByteArray>{};
}

void TstPageFetch::callerRowsOnTheWire()
{
    QFETCH(QString, extra);
    QFETCH(QList<QByteArray>, present);

    m_web.clearRequests();
    QString status;
    fetch({.url = m_web.url(QStringLiteral("/wire")), .extraHeaders = extra}, {.status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    const QByteArray request = m_web.lastRequest();
    for (const QByteArray &line : present) {
        const QByteArray name = line.left(line.indexOf(':'));
        // Compares the complete list of lines with that name. A default that went out beside the
        // caller's row would make the list longer and fail.
        QCOMPARE(linesNamed(request, name), QList<QByteArray>{line});
    }
}

void TstPageFetch::malformedHeaderLine()
{
    // Taken before the loop. At the end the server is asked for one request more than this and
    // must still have just as many.
    const QList<QByteArray> before = m_web.requests(0, 0);
    // A line that begins with white space would fold into the line before it.
    for (const QString &extra : {QStringLiteral("NoColonHere"), QStringLiteral(": no name"),
                                 QStringLiteral("X-A: 1\nInjected: yes"), QStringLiteral(" X-Lead: space"),
                                 QStringLiteral("\tX-Lead: tab"), QStringLiteral("X-A: 1\r\n Folded: yes")}) {
        QString status;
        QString headers = kUntouched;
        const QString result = fetch({.url = m_web.url(QStringLiteral("/never")), .extraHeaders = extra},
                                     {.headers = &headers, .status = &status});
        // One bad line refuses the whole request, even when a good one stands before it, as in the
        // last case.
        QCOMPARE(status, k710);
        QVERIFY(result.isEmpty());
        QCOMPARE(headers, kUntouched);
    }
    // Nothing went out.
    QCOMPARE(m_web.requests(before.size() + 1, 300).size(), before.size());
}

void TstPageFetch::cookiesOmittedSuppliedEmpty()
{
    const QString url = page(QStringLiteral("cookie-b5"), "Set-Cookie: b=5; Path=/\r\n", "ok");

    // Omitted: no Cookie line, no merge.
    m_web.clearRequests();
    QString received;
    fetch({.url = url}, {.received = &received});
    QVERIFY(linesNamed(m_web.lastRequest(), "Cookie").isEmpty());
    QCOMPARE(received, QStringLiteral("b=5"));

    // Supplied but empty: no Cookie line, yet the merge runs.
    m_web.clearRequests();
    QString cookies;
    // The same variable is sent and overwritten. Passing it counts as supplying cookies although
    // it is empty, and that alone switches the merge on.
    fetch({.url = url, .cookies = cookies}, {.cookies = &cookies, .received = &received});
    QVERIFY(linesNamed(m_web.lastRequest(), "Cookie").isEmpty());
    QCOMPARE(cookies, QStringLiteral("b=5"));

    // Supplied: sent as given, then merged with what came back.
    m_web.clearRequests();
    cookies = QStringLiteral("a=1; b=2");
    // The received b=5 comes first and displaces b=2; a=1 has no received namesake and follows,
    // which gives "b=5; a=1".
    fetch({.url = url, .cookies = cookies}, {.cookies = &cookies, .received = &received});
    QCOMPARE(linesNamed(m_web.lastRequest(), "Cookie"), QList<QByteArray>{"Cookie: a=1; b=2"});
    QCOMPARE(cookies, QStringLiteral("b=5; a=1"));
    QCOMPARE(received, QStringLiteral("b=5"));
}

void TstPageFetch::setCookieVariants()
{
    // Four spellings of the header name with different spacing: with and without attributes,
    // without a space after the colon, and with spaces around the equals sign.
    const QString url = page(QStringLiteral("cookie-variants"),
                             "set-cookie: a=1; path=/\r\n"
                             "SET-COOKIE: b=2\r\n"
                             "Set-Cookie:c=3;HttpOnly\r\n"
                             "Set-cookie:  d = 4 \r\n",
                             "ok");
    QString received = kUntouched;
    QString headers;
    QString cookies = QStringLiteral("z=0; a=0");
    fetch({.url = url}, {.received = &received, .headers = &headers});
    // Only the name and value of each cookie are listed; path and HttpOnly are cut off. Without
    // supplied cookies no merge runs, so the spaces inside "d = 4" stay.
    QCOMPARE(received, QStringLiteral("a=1; b=2; c=3; d = 4"));
    // In the returned header block the name is always spelled Set-Cookie, whatever the server
    // wrote, while everything behind the colon keeps its spacing and attributes.
    QVERIFY(headers.contains(QStringLiteral("\r\nSet-Cookie: a=1; path=/\r\n")));
    QVERIFY(headers.contains(QStringLiteral("\r\nSet-Cookie: b=2\r\n")));
    QVERIFY(headers.contains(QStringLiteral("\r\nSet-Cookie:  d = 4 \r\n")));
    QVERIFY(!headers.contains(QStringLiteral("set-cookie"), Qt::CaseSensitive));

    // With cookies supplied, both texts come back without spaces.
    fetch({.url = url, .cookies = cookies}, {.cookies = &cookies, .received = &received});
    QCOMPARE(received, QStringLiteral("a=1;b=2;c=3;d=4"));
    // The received a=1 displaces the old a=0. The old z=0 was not received again, so it is kept
    // and goes to the end.
    QCOMPARE(cookies, QStringLiteral("a=1; b=2; c=3; d=4; z=0"));

    // A response without cookies gives an empty list.
    received = kUntouched;
    // The response came, so the list is given, though empty, and replaces the marker text. After a
    // failed fetch the marker would remain, as connectionRefused() checks.
    fetch({.url = page(QStringLiteral("no-cookies"), "", "x")}, {.received = &received});
    QCOMPARE(received, QString());
}

void TstPageFetch::cookiesSetOnRedirectTravelWhenSupplied()
{
    // The escaped part reads "s=1; Path=/", the value of the Set-Cookie header on the redirect
    // answer.
    const QString url = m_web.url(QStringLiteral("/redirect?to=/landing&cookie=s%3D1%3B%20Path%3D%2F"));
    m_web.clearRequests();
    QString cookies;
    QString status;
    fetch({.url = url, .cookies = cookies}, {.cookies = &cookies, .status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    // Both hops must have been recorded: the first request gets the redirect, and the second shows
    // whether the new cookie travelled on.
    QList<QByteArray> requests = m_web.requests(2);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requestLine(requests.at(1)), QByteArray("GET /landing HTTP/1.1"));
    QCOMPARE(linesNamed(requests.at(1), "Cookie"), QList<QByteArray>{"Cookie: s=1"});

    // Omitted: the cookie engine is off and the redirect target gets nothing.
    m_web.clearRequests();
    PageFetch::fetchPage({.url = url}).text;
    requests = m_web.requests(2);
    QCOMPARE(requests.size(), 2);
    QVERIFY(linesNamed(requests.at(1), "Cookie").isEmpty());
}

void TstPageFetch::mergeCookies_data()
{
    QTest::addColumn<QString>("cookies");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("receivedAfter");

    // c=deleted is left out of the merged list, but it still counts as received and so displaces
    // the old c=3. Only the merged list drops it; the received text keeps it.
    QTest::newRow("deleted dropped, old not revived") << "a=1; c=3" << "a=9; c=deleted" << "a=9" << "a=9;c=deleted";
    QTest::newRow("received first") << "a=1; b=2" << "b=5" << "b=5; a=1" << "b=5";
    QTest::newRow("nothing received") << "a=1; b=2" << "" << "a=1; b=2" << "";
    QTest::newRow("nothing kept") << "" << "x=1; y=2" << "x=1; y=2" << "x=1;y=2";
    QTest::newRow("both empty") << "" << "" << "" << "";
    // Spaces go from both texts, inside the items too; the merged list is then joined with "; "
    // and the received text stays without spaces.
    QTest::newRow("spaces removed everywhere") << " a = 1 ;b=2" << "c = 3" << "c=3; a=1; b=2" << "c=3";
    // Among the old items the first of a name wins: a=1 stays and a=2 goes.
    QTest::newRow("first of two old items with one name") << "a=1; a=2; b=3" << "" << "a=1; b=3" << "";
    // Only the merged list loses the repeat; the received text still names a=1 twice.
    QTest::newRow("repeats removed") << "x=1" << "a=1; a=1; b=2" << "a=1; b=2; x=1" << "a=1;a=1;b=2";
    // Received items are dropped as repeats only when name and value both agree, so two values for
    // one name both stay. The old a=0 goes because its name was received.
    QTest::newRow("same name twice received") << "a=0" << "a=1; a=2" << "a=1; a=2" << "a=1;a=2";
    QTest::newRow("names compared exactly") << "A=1" << "a=2" << "a=2; A=1" << "a=2";
    // An item without an equals sign is all name, so the old "flag" gives way to the received
    // "flag=x".
    QTest::newRow("item without value") << "flag; a=1" << "flag=x" << "flag=x; a=1" << "flag=x";
    QTest::newRow("old deleted item dropped") << "a=deleted; b=1" << "" << "b=1" << "";
    // Empty items vanish from the merged list, but the received text loses nothing except spaces
    // and so keeps its leading semicolon.
    QTest::newRow("empty items skipped") << "a=1;;b=2;" << ";c=3" << "c=3; a=1; b=2" << ";c=3";
}

void TstPageFetch::mergeCookies()
{
    QFETCH(QString, cookies);
    QFETCH(QString, received);
    QFETCH(QString, merged);
    QFETCH(QString, receivedAfter);

    // Both arguments are changed in place: the first becomes the merged list, the second loses its
    // spaces.
    PageFetch::mergeCookies(cookies, received);
    QCOMPARE(cookies, merged);
    QCOMPARE(received, receivedAfter);
}

void TstPageFetch::redirects_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("noRedirect");

    for (int code : {301, 302, 303, 307, 308}) {
        QTest::addRow("%d followed", code) << code << false;
        QTest::addRow("%d not followed", code) << code << true;
    }
}

void TstPageFetch::redirects()
{
    QFETCH(int, code);
    QFETCH(bool, noRedirect);

    // arg() fills only the lowest-numbered marker, which is %1 in both places, so the escapes %3F
    // and %3D survive. A second arg() call would take them for markers. For 301 the target reads
    // "/target?n=301".
    const QString url = m_web.url(QStringLiteral("/redirect?code=%1&to=/target%3Fn%3D%1").arg(code));
    QString status;
    QString location = kUntouched;
    QByteArray body;
    const QString result = fetch({.url = url, .noRedirect = noRedirect},
                                 {.location = &location, .status = &status, .body = &body});
    // When it is not followed, the redirect answer itself is the result, with its status, its
    // Location and its body.
    if (noRedirect) {
        QCOMPARE(status, QStringLiteral("%1 Moved").arg(code));
        QCOMPARE(location, QStringLiteral("/target?n=%1").arg(code));
        QCOMPARE(result, QStringLiteral("moved"));
    } else {
        QCOMPARE(status, QStringLiteral("200 OK"));
        // The final response has no Location line: the output keeps its value.
        QCOMPARE(location, kUntouched);
        QVERIFY(result.startsWith(QStringLiteral("GET /target?n=%1 HTTP/1.1\r\n").arg(code)));
    }
}

void TstPageFetch::redirectLoopFails()
{
    // A page that sends the client back to itself, over and over.
    const QString target = m_web.url(QStringLiteral("/raw/loop"));
    // The response has to name its own address, so that is built first and compared with the one
    // rawResponse() returns. If the two differed, the page would not lead back to itself.
    QCOMPARE(rawResponse(QStringLiteral("loop"), "HTTP/1.1 302 Found\r\nLocation: " + target.toLatin1()
                                                      + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
             target);
    QString status;
    QString headers = kUntouched;
    const QString looped = fetch({.url = target}, {.headers = &headers, .status = &status});
    // Following stops at some point, and that counts as no response at all: the 302 heads received
    // on the way are not handed out.
    QCOMPARE(status, k712);
    QVERIFY(looped.isEmpty());
    QCOMPARE(headers, kUntouched);

    // A redirect to another scheme is not followed either.
    const QString ftp = m_web.url(QStringLiteral("/redirect?to=ftp://127.0.0.1/"));
    fetch({.url = ftp}, {.status = &status});
    QCOMPARE(status, k712);
}

void TstPageFetch::rawHeaderBlockAndStatus()
{
    // Bare line feeds from the server come back as CR LF; the status text is
    // the status line from its 10th character.
    const QString url = rawResponse(QStringLiteral("not-found"),
                                    "HTTP/1.1 404 Not Found Here\nX-Test: yes\nContent-Length: 4\n"
                                    "Location: /elsewhere\nConnection: close\n\nnope");
    QString status;
    QString headers;
    QString location;
    const QString result = fetch({.url = url}, {.headers = &headers, .location = &location, .status = &status});
    // "HTTP/1.1 " takes nine characters, and what follows them is the status text, number
    // included.
    QCOMPARE(status, QStringLiteral("404 Not Found Here"));
    QCOMPARE(headers, QStringLiteral("HTTP/1.1 404 Not Found Here\r\nX-Test: yes\r\nContent-Length: 4\r\n"
                                     "Location: /elsewhere\r\nConnection: close\r\n\r\n"));
    QCOMPARE(location, QStringLiteral("/elsewhere"));
    QCOMPARE(result, QStringLiteral("nope"));

    // A chunked body comes back whole; its trailer lines stay out of the header block.
    const QString chunked = rawResponse(QStringLiteral("chunked"),
                                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n"
                                        "Connection: close\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\nX-Sum: 5\r\n\r\n");
    const QString whole = fetch({.url = chunked}, {.headers = &headers, .status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    // The chunks of 3 and 2 bytes are joined and their length lines removed.
    QCOMPARE(whole, QStringLiteral("abcde"));
    QCOMPARE(headers, QStringLiteral("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n"
                                     "Connection: close\r\n\r\n"));

    // A later Location line wins; any letter case counts.
    const QString twice = page(QStringLiteral("two-locations"), "Location: /one\r\nLOCATION: /two\r\n", "x");
    // The status here is 200, so Location is read from the headers of any response, not just of a
    // redirect.
    fetch({.url = twice, .noRedirect = true}, {.location = &location});
    QCOMPARE(location, QStringLiteral("/two"));
}

void TstPageFetch::basicCredentials()
{
    // The space and the colon are there on purpose. The user name ends at the first colon, so the
    // one in the password must pass through: "me:s cr:t" encodes to the text expected below.
    const QString secret = QStringLiteral("s cr:t");
    QString status;
    QString headers;
    QString result = fetch({.url = m_web.url(QStringLiteral("/auth?user=me&pass=s%20cr%3At")),
                            .serverUser = QStringLiteral("me"), .serverPassword = secret},
                           {.headers = &headers, .status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    QVERIFY(result.contains(QStringLiteral("Authorization: Basic bWU6cyBjcjp0\r\n")));
    // The password never shows in any output of the call.
    QVERIFY(!status.contains(secret) && !headers.contains(secret));

    // Credentials are code page 936 text on the wire.
    m_web.clearRequests();
    // This checks the order of conversions: the joined "user:password" is first turned into code
    // page 936 and only then into Base64.
    fetch({.url = m_web.url(QStringLiteral("/echo")), .serverUser = QStringLiteral("用户"),
           .serverPassword = QStringLiteral("密码")},
          {.status = &status});
    QCOMPARE(linesNamed(m_web.lastRequest(), "Authorization"),
             QList<QByteArray>{"Authorization: Basic " + CodePages::toGbk(QStringLiteral("用户:密码")).toBase64()});

    // Only both texts together count; without them the server challenges.
    for (const auto &[user, password] : {std::pair{QStringLiteral("me"), QString()},
                                         std::pair{QString(), secret}}) {
        m_web.clearRequests();
        fetch({.url = m_web.url(QStringLiteral("/auth?user=me&pass=x")), .serverUser = user,
               .serverPassword = password},
              {.status = &status});
        QCOMPARE(status, QStringLiteral("401 Unauthorized"));
        QVERIFY(linesNamed(m_web.lastRequest(), "Authorization").isEmpty());
    }

    // User information inside the address is not used.
    QString withUser = m_web.url(QStringLiteral("/auth?user=me&pass=pw"));
    // The 401 shows that such an address is still accepted and the host found behind the "@"; the
    // name and password in it are just not sent.
    withUser.replace(QStringLiteral("http://"), QStringLiteral("http://me:pw@"));
    m_web.clearRequests();
    fetch({.url = withUser}, {.status = &status});
    QCOMPARE(status, QStringLiteral("401 Unauthorized"));
    QVERIFY(linesNamed(m_web.lastRequest(), "Authorization").isEmpty());
}

void TstPageFetch::proxy()
{
    LocalTestServer proxy;
    QVERIFY2(proxy.start({QStringLiteral("--proxy")}), qPrintable(proxy.error()));
    QString status;
    const QString url = m_web.url(QStringLiteral("/via?x=1"));
    // Sends a post, so that the method and the body can be checked on both legs, at the proxy and
    // at the server behind it.
    const QString result = fetch({.url = url, .method = 1, .postData = "p=1", .proxy = proxy.hostAndPort()},
                                 {.status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    const QByteArray seen = proxy.lastRequest();
    // A request to a proxy names the complete address, while the server behind it sees only the
    // path, as the echoed text below shows.
    QCOMPARE(requestLine(seen), "POST " + url.toLatin1() + " HTTP/1.1");
    QCOMPARE(bodyPart(seen), QByteArray("p=1"));
    QVERIFY(result.startsWith(QStringLiteral("POST /via?x=1 HTTP/1.1\r\n")));
    QVERIFY(result.endsWith(QStringLiteral("\r\n\r\np=1")));

    // A secure address goes through a tunnel; the server behind it is not trusted here.
    QVERIFY2(makeCertificate(), "no certificate: is openssl installed?");
    LocalTestServer tls;
    QVERIFY2(tls.start({QStringLiteral("--tls"), m_cert, m_key}), qPrintable(tls.error()));
    const QString secure = fetch({.url = tls.url(QStringLiteral("/s")), .proxy = proxy.hostAndPort()},
                                 {.status = &status});
    QCOMPARE(status, k711);
    QVERIFY(secure.isEmpty());
    // The CONNECT line proves that the tunnel was asked for, so the 711 above comes from the TLS
    // handshake behind the proxy and not from a missing connection.
    QCOMPARE(requestLine(proxy.lastRequest()), "CONNECT " + tls.hostAndPort().toLatin1() + " HTTP/1.1");

    // A proxy that is not there.
    proxy.stop();
    fetch({.url = url, .proxy = proxy.hostAndPort()}, {.status = &status});
    QCOMPARE(status, k711);
}

void TstPageFetch::proxyCredentials()
{
    LocalTestServer proxy;
    QVERIFY2(proxy.start({QStringLiteral("--proxy"), QStringLiteral("--proxy-auth"), QStringLiteral("pu:pp")}),
             qPrintable(proxy.error()));
    QString status;
    const QString url = m_web.url(QStringLiteral("/guarded"));
    fetch({.url = url, .proxy = proxy.hostAndPort()}, {.status = &status});
    // The proxy's refusal is an HTTP answer like any other: it comes back as a status, not as one
    // of the 7xx failures.
    QCOMPARE(status, QStringLiteral("407 Proxy Authentication Required"));

    const QString result = fetch({.url = url, .proxy = proxy.hostAndPort(), .proxyUser = QStringLiteral("pu"),
                                  .proxyPassword = QStringLiteral("pp")},
                                 {.status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    // The credentials are "pu:pp" in Base64, the pair the proxy was started with.
    QCOMPARE(linesNamed(proxy.lastRequest(), "Proxy-Authorization"),
             QList<QByteArray>{"Proxy-Authorization: Basic cHU6cHA="});
    // The proxy's credentials are for the proxy only.
    QVERIFY(result.startsWith(QStringLiteral("GET /guarded HTTP/1.1")));
    QVERIFY(!result.contains(QStringLiteral("Proxy-Authorization")));
    // The echo holds the request as the server behind the proxy received it. The proxy's
    // credentials must appear there under neither name.
    QVERIFY(!result.contains(QStringLiteral("Authorization")));
}

void TstPageFetch::environmentProxyIgnored()
{
    // Without a proxy the connection is direct, whatever the environment says.
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", "http://127.0.0.1:9");
    QString status;
    // The result is checked only after the environment is restored, because a failing QCOMPARE
    // returns at once and would leave the variable set for the tests that follow.
    fetch({.url = m_web.url(QStringLiteral("/direct"))}, {.status = &status});
    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);
    QCOMPARE(status, QStringLiteral("200 OK"));
}

void TstPageFetch::stallWaitingForAnswer()
{
    // The timer fires only while events are dispatched on this thread, so the count shows whether
    // the fetch keeps the event loop going during its wait.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    QString status;
    QString headers = kUntouched;
    QByteArray body = "untouched";
    QElapsedTimer clock;
    clock.start();
    const QString result = fetch({.url = m_web.url(QStringLiteral("/stall")), .timeoutSeconds = 1},
                                 {.headers = &headers, .status = &status, .body = &body});
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(status, k712);
    QVERIFY(result.isEmpty());
    QCOMPARE(headers, kUntouched);
    QCOMPARE(body, QByteArray("untouched"));
    // The lower bound shows that the full second was waited for, with 100 ms of slack; the upper
    // one leaves room for a slow machine. One second at 50 ms gives about 20 ticks, and 10 are
    // enough.
    QVERIFY2(elapsed >= 900 && elapsed < 10000, QByteArray::number(elapsed).constData());
    // The window stays alive while the server is silent.
    QVERIFY2(ticks >= 10, QByteArray::number(ticks).constData());
}

void TstPageFetch::stallInBody()
{
    QString status;
    QString headers;
    QByteArray body;
    const QString result = fetch({.url = m_web.url(QStringLiteral("/stall-body")), .timeoutSeconds = 1},
                                 {.headers = &headers, .status = &status, .body = &body});
    // The body read failed: the status says so, the part that came is handed back.
    QCOMPARE(status, k713);
    // Unlike with 712, the parts that did arrive, the headers and ten bytes of body, are handed
    // back beside the error.
    QCOMPARE(result, QStringLiteral("0123456789"));
    QCOMPARE(body, QByteArray("0123456789"));
    QVERIFY(headers.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")));
}

void TstPageFetch::timeoutIsPerPhase()
{
    // Ten bytes 400 ms apart: four seconds in all, twice the timeout, but never
    // more than a fifth of it silent, so that a slow machine keeps well inside it.
    QString status;
    const QString result = fetch({.url = m_web.url(QStringLiteral("/trickle?count=10&gap=0.4")), .timeoutSeconds = 2},
                                 {.status = &status});
    // Each byte that arrives starts the two seconds anew. A limit on the whole transfer would have
    // cut the page off halfway.
    QCOMPARE(status, QStringLiteral("200 OK"));
    QCOMPARE(result, QStringLiteral("xxxxxxxxxx"));
}

void TstPageFetch::tlsHandshakeStall()
{
    // A plain server that never answers the TLS greeting: the connect phase times out.
    QString status;
    QElapsedTimer clock;
    clock.start();
    QString url = m_web.url(QStringLiteral("/"));
    // Only the scheme changes. The port stays, so the TLS greeting goes to a server that expects
    // plain HTTP.
    url.replace(QStringLiteral("http://"), QStringLiteral("https://"));
    fetch({.url = url, .timeoutSeconds = 1}, {.status = &status});
    QCOMPARE(status, k711);
    QVERIFY2(clock.elapsed() < 10000, QByteArray::number(clock.elapsed()).constData());
}

void TstPageFetch::brokenResponses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("partialBody");

    // The head and 100 bytes arrive before the connection closes, so this is a broken body. In the
    // next two rows no valid head comes, so the result is 712 and an empty column stands for "body
    // not given".
    QTest::newRow("closed mid-body") << "/truncate" << k713 << QByteArray(100, 'a');
    QTest::newRow("closed without a word") << "/close" << k712 << QByteArray();
    QTest::newRow("not http") << "/garbage" << k712 << QByteArray();
}

void TstPageFetch::brokenResponses()
{
    QFETCH(QString, path);
    QFETCH(QString, status);
    QFETCH(QByteArray, partialBody);

    QString statusText;
    QByteArray body = "untouched";
    const QString result = fetch({.url = m_web.url(path), .timeoutSeconds = 5}, {.status = &statusText, .body = &body});
    QCOMPARE(statusText, status);
    if (partialBody.isEmpty()) {
        QVERIFY(result.isEmpty());
        QCOMPARE(body, QByteArray("untouched"));
    } else {
        QCOMPARE(body, partialBody);
        QCOMPARE(result, QString::fromLatin1(partialBody));
    }
}

void TstPageFetch::connectionRefused()
{
    LocalTestServer gone;
    QVERIFY2(gone.start(), qPrintable(gone.error()));
    const QString url = gone.url(QStringLiteral("/x"));
    // Starting a server and stopping it again yields an address with a port on which nothing
    // listens any more.
    gone.stop();

    QString status;
    QString cookies = QStringLiteral("a=1");
    QString received = kUntouched;
    QString location = kUntouched;
    const QString result = fetch({.url = url, .cookies = cookies, .timeoutSeconds = 2},
                                 {.cookies = &cookies, .received = &received, .location = &location, .status = &status});
    QCOMPARE(status, k711);
    QVERIFY(result.isEmpty());
    // The merge does not run after a failure; the supplied cookies come back as they were.
    QCOMPARE(cookies, QStringLiteral("a=1"));
    QCOMPARE(received, kUntouched);
    QCOMPARE(location, kUntouched);

    // A name that does not resolve.
    fetch({.url = QStringLiteral("http://no-such-host.invalid/"), .timeoutSeconds = 2}, {.status = &status});
    QCOMPARE(status, k711);
}

void TstPageFetch::unparsableAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("no scheme") << "www.example.com/index.html";
    QTest::newRow("host only") << "127.0.0.1";
    QTest::newRow("empty") << "";
    // libcurl can handle ftp and file addresses, so the refusal has to come from the address
    // check; only http and https are fetched.
    QTest::newRow("ftp") << "ftp://127.0.0.1/file";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("no host") << "http:///path";
    // Ports end at 65535.
    QTest::newRow("port out of range") << "http://127.0.0.1:99999/";
    QTest::newRow("space in host") << "http://exa mple.com/";
}

void TstPageFetch::unparsableAddress()
{
    QFETCH(QString, url);
    QString status;
    QString headers = kUntouched;
    QByteArray body = "untouched";
    const QString result = fetch({.url = url}, {.headers = &headers, .status = &status, .body = &body});
    QCOMPARE(status, k701);
    QVERIFY(result.isEmpty());
    QCOMPARE(headers, kUntouched);
    QCOMPARE(body, QByteArray("untouched"));
}

void TstPageFetch::selfSignedCertificateRefused()
{
    QVERIFY2(makeCertificate(), "no certificate: is openssl installed?");
    LocalTestServer tls;
    QVERIFY2(tls.start({QStringLiteral("--tls"), m_cert, m_key}), qPrintable(tls.error()));
    QString status;
    const QString result = fetch({.url = tls.url(QStringLiteral("/secret")), .serverUser = QStringLiteral("me"),
                                  .serverPassword = QStringLiteral("pw"), .timeoutSeconds = 5},
                                 {.status = &status});
    // The connection itself succeeds and only the certificate is refused, which still counts as a
    // failed send. The credentials given above therefore never leave the client.
    QCOMPARE(status, k711);
    QVERIFY(result.isEmpty());
    // The handshake failed before any request was sent.
    QVERIFY(tls.requests(1, 300).isEmpty());
}

void TstPageFetch::eventsDispatchedWhileWaiting()
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    QString status;
    // Three gaps of 0.3 s allow about 18 ticks of the timer; 8 are enough, so a busy machine does
    // not fail the test.
    fetch({.url = m_web.url(QStringLiteral("/trickle?count=3&gap=0.3"))}, {.status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    // About 900 ms of waiting at a 50 ms period.
    QVERIFY2(ticks >= 8, QByteArray::number(ticks).constData());

    // A handler that runs in the middle of a fetch may fetch too.
    QString inner;
    // Fires 100 ms into the outer page, which takes about 0.8 s, so the inner fetch starts and
    // ends while the outer one is waiting. The outer status checks that neither disturbs the
    // other.
    QTimer::singleShot(100, [&] { inner = PageFetch::fetchPage({.url = page(QStringLiteral("inner"), "", "inner")}).text; });
    fetch({.url = m_web.url(QStringLiteral("/trickle?count=2&gap=0.4"))}, {.status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    QCOMPARE(inner, QStringLiteral("inner"));

    // Time spent in a handler is not the server's silence: a handler busy for
    // longer than the timeout does not make the fetch fail.
    QTimer::singleShot(100, [] { QThread::msleep(1500); });
    const QString result = fetch({.url = m_web.url(QStringLiteral("/trickle?count=4&gap=0.2")), .timeoutSeconds = 1},
                                 {.status = &status});
    QCOMPARE(status, QStringLiteral("200 OK"));
    QCOMPARE(result, QStringLiteral("xxxx"));
}

void TstPageFetch::charsetPages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QString simplified = QStringLiteral("版本说明：新增表情");
    const QString traditional = QStringLiteral("繁體字測試");
    // GBK holds simplified and traditional characters alike, so one text can serve both the UTF-8
    // rows and the row without a declaration.
    const QString text = simplified + QStringLiteral("，") + traditional;
    const auto html = [](const QByteArray &meta, const QByteArray &content) {
        return "<html><head>" + meta + "<title>t</title></head><body>" + content + "</body></html>";
    };
    // Builds as text the page that html() builds as bytes. The two must agree in every character,
    // since the whole decoded page is compared.
    const auto htmlText = [](const QString &meta, const QString &content) {
        return QStringLiteral("<html><head>") + meta + QStringLiteral("<title>t</title></head><body>") + content
            + QStringLiteral("</body></html>");
    };

    // The page declares gb2312 but contains a character that only the larger GBK has, so the
    // declaration must be read as GBK for the row to pass.
    const QString gbMeta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">");
    QTest::newRow("gb2312 (with a GBK-only character)")
        << html(gbMeta.toLatin1(), encoded("GBK", simplified + QStringLiteral("喆")))
        << htmlText(gbMeta, simplified + QStringLiteral("喆"));
    const QString utf8Meta = QStringLiteral("<meta charset=\"utf-8\">");
    QTest::newRow("utf-8") << html(utf8Meta.toLatin1(), text.toUtf8()) << htmlText(utf8Meta, text);
    const QString upperMeta = QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=UTF-8\">");
    QTest::newRow("upper case utf-8") << html(upperMeta.toLatin1(), text.toUtf8()) << htmlText(upperMeta, text);
    const QString big5Meta = QStringLiteral("<meta charset=big5>");
    QTest::newRow("big5") << html(big5Meta.toLatin1(), encoded("Big5", traditional)) << htmlText(big5Meta, traditional);
    // The 1,100 letters in the title push the declaration beyond the first 1,024 characters, where
    // it no longer counts. The page is then read as code page 936 although its bytes are UTF-8.
    const QByteArray late = "<html><head><title>" + QByteArray(1100, 'x') + "</title><meta charset=\"utf-8\">"
                            + "</head><body>" + text.toUtf8() + "</body></html>";
    QTest::newRow("declaration past 1024 characters") << late << CodePages::fromGbk(late);
    // Makes sure that the two readings of this page differ; otherwise the row above would pass
    // whichever charset was used.
    QVERIFY(CodePages::fromGbk(late) != QString::fromUtf8(late));
    const QByteArray plain = "<html><body>" + encoded("GBK", text) + "</body></html>";
    QTest::newRow("no declaration is code page 936") << plain << QStringLiteral("<html><body>") + text
                                                                     + QStringLiteral("</body></html>");
    const QByteArray unknown = html("<meta charset=x-no-such-charset>", encoded("GBK", simplified));
    QTest::newRow("unknown charset keeps the text") << unknown
                                                    << htmlText(QStringLiteral("<meta charset=x-no-such-charset>"), simplified);
    // "Locale" is Qt's name for the machine's own encoding, no page's charset:
    // the page reads as code page 936, as one without a declaration.
    const QByteArray locale = html("<meta charset=Locale>", encoded("GBK", simplified));
    QTest::newRow("locale is no charset") << locale
                                          << htmlText(QStringLiteral("<meta charset=Locale>"), simplified);
    // The zero byte is added as a single character, because inside a string literal it would end
    // the text. The raw body keeps everything behind it; only the decoded text stops there.
    const QByteArray zero = QByteArray("<html>before") + '\0' + QByteArray("after</html>");
    QTest::newRow("text ends at a zero byte") << zero << QStringLiteral("<html>before");
}

void TstPageFetch::charsetPages()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    // Each row gets a file named after its tag, with spaces turned into hyphens for the address.
    // The Content-Type header names no charset, so the declaration in the page alone decides.
    const QString url = page(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'),
                             "Content-Type: text/html\r\n", body);
    QString status;
    QByteArray raw;
    const QString result = fetch({.url = url}, {.status = &status, .body = &raw});
    QCOMPARE(status, QStringLiteral("200 OK"));
    // Decoding must not touch the raw bytes, whatever charset was found.
    QCOMPARE(raw, body);
    QCOMPARE(result, expected);
}

void TstPageFetch::endlessBodyStopsAtTheCap()
{
    // A body that never ends: the fetch keeps 16 MiB, then fails as a broken body.
    const PageFetch::Response response = PageFetch::fetchPage({.url = m_web.url(QStringLiteral("/endless"))});
    QCOMPARE(response.statusText, QStringLiteral("713 读取数据失败!"));
    QCOMPARE(response.error, PageFetch::Error::BodyBroken);
    QVERIFY(response.body.has_value());
    // Exactly 16,777,216 bytes: the block that passes the limit is cut at it, neither kept whole
    // nor dropped. The page is plain ASCII, so the text has as many characters as the body has
    // bytes.
    QCOMPARE(response.body->size(), qsizetype(16) << 20);
    QVERIFY(response.body->startsWith("eeee"));
    QCOMPARE(response.text.size(), qsizetype(16) << 20);
    QVERIFY(response.headers.has_value() && response.headers->startsWith(QStringLiteral("HTTP/1.1 200 OK")));

    // A header block that never ends: no response came.
    const PageFetch::Response endlessHead =
        PageFetch::fetchPage({.url = m_web.url(QStringLiteral("/endless-head"))});
    QCOMPARE(endlessHead.statusText, QStringLiteral("712 服务器未响应!"));
    QVERIFY(!endlessHead.headers.has_value());
}

void TstPageFetch::deadlineEndsATrickle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("partBack");
    // Never a second of silence, never an end: only the overall deadline stops them.
    QTest::newRow("body") << "/trickle?count=100000&gap=0.2" << "713 读取数据失败!" << true;
    QTest::newRow("header line") << "/trickle-head?count=100000&gap=0.2" << "712 服务器未响应!" << false;
}

void TstPageFetch::deadlineEndsATrickle()
{
    QFETCH(QString, path);
    QFETCH(QString, status);
    QFETCH(bool, partBack);

    // The unit is milliseconds and the value applies to later transfers in general. It is set back
    // to 0 before the first check, because a failing check leaves the function at once.
    CurlTransfer::setDefaultDeadline(3000);
    QElapsedTimer clock;
    clock.start();
    const PageFetch::Response response =
        PageFetch::fetchPage({.url = m_web.url(path), .timeoutSeconds = 2});
    const qint64 elapsed = clock.elapsed();
    CurlTransfer::setDefaultDeadline(0);
    QCOMPARE(response.statusText, status);
    QVERIFY2(elapsed >= 2900 && elapsed < 30000, QByteArray::number(elapsed).constData());
    if (partBack) {
        QVERIFY(response.body.has_value());
        // Three seconds at 0.2 s a byte bring about 15 bytes; five are demanded, to leave room for
        // a slow machine.
        QVERIFY(response.body->size() >= 5);
        QCOMPARE(response.text, QString(response.body->size(), u'x'));
    } else {
        QVERIFY(!response.body.has_value());
        QVERIFY(response.text.isEmpty());
    }
}

void TstPageFetch::headerBytesCountAsActivity()
{
    // One header line that takes 3.2 s to come, a byte every 0.4 s: never 2 s of silence.
    const PageFetch::Response response = PageFetch::fetchPage(
        {.url = m_web.url(QStringLiteral("/trickle-head?count=8&gap=0.4")), .timeoutSeconds = 2});
    // The silence rule must count bytes of an unfinished header line as well. If only complete
    // lines counted, 3.2 s would pass without any and the fetch would time out.
    QCOMPARE(response.statusText, QStringLiteral("200 OK"));
    QCOMPARE(response.text, QStringLiteral("ok"));
    QVERIFY(response.headers->contains(QStringLiteral("X-Slow: yyyyyyyy\r\n")));
}

void TstPageFetch::otherRedirectStatusesAreFinal_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    // These numbers are in the 3xx range, but only 301, 302, 303, 307 and 308 are followed. The
    // answer is therefore final, and its body is the server's own "moved".
    for (int code : {300, 305, 306, 399})
        QTest::addRow("%d", code) << code << "/target" << "moved";
    // A 304 answer has no body, whatever the server sends after it.
    QTest::addRow("304") << 304 << "/target" << "";
    // Its Location leads nowhere; it is never asked for, so nothing fails.
    QTest::addRow("304 towards a closing server") << 304 << "/close" << "";
}

void TstPageFetch::otherRedirectStatusesAreFinal()
{
    QFETCH(int, code);
    QFETCH(QString, target);
    QFETCH(QString, text);

    m_web.clearRequests();
    // Following redirects is left switched on here, so it is the status alone that keeps the fetch
    // from going on.
    const PageFetch::Response response = PageFetch::fetchPage(
        {.url = m_web.url(QStringLiteral("/redirect?code=%1&to=%2").arg(code).arg(target)), .timeoutSeconds = 5});
    QCOMPARE(response.error, PageFetch::Error::None);
    QCOMPARE(response.statusText, QStringLiteral("%1 Moved").arg(code));
    QCOMPARE(response.redirectLocation, std::optional<QString>(target));
    QCOMPARE(response.text, text);
    // Nothing was asked of the Location's target.
    QCOMPARE(m_web.requests(2, 500).size(), 1);
}

void TstPageFetch::failedRedirectIsNoResponse_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("target");
    QTest::newRow("302 to a closing server") << 302 << "/close";
    QTest::newRow("307 to garbage") << 307 << "/garbage";
    // The word is a marker, not an address: the port is known only at run time, when the test
    // function replaces it.
    QTest::newRow("301 to a port nobody listens on") << 301 << "refused";
    QTest::newRow("308 to a body cut short") << 308 << "/truncate";
}

void TstPageFetch::failedRedirectIsNoResponse()
{
    QFETCH(int, code);
    QFETCH(QString, target);
    if (target == u"refused") {
        // The server lives only inside this block, so nothing listens at its address by the time
        // the fetch follows the redirect there.
        LocalTestServer gone;
        QVERIFY2(gone.start(), qPrintable(gone.error()));
        target = gone.url(QStringLiteral("/x"));
    }
    // The target is escaped so that its own colon and slashes stay inside the "to" parameter. It
    // is added after arg() has run, so its percent signs cannot be taken for markers.
    const QString url = m_web.url(QStringLiteral("/redirect?code=%1&to=").arg(code))
        + QString::fromLatin1(QUrl::toPercentEncoding(target));
    const PageFetch::Response response = PageFetch::fetchPage({.url = url, .timeoutSeconds = 5});
    // The final response's body broke off: that is the body's failure, not the redirect's.
    const QString expected = target == u"/truncate" ? QStringLiteral("713 读取数据失败!")
                                                    : QStringLiteral("712 服务器未响应!");
    QCOMPARE(response.statusText, expected);
}

void TstPageFetch::httpsNeverRedirectsToHttp()
{
    QVERIFY2(makeCertificate(), "no certificate: is openssl installed?");
    LocalTestServer tls;
    QVERIFY2(tls.start({QStringLiteral("--tls"), m_cert, m_key}), qPrintable(tls.error()));
    // Makes the test's own certificate acceptable for all later transfers. Without it every https
    // fetch below would end with 711 before any redirect was seen.
    CurlTransfer::setTrustedCertificates(m_cert);

    // Trusted here: https to https is followed.
    const QString secureTarget = QString::fromLatin1(QUrl::toPercentEncoding(tls.url(QStringLiteral("/landing"))));
    PageFetch::Response response = PageFetch::fetchPage(
        {.url = tls.url(QStringLiteral("/redirect?to=") + secureTarget), .timeoutSeconds = 5});
    QCOMPARE(response.statusText, QStringLiteral("200 OK"));
    QVERIFY(response.text.startsWith(QStringLiteral("GET /landing HTTP/1.1\r\n")));

    // From https to plain http is not.
    m_web.clearRequests();
    const QString plainTarget = QString::fromLatin1(QUrl::toPercentEncoding(m_web.url(QStringLiteral("/landing"))));
    // The target goes in with the last arg() call, since its escapes, such as %3A, would look like
    // markers to another one.
    for (int code : {301, 302, 307}) {
        response = PageFetch::fetchPage(
            {.url = tls.url(QStringLiteral("/redirect?code=%1&to=%2").arg(code).arg(plainTarget)),
             .timeoutSeconds = 5});
        QCOMPARE(response.statusText, QStringLiteral("712 服务器未响应!"));
        QVERIFY(response.text.isEmpty());
    }
    // An empty value takes the acceptance back, so that other tests again see the self-signed
    // certificate refused.
    CurlTransfer::setTrustedCertificates({});
    QVERIFY(m_web.requests(1, 500).isEmpty());
}

void TstPageFetch::oneCookieLineAfterARedirect()
{
    const QString url = m_web.url(QStringLiteral("/redirect?to=/landing&cookie=s%3D1%3B%20Path%3D%2F"));
    // The first pass sends the cookies supplied as a=1; in the second the caller's own Cookie line
    // displaces them, so own=2 is what must travel to both addresses.
    for (const QString &extra : {QString(), QStringLiteral("Cookie: own=2")}) {
        m_web.clearRequests();
        const PageFetch::Response response =
            PageFetch::fetchPage({.url = url, .cookies = QStringLiteral("a=1"), .extraHeaders = extra});
        QCOMPARE(response.statusText, QStringLiteral("200 OK"));
        const QList<QByteArray> requests = m_web.requests(2);
        QCOMPARE(requests.size(), 2);
        const QByteArray sent = extra.isEmpty() ? QByteArray("a=1") : QByteArray("own=2");
        QCOMPARE(linesNamed(requests.at(0), "Cookie"), QList<QByteArray>{"Cookie: " + sent});
        // The cookie the redirect set and the caller's travel in one line.
        QCOMPARE(linesNamed(requests.at(1), "Cookie"), QList<QByteArray>{"Cookie: s=1; " + sent});
    }
}

void TstPageFetch::quitAbortsARunningFetch()
{
    // The quit request comes from a handler that runs while a page trickles in.
    QTimer::singleShot(500, [] { CurlTransfer::abortAll(); });
    QElapsedTimer clock;
    clock.start();
    const PageFetch::Response response =
        PageFetch::fetchPage({.url = m_web.url(QStringLiteral("/trickle?count=200&gap=0.2"))});
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(response.statusText, QStringLiteral("713 读取数据失败!"));
    // The page would trickle for forty seconds: cut short, however busy the machine.
    QVERIFY2(elapsed < 20000, QByteArray::number(elapsed).constData());

    // After a quit nothing new goes out.
    m_web.clearRequests();
    // The abort stays in force: this fetch is refused before it connects, and the server records
    // nothing.
    QCOMPARE(PageFetch::fetchPage({.url = m_web.url(QStringLiteral("/after"))}).statusText,
             QStringLiteral("711 发送请求失败!"));
    QVERIFY(m_web.requests(1, 300).isEmpty());
    // Without this every later fetch in the process would fail with 711; the fetch below shows
    // that normal work resumes.
    CurlTransfer::clearAbort();
    QCOMPARE(PageFetch::fetchPage({.url = m_web.url(QStringLiteral("/after"))}).statusText,
             QStringLiteral("200 OK"));
}

void TstPageFetch::errorTexts()
{
    using Error = PageFetch::Error;
    // The tests above do not bring about 700, 702 to 705 or 707 to 709, so their texts are checked
    // only here. The numbers skip 706.
    const QList<std::pair<Error, QString>> texts = {
        {Error::NoHttpSupport, QStringLiteral("700 当前系统不支持WinHttp服务!")},
        {Error::BadAddress, QStringLiteral("701 解析URL地址失败!")},
        {Error::NoSession, QStringLiteral("702 创建WinHttp会话失败!")},
        {Error::NoConnection, QStringLiteral("703 创建WinHttp连接失败!")},
        {Error::RequestRefused, QStringLiteral("704 创建WinHttp请求失败!")},
        {Error::TimeoutRefused, QStringLiteral("705 设置超时时间失败!")},
        {Error::CredentialsRefused, QStringLiteral("707 设置代理凭证失败!")},
        {Error::CookiesRefused, QStringLiteral("708 禁止自动设置Cookies失败!")},
        {Error::RedirectRefused, QStringLiteral("709 重定向设置失败!")},
        {Error::BadHeader, QStringLiteral("710 设置协议头失败!")},
        {Error::SendFailed, QStringLiteral("711 发送请求失败!")},
        {Error::NoResponse, QStringLiteral("712 服务器未响应!")},
        {Error::BodyBroken, QStringLiteral("713 读取数据失败!")},
    };
    for (const auto &[error, text] : texts)
        QCOMPARE(PageFetch::errorText(error), text);
    // Success has no text of its own; the status text then comes from the server.
    QCOMPARE(PageFetch::errorText(Error::None), QString());
}

QTEST_GUILESS_MAIN(TstPageFetch)
#include "test_page_fetch.moc"
