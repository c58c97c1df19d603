// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/png_writer.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr qsizetype kIdatPiece = qsizetype(1) << 20;
// Pictures with at least this many bytes of rows are filtered on two processors.
constexpr size_t kSharedFilterBytes = 256 * 1024;

enum Filter : uchar { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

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

// Writes the filter byte and the filtered row to out; returns the sum of the
// residuals' magnitudes (each byte read as signed). Each filter has a loop of its
// own, with the first pixel (no left neighbour) apart, so that the compiler can
// vectorise it.
quint64 filterRow(Filter filter, const uchar *row, const uchar *prior, int length, int bpp, uchar *out)
{
    out[0] = filter;
    uchar *o = out + 1;
    static const std::vector<uchar> zeros(1 << 17, 0);
    std::vector<uchar> blank;
    if (prior == nullptr) {
        if (static_cast<size_t>(length) > zeros.size())
            blank.assign(static_cast<size_t>(length), 0);
        prior = blank.empty() ? zeros.data() : blank.data();
    }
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
    quint64 cost = 0;
    for (int i = 0; i < length; ++i)
        cost += static_cast<quint64>(std::abs(static_cast<int>(static_cast<signed char>(o[i]))));
    return cost;
}

struct CompressorDeleter
{
    void operator()(libdeflate_compressor *compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

QByteArray PngWriter::encode(const QImage &picture, int level)
{
    if (picture.isNull())
        return {};
    try {
        const bool alpha = picture.hasAlphaChannel();
        const QImage rows = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        if (rows.isNull())
            return {};
        const int bpp = alpha ? 4 : 3;
        const int length = rows.width() * bpp;
        const auto stride = static_cast<size_t>(length) + 1;

        // Every row filtered every way; the cheapest one is kept in place. A row's
        // filter depends on it and the row above alone, so a large picture's rows
        // are shared out between processors: the bytes are the same either way.
        std::vector<uchar> filtered(stride * static_cast<size_t>(rows.height()));
        const auto filterRows = [&rows, &filtered, stride, length, bpp](int from, int to) {
            std::vector<uchar> trial(stride);
            for (int y = from; y < to; ++y) {
                const uchar *row = rows.constScanLine(y);
                const uchar *prior = y > 0 ? rows.constScanLine(y - 1) : nullptr;
                uchar *kept = filtered.data() + stride * static_cast<size_t>(y);
                quint64 best = filterRow(None, row, prior, length, bpp, kept);
                for (const Filter filter : {Sub, Up, Average, Paeth}) {
                    const quint64 cost = filterRow(filter, row, prior, length, bpp, trial.data());
                    if (cost < best) {
                        best = cost;
                        std::copy(trial.begin(), trial.end(), kept);
                    }
                }
            }
        };
        const int height = rows.height();
        const bool shared = filtered.size() >= kSharedFilterBytes && std::thread::hardware_concurrency() > 1;
        std::thread helper;
        int mine = 0;
        if (shared) {
            try {
                helper = std::thread(filterRows, height / 2, height);
                mine = height / 2;
            } catch (const std::system_error &) {
                mine = 0;  // no thread to be had: all rows here
            }
        }
        filterRows(0, helper.joinable() ? mine : height);
        if (helper.joinable())
            helper.join();

        const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
            libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
        if (compressor == nullptr)
            return {};
        std::vector<uchar> packed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
        const size_t packedSize =
            libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), packed.data(), packed.size());
        if (packedSize == 0)
            return {};
        filtered = {};

        QByteArray out;
        out.reserve(static_cast<qsizetype>(packedSize) + 64);
        out.append("\x89PNG\r\n\x1a\n", 8);
        uchar header[13];
        qToBigEndian<quint32>(static_cast<quint32>(rows.width()), header);
        qToBigEndian<quint32>(static_cast<quint32>(rows.height()), header + 4);
        header[8] = 8;                // bits per channel
        header[9] = alpha ? 6 : 2;    // RGBA or RGB
        header[10] = header[11] = 0;  // deflate, adaptive filtering
        header[12] = 0;               // not interlaced
        appendChunk(out, "IHDR", header, 13);
        for (size_t at = 0; at < packedSize; at += kIdatPiece) {
            const auto piece = static_cast<qsizetype>(std::min<size_t>(kIdatPiece, packedSize - at));
            appendChunk(out, "IDAT", packed.data() + at, piece);
        }
        appendChunk(out, "IEND", nullptr, 0);
        return out;
    } catch (const std::bad_alloc &) {
        return {};
    }
}
