// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The runtime's simple web read: one GET, always from the network, redirects
// followed. Blocks the calling thread, dispatching its pending events while
// it waits, so handlers may run in the middle of a call.
class WebDownload
{
public:
    // The whole body of the final response, whatever its status (an error page's
    // body comes back too, as the system's internet library hands it over), or
    // empty bytes when no complete response came: an address that is not http or
    // https, no connection, a certificate that does not verify, an https address
    // redirected to plain http, a body cut short, 30 seconds without a byte, a
    // body longer than kSizeLimitBytes, the transfer's overall deadline
    // (CurlTransfer::kDeadlineMs, 2 minutes) passed, a quit requested.
    // statusCode, when given, receives the final response's status code, or 0
    // when there was none.
    static QByteArray downloadBytes(const QString &url, int *statusCode = nullptr);

    static constexpr long kTimeoutMilliseconds = 30000;
    // The most one download keeps: 64 MiB.
    static constexpr qint64 kSizeLimitBytes = qint64{64} << 20;
};
