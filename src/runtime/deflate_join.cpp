// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/deflate_join.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr int kMaxCodeBits = 15;
// Codes up to this long are decoded with one look-up; longer ones (rare symbols)
// bit by bit.
constexpr int kLookupBits = 10;

// The stream's bits, least significant first, as deflate packs them. Past the end
// it reads zeros and says so through overrun().
class BitReader
{
public:
    BitReader(const uchar *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    // The next n bits (n <= 32), not consumed.
    quint32 peek(int n)
    {
        if (m_count < n)
            refill();
        return static_cast<quint32>(m_buffer & ((quint64(1) << n) - 1));
    }
    void skip(int n)
    {
        if (m_count < n)
            refill();
        m_buffer >>= n;
        m_count -= n;
    }
    quint32 take(int n)
    {
        const quint32 bits = peek(n);
        skip(n);
        return bits;
    }
    // Bits consumed from the start.
    size_t position() const { return m_next * 8 - static_cast<size_t>(m_count); }
    bool overrun() const { return position() > m_size * 8; }
    // Goes on at the next byte boundary plus `bytes` bytes.
    void skipToByte(size_t bytes)
    {
        const size_t at = (position() + 7) / 8 + bytes;
        m_next = at;
        m_buffer = 0;
        m_count = 0;
    }

private:
    void refill()
    {
        if (m_next + 8 <= m_size) {
            quint64 word;
            std::memcpy(&word, m_data + m_next, 8);
            word = qFromLittleEndian(word);
            m_buffer |= word << m_count;
            const int bytes = (63 - m_count) / 8;
            m_next += static_cast<size_t>(bytes);
            m_count += bytes * 8;
            return;
        }
        while (m_count <= 56) {
            const quint64 byte = m_next < m_size ? m_data[m_next] : 0;
            m_buffer |= byte << m_count;
            m_count += 8;
            ++m_next;
        }
    }

    const uchar *m_data;
    size_t m_size;
    size_t m_next = 0;  // the next byte to load
    quint64 m_buffer = 0;
    int m_count = 0;  // bits in m_buffer
};

// A canonical Huffman code, as deflate defines one by its code lengths.
class HuffmanCode
{
public:
    // False when the lengths over-subscribe the code. An incomplete code is taken;
    // a code it lacks fails to decode.
    bool build(const uchar *lengths, int symbols)
    {
        m_counts.fill(0);
        for (int s = 0; s < symbols; ++s)
            ++m_counts[lengths[s]];
        m_counts[0] = 0;
        int left = 1;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            left = left * 2 - m_counts[length];
            if (left < 0)
                return false;
        }
        std::array<int, kMaxCodeBits + 2> offsets{};
        std::array<quint32, kMaxCodeBits + 1> nextCode{};
        quint32 code = 0;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            offsets[length + 1] = offsets[length] + m_counts[length];
            code = (code + static_cast<quint32>(m_counts[length - 1])) << 1;
            nextCode[length] = code;
        }
        m_lookup.fill(0);
        for (int s = 0; s < symbols; ++s) {
            const int length = lengths[s];
            if (length == 0)
                continue;
            m_sorted[static_cast<size_t>(offsets[length]++)] = static_cast<quint16>(s);
            const quint32 assigned = nextCode[length]++;
            if (length > kLookupBits)
                continue;
            // The stream holds a code's bits first bit first: reversed.
            quint32 reversed = 0;
            for (int b = 0; b < length; ++b)
                reversed |= ((assigned >> b) & 1u) << (length - 1 - b);
            for (quint32 at = reversed; at < (1u << kLookupBits); at += 1u << length)
                m_lookup[at] = static_cast<quint16>(s << 4 | length);
        }
        return true;
    }

    // The next symbol, or nothing for a code the stream does not define.
    std::optional<int> decode(BitReader &bits) const
    {
        const quint16 entry = m_lookup[bits.peek(kLookupBits)];
        if (entry != 0) {
            bits.skip(entry & 15);
            return entry >> 4;
        }
        // Bit by bit: the codes of each length are consecutive numbers.
        int code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            code |= static_cast<int>(bits.take(1));
            const int count = m_counts[static_cast<size_t>(length)];
            if (code - count < first)
                return m_sorted[static_cast<size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return std::nullopt;
    }

private:
    std::array<int, kMaxCodeBits + 1> m_counts{};
    std::array<quint16, 288> m_sorted{};
    // symbol << 4 | code length, or 0 for a longer code
    std::array<quint16, 1u << kLookupBits> m_lookup{};
};

constexpr std::array<uchar, 29> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uchar, 30> kDistanceExtraBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code-length code.
constexpr std::array<uchar, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

bool readFixedCodes(HuffmanCode &literals, HuffmanCode &distances)
{
    std::array<uchar, 288> lengths{};
    std::fill(lengths.begin(), lengths.begin() + 144, uchar(8));
    std::fill(lengths.begin() + 144, lengths.begin() + 256, uchar(9));
    std::fill(lengths.begin() + 256, lengths.begin() + 280, uchar(7));
    std::fill(lengths.begin() + 280, lengths.end(), uchar(8));
    std::array<uchar, 30> distanceLengths{};
    distanceLengths.fill(5);
    return literals.build(lengths.data(), 288) && distances.build(distanceLengths.data(), 30);
}

bool readDynamicCodes(BitReader &bits, HuffmanCode &literals, HuffmanCode &distances)
{
    const int literalCount = static_cast<int>(bits.take(5)) + 257;
    const int distanceCount = static_cast<int>(bits.take(5)) + 1;
    const int lengthCodeCount = static_cast<int>(bits.take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    std::array<uchar, 19> lengthCodeLengths{};
    for (int i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[kCodeLengthOrder[static_cast<size_t>(i)]] = static_cast<uchar>(bits.take(3));
    HuffmanCode lengthCode;
    if (!lengthCode.build(lengthCodeLengths.data(), 19))
        return false;

    std::array<uchar, 286 + 30> lengths{};
    const int total = literalCount + distanceCount;
    for (int at = 0; at < total;) {
        const std::optional<int> symbol = lengthCode.decode(bits);
        if (!symbol || bits.overrun())
            return false;
        if (*symbol < 16) {
            lengths[static_cast<size_t>(at++)] = static_cast<uchar>(*symbol);
            continue;
        }
        uchar repeated = 0;
        int times = 0;
        if (*symbol == 16) {
            if (at == 0)
                return false;
            repeated = lengths[static_cast<size_t>(at - 1)];
            times = 3 + static_cast<int>(bits.take(2));
        } else if (*symbol == 17) {
            times = 3 + static_cast<int>(bits.take(3));
        } else {
            times = 11 + static_cast<int>(bits.take(7));
        }
        if (at + times > total)
            return false;
        while (times-- > 0)
            lengths[static_cast<size_t>(at++)] = repeated;
    }
    // A block must be able to end.
    if (lengths[256] == 0)
        return false;
    return literals.build(lengths.data(), literalCount)
        && distances.build(lengths.data() + literalCount, distanceCount);
}

// Walks one block's symbols up to its end.
bool walkSymbols(BitReader &bits, const HuffmanCode &literals, const HuffmanCode &distances)
{
    for (;;) {
        const std::optional<int> symbol = literals.decode(bits);
        if (!symbol || bits.overrun())
            return false;
        if (*symbol < 256)
            continue;
        if (*symbol == 256)
            return true;
        const int length = *symbol - 257;
        if (length >= static_cast<int>(kLengthExtraBits.size()))
            return false;
        bits.skip(kLengthExtraBits[static_cast<size_t>(length)]);
        const std::optional<int> distance = distances.decode(bits);
        if (!distance || *distance >= static_cast<int>(kDistanceExtraBits.size()))
            return false;
        bits.skip(kDistanceExtraBits[static_cast<size_t>(*distance)]);
    }
}

struct Ends
{
    size_t lastHeaderBit = 0;  // where the last block's header begins
    size_t endBit = 0;         // just past the last block
};

std::optional<Ends> walk(const std::vector<uchar> &stream)
{
    BitReader bits(stream.data(), stream.size());
    HuffmanCode literals;
    HuffmanCode distances;
    Ends ends;
    for (bool last = false; !last;) {
        ends.lastHeaderBit = bits.position();
        last = bits.take(1) != 0;
        const quint32 type = bits.take(2);
        if (type == 0) {
            bits.skipToByte(0);
            const quint32 length = bits.take(16);
            const quint32 complement = bits.take(16);
            if (length != (~complement & 0xFFFFu))
                return std::nullopt;
            bits.skipToByte(length);
        } else if (type == 1 || type == 2) {
            const bool read =
                type == 1 ? readFixedCodes(literals, distances) : readDynamicCodes(bits, literals, distances);
            if (!read || !walkSymbols(bits, literals, distances))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (bits.overrun())
            return std::nullopt;
    }
    ends.endBit = bits.position();
    // Whole, and nothing after it but the last byte's padding.
    if ((ends.endBit + 7) / 8 != stream.size())
        return std::nullopt;
    return ends;
}

}  // namespace

bool DeflateJoin::openEnd(std::vector<uchar> &stream)
{
    const std::optional<Ends> ends = walk(stream);
    if (!ends)
        return false;
    stream[ends->lastHeaderBit / 8] &= static_cast<uchar>(~(1u << (ends->lastHeaderBit % 8)));
    // An empty stored block: three header bits of zero, zeros up to the byte's end,
    // then its length 0 and the length's complement.
    const int usedBits = static_cast<int>(ends->endBit % 8);
    if (usedBits > 0)
        stream.back() &= static_cast<uchar>((1u << usedBits) - 1);
    if (usedBits == 0 || usedBits > 5)
        stream.push_back(0);
    for (const uchar byte : {0x00, 0x00, 0xFF, 0xFF})
        stream.push_back(byte);
    return true;
}
