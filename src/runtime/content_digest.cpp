// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/content_digest.h"

#include <openssl/evp.h>

// Hashes the given bytes in one OpenSSL call and returns the digest as hexadecimal text, empty
// when that call fails.
QByteArray ContentDigest::sha1Hex(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, EVP_sha1(), nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
