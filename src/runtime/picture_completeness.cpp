// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/picture_completeness.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

std::uint32_t bigEndian32(QByteArrayView data, qsizetype at)
{
    return (std::uint32_t(std::uint8_t(data[at])) << 24) | (std::uint32_t(std::uint8_t(data[at + 1])) << 16)
        | (std::uint32_t(std::uint8_t(data[at + 2])) << 8) | std::uint32_t(std::uint8_t(data[at + 3]));
}

std::uint32_t littleEndian32(QByteArrayView data, qsizetype at)
{
    return std::uint32_t(std::uint8_t(data[at])) | (std::uint32_t(std::uint8_t(data[at + 1])) << 8)
        | (std::uint32_t(std::uint8_t(data[at + 2])) << 16) | (std::uint32_t(std::uint8_t(data[at + 3])) << 24);
}

std::uint8_t byteAt(QByteArrayView data, qsizetype at)
{
    return std::uint8_t(data[at]);
}

// Whether rows of `stride` bytes, `rows` of them from `at`, run past `size`
// (without overflowing however large the header says they are).
bool rowsRunPast(qint64 at, qint64 stride, qint64 rows, qint64 size)
{
    if (at > size)
        return true;
    return rows > 0 && stride > (size - at) / rows;
}

bool isStandalone(std::uint8_t marker)
{
    // TEM and RST0-RST7 carry no length; SOI and EOI are handled by the walk.
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

bool PictureCompleteness::endsEarly(QByteArrayView data, const QByteArray &format)
{
    if (format == "jpeg" || format == "jpg")
        return jpegEndsEarly(data);
    if (format == "png")
        return pngEndsEarly(data);
    if (format == "gif")
        return gifEndsEarly(data);
    if (format == "webp")
        return webpEndsEarly(data);
    if (format == "bmp")
        return bmpEndsEarly(data);
    return false;
}

bool PictureCompleteness::jpegEndsEarly(QByteArrayView data)
{
    const qsizetype size = data.size();
    if (size < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8)
        return true;
    qsizetype at = 2;
    while (at < size) {
        if (byteAt(data, at) != 0xFF) {
            // Stray bytes where a marker belongs: decoders skip to the next
            // marker, and so does the walk.
            const auto *ff =
                static_cast<const char *>(std::memchr(data.data() + at, 0xFF, static_cast<size_t>(size - at)));
            if (ff == nullptr)
                return true;
            at = ff - data.data();
        }
        while (at < size && byteAt(data, at) == 0xFF)
            ++at;  // fill bytes
        if (at >= size)
            return true;
        const std::uint8_t marker = byteAt(data, at++);
        if (marker == 0xD9)
            return false;  // EOI
        if (isStandalone(marker))
            continue;
        if (at + 2 > size)
            return true;
        const qsizetype length = (qsizetype(byteAt(data, at)) << 8) | byteAt(data, at + 1);
        if (length < 2 || at + length > size)
            return true;
        at += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data after SOS runs to the next marker that is neither a
        // stuffed zero nor a restart marker.
        for (;;) {
            const char *from = data.data() + at;
            const auto *ff = static_cast<const char *>(std::memchr(from, 0xFF, static_cast<size_t>(size - at)));
            if (ff == nullptr)
                return true;
            at = ff - data.data();
            if (at + 1 >= size)
                return true;
            const std::uint8_t next = byteAt(data, at + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
                continue;
            }
            if (next == 0xFF) {
                ++at;  // a fill byte before a marker
                continue;
            }
            break;  // a marker: the outer walk reads it
        }
    }
    return true;
}

bool PictureCompleteness::pngEndsEarly(QByteArrayView data)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    const qsizetype size = data.size();
    if (size < 8 || data.first(8) != QByteArrayView(kSignature, 8))
        return true;
    qsizetype at = 8;
    qint64 imageDataBytes = 0;
    while (at + 12 <= size) {
        const std::uint32_t length = bigEndian32(data, at);
        if (length > 0x7FFFFFFFu || qsizetype(length) > size - at - 12)
            return true;
        const QByteArrayView type = data.sliced(at + 4, 4);
        // Critical chunks (a capital first letter) must match their CRC, as
        // decoders require; a bad ancillary chunk is only dropped by them. A
        // tail of zeros, left by a copy that never finished, fails here too.
        const bool critical = (byteAt(data, at + 4) & 0x20) == 0;
        if (critical) {
            const auto *typeAndData = reinterpret_cast<const Bytef *>(data.data() + at + 4);
            const uLong crc = ::crc32_z(::crc32_z(0, nullptr, 0), typeAndData, size_t(length) + 4);
            if (crc != bigEndian32(data, at + 8 + qsizetype(length)))
                return true;
        }
        if (type == "IDAT")
            imageDataBytes += length;
        if (type == "IEND") {
            // The header is the first chunk; a file without one is left to the reader.
            if (at == 8 || data.sliced(12, 4) != "IHDR" || bigEndian32(data, 8) != 13)
                return false;
            return !pngDataCanHold(imageDataBytes, bigEndian32(data, 16), bigEndian32(data, 20), byteAt(data, 24),
                                   byteAt(data, 25));
        }
        at += 12 + qsizetype(length);
    }
    return true;
}

bool PictureCompleteness::pngDataCanHold(qint64 dataBytes, qint64 width, qint64 height, int bitDepth, int colourType)
{
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // The pixels alone, without the rows' filter bytes, in any interlace; a
    // row's bytes against the data a row could have, so that no header overflows.
    const qint64 rowBytes = (width * std::max(1, bitDepth) * channels + 7) / 8;
    const qint64 maxData = dataBytes * 1032 + 1032;
    return height == 0 || rowBytes <= maxData / height;
}

bool PictureCompleteness::gifEndsEarly(QByteArrayView data)
{
    const qsizetype size = data.size();
    if (size < 13 || !(data.first(6) == "GIF87a" || data.first(6) == "GIF89a"))
        return true;
    const auto colourTableBytes = [](std::uint8_t flags) -> qsizetype {
        return (flags & 0x80) != 0 ? 3 * (qsizetype(1) << ((flags & 0x07) + 1)) : 0;
    };
    qsizetype at = 13 + colourTableBytes(byteAt(data, 10));
    // Sub-blocks: a size byte, that many bytes, up to a zero size.
    const auto skipSubBlocks = [&]() {
        while (at < size) {
            const std::uint8_t length = byteAt(data, at++);
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < size) {
        const std::uint8_t introducer = byteAt(data, at++);
        if (introducer == 0x3B)
            return false;  // the trailer
        if (introducer == 0x21) {
            if (++at > size || !skipSubBlocks())  // the label, then its sub-blocks
                return true;
        } else if (introducer == 0x2C) {
            if (at + 9 > size)
                return true;
            const std::uint8_t flags = byteAt(data, at + 8);
            at += 9 + colourTableBytes(flags) + 1;  // descriptor, local colours, LZW code size
            if (at > size || !skipSubBlocks())
                return true;
        } else {
            return true;  // no block starts with this byte
        }
    }
    return true;
}

bool PictureCompleteness::webpEndsEarly(QByteArrayView data)
{
    const qsizetype size = data.size();
    if (size < 12 || data.first(4) != "RIFF" || data.sliced(8, 4) != "WEBP")
        return true;
    const qint64 end = qint64(littleEndian32(data, 4)) + 8;
    if (end > size)
        return true;
    qint64 at = 12;
    bool any = false;
    while (at < end) {
        if (at + 8 > end)
            return true;
        const qint64 length = littleEndian32(data, qsizetype(at + 4));
        at += 8 + length;
        if (at > end)
            return true;
        at += length & 1;  // chunks are padded to an even length
        any = true;
    }
    return !any;
}

bool PictureCompleteness::bmpEndsEarly(QByteArrayView data)
{
    const qsizetype size = data.size();
    if (size < 26 || data.first(2) != "BM")
        return true;
    const qint64 fileSize = littleEndian32(data, 2);
    if (fileSize > size)
        return true;
    const qint64 pixelsAt = littleEndian32(data, 10);
    const qint64 headerSize = littleEndian32(data, 14);
    if (headerSize == 12) {
        // The old OS/2 header: 16-bit sizes, always uncompressed.
        const qint64 width = std::uint16_t(byteAt(data, 18) | (byteAt(data, 19) << 8));
        const qint64 height = std::uint16_t(byteAt(data, 20) | (byteAt(data, 21) << 8));
        const qint64 bits = std::uint16_t(byteAt(data, 24) | (byteAt(data, 25) << 8));
        const qint64 stride = (width * bits + 31) / 32 * 4;
        return rowsRunPast(pixelsAt, stride, height, size);
    }
    if (headerSize < 40 || size < 14 + 40)
        return true;
    const qint64 width = std::int32_t(littleEndian32(data, 18));
    const qint64 height = std::int32_t(littleEndian32(data, 22));
    const qint64 bits = std::uint16_t(byteAt(data, 28) | (byteAt(data, 29) << 8));
    const std::uint32_t compression = littleEndian32(data, 30);
    constexpr std::uint32_t kRgb = 0;
    constexpr std::uint32_t kBitFields = 3;
    if (compression != kRgb && compression != kBitFields)
        return pixelsAt > size;  // run-length and embedded data: the file size is what can be checked
    const qint64 stride = ((width < 0 ? -width : width) * bits + 31) / 32 * 4;
    return rowsRunPast(pixelsAt, stride, height < 0 ? -height : height, size);
}
