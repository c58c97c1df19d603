// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/still_picture.h"

#include "runtime/animated_picture.h"
#include "runtime/large_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

#include <libexif/exif-data.h>
#include <png.h>
#include <webp/demux.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// Room for the largest picture taken, kMaxSide x kMaxSide at four bytes a
// pixel, whatever Qt's own allocation limit for readers says.
constexpr int kReaderAllocationMiB = 1024 + 64;

// Qt's allocation limit is one for the whole program: it is raised as far as a
// picture's checked size needs (at eight bytes a pixel, as 16-bit colour is
// read) up to kReaderAllocationMiB, and never lowered, so that a reader on
// another thread is not cut short. Raised for every read, it would let a tiny
// file that claims a huge canvas have Qt fill it.
void allowReaderAllocation(const QSize &size)
{
    constexpr qint64 kMiB = 1024 * 1024;
    const qint64 needed = (qint64(size.width()) * size.height() * 8 + kMiB - 1) / kMiB;
    const int limit = static_cast<int>(std::min<qint64>(needed, kReaderAllocationMiB));
    if (limit > QImageReader::allocationLimit())
        QImageReader::setAllocationLimit(limit);
}

// Qt's readers take a GIF's or WebP's whole canvas, however little its frames
// draw, and the WebP reader takes it as soon as it is asked what the bytes
// are: the canvas is checked from the structure before any reader sees them.
bool canvasRefused(const QByteArray &bytes, StillPicture::Header &header)
{
    switch (AnimatedPicture::canvasProblem(bytes)) {
    case AnimatedPicture::Problem::None:
        return false;
    case AnimatedPicture::Problem::TooLarge:
        header.problem = StillPicture::Problem::TooLarge;
        return true;
    default:
        header.problem = StillPicture::Problem::Unreadable;
        return true;
    }
}

constexpr char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
constexpr char kExifHeader[6] = {'E', 'x', 'i', 'f', '\0', '\0'};

bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayView(kPngSignature, 8));
}

bool isWebp(const QByteArray &bytes)
{
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}

bool isJpeg(const QByteArray &bytes)
{
    return bytes.size() >= 3 && static_cast<uchar>(bytes.at(0)) == 0xFF && static_cast<uchar>(bytes.at(1)) == 0xD8
        && static_cast<uchar>(bytes.at(2)) == 0xFF;
}

// The orientation an EXIF block holds (one starting with "Exif\0\0" or straight
// with its TIFF header); 1 when it holds none or a value out of range.
int exifOrientation(const uchar *data, size_t size)
{
    if (data == nullptr || size < 8)
        return 1;
    QByteArray block;
    if (size < 6 || std::memcmp(data, kExifHeader, 6) != 0) {
        // A bare TIFF header (PNG's eXIf, most WebP writers): libexif wants the header before it.
        block.reserve(qsizetype(size) + 6);
        block.append(kExifHeader, 6);
        block.append(reinterpret_cast<const char *>(data), qsizetype(size));
        data = reinterpret_cast<const uchar *>(block.constData());
        size = size_t(block.size());
    }
    ExifData *exif = exif_data_new();
    if (exif == nullptr)
        return 1;
    // Read as it is: nothing added, nothing "fixed", maker notes left alone.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(exif, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(exif, data, static_cast<unsigned int>(qMin<size_t>(size, 0xFFFFFFFFu)));
    int orientation = 1;
    if (ExifEntry *entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    }
    exif_data_unref(exif);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// A JPEG's APP1 Exif segment, looked for among the segments before the first scan.
int jpegOrientation(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return 1;
        const uchar marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // a fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return 1;  // the scan starts: no more metadata
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const qsizetype length = (qsizetype(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            return 1;
        const uchar *payload = data + at + 4;
        const qsizetype payloadSize = length - 2;
        if (marker == 0xE1 && payloadSize > 6 && std::memcmp(payload, kExifHeader, 6) == 0)
            return exifOrientation(payload, size_t(payloadSize));
        at += 2 + length;
    }
    return 1;
}

int webpOrientation(const QByteArray &bytes)
{
    WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    WebPDemuxer *demux = WebPDemux(&data);
    if (demux == nullptr)
        return 1;
    int orientation = 1;
    WebPChunkIterator chunk;
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) != 0 && WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        orientation = exifOrientation(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return orientation;
}

// --- PNG through libpng --------------------------------------------------------------------------

struct PngSource
{
    const png_byte *data;
    size_t size;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "the data ends early");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp)
{
    // Warnings are libpng's notes about chunks it skipped; the picture reads on.
}

// One libpng read: made once, the header read by start(), the pixels by
// finish(). Each step guards itself with setjmp and holds nothing that needs
// destroying across it.
class PngRead
{
public:
    explicit PngRead(const QByteArray &bytes)
        : m_source{reinterpret_cast<const png_byte *>(bytes.constData()), size_t(bytes.size()), 0}
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
        if (m_png != nullptr)
            m_info = png_create_info_struct(m_png);
    }

    ~PngRead()
    {
        if (m_png != nullptr)
            png_destroy_read_struct(&m_png, m_info != nullptr ? &m_info : nullptr, nullptr);
    }

    PngRead(const PngRead &) = delete;
    PngRead &operator=(const PngRead &) = delete;

    // Reads the header and sets up the expansion to 8-bit BGRA/BGRX (as QImage
    // keeps ARGB32 in memory). False when the header does not read.
    bool start()
    {
        if (m_png == nullptr || m_info == nullptr)
            return false;
        if (setjmp(png_jmpbuf(m_png)) != 0)
            return false;
        png_set_read_fn(m_png, &m_source, readPngBytes);
        // Sides past the program's own limit are refused by the callers (with
        // their own reason), never by libpng's default of a million.
        png_set_user_limits(m_png, 0x7FFFFFFF, 0x7FFFFFFF);
        png_read_info(m_png, m_info);
        m_width = png_get_image_width(m_png, m_info);
        m_height = png_get_image_height(m_png, m_info);
        const int colourType = png_get_color_type(m_png, m_info);
        m_alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
        png_bytep exif = nullptr;
        png_uint_32 exifSize = 0;
        if (png_get_eXIf_1(m_png, m_info, &exifSize, &exif) != 0 && exif != nullptr)
            m_orientation = exifOrientation(exif, exifSize);

        // Palette to RGB, grey under 8 bits to 8, a tRNS colour or index to alpha.
        png_set_expand(m_png);
        // 16-bit samples rounded to the nearest 8-bit value, as a reference decoder does.
        png_set_scale_16(m_png);
        if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(m_png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(m_png);
        if (!m_alpha)
            png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
#else
        if (m_alpha)
            png_set_swap_alpha(m_png);
        else
            png_set_filler(m_png, 0xFF, PNG_FILLER_BEFORE);
#endif
        png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);
        return png_get_rowbytes(m_png, m_info) == size_t(m_width) * 4;
    }

    // Reads every row into `rows` (each width x 4 bytes), to the end of the image data.
    bool finish(png_bytepp rows)
    {
        if (setjmp(png_jmpbuf(m_png)) != 0)
            return false;
        png_read_image(m_png, rows);
        png_read_end(m_png, nullptr);
        return true;
    }

    png_uint_32 width() const
    {
        return m_width;
    }
    png_uint_32 height() const
    {
        return m_height;
    }
    bool alpha() const
    {
        return m_alpha;
    }
    int orientation() const
    {
        return m_orientation;
    }

private:
    PngSource m_source;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    png_uint_32 m_width = 0;
    png_uint_32 m_height = 0;
    bool m_alpha = false;
    int m_orientation = 1;
};

bool tooLarge(qint64 width, qint64 height)
{
    return width > StillPicture::kMaxSide || height > StillPicture::kMaxSide;
}

// The size the IHDR that opens a PNG claims, so that one over the limit is told
// before libpng reads anything else, whatever follows it. Invalid without an IHDR.
QSize claimedSize(const QByteArray &bytes)
{
    if (bytes.size() < 24 || bytes.mid(12, 4) != "IHDR")
        return {};
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    return QSize(int(qMin<quint32>(qFromBigEndian<quint32>(data + 16), 0x7FFFFFFF)),
                 int(qMin<quint32>(qFromBigEndian<quint32>(data + 20), 0x7FFFFFFF)));
}

bool headerTooLarge(const QByteArray &bytes)
{
    const QSize claimed = claimedSize(bytes);
    return claimed.isValid() && tooLarge(claimed.width(), claimed.height());
}

QImage decodePng(const QByteArray &bytes, StillPicture::Header &header)
{
    if (headerTooLarge(bytes)) {
        header.problem = StillPicture::Problem::TooLarge;
        return {};
    }
    PngRead read(bytes);
    if (!read.start()) {
        header.problem = StillPicture::Problem::NotAPicture;
        return {};
    }
    if (tooLarge(read.width(), read.height())) {
        header.problem = StillPicture::Problem::TooLarge;
        return {};
    }
    header.orientation = read.orientation();
    QImage picture = LargePicture::create(QSize(int(read.width()), int(read.height())),
                                          read.alpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull()) {
        header.problem = StillPicture::Problem::TooLarge;
        return {};
    }
    std::vector<png_bytep> rows(read.height());
    for (png_uint_32 y = 0; y < read.height(); ++y)
        rows[y] = picture.scanLine(int(y));
    if (!read.finish(rows.data())) {
        header.problem = StillPicture::Problem::Unreadable;
        return {};
    }
    return picture;
}

void readHeaderWithQt(const QByteArray &bytes, StillPicture::Header &header)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, StillPicture::signatureFormat(bytes));
    StillPicture::readOnlyAsAnnounced(reader);
    reader.setAutoTransform(false);
    header.format = reader.format();
    header.size = reader.size();
}

QImage decodeWithQt(const QByteArray &bytes, const QSize &shownSize, StillPicture::Header &header)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, StillPicture::signatureFormat(bytes));
    StillPicture::readOnlyAsAnnounced(reader);
    // The orientation is applied here, the same way for every format.
    reader.setAutoTransform(false);
    header.format = reader.format();
    if (header.format.isEmpty()) {
        header.problem = StillPicture::Problem::NotAPicture;
        return {};
    }
    const QSize own = reader.size();
    if (own.isValid() && tooLarge(own.width(), own.height())) {
        header.problem = StillPicture::Problem::TooLarge;
        return {};
    }
    if (own.isValid())
        allowReaderAllocation(own);
    // Shrunk while read: JPEG's reader decodes straight to the smaller size
    // (libjpeg's own scaling) and WebP's through libwebp's scaler, so a large
    // photo never lands in memory whole; the other readers scale smoothly after.
    if (own.isValid() && shownSize.isValid()) {
        const QSize stored = StillPicture::swapsSides(header.orientation) ? shownSize.transposed() : shownSize;
        if (stored.width() < own.width() && stored.height() < own.height())
            reader.setScaledSize(stored);
    }
    QImage picture = LargePicture::read(reader);
    if (picture.isNull()) {
        header.problem = own.isValid() ? StillPicture::Problem::Unreadable : StillPicture::Problem::NotAPicture;
        return {};
    }
    if (tooLarge(picture.width(), picture.height())) {
        header.problem = StillPicture::Problem::TooLarge;
        return {};
    }
    return picture;
}

}  // namespace

QByteArray StillPicture::signatureFormat(const QByteArray &bytes)
{
    if (isPng(bytes))
        return QByteArrayLiteral("png");
    if (isJpeg(bytes))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (isWebp(bytes))
        return QByteArrayLiteral("webp");
    return {};
}

void StillPicture::readOnlyAsAnnounced(QImageReader &reader)
{
    if (!reader.format().isEmpty())
        reader.setAutoDetectImageFormat(false);
}

StillPicture::Header StillPicture::probe(const QByteArray &bytes)
{
    Header header;
    if (isPng(bytes)) {
        header.format = QByteArrayLiteral("png");
        if (headerTooLarge(bytes)) {
            header.size = claimedSize(bytes);
            header.problem = Problem::TooLarge;
            return header;
        }
        PngRead read(bytes);
        if (!read.start()) {
            header.problem = Problem::NotAPicture;
            return header;
        }
        header.size =
            QSize(int(qMin<png_uint_32>(read.width(), 0x7FFFFFFF)), int(qMin<png_uint_32>(read.height(), 0x7FFFFFFF)));
        header.orientation = read.orientation();
    } else {
        if (canvasRefused(bytes, header))
            return header;
        // A reader that cannot tell the size beforehand leaves it invalid; decode() still reads it.
        readHeaderWithQt(bytes, header);
        if (header.format.isEmpty()) {
            header.problem = Problem::NotAPicture;
            return header;
        }
        if (isJpeg(bytes))
            header.orientation = jpegOrientation(bytes);
        else if (isWebp(bytes))
            header.orientation = webpOrientation(bytes);
    }
    if (tooLarge(header.size.width(), header.size.height()))
        header.problem = Problem::TooLarge;
    if (swapsSides(header.orientation))
        header.size.transpose();
    return header;
}

QImage StillPicture::decode(const QByteArray &bytes, const QSize &size, Header *header)
{
    Header own;
    Header &told = header != nullptr ? *header : own;
    told = Header();
    if (bytes.isEmpty()) {
        told.problem = Problem::NotAPicture;
        return {};
    }
    QImage picture;
    if (isPng(bytes)) {
        told.format = QByteArrayLiteral("png");
        picture = decodePng(bytes, told);
    } else {
        if (canvasRefused(bytes, told))
            return {};
        if (isJpeg(bytes))
            told.orientation = jpegOrientation(bytes);
        else if (isWebp(bytes))
            told.orientation = webpOrientation(bytes);
        picture = decodeWithQt(bytes, size, told);
    }
    if (picture.isNull())
        return {};
    // Scaled and turned premultiplied, so transparent pixels lend no colour to their neighbours.
    picture = picture.hasAlphaChannel() ? std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                        : std::move(picture).convertToFormat(QImage::Format_RGB32);
    picture = oriented(picture, told.orientation);
    told.size = picture.size();
    if (size.isValid() && !size.isEmpty() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage StillPicture::oriented(const QImage &picture, int orientation)
{
    switch (orientation) {
    case 2:
        return picture.mirrored(true, false);
    case 3:
        return picture.mirrored(true, true);
    case 4:
        return picture.mirrored(false, true);
    case 5:  // transposed: the stored rows are the shown columns
        return picture.mirrored(true, false).transformed(QTransform().rotate(270));
    case 6:
        return picture.transformed(QTransform().rotate(90));
    case 7:  // transversed
        return picture.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return picture.transformed(QTransform().rotate(270));
    default:
        return picture;
    }
}
