// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The SHA-1 of some bytes, as 40 lower-case hexadecimal digits: what names a
// file by its content. Computed by OpenSSL, which uses the processor's SHA
// instructions where there are any (several times faster than a portable loop
// on pictures of megabytes).
class ContentDigest
{
public:
    // Empty only when the digest could not be computed (no memory).
    static QByteArray sha1Hex(QByteArrayView bytes);
};
