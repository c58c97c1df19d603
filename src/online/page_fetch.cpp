// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/page_fetch.h"

#include "online/regex_helper.h"
#include "online/text_helpers.h"
#include "runtime/code_pages.h"
#include "runtime/curl_transfer.h"
#include "runtime/event_pump.h"
#include "runtime/web_address.h"

#include <algorithm>

#include <QList>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kCharsetPattern = QStringLiteral("<meta.+?charset=[^\\w]?([-\\w]+)");
constexpr qsizetype kCharsetSearchLength = 1024;
constexpr qint64 kDefaultTimeoutMilliseconds = 30000;

struct DefaultRow
{
    QString searched;
    Qt::CaseSensitivity letterCase;
    QString line;
};

// A libcurl failure as the number of the step that would have failed with the
// platform HTTP service this routine was first written for. That service
// resolves, connects, shakes hands (TLS, proxy tunnel) and sends in its send
// step, follows redirects inside its receive step and reads the body last:
//   - nothing connected yet for the first hop (name or proxy not resolved,
//     connection refused or timed out, certificate not trusted, TLS or tunnel
//     failure), or the request body could not be handed over             -> 711
//   - connected, but no complete response header block came (nothing at all,
//     not HTTP, reset, silence past the timeout), or a redirect could not be
//     followed (too many, another scheme, its target unreachable)         -> 712
//   - the final header block came and the body broke off (closed early,
//     reset, silence past the timeout)                                    -> 713
PageFetch::Error failure(const CurlTransfer &transfer, CURLcode code)
{
    if (transfer.phase() == CurlTransfer::Phase::ReadingBody)
        return PageFetch::Error::BodyBroken;
    if (transfer.redirected())
        return PageFetch::Error::NoResponse;
    if (transfer.phase() == CurlTransfer::Phase::Connecting)
        return PageFetch::Error::SendFailed;
    if (code == CURLE_SEND_ERROR || code == CURLE_READ_ERROR || !transfer.uploadComplete())
        return PageFetch::Error::SendFailed;
    return PageFetch::Error::NoResponse;
}

// The header block as libcurl lines. Each line replaces an earlier one of the
// same name, as header modifiers "add, replace" do. An empty value is sent
// as "Name;" (libcurl reads "Name:" as "drop this header"). Nothing else is
// added but libcurl's Host and Content-Length; its "Expect: 100-continue" is
// suppressed unless the caller asked for an Expect line. False when a line has
// no name, begins with white space (it would fold into the line before) or
// holds a bare line break.
//
// With the cookie engine on, the Cookie line is taken out into engineCookies:
// libcurl then sends it in one Cookie line with the cookies a redirect set,
// where a Cookie line of the caller's own would make a second one.
bool headerLines(const QString &block, QList<QByteArray> &lines, QByteArray *engineCookies)
{
    QStringList names;
    for (const QString &line : block.split(kCrLf)) {
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0 || line.contains(u'\r') || line.contains(u'\n') || line.front() == u' ' || line.front() == u'\t')
            return false;
        const QString name = line.left(colon).trimmed();
        if (name.isEmpty() || name.contains(u' ') || name.contains(u'\t'))
            return false;
        if (engineCookies != nullptr && name.compare(u"Cookie", Qt::CaseInsensitive) == 0) {
            *engineCookies = CodePages::toGbk(line.mid(colon + 1).trimmed());
            continue;
        }
        const QByteArray wire =
            line.mid(colon + 1).trimmed().isEmpty() ? CodePages::toGbk(name) + ';' : CodePages::toGbk(line);
        qsizetype same = -1;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                same = i;
                break;
            }
        }
        if (same >= 0) {
            names[same] = name;
            lines[same] = wire;
        } else {
            names.append(name);
            lines.append(wire);
        }
    }
    const bool callerExpect = std::any_of(names.cbegin(), names.cend(), [](const QString &name) {
        return name.compare(u"Expect", Qt::CaseInsensitive) == 0;
    });
    if (!callerExpect)
        lines.append(QByteArrayLiteral("Expect:"));
    return true;
}

// Decoders for the charset names pages declare. The GB2312 family means code
// page 936 in practice (pages labelled gb2312 carry GBK characters).
QStringDecoder decoderFor(const QString &charset)
{
    // Qt's own names for "whatever this machine uses" name no encoding a page
    // can be written in.
    QString bare;
    for (const QChar c : charset) {
        if (c.isLetterOrNumber())
            bare += c.toLower();
    }
    if (bare == u"locale" || bare == u"system")
        return QStringDecoder();
    static const QStringList gbkNames = {
        QStringLiteral("gb2312"),   QStringLiteral("gb_2312"),  QStringLiteral("gb_2312-80"),
        QStringLiteral("csgb2312"), QStringLiteral("x-gbk"),    QStringLiteral("gbk"),
        QStringLiteral("cp936"),    QStringLiteral("ms936"),    QStringLiteral("windows-936"),
        QStringLiteral("chinese"),  QStringLiteral("iso-ir-58")};
    if (gbkNames.contains(charset, Qt::CaseInsensitive))
        return QStringDecoder("GBK");
    return QStringDecoder(charset.toLatin1().constData());
}

QString upToZero(const QString &text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

}  // namespace

QString PageFetch::requestHeaderBlock(const QString &extraHeaders, const QString *cookies)
{
    QString block = extraHeaders.isEmpty() ? QString() : extraHeaders + kCrLf;
    const QList<DefaultRow> rows = {
        {QStringLiteral("User-Agent: "), Qt::CaseInsensitive,
         QStringLiteral("User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n")},
        {QStringLiteral("Accept: "), Qt::CaseInsensitive,
         QStringLiteral("Accept: text/html, application/xhtml+xml, */*\r\n")},
        {QStringLiteral("Accept-Encoding: "), Qt::CaseInsensitive, QStringLiteral("Accept-Encoding: gbk, GB2312\r\n")},
        {QStringLiteral("Accept-Language: "), Qt::CaseInsensitive, QStringLiteral("Accept-Language: zh-cn\r\n")},
        {QStringLiteral("Content-Type:"), Qt::CaseSensitive,
         QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n")},
        {QStringLiteral("Cache-Control: "), Qt::CaseInsensitive, QStringLiteral("Cache-Control: no-cache\r\n")},
    };
    for (const DefaultRow &row : rows) {
        if (!block.contains(row.searched, row.letterCase))
            block += row.line;
    }
    if (cookies != nullptr && !cookies->isEmpty() && !block.contains(QStringLiteral("Cookie: "), Qt::CaseInsensitive))
        block += QStringLiteral("Cookie: ") + *cookies + kCrLf;
    return block;
}

QString PageFetch::errorText(Error error)
{
    switch (error) {
    case Error::None:
        break;
    case Error::NoHttpSupport:
        return QStringLiteral("700 当前系统不支持WinHttp服务!");
    case Error::BadAddress:
        return QStringLiteral("701 解析URL地址失败!");
    case Error::NoSession:
        return QStringLiteral("702 创建WinHttp会话失败!");
    case Error::NoConnection:
        return QStringLiteral("703 创建WinHttp连接失败!");
    case Error::RequestRefused:
        return QStringLiteral("704 创建WinHttp请求失败!");
    case Error::TimeoutRefused:
        return QStringLiteral("705 设置超时时间失败!");
    case Error::CredentialsRefused:
        return QStringLiteral("707 设置代理凭证失败!");
    case Error::CookiesRefused:
        return QStringLiteral("708 禁止自动设置Cookies失败!");
    case Error::RedirectRefused:
        return QStringLiteral("709 重定向设置失败!");
    case Error::BadHeader:
        return QStringLiteral("710 设置协议头失败!");
    case Error::SendFailed:
        return QStringLiteral("711 发送请求失败!");
    case Error::NoResponse:
        return QStringLiteral("712 服务器未响应!");
    case Error::BodyBroken:
        return QStringLiteral("713 读取数据失败!");
    }
    return {};
}

PageFetch::Response PageFetch::fetchPage(const Request &request)
{
    Response response;
    // Failures before the transfer let pending events run once, except the
    // three option steps that give up at once.
    const auto fail = [&response](Error error, bool dispatch = true) {
        response.error = error;
        response.statusText = errorText(error);
        if (dispatch)
            EventPump::processPendingEvents();
        return response;
    };

    if (!CurlTransfer::libraryAvailable())
        return fail(Error::NoHttpSupport);

    // Only scheme, host, port, path and query are used: user information in
    // the address is never sent, the fragment never leaves the machine.
    const std::optional<QUrl> address = WebAddress::parseHttp(request.url);
    if (!address)
        return fail(Error::BadAddress);

    // The one libcurl handle of this call: released on every path by its owner.
    CurlTransfer transfer;
    if (!transfer.isValid())
        return fail(Error::NoSession);
    CURL *curl = transfer.handle();
    transfer.setBodyLimit(kSizeLimitBytes);

    if (!request.proxy.isEmpty()) {
        const QByteArray proxyAddress = CodePages::toGbk(request.proxy);
        if (curl_easy_setopt(curl, CURLOPT_PROXY, proxyAddress.constData()) != CURLE_OK)
            return fail(Error::NoSession);
    }

    if (transfer.setAddress(*address) != CURLE_OK)
        return fail(Error::NoConnection);

    // The body goes out as given with GET, POST and PUT (libcurl keeps a
    // pointer to the request's postData, which outlives the transfer).
    const QByteArray &postData = request.postData;
    const auto withBody = [&]() {
        return curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postData.size())) == CURLE_OK
            && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postData.constData()) == CURLE_OK;
    };
    bool requestReady = false;
    switch (request.method) {
    case Post:
        requestReady = withBody();
        break;
    case Head:
        // A HEAD request goes out without a body: content has no meaning there,
        // and libcurl reads a HEAD answer correctly only when it sends none.
        requestReady = curl_easy_setopt(curl, CURLOPT_NOBODY, 1L) == CURLE_OK;
        break;
    case Put:
        requestReady = withBody() && curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT") == CURLE_OK;
        break;
    default:
        requestReady = postData.isEmpty()
            ? curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK
            : withBody() && curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET") == CURLE_OK;
        break;
    }
    if (!requestReady)
        return fail(Error::RequestRefused);

    // One limit for each phase: resolving and connecting (TLS and proxy tunnel
    // included), then any silence while the request goes out or the answer
    // comes in. The transfer's overall deadline holds besides.
    const qint64 timeout =
        request.timeoutSeconds >= 1 ? qint64(request.timeoutSeconds) * 1000 : kDefaultTimeoutMilliseconds;
    if (curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeout)) != CURLE_OK)
        return fail(Error::TimeoutRefused);
    transfer.setIdleTimeout(timeout);

    if (!request.serverUser.isEmpty() && !request.serverPassword.isEmpty()) {
        const QByteArray user = CodePages::toGbk(request.serverUser);
        const QByteArray password = CodePages::toGbk(request.serverPassword);
        if (curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC)) != CURLE_OK
            || curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData()) != CURLE_OK
            || curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData()) != CURLE_OK)
            return fail(Error::CredentialsRefused, false);
    }
    if (!request.proxyUser.isEmpty() && !request.proxyPassword.isEmpty()) {
        const QByteArray user = CodePages::toGbk(request.proxyUser);
        const QByteArray password = CodePages::toGbk(request.proxyPassword);
        if (curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC)) != CURLE_OK
            || curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.constData()) != CURLE_OK
            || curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.constData()) != CURLE_OK)
            return fail(Error::CredentialsRefused, false);
    }

    // With cookies supplied the cookie engine runs for this request, so cookies
    // set on a redirect travel to its target; without, it stays off. Nothing is
    // kept beyond the call either way.
    const bool cookieEngine = request.cookies.has_value();
    if (cookieEngine && curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "") != CURLE_OK)
        return fail(Error::CookiesRefused, false);

    if (transfer.setFollowRedirects(!request.noRedirect) != CURLE_OK)
        return fail(Error::RedirectRefused, false);

    QList<QByteArray> lines;
    QByteArray engineCookies;
    const QString block = requestHeaderBlock(request.extraHeaders, cookieEngine ? &*request.cookies : nullptr);
    if (!headerLines(block, lines, cookieEngine ? &engineCookies : nullptr)
        || transfer.setRequestHeaders(lines) != CURLE_OK
        || (!engineCookies.isEmpty() && curl_easy_setopt(curl, CURLOPT_COOKIE, engineCookies.constData()) != CURLE_OK))
        return fail(Error::BadHeader);

    const CURLcode result = transfer.perform();
    EventPump::processPendingEvents();
    bool bodyBroken = false;
    if (result != CURLE_OK) {
        const Error error = failure(transfer, result);
        if (error != Error::BodyBroken || !transfer.headerBlockComplete())
            return fail(error);
        // A body cut short stays a failure: the status keeps 713 while the
        // headers, cookies and the part of the body that came are handed back.
        fail(error);
        bodyBroken = true;
    }
    if (!transfer.headerBlockComplete())
        return fail(Error::NoResponse);

    QString headers = CodePages::fromGbk(transfer.headerBlock());
    if (!bodyBroken) {
        const qsizetype lineEnd = headers.indexOf(kCrLf, 9);
        response.statusText = lineEnd < 0 ? headers.mid(9) : headers.mid(9, lineEnd - 9);
    }
    headers.replace(QStringLiteral("set-cookie"), QStringLiteral("Set-Cookie"), Qt::CaseInsensitive);
    response.headers = headers;

    QString cookieList;
    for (const QString &line : headers.split(kCrLf)) {
        if (line.contains(QStringLiteral("Set-Cookie"), Qt::CaseSensitive)) {
            const QString cookie = line.contains(u';')
                ? TextHelpers::textBetween(line, QStringLiteral("Set-Cookie:"), QStringLiteral(";"))
                : QString(line).remove(QStringLiteral("Set-Cookie:"), Qt::CaseInsensitive);
            cookieList += cookie.trimmed() + QStringLiteral("; ");
        }
        if (line.left(10).compare(QStringLiteral("Location: "), Qt::CaseInsensitive) == 0)
            response.redirectLocation = line.mid(10);
        EventPump::processPendingEvents();
    }
    if (cookieList.endsWith(QStringLiteral("; ")))
        cookieList.chop(2);
    if (cookieEngine) {
        QString merged = *request.cookies;
        mergeCookies(merged, cookieList);
        response.cookies = merged;
    }
    response.receivedCookies = cookieList;

    const QByteArray &body = transfer.body();
    response.body = body;

    // The page's own charset declaration, when it has one early on, decides
    // how the body reads; otherwise it is code page 936 text.
    const qsizetype zero = body.indexOf('\0');
    QString text = CodePages::fromGbk(zero < 0 ? body : body.left(zero));
    RegexHelper regex;
    if (regex.execute(kCharsetPattern, text.left(kCharsetSearchLength))) {
        const QString charset = regex.subMatchText(1, 1);
        if (!charset.isEmpty()) {
            QStringDecoder decoder = decoderFor(charset);
            if (decoder.isValid())
                text = upToZero(decoder.decode(body));
        }
    }
    EventPump::processPendingEvents();
    response.text = text;
    return response;
}

void PageFetch::mergeCookies(QString &cookies, QString &receivedCookies)
{
    cookies.remove(u' ');
    receivedCookies.remove(u' ');

    const auto nameOf = [](const QString &item) {
        const qsizetype equals = item.indexOf(u'=');
        return (equals < 0 ? item : item.left(equals)).trimmed();
    };
    // Empty items (from ";;" or a trailing ";") carry no cookie and are skipped.
    const QStringList old = cookies.split(u';', Qt::SkipEmptyParts);
    QStringList merged = receivedCookies.split(u';', Qt::SkipEmptyParts);
    for (const QString &item : old) {
        const QString name = nameOf(item);
        const bool present =
            std::any_of(merged.cbegin(), merged.cend(), [&](const QString &other) { return nameOf(other) == name; });
        if (!present)
            merged.append(item);
    }

    QStringList kept;
    for (const QString &item : std::as_const(merged)) {
        if (item.endsWith(QStringLiteral("=deleted")) || kept.contains(item))
            continue;
        kept.append(item);
    }
    cookies = kept.join(QStringLiteral("; "));
}
