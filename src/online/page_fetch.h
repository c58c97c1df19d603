#pragma once

#include <QByteArray>
#include <QString>

// The online subsystem's one request primitive: a single HTTP/1.1 request with
// optional body, cookies, extra header lines, proxy, basic credentials,
// redirect control and a per-phase timeout. It blocks the calling thread but
// dispatches its pending events while it waits, so event handlers (even
// another fetch) may run in the middle of a call.
//
// Texts are QString here; on the wire, header lines, credentials and cookies
// are code page 936. Output parameters may be null; `cookies` null means
// "not supplied", which is not the same as supplied but empty.
//
// Every failure is reported as one of the numbered texts below in statusText
// and gives empty text (the partial body for 713); the other outputs then keep
// what they had. On success statusText holds the status line from its 10th
// character ("200 OK", "404 Not Found").
class PageFetch
{
public:
    // 0 GET, 1 POST, 2 HEAD, 3 PUT; any other value sends GET.
    enum Method { Get = 0, Post = 1, Head = 2, Put = 3 };

    static QString fetchPage(const QString &url, int method = 0, const QByteArray &postData = {},
                             QString *cookies = nullptr, QString *receivedCookies = nullptr,
                             const QString &extraHeaders = {}, QString *responseHeaders = nullptr,
                             bool noRedirect = false, const QString &serverUser = {},
                             const QString &serverPassword = {}, const QString &proxy = {},
                             const QString &proxyUser = {}, const QString &proxyPassword = {},
                             int timeoutSeconds = 0, QString *redirectLocation = nullptr,
                             QString *statusText = nullptr, QByteArray *responseBody = nullptr);

    // Received cookies first, replacing the caller's cookies of the same name;
    // cookies ending in "=deleted" are dropped and repeats removed. Both texts
    // lose their spaces; `cookies` receives the merged list joined by "; ".
    static void mergeCookies(QString &cookies, QString &receivedCookies);

    // The request header block sent for extraHeaders and cookies (null: not
    // supplied): the caller's lines, then each default line whose name does not
    // occur anywhere in the block yet. Lines end in CR LF.
    static QString requestHeaderBlock(const QString &extraHeaders, const QString *cookies);

    static const QString kError700;  // HTTP support missing from the system
    static const QString kError701;  // the address does not parse, or is not http / https
    static const QString kError702;  // the session could not be made
    static const QString kError703;  // the address was refused by the connection set-up
    static const QString kError704;  // the method or body was refused
    static const QString kError705;  // the timeouts were refused
    static const QString kError707;  // server or proxy credentials were refused
    static const QString kError708;  // the cookie setting was refused
    static const QString kError709;  // the redirect setting was refused
    static const QString kError710;  // a request header line is malformed or was refused
    static const QString kError711;  // no connection, or the request could not be sent
    static const QString kError712;  // no (complete, valid) response came
    static const QString kError713;  // the body broke off
};
