// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/web_address.h"

std::optional<QUrl> WebAddress::parseHttp(const QString &text)
{
    const QUrl url(text.trimmed());
    const QString scheme = url.scheme().toLower();
    // A bare "example.org/a" parses as a relative path with no scheme or host, so it is refused.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}
