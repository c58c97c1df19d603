#include "runtime/web_download.h"

#include "runtime/curl_transfer.h"
#include "runtime/version.h"

#include <QUrl>

QByteArray WebDownload::downloadBytes(const QString &url, int *statusCode)
{
    if (statusCode != nullptr)
        *statusCode = 0;

    // Userinfo and fragment never go on the wire; only http and https are read.
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    const QByteArray address = parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();

    CurlTransfer transfer;
    if (!transfer.isValid())
        return {};
    CURL *curl = transfer.handle();
    const bool ready = curl_easy_setopt(curl, CURLOPT_URL, address.constData()) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kTimeoutMilliseconds) == CURLE_OK
        && transfer.setFollowRedirects(true) == CURLE_OK
        && transfer.setRequestHeaders({QByteArrayLiteral("User-Agent: Pelmora/" PELMORA_VERSION),
                                       QByteArrayLiteral("Cache-Control: no-cache"),
                                       QByteArrayLiteral("Pragma: no-cache")}) == CURLE_OK;
    if (!ready)
        return {};
    transfer.setIdleTimeout(kTimeoutMilliseconds);

    if (transfer.perform() != CURLE_OK || !transfer.headerBlockComplete())
        return {};
    if (statusCode != nullptr)
        *statusCode = transfer.statusCode();
    return transfer.body();
}
