// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/png_writer.h"

#include "runtime/deflate_join.h"
#include "runtime/straight_alpha.h"

#include <QRect>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr qsizetype kIdatPiece = qsizetype(1) << 20;
// Pictures with at least this many bytes of rows are filtered and deflated in
// kParts parts, on two processors. The parts depend on the picture alone, so the
// bytes are the same on every machine, however many processors it has. Four parts
// keep the two busy to the end whatever the picture shows, for under 0.1% more bytes.
constexpr size_t kSplitBytes = 256 * 1024;
constexpr int kParts = 4;

enum Filter : uchar { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };
constexpr Filter kFilters[] = {None, Sub, Up, Average, Paeth};

void appendChunk(QByteArray &out, const char *type, const uchar *body, qsizetype length)
{
    uchar field[4];
    qToBigEndian<quint32>(static_cast<quint32>(length), field);
    out.append(reinterpret_cast<const char *>(field), 4);
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    if (length > 0)
        out.append(reinterpret_cast<const char *>(body), length);
    const quint32 crc = libdeflate_crc32(0, out.constData() + typeAt, static_cast<size_t>(length) + 4);
    qToBigEndian<quint32>(crc, field);
    out.append(reinterpret_cast<const char *>(field), 4);
}

inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Writes the filter byte and the filtered row to out. Each filter has a loop of
// its own, with the first pixel (no left neighbour) apart, so that the compiler
// can vectorise it. `prior` is a row of zeros above the first row.
void filterRow(Filter filter, const uchar *row, const uchar *prior, int length, int bpp, uchar *out)
{
    out[0] = filter;
    uchar *o = out + 1;
    const int head = std::min(bpp, length);
    switch (filter) {
    case None:
        std::copy(row, row + length, o);
        break;
    case Sub:
        std::copy(row, row + head, o);
        for (int i = bpp; i < length; ++i)
            o[i] = static_cast<uchar>(row[i] - row[i - bpp]);
        break;
    case Up:
        for (int i = 0; i < length; ++i)
            o[i] = static_cast<uchar>(row[i] - prior[i]);
        break;
    case Average:
        for (int i = 0; i < head; ++i)
            o[i] = static_cast<uchar>(row[i] - prior[i] / 2);
        for (int i = bpp; i < length; ++i)
            o[i] = static_cast<uchar>(row[i] - ((row[i - bpp] + prior[i]) >> 1));
        break;
    case Paeth:
        for (int i = 0; i < head; ++i)
            o[i] = static_cast<uchar>(row[i] - prior[i]);
        for (int i = bpp; i < length; ++i)
            o[i] = static_cast<uchar>(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
        break;
    }
}

// Of a row filtered every way, the one likely to pack tightest: the one with the
// least entropy, i.e. the largest sum of c * log2(c) over the counts c of its byte
// values. That packs about 1.5% tighter than the sum of the residuals' magnitudes
// that libpng and Pillow go by.
class RowMeasure
{
public:
    static constexpr size_t kTrials = std::size(kFilters);

    explicit RowMeasure(int length)
        : m_countLog(static_cast<size_t>(std::min(length, kMeasuredBytes)) + 1)
        , m_counts(kTrials * kTables * 256)
    {
        for (size_t c = 1; c < m_countLog.size(); ++c)
            m_countLog[c] = static_cast<float>(static_cast<double>(c) * std::log2(static_cast<double>(c)));
    }

    // The index of the best of kTrials rows of `length` bytes, `stride` bytes apart
    // (the first of equals). A row longer than kMeasuredBytes is judged by its start.
    size_t best(const uchar *rows, size_t stride, int length)
    {
        length = std::min(length, kMeasuredBytes);
        // Each trial counts into two tables, and all trials count in one pass: a run
        // of one value (a transparent stretch) then never waits on its own last count.
        std::fill(m_counts.begin(), m_counts.end(), quint16(0));
        const auto table = [this](size_t trial, size_t part) {
            return m_counts.data() + (trial * kTables + part) * 256;
        };
        int i = 0;
        for (; i + int(kTables) <= length; i += int(kTables)) {
            for (size_t t = 0; t < kTrials; ++t) {
                const uchar *row = rows + stride * t;
                for (size_t part = 0; part < kTables; ++part)
                    ++table(t, part)[row[i + int(part)]];
            }
        }
        for (; i < length; ++i) {
            for (size_t t = 0; t < kTrials; ++t)
                ++table(t, 0)[rows[stride * t + size_t(i)]];
        }
        size_t best = 0;
        float bestOrder = -1;
        for (size_t t = 0; t < kTrials; ++t) {
            float sums[4] = {};
            for (int value = 0; value < 256; value += 4) {
                for (int k = 0; k < 4; ++k) {
                    quint32 count = 0;
                    for (size_t part = 0; part < kTables; ++part)
                        count += table(t, part)[value + k];
                    sums[k] += m_countLog[count];
                }
            }
            const float order = (sums[0] + sums[1]) + (sums[2] + sums[3]);
            if (order > bestOrder) {
                bestOrder = order;
                best = t;
            }
        }
        return best;
    }

private:
    static constexpr size_t kTables = 2;
    // As many bytes as the tables' 16-bit counts can take.
    static constexpr int kMeasuredBytes = int(kTables) * 0xFFFF;
    std::vector<float> m_countLog;
    std::vector<quint16> m_counts;
};

// Rows [from, to) filtered, each with the filter RowMeasure picks; a row's choice
// depends on it and the row above alone.
std::vector<uchar> filterRows(const QImage &rows, int bpp, int from, int to)
{
    const int length = rows.width() * bpp;
    const auto stride = static_cast<size_t>(length) + 1;
    std::vector<uchar> filtered(stride * static_cast<size_t>(to - from));
    std::vector<uchar> trials(stride * RowMeasure::kTrials);
    const std::vector<uchar> zeros(static_cast<size_t>(length), 0);
    RowMeasure measure(length);
    for (int y = from; y < to; ++y) {
        const uchar *row = rows.constScanLine(y);
        const uchar *prior = y > 0 ? rows.constScanLine(y - 1) : zeros.data();
        for (size_t f = 0; f < RowMeasure::kTrials; ++f)
            filterRow(kFilters[f], row, prior, length, bpp, trials.data() + stride * f);
        const size_t best = measure.best(trials.data() + 1, stride, length);
        std::copy_n(trials.data() + stride * best, stride, filtered.data() + stride * static_cast<size_t>(y - from));
    }
    return filtered;
}

struct CompressorDeleter
{
    void operator()(libdeflate_compressor *compressor) const { libdeflate_free_compressor(compressor); }
};

// One part of the picture's rows: filtered, deflated as a raw stream, and the
// Adler-32 of the filtered bytes.
struct Part
{
    std::vector<uchar> packed;
    size_t filteredSize = 0;
    quint32 adler = 1;
    bool ok = false;
};

Part packRows(libdeflate_compressor *compressor, const QImage &rows, int bpp, int from, int to)
{
    Part part;
    const std::vector<uchar> filtered = filterRows(rows, bpp, from, to);
    part.filteredSize = filtered.size();
    part.adler = libdeflate_adler32(1, filtered.data(), filtered.size());
    part.packed.resize(libdeflate_deflate_compress_bound(compressor, filtered.size()));
    const size_t size = libdeflate_deflate_compress(compressor, filtered.data(), filtered.size(), part.packed.data(),
                                                    part.packed.size());
    part.packed.resize(size);
    part.ok = size > 0;
    return part;
}

// The zlib stream of the picture's filtered rows. A large picture's rows go in
// parts, packed side by side by this thread and a helper (each takes the next part
// not yet taken) and joined in order; a small one's in one part.
std::vector<uchar> packPicture(const QImage &rows, int bpp, int level)
{
    const int height = rows.height();
    const size_t bytes =
        (static_cast<size_t>(rows.width()) * static_cast<size_t>(bpp) + 1) * static_cast<size_t>(height);
    const int count = bytes >= kSplitBytes ? std::min(kParts, height) : 1;
    std::vector<Part> parts(static_cast<size_t>(count));
    std::atomic<int> next{0};
    const auto work = [&] {
        const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(level));
        for (int p = next++; p < count; p = next++) {
            Part &part = parts[static_cast<size_t>(p)];
            try {
                if (compressor != nullptr)
                    part = packRows(compressor.get(), rows, bpp, height * p / count, height * (p + 1) / count);
                // Every part but the last is followed by the next.
                if (part.ok && p + 1 < count)
                    part.ok = DeflateJoin::openEnd(part.packed);
            } catch (const std::bad_alloc &) {
                part.ok = false;
            }
        }
    };
    std::thread helper;
    if (count > 1) {
        try {
            helper = std::thread(work);
        } catch (const std::system_error &) {
            // No thread to be had: this thread packs every part, to the same bytes.
        }
    }
    work();
    if (helper.joinable())
        helper.join();

    size_t packedSize = 0;
    quint32 adler = 1;
    for (const Part &part : parts) {
        if (!part.ok)
            return {};
        packedSize += part.packed.size();
        adler = static_cast<quint32>(adler32_combine(adler, part.adler, static_cast<z_off_t>(part.filteredSize)));
    }
    std::vector<uchar> out;
    out.reserve(2 + packedSize + 4);
    out.push_back(0x78);  // deflate, 32 KB window
    out.push_back(0x9C);  // default level, no dictionary; checks with the byte before
    for (const Part &part : parts)
        out.insert(out.end(), part.packed.begin(), part.packed.end());
    uchar field[4];
    qToBigEndian<quint32>(adler, field);
    out.insert(out.end(), field, field + 4);
    return out;
}

}  // namespace

namespace {

void appendHeader(QByteArray &out, QSize size, uchar colourType)
{
    out.append("\x89PNG\r\n\x1a\n", 8);
    uchar header[13];
    qToBigEndian<quint32>(static_cast<quint32>(size.width()), header);
    qToBigEndian<quint32>(static_cast<quint32>(size.height()), header + 4);
    header[8] = 8;                // bits per channel
    header[9] = colourType;       // 3 palette, 6 RGBA, 2 RGB
    header[10] = header[11] = 0;  // deflate, adaptive filtering
    header[12] = 0;               // not interlaced
    appendChunk(out, "IHDR", header, 13);
}

// The palette, and the alphas of its entries up to the last one not opaque.
void appendPalette(QByteArray &out, const QList<QRgb> &table)
{
    QByteArray colours;
    QByteArray alphas;
    for (const QRgb entry : table) {
        colours.append(char(qRed(entry))).append(char(qGreen(entry))).append(char(qBlue(entry)));
        alphas.append(char(qAlpha(entry)));
    }
    while (!alphas.isEmpty() && uchar(alphas.back()) == 255)
        alphas.chop(1);
    appendChunk(out, "PLTE", reinterpret_cast<const uchar *>(colours.constData()), colours.size());
    if (!alphas.isEmpty())
        appendChunk(out, "tRNS", reinterpret_cast<const uchar *>(alphas.constData()), alphas.size());
}

// The packed rows in chunks of `type` no longer than kIdatPiece; an fdAT
// chunk starts with the animation's next sequence number.
void appendData(QByteArray &out, const char *type, const std::vector<uchar> &packed, quint32 *sequence)
{
    std::vector<uchar> body;
    for (size_t at = 0; at < packed.size(); at += kIdatPiece) {
        const auto piece = std::min<size_t>(kIdatPiece, packed.size() - at);
        if (sequence == nullptr) {
            appendChunk(out, type, packed.data() + at, static_cast<qsizetype>(piece));
            continue;
        }
        body.resize(4 + piece);
        qToBigEndian<quint32>((*sequence)++, body.data());
        std::copy_n(packed.data() + at, piece, body.data() + 4);
        appendChunk(out, type, body.data(), static_cast<qsizetype>(body.size()));
    }
}

}  // namespace

QByteArray PngWriter::encode(const QImage &picture, int level)
{
    if (picture.isNull())
        return {};
    try {
        const bool indexed = picture.format() == QImage::Format_Indexed8 && !picture.colorTable().isEmpty()
            && picture.colorTable().size() <= 256;
        const bool alpha = !indexed && picture.hasAlphaChannel();
        const QImage rows = indexed ? picture
            : alpha                 ? StraightAlpha::converted(picture, QImage::Format_RGBA8888)
                                    : picture.convertToFormat(QImage::Format_RGB888);
        if (rows.isNull())
            return {};
        const int bpp = indexed ? 1 : alpha ? 4 : 3;
        const std::vector<uchar> packed = packPicture(rows, bpp, std::clamp(level, 1, 12));
        if (packed.empty())
            return {};

        QByteArray out;
        out.reserve(static_cast<qsizetype>(packed.size()) + 64);
        appendHeader(out, rows.size(), indexed ? 3 : alpha ? 6 : 2);
        if (indexed)
            appendPalette(out, picture.colorTable());
        appendData(out, "IDAT", packed, nullptr);
        appendChunk(out, "IEND", nullptr, 0);
        return out;
    } catch (const std::bad_alloc &) {
        return {};
    }
}

QByteArray PngWriter::encodeAnimation(QSize size, const QList<Frame> &frames, const QList<QRgb> &palette, int loops,
                                      int level)
{
    if (frames.isEmpty() || size.isEmpty() || palette.size() > 256)
        return {};
    const bool indexed = !palette.isEmpty();
    const QImage::Format wanted = indexed ? QImage::Format_Indexed8 : QImage::Format_RGBA8888;
    const QRect whole(QPoint(0, 0), size);
    const Frame &first = frames.first();
    if (first.offset != QPoint(0, 0) || first.picture.size() != size)
        return {};
    for (const Frame &frame : frames) {
        if (frame.picture.isNull() || frame.picture.format() != wanted
            || !whole.contains(QRect(frame.offset, frame.picture.size())))
            return {};
    }
    try {
        QByteArray out;
        appendHeader(out, size, indexed ? 3 : 6);
        uchar control[8];
        qToBigEndian<quint32>(static_cast<quint32>(frames.size()), control);
        qToBigEndian<quint32>(static_cast<quint32>(std::max(0, loops)), control + 4);
        appendChunk(out, "acTL", control, 8);
        if (indexed)
            appendPalette(out, palette);
        quint32 sequence = 0;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const Frame &frame = frames.at(i);
            uchar fctl[26];
            qToBigEndian<quint32>(sequence++, fctl);
            qToBigEndian<quint32>(static_cast<quint32>(frame.picture.width()), fctl + 4);
            qToBigEndian<quint32>(static_cast<quint32>(frame.picture.height()), fctl + 8);
            qToBigEndian<quint32>(static_cast<quint32>(frame.offset.x()), fctl + 12);
            qToBigEndian<quint32>(static_cast<quint32>(frame.offset.y()), fctl + 16);
            // The delay as a fraction of a second: milliseconds over 1000,
            // halved until it fits the 16-bit fields.
            int numerator = std::max(0, frame.delayMs);
            int denominator = 1000;
            while (numerator > 0xFFFF) {
                numerator = (numerator + 1) / 2;
                denominator /= 2;
            }
            qToBigEndian<quint16>(static_cast<quint16>(numerator), fctl + 20);
            qToBigEndian<quint16>(static_cast<quint16>(denominator), fctl + 22);
            fctl[24] = static_cast<uchar>(frame.dispose);
            fctl[25] = static_cast<uchar>(frame.blend);
            appendChunk(out, "fcTL", fctl, 26);
            const std::vector<uchar> packed = packPicture(frame.picture, indexed ? 1 : 4, std::clamp(level, 1, 12));
            if (packed.empty())
                return {};
            appendData(out, i == 0 ? "IDAT" : "fdAT", packed, i == 0 ? nullptr : &sequence);
        }
        appendChunk(out, "IEND", nullptr, 0);
        return out;
    } catch (const std::bad_alloc &) {
        return {};
    }
}
