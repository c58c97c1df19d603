// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The online subsystem's one request primitive: a single HTTP/1.1 request with
// optional body, cookies, extra header lines, proxy, basic credentials,
// redirect control and a per-phase timeout. It blocks the calling thread but
// dispatches its pending events while it waits, so event handlers (even
// another fetch) may run in the middle of a call.
//
// Texts are QString here; on the wire, header lines, credentials and cookies
// are code page 936.
//
// Bounds: a page keeps at most kSizeLimitBytes (16 MiB) of body; past it the
// fetch fails with the body-read error and the part received. Every fetch
// ends within CurlTransfer's overall deadline (2 minutes, time in event
// handlers not counted) and at once when the program quits.
class PageFetch
{
public:
    // Any other value sends GET.
    enum Method { Get = 0, Post = 1, Head = 2, Put = 3 };

    // The numbered failures; statusText carries errorText(error).
    enum class Error {
        None = 0,
        NoHttpSupport = 700,       // HTTP support missing from the system
        BadAddress = 701,          // the address does not parse, or is not http / https
        NoSession = 702,           // the session could not be made
        NoConnection = 703,        // the address was refused by the connection set-up
        RequestRefused = 704,      // the method or body was refused
        TimeoutRefused = 705,      // the timeouts were refused
        CredentialsRefused = 707,  // server or proxy credentials were refused
        CookiesRefused = 708,      // the cookie setting was refused
        RedirectRefused = 709,     // the redirect setting was refused
        BadHeader = 710,           // a request header line is malformed or was refused
        SendFailed = 711,          // no connection, or the request could not be sent
        NoResponse = 712,          // no (complete, valid) response came, or a redirect failed
        BodyBroken = 713,          // the body broke off, or passed kSizeLimitBytes
    };

    struct Request
    {
        QString url = {};
        int method = Get;
        QByteArray postData = {};
        // Nothing: not supplied, which is not the same as supplied but empty.
        std::optional<QString> cookies = {};
        QString extraHeaders = {};
        bool noRedirect = false;
        QString serverUser = {};
        QString serverPassword = {};
        QString proxy = {};
        QString proxyUser = {};
        QString proxyPassword = {};
        // Each phase's limit; less than 1 means 30 seconds.
        int timeoutSeconds = 0;
    };

    // What a fetch gives back. On failure (error not None) the text is empty
    // (the partial body for BodyBroken) and the optional parts that the fetch
    // did not reach stay empty.
    struct Response
    {
        Error error = Error::None;
        // On success the status line from its 10th character ("200 OK",
        // "404 Not Found"); on failure errorText(error).
        QString statusText = {};
        // The body as text: the page's own charset declaration when it has a
        // valid one early on, else code page 936; up to the first zero.
        QString text = {};
        // The request's cookies merged with those received (mergeCookies);
        // only when the request supplied cookies.
        std::optional<QString> cookies = {};
        // The received cookies, "name=value" joined by "; ".
        std::optional<QString> receivedCookies = {};
        // The final response's header block, "Set-Cookie" in that letter case.
        std::optional<QString> headers = {};
        // The final response's Location line, when it has one.
        std::optional<QString> redirectLocation = {};
        std::optional<QByteArray> body = {};
    };

    static Response fetchPage(const Request &request);

    // The status text of a failure: "700 …" to "713 …".
    static QString errorText(Error error);

    // Received cookies first, replacing the caller's cookies of the same name;
    // cookies ending in "=deleted" are dropped and repeats removed. Both texts
    // lose their spaces; `cookies` receives the merged list joined by "; ".
    static void mergeCookies(QString &cookies, QString &receivedCookies);

    // The request header block sent for extraHeaders and cookies (null: not
    // supplied): the caller's lines, then each default line whose name does not
    // occur anywhere in the block yet. Lines end in CR LF.
    static QString requestHeaderBlock(const QString &extraHeaders, const QString *cookies);

    // The most body one page keeps: 16 MiB.
    static constexpr qint64 kSizeLimitBytes = qint64{16} << 20;
};
