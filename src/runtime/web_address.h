// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The one test of a web address that every network read and every "open in
// the browser" of this program applies.
class WebAddress
{
public:
    // text, without surrounding white space, as an http or https address with
    // a host; nothing when it does not parse, has no host or names another
    // scheme (ftp, file, none at all). Letters outside ASCII and spaces in the
    // path are escaped as a browser would.
    static std::optional<QUrl> parseHttp(const QString &text);
};
