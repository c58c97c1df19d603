#include "online/page_fetch.h"

#include "runtime/code_pages.h"
#include "online/regex_helper.h"
#include "online/text_helpers.h"
#include "runtime/curl_transfer.h"
#include "runtime/event_pump.h"

#include <algorithm>

#include <QList>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

const QString PageFetch::kError700 = QStringLiteral("700 当前系统不支持WinHttp服务!");
const QString PageFetch::kError701 = QStringLiteral("701 解析URL地址失败!");
const QString PageFetch::kError702 = QStringLiteral("702 创建WinHttp会话失败!");
const QString PageFetch::kError703 = QStringLiteral("703 创建WinHttp连接失败!");
const QString PageFetch::kError704 = QStringLiteral("704 创建WinHttp请求失败!");
const QString PageFetch::kError705 = QStringLiteral("705 设置超时时间失败!");
const QString PageFetch::kError707 = QStringLiteral("707 设置代理凭证失败!");
const QString PageFetch::kError708 = QStringLiteral("708 禁止自动设置Cookies失败!");
const QString PageFetch::kError709 = QStringLiteral("709 重定向设置失败!");
const QString PageFetch::kError710 = QStringLiteral("710 设置协议头失败!");
const QString PageFetch::kError711 = QStringLiteral("711 发送请求失败!");
const QString PageFetch::kError712 = QStringLiteral("712 服务器未响应!");
const QString PageFetch::kError713 = QStringLiteral("713 读取数据失败!");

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
const QString &failureText(const CurlTransfer &transfer, CURLcode code)
{
    if (transfer.phase() == CurlTransfer::Phase::ReadingBody)
        return PageFetch::kError713;
    if (transfer.redirected())
        return PageFetch::kError712;
    if (transfer.phase() == CurlTransfer::Phase::Connecting)
        return PageFetch::kError711;
    if (code == CURLE_SEND_ERROR || code == CURLE_READ_ERROR || !transfer.uploadComplete())
        return PageFetch::kError711;
    return PageFetch::kError712;
}

// The header block as libcurl lines. Each line replaces an earlier one of the
// same name, as header modifiers "add, replace" do. An empty value is sent
// as "Name;" (libcurl reads "Name:" as "drop this header"). Nothing else is
// added but libcurl's Host and Content-Length; its "Expect: 100-continue" is
// suppressed unless the caller asked for an Expect line. False when a line has
// no name or holds a bare line break.
bool headerLines(const QString &block, QList<QByteArray> &lines)
{
    QStringList names;
    for (const QString &line : block.split(kCrLf)) {
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0 || line.contains(u'\r') || line.contains(u'\n'))
            return false;
        const QString name = line.left(colon).trimmed();
        if (name.isEmpty() || name.contains(u' ') || name.contains(u'\t'))
            return false;
        const QByteArray wire = line.mid(colon + 1).trimmed().isEmpty()
            ? CodePages::toGbk(name) + ';'
            : CodePages::toGbk(line);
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
    static const QStringList gbkNames = {
        QStringLiteral("gb2312"), QStringLiteral("gb_2312"), QStringLiteral("gb_2312-80"),
        QStringLiteral("csgb2312"), QStringLiteral("x-gbk"), QStringLiteral("gbk"),
        QStringLiteral("cp936"), QStringLiteral("ms936"), QStringLiteral("windows-936"),
        QStringLiteral("chinese"), QStringLiteral("iso-ir-58")};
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
        {QStringLiteral("Accept-Encoding: "), Qt::CaseInsensitive,
         QStringLiteral("Accept-Encoding: gbk, GB2312\r\n")},
        {QStringLiteral("Accept-Language: "), Qt::CaseInsensitive,
         QStringLiteral("Accept-Language: zh-cn\r\n")},
        {QStringLiteral("Content-Type:"), Qt::CaseSensitive,
         QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n")},
        {QStringLiteral("Cache-Control: "), Qt::CaseInsensitive,
         QStringLiteral("Cache-Control: no-cache\r\n")},
    };
    for (const DefaultRow &row : rows) {
        if (!block.contains(row.searched, row.letterCase))
            block += row.line;
    }
    if (cookies != nullptr && !cookies->isEmpty()
        && !block.contains(QStringLiteral("Cookie: "), Qt::CaseInsensitive))
        block += QStringLiteral("Cookie: ") + *cookies + kCrLf;
    return block;
}

QString PageFetch::fetchPage(const QString &url, int method, const QByteArray &postData,
                             QString *cookies, QString *receivedCookies,
                             const QString &extraHeaders, QString *responseHeaders,
                             bool noRedirect, const QString &serverUser,
                             const QString &serverPassword, const QString &proxy,
                             const QString &proxyUser, const QString &proxyPassword,
                             int timeoutSeconds, QString *redirectLocation, QString *statusText,
                             QByteArray *responseBody)
{
    // Failures before the transfer let pending events run once, except the
    // three option steps that give up at once.
    const auto fail = [statusText](const QString &text, bool dispatch = true) {
        if (statusText != nullptr)
            *statusText = text;
        if (dispatch)
            EventPump::processPendingEvents();
        return QString();
    };

    if (!CurlTransfer::libraryAvailable())
        return fail(kError700);

    // Only scheme, host, port, path and query are used: user information in
    // the address is never sent, the fragment never leaves the machine.
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return fail(kError701);
    const QByteArray address =
        parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();

    // The one libcurl handle of this call: released on every path by its owner.
    CurlTransfer transfer;
    if (!transfer.isValid())
        return fail(kError702);
    CURL *curl = transfer.handle();

    if (!proxy.isEmpty()) {
        const QByteArray proxyAddress = CodePages::toGbk(proxy);
        if (curl_easy_setopt(curl, CURLOPT_PROXY, proxyAddress.constData()) != CURLE_OK)
            return fail(kError702);
    }

    if (curl_easy_setopt(curl, CURLOPT_URL, address.constData()) != CURLE_OK)
        return fail(kError703);

    // The body goes out as given with GET, POST and PUT (libcurl keeps a
    // pointer to postData, which outlives the transfer).
    const auto withBody = [&]() {
        return curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postData.size())) == CURLE_OK
            && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postData.constData()) == CURLE_OK;
    };
    bool requestReady = false;
    switch (method) {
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
        return fail(kError704);

    // One limit for each phase: resolving and connecting (TLS and proxy tunnel
    // included), then any silence while the request goes out or the answer
    // comes in.
    const qint64 timeout = timeoutSeconds >= 1 ? qint64(timeoutSeconds) * 1000 : kDefaultTimeoutMilliseconds;
    if (curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeout)) != CURLE_OK)
        return fail(kError705);
    transfer.setIdleTimeout(timeout);

    if (!serverUser.isEmpty() && !serverPassword.isEmpty()) {
        const QByteArray user = CodePages::toGbk(serverUser);
        const QByteArray password = CodePages::toGbk(serverPassword);
        if (curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC)) != CURLE_OK
            || curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData()) != CURLE_OK
            || curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData()) != CURLE_OK)
            return fail(kError707, false);
    }
    if (!proxyUser.isEmpty() && !proxyPassword.isEmpty()) {
        const QByteArray user = CodePages::toGbk(proxyUser);
        const QByteArray password = CodePages::toGbk(proxyPassword);
        if (curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC)) != CURLE_OK
            || curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.constData()) != CURLE_OK
            || curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.constData()) != CURLE_OK)
            return fail(kError707, false);
    }

    // With cookies supplied the cookie engine runs for this request, so cookies
    // set on a redirect travel to its target; without, it stays off. Nothing is
    // kept beyond the call either way.
    if (cookies != nullptr && curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "") != CURLE_OK)
        return fail(kError708, false);

    if (transfer.setFollowRedirects(!noRedirect) != CURLE_OK)
        return fail(kError709, false);

    QList<QByteArray> lines;
    if (!headerLines(requestHeaderBlock(extraHeaders, cookies), lines)
        || transfer.setRequestHeaders(lines) != CURLE_OK)
        return fail(kError710);

    const CURLcode result = transfer.perform();
    EventPump::processPendingEvents();
    bool bodyBroken = false;
    if (result != CURLE_OK) {
        const QString &text = failureText(transfer, result);
        if (&text != &kError713 || !transfer.headerBlockComplete())
            return fail(text);
        // A body cut short stays a failure: the status keeps 713 while the
        // headers, cookies and the part of the body that came are handed back.
        fail(text);
        bodyBroken = true;
    }
    if (!transfer.headerBlockComplete())
        return fail(kError712);

    QString headers = CodePages::fromGbk(transfer.headerBlock());
    if (statusText != nullptr && !bodyBroken) {
        const qsizetype lineEnd = headers.indexOf(kCrLf, 9);
        *statusText = lineEnd < 0 ? headers.mid(9) : headers.mid(9, lineEnd - 9);
    }
    headers.replace(QStringLiteral("set-cookie"), QStringLiteral("Set-Cookie"), Qt::CaseInsensitive);
    if (responseHeaders != nullptr)
        *responseHeaders = headers;

    QString cookieList;
    for (const QString &line : headers.split(kCrLf)) {
        if (line.contains(QStringLiteral("Set-Cookie"), Qt::CaseSensitive)) {
            const QString cookie = line.contains(u';')
                ? TextHelpers::textBetween(line, QStringLiteral("Set-Cookie:"), QStringLiteral(";"))
                : QString(line).remove(QStringLiteral("Set-Cookie:"), Qt::CaseInsensitive);
            cookieList += cookie.trimmed() + QStringLiteral("; ");
        }
        if (redirectLocation != nullptr
            && line.left(10).compare(QStringLiteral("Location: "), Qt::CaseInsensitive) == 0)
            *redirectLocation = line.mid(10);
        EventPump::processPendingEvents();
    }
    if (cookieList.endsWith(QStringLiteral("; ")))
        cookieList.chop(2);
    if (cookies != nullptr)
        mergeCookies(*cookies, cookieList);
    if (receivedCookies != nullptr)
        *receivedCookies = cookieList;

    const QByteArray &body = transfer.body();
    if (responseBody != nullptr)
        *responseBody = body;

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
    return text;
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
        const bool present = std::any_of(merged.cbegin(), merged.cend(),
                                         [&](const QString &other) { return nameOf(other) == name; });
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
