#include "runtime/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <new>

namespace {

// Level 4 with the filtered strategy: the rows left after filtering are mostly
// small residuals, where a deeper search buys a percent or two for twice the time.
constexpr int kZlibLevel = 4;

void appendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<QByteArray *>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
}

void flushNothing(png_structp)
{
}

// libpng reports errors by longjmp; the bytes written so far are dropped.
bool writeRows(const QImage &rows, bool alpha, QByteArray &out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendToBuffer, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width()), static_cast<png_uint_32>(rows.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level(png, kZlibLevel);
    png_set_compression_strategy(png, Z_FILTERED);
    png_write_info(png, info);
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(rows.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

QByteArray PngWriter::encode(const QImage &picture)
{
    if (picture.isNull())
        return {};
    try {
        const bool alpha = picture.hasAlphaChannel();
        const QImage rows = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        if (rows.isNull())
            return {};
        QByteArray out;
        // A first guess of the size, so that most pictures are written without regrowing.
        out.reserve(static_cast<qsizetype>(rows.sizeInBytes() / 4 + 1024));
        if (!writeRows(rows, alpha, out))
            return {};
        return out;
    } catch (const std::bad_alloc &) {
        return {};
    }
}
