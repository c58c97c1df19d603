// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/large_picture.h"

#include <QtGlobal>

#include <limits>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

#if defined(Q_OS_LINUX)
constexpr size_t kHugePage = size_t(2) * 1024 * 1024;

struct Mapping
{
    void *address;
    size_t length;
};

void releaseMapping(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->address, mapping->length);
    delete mapping;
}
#endif

}  // namespace

QImage LargePicture::create(const QSize &size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
#if defined(Q_OS_LINUX)
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows aligned to 4 bytes, as QImage wants them.
    const qint64 bytesPerLine = ((qint64(size.width()) * depth + 31) / 32) * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (depth <= 0 || bytes < kThresholdBytes || bytesPerLine > std::numeric_limits<int>::max()
        || bytes > std::numeric_limits<qsizetype>::max() / 2)
        return QImage(size, format);

    // One spare huge page so the pixels can start on a huge-page boundary.
    const size_t length = static_cast<size_t>(bytes) + kHugePage;
    void *address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return QImage(size, format);
    const auto start = (reinterpret_cast<quintptr>(address) + kHugePage - 1) & ~quintptr(kHugePage - 1);
    auto *pixels = reinterpret_cast<uchar *>(start);
    madvise(pixels, static_cast<size_t>(bytes), MADV_HUGEPAGE);  // a hint; failure is harmless

    auto *mapping = new Mapping{address, length};
    QImage picture(pixels, size.width(), size.height(), bytesPerLine, format, releaseMapping, mapping);
    if (picture.isNull()) {
        releaseMapping(mapping);
        return {};
    }
    return picture;
#else
    return QImage(size, format);
#endif
}

QImage LargePicture::read(QImageReader &reader)
{
    QImage picture;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    // Readers fill a picture of the right size and format in place, without
    // asking their own allocation limit. Only sizes within the program's limit
    // are made here, so a file that claims a larger size is still refused by
    // the reader itself.
    if (size.isValid() && format != QImage::Format_Invalid) {
        const qint64 bytes = qint64(size.width()) * size.height() * QImage::toPixelFormat(format).bitsPerPixel() / 8;
        const qint64 readerLimit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
        if (bytes <= qMax(kMaxBytes, readerLimit))
            picture = create(size, format);
    }
    if (!reader.read(&picture))
        return {};
    return picture;
}
