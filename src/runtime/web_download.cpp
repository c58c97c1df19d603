// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/web_download.h"

#include "runtime/curl_transfer.h"
#include "runtime/web_address.h"

QByteArray WebDownload::downloadBytes(const QString &url, int *statusCode)
{
    // Cleared before the first early return, so no failure leaves the caller's old value behind.
    if (statusCode != nullptr)
        *statusCode = 0;

    const std::optional<QUrl> address = WebAddress::parseHttp(url);
    if (!address)
        return {};
    CurlTransfer transfer;
    if (!transfer.isValid() || transfer.setUpPlainGet(*address, kTimeoutMilliseconds) != CURLE_OK)
        return {};
    transfer.setBodyLimit(kSizeLimitBytes);

    if (transfer.perform() != CURLE_OK || !transfer.headerBlockComplete())
        return {};
    // Set only after a complete response, so empty bytes with a nonzero status mean an empty body,
    // not a failure.
    if (statusCode != nullptr)
        *statusCode = transfer.statusCode();
    return transfer.body();
}
