// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <zlib.h>

#include <optional>
#include <vector>

namespace TestInflate {

// What a stream inflates to, read by zlib: a zlib stream with windowBits 15 (its
// check value checked), a raw deflate stream with -15. Nothing when the stream is
// broken, its check value is wrong, or anything follows its end.
inline std::optional<std::vector<uchar>> inflateWhole(const uchar *data, size_t size, int windowBits)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return std::nullopt;
    std::vector<uchar> out;
    std::vector<uchar> buffer(1 << 16);
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer.begin(), buffer.end() - z.avail_out);
    }
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? std::optional<std::vector<uchar>>(std::move(out)) : std::nullopt;
}

}  // namespace TestInflate
