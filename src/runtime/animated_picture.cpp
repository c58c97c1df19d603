// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/animated_picture.h"

#include "runtime/picture_completeness.h"
#include "runtime/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <libdeflate.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <functional>
#include <new>

// Turns GIF, APNG, WebP and other pictures that Qt reads into frames of one size and pixel format,
// with their delays. fromBytes tries the formats in turn; a scan function fills a Scan, and
// fromBytes checks it and decodes frame 0 before handing the picture out. Decoders only run
// forward, so frame() steps up to the wanted index and calls restart() to go back. Frames that fit
// the byte budget stay in m_held and are returned from there without decoding.
class AnimatedPicture::Decoder
{
public:
    virtual ~Decoder() = default;
    // Back to before the first frame.
    virtual void reset() = 0;
    // The next frame composed as it shows, or null when its data is broken.
    virtual QImage next() = 0;
};

namespace {

using Decoder = AnimatedPicture::Decoder;

constexpr QImage::Format kFrameFormat = QImage::Format_ARGB32_Premultiplied;

// What a format's scan finds before any frame is decoded. The decoder is made
// only once the size is known to be within the limits: making one may take the
// whole canvas at once.
struct Scan
{
    QSize size;
    QList<int> delaysMs;
    int loopCount = 0;
    // How far the frames of a GIF or WebP reach on its canvas (right and
    // bottom edges); empty for the other formats.
    QSize reach;
    std::function<std::unique_ptr<Decoder>()> makeDecoder;
};

// ---- GIF: the block structure for delays and the loop, Qt's reader for the frames.

class GifDecoder : public Decoder
{
public:
    explicit GifDecoder(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        reset();
    }

    void reset() override
    {
        // The reader goes first because it holds a bare pointer to the buffer. The member order
        // does the same on destruction: m_reader is declared last and so destroyed first.
        m_reader.reset();
        m_buffer.reset();
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(m_bytes);
        m_buffer->open(QIODevice::ReadOnly);
        m_reader = std::make_unique<QImageReader>(m_buffer.get(), "gif");
    }

    QImage next() override
    {
        QImage image;
        if (!m_reader->read(&image))
            return {};
        return image.convertToFormat(kFrameFormat);
    }

private:
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QImageReader> m_reader;
};

class ByteCursor
{
public:
    explicit ByteCursor(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(bytes.size())
    {
    }
    bool has(qsizetype n) const { return m_pos + n <= m_size; }
    uchar byte(qsizetype at) const { return m_data[m_pos + at]; }
    quint16 le16(qsizetype at) const { return qFromLittleEndian<quint16>(m_data + m_pos + at); }
    const uchar *here() const { return m_data + m_pos; }
    void skip(qsizetype n) { m_pos += n; }
    qsizetype pos() const { return m_pos; }

    // Skips data sub-blocks up to and including the empty one, adding their
    // data's length to *total; false when cut off.
    bool skipSubBlocks(qint64 *total = nullptr)
    {
        while (has(1)) {
            const uchar length = byte(0);
            skip(1);
            if (length == 0)
                return true;
            if (!has(length))
                return false;
            skip(length);
            if (total != nullptr)
                *total += length;
        }
        return false;
    }

private:
    const uchar *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

bool scanGif(const QByteArray &bytes, Scan &scan)
{
    ByteCursor in(bytes);
    if (!in.has(13))
        return false;
    scan.size = QSize(in.le16(6), in.le16(8));
    const uchar packed = in.byte(10);
    in.skip(13);
    if (packed & 0x80)
        in.skip(3 * (1 << ((packed & 7) + 1)));
    int delayCs = 0;
    bool sawLoop = false;
    // A frame counts once its data is whole; a file cut off ends with the last whole one.
    while (in.has(1)) {
        const uchar introducer = in.byte(0);
        if (introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            if (!in.has(2))
                break;
            const uchar label = in.byte(1);
            in.skip(2);
            if (label == 0xF9 && in.has(5) && in.byte(0) >= 4) {
                delayCs = in.le16(2);
            } else if (label == 0xFF && in.has(16) && in.byte(0) == 11
                       && (std::equal(in.here() + 1, in.here() + 12, "NETSCAPE2.0")
                           || std::equal(in.here() + 1, in.here() + 12, "ANIMEXTS1.0"))
                       && in.byte(12) >= 3 && in.byte(13) == 1 && !sawLoop) {
                // The repeats after the first play, 0 for forever.
                const int repeats = qFromLittleEndian<quint16>(in.here() + 14);
                scan.loopCount = repeats == 0 ? 0 : repeats + 1;
                sawLoop = true;
            }
            if (!in.skipSubBlocks())
                break;
            continue;
        }
        if (introducer != 0x2C || !in.has(11))
            break;
        const int left = in.le16(1);
        const int top = in.le16(3);
        const int width = in.le16(5);
        const int height = in.le16(7);
        const uchar imagePacked = in.byte(9);
        in.skip(10);
        if (imagePacked & 0x80)
            in.skip(3 * (1 << ((imagePacked & 7) + 1)));
        if (!in.has(1))
            break;
        in.skip(1);  // LZW minimum code size
        qint64 dataBytes = 0;
        if (!in.skipSubBlocks(&dataBytes))
            break;
        scan.delaysMs.append(delayCs * 10);
        // A frame reaches only as far as its data can draw: an LZW code takes
        // at least a bit and gives at most 4,096 pixels, and rows are filled
        // from the top (interlaced, every eighth row first).
        if (width > 0 && height > 0) {
            const qint64 pixels = dataBytes * 8 * 4096;
            const qint64 rows = std::min<qint64>(height, (pixels + width - 1) / width * 8);
            const qint64 columns = std::min<qint64>(width, pixels);
            scan.reach = scan.reach.expandedTo(QSize(left + static_cast<int>(columns), top + static_cast<int>(rows)));
        }
        delayCs = 0;
    }
    if (!sawLoop)
        scan.loopCount = 1;  // no loop block: played once
    scan.makeDecoder = [bytes] { return std::make_unique<GifDecoder>(bytes); };
    return true;
}

// ---- APNG: the chunks of each frame are put into a PNG of their own for Qt's
// reader (this libpng reads no animation), and composed as the frame controls say.

struct ApngFrame
{
    // The frame's place on the canvas as its control gives it, unchecked.
    quint32 width = 0;
    quint32 height = 0;
    quint32 x = 0;
    quint32 y = 0;
    // The place once it is known to lie on the canvas; null when it does not,
    // and the frame's data is then broken.
    QRect rect;
    int delayMs = 0;
    uchar dispose = 0;  // 0 none, 1 background, 2 previous
    uchar blend = 0;    // 0 source, 1 over
    // Where the frame's image data lies in the file: IDAT and fdAT bodies
    // without the sequence number, as offset and length.
    QList<std::pair<qsizetype, qsizetype>> data;
};

QByteArray pngChunk(const char *type, QByteArrayView body)
{
    QByteArray chunk;
    uchar length[4];
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), length);
    chunk.append(reinterpret_cast<const char *>(length), 4);
    chunk.append(type, 4);
    chunk.append(body);
    quint32 crc = libdeflate_crc32(0, type, 4);
    if (!body.isEmpty())  // a null buffer would start the sum over
        crc = libdeflate_crc32(crc, body.data(), static_cast<size_t>(body.size()));
    uchar sum[4];
    qToBigEndian<quint32>(static_cast<quint32>(crc), sum);
    chunk.append(reinterpret_cast<const char *>(sum), 4);
    return chunk;
}

class ApngDecoder : public Decoder
{
public:
    ApngDecoder(QByteArray bytes, QSize size, QByteArray header, QByteArray shared, QList<ApngFrame> frames)
        : m_bytes(std::move(bytes))
        , m_size(size)
        , m_header(std::move(header))
        , m_shared(std::move(shared))
        , m_frames(std::move(frames))
    {
        reset();
    }

    void reset() override
    {
        m_index = 0;
        m_canvas = QImage(m_size, kFrameFormat);
        m_canvas.fill(Qt::transparent);
    }

    QImage next() override
    {
        if (m_index >= m_frames.size() || m_canvas.isNull())
            return {};
        const ApngFrame &frame = m_frames.at(m_index);
        if (frame.rect.isNull() || !m_canvas.rect().contains(frame.rect))
            return {};
        const QImage part = decodePart(frame);
        if (part.isNull())
            return {};
        const bool restore = frame.dispose == 2 && m_index > 0;
        const QImage saved = restore ? m_canvas.copy(frame.rect) : QImage();
        {
            QPainter painter(&m_canvas);
            painter.setCompositionMode(frame.blend == 1 ? QPainter::CompositionMode_SourceOver
                                                        : QPainter::CompositionMode_Source);
            painter.drawImage(frame.rect.topLeft(), part);
        }
        const QImage shown = m_canvas.copy();
        if (frame.dispose == 1 || (frame.dispose == 2 && !restore)) {
            QPainter painter(&m_canvas);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(frame.rect, Qt::transparent);
        } else if (restore) {
            QPainter painter(&m_canvas);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(frame.rect.topLeft(), saved);
        }
        ++m_index;
        return shown;
    }

private:
    QImage decodePart(const ApngFrame &frame) const
    {
        QByteArray ihdr = m_header;
        qToBigEndian<quint32>(static_cast<quint32>(frame.rect.width()), ihdr.data());
        qToBigEndian<quint32>(static_cast<quint32>(frame.rect.height()), ihdr.data() + 4);
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        png += pngChunk("IHDR", ihdr);
        png += m_shared;
        for (const auto &[at, length] : frame.data)
            png += pngChunk("IDAT", QByteArrayView(m_bytes).sliced(at, length));
        png += pngChunk("IEND", QByteArrayView());
        QImage part;
        if (!part.loadFromData(png, "PNG") || part.size() != frame.rect.size())
            return {};
        return part.convertToFormat(kFrameFormat);
    }

    QByteArray m_bytes;  // the file, which the frames' data lies in
    QSize m_size;
    QByteArray m_header;  // IHDR's body
    QByteArray m_shared;  // whole chunks every frame needs (palette, transparency, colour space)
    QList<ApngFrame> m_frames;
    int m_index = 0;
    QImage m_canvas;
};

// A side as the picture's header gives it, kept past the limit (so that it is
// refused as too large) but within an int.
int sideOf(quint32 side)
{
    return static_cast<int>(std::min<quint32>(side, AnimatedPicture::kMaxSide + 1));
}

// Whether `dataBytes` of image data can hold the pixels of a picture of
// width x height as the PNG header `header` describes them.
bool dataHolds(qint64 dataBytes, qint64 width, qint64 height, const QByteArray &header)
{
    return PictureCompleteness::pngDataCanHold(dataBytes, width, height, static_cast<uchar>(header.at(8)),
                                               static_cast<uchar>(header.at(9)));
}

// 0: no APNG (a plain PNG, or not a PNG at all); 1: an APNG scanned; -1: an APNG
// whose structure is broken before any frame.
int scanApng(const QByteArray &bytes, Scan &scan)
{
    if (!bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return 0;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    // The header is the first chunk, as every PNG reader takes it; an IHDR
    // anywhere else is out of place and ignored.
    if (bytes.size() < 8 + 12 + 13 || qFromBigEndian<quint32>(data + 8) != 13
        || QByteArrayView(bytes).sliced(12, 4) != "IHDR")
        return 0;
    const QByteArray header = bytes.mid(16, 13);
    const quint32 width = qFromBigEndian<quint32>(data + 16);
    const quint32 height = qFromBigEndian<quint32>(data + 20);
    qsizetype pos = 8 + 12 + 13;
    QByteArray shared;
    QList<ApngFrame> frames;
    bool animated = false;
    bool sawImageData = false;
    bool openFrame = false;     // a frame control waits for its data
    qint64 imageDataBytes = 0;  // IDAT's, the whole canvas as the header gives it
    while (pos + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(data + pos);
        const QByteArrayView type(bytes.constData() + pos + 4, 4);
        // Cut off: the frames read so far remain.
        if (length > static_cast<quint32>(bytes.size() - pos - 12))
            break;
        const qsizetype start = pos;
        const qsizetype at = pos + 8;  // the body
        const auto *body = data + at;
        pos += static_cast<qsizetype>(length) + 12;
        if (type == "IHDR") {
            // Out of place after the first chunk: neither a header nor shared.
        } else if (type == "acTL" && length == 8 && !sawImageData) {
            animated = true;
            scan.loopCount = static_cast<int>(std::min<quint32>(qFromBigEndian<quint32>(body + 4), 65535));
        } else if (type == "fcTL" && length == 26) {
            ApngFrame frame;
            frame.width = qFromBigEndian<quint32>(body + 4);
            frame.height = qFromBigEndian<quint32>(body + 8);
            frame.x = qFromBigEndian<quint32>(body + 12);
            frame.y = qFromBigEndian<quint32>(body + 16);
            const int numerator = qFromBigEndian<quint16>(body + 20);
            const int denominator = qFromBigEndian<quint16>(body + 22);
            frame.delayMs = numerator * 1000 / (denominator == 0 ? 100 : denominator);
            frame.dispose = body[24];
            frame.blend = body[25];
            if (openFrame && frames.last().data.isEmpty())
                frames.removeLast();  // a control without data is no frame
            frames.append(frame);
            openFrame = true;
        } else if (type == "IDAT") {
            sawImageData = true;
            imageDataBytes += length;
            // Image data before any frame control is a default picture outside the animation.
            if (openFrame)
                frames.last().data.append({at, static_cast<qsizetype>(length)});
        } else if (type == "fdAT" && length > 4) {
            if (openFrame)
                frames.last().data.append({at + 4, static_cast<qsizetype>(length) - 4});
        } else if (type == "IEND") {
            break;
        } else if (!sawImageData && type != "acTL" && type != "fcTL") {
            // Palette, transparency, gamma, colour profile ...
            shared += QByteArrayView(bytes).sliced(start, pos - start);
        }
    }
    if (!animated)
        return 0;
    if (!frames.isEmpty() && frames.last().data.isEmpty())
        frames.removeLast();
    if (frames.isEmpty())
        return -1;
    scan.size = QSize(sideOf(width), sideOf(height));
    // A header within the limits that no image data could fill claims a
    // canvas the file has not earned: it is broken before any frame.
    const bool withinLimits = width <= AnimatedPicture::kMaxSide && height <= AnimatedPicture::kMaxSide;
    if (withinLimits && !dataHolds(imageDataBytes, scan.size.width(), scan.size.height(), header))
        return -1;
    // Each place is checked against the canvas in 64 bits, whichever chunk
    // came first, and against what the frame's data could fill.
    for (ApngFrame &frame : frames) {
        qint64 frameDataBytes = 0;
        for (const auto &part : std::as_const(frame.data))
            frameDataBytes += part.second;
        if (frame.width > 0 && frame.height > 0 && quint64(frame.x) + frame.width <= quint64(scan.size.width())
            && quint64(frame.y) + frame.height <= quint64(scan.size.height())
            && dataHolds(frameDataBytes, frame.width, frame.height, header))
            frame.rect = QRect(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                               static_cast<int>(frame.height));
        scan.delaysMs.append(frame.delayMs);
    }
    const QSize size = scan.size;
    scan.makeDecoder = [bytes, size, header, shared, frames] {
        return std::make_unique<ApngDecoder>(bytes, size, header, shared, frames);
    };
    return 1;
}

// ---- WebP: the container for delays and the loop, libwebp's animation decoder for frames.

class WebpDecoder : public Decoder
{
public:
    explicit WebpDecoder(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        WebPAnimDecoderOptions options;
        if (WebPAnimDecoderOptionsInit(&options) == 0)
            return;
        options.color_mode = MODE_rgbA;  // premultiplied, as the frames are handed on
        options.use_threads = 0;
        // This points into the member m_bytes, not the parameter, because the decoder keeps
        // reading from the memory after the constructor. Any failure here leaves m_decoder null or
        // m_size invalid; next() then returns null and fromBytes refuses the picture.
        WebPData data{reinterpret_cast<const uint8_t *>(m_bytes.constData()), static_cast<size_t>(m_bytes.size())};
        m_decoder = WebPAnimDecoderNew(&data, &options);
        if (m_decoder != nullptr) {
            WebPAnimInfo info;
            if (WebPAnimDecoderGetInfo(m_decoder, &info) != 0)
                m_size = QSize(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height));
        }
    }
    ~WebpDecoder() override
    {
        if (m_decoder != nullptr)
            WebPAnimDecoderDelete(m_decoder);
    }

    void reset() override
    {
        if (m_decoder != nullptr)
            WebPAnimDecoderReset(m_decoder);
    }

    QImage next() override
    {
        uint8_t *pixels = nullptr;
        int timestamp = 0;
        if (m_decoder == nullptr || !m_size.isValid() || WebPAnimDecoderHasMoreFrames(m_decoder) == 0
            || WebPAnimDecoderGetNext(m_decoder, &pixels, &timestamp) == 0)
            return {};
        // The pixels belong to the libwebp decoder, which reuses them for its next frame. The view
        // only wraps them; the conversion to a different format makes the copy that is handed out.
        const QImage view(pixels, m_size.width(), m_size.height(), m_size.width() * 4,
                          QImage::Format_RGBA8888_Premultiplied);
        return view.convertToFormat(kFrameFormat);
    }

private:
    QByteArray m_bytes;  // the decoder reads from these
    WebPAnimDecoder *m_decoder = nullptr;
    QSize m_size;
};

bool scanWebp(const QByteArray &bytes, Scan &scan)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WEBP")
        return false;
    WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size())};
    // A partial demux reads what is whole of a file that is cut off.
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    WebPDemuxer *demux = WebPDemuxPartial(&data, &state);
    if (demux == nullptr)
        return false;
    scan.size =
        QSize(sideOf(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH)), sideOf(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT)));
    scan.loopCount = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT));
    // A file cut off ends after its last whole frame: the animation decoder
    // reads it once the container says it ends there.
    const bool whole = state == WEBP_DEMUX_DONE;
    qsizetype end = 0;
    WebPIterator iterator;
    if (WebPDemuxGetFrame(demux, 1, &iterator) != 0) {
        do {
            if (iterator.complete == 0)
                break;
            scan.delaysMs.append(iterator.duration);
            scan.reach =
                scan.reach.expandedTo(QSize(iterator.x_offset + iterator.width, iterator.y_offset + iterator.height));
            end = (iterator.fragment.bytes + iterator.fragment.size) - data.bytes;
        } while (WebPDemuxNextFrame(&iterator) != 0);
        WebPDemuxReleaseIterator(&iterator);
    }
    WebPDemuxDelete(demux);
    QByteArray readable = bytes;
    if (!whole && end > 12) {
        end += end % 2;  // chunks are padded to an even size
        readable = bytes.left(end);
        qToLittleEndian<quint32>(static_cast<quint32>(readable.size() - 8), readable.data() + 4);
    }
    scan.makeDecoder = [readable] { return std::make_unique<WebpDecoder>(readable); };
    return true;
}

// ---- Any other picture Qt reads: one frame.

class StillDecoder : public Decoder
{
public:
    explicit StillDecoder(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    void reset() override { m_done = false; }
    QImage next() override
    {
        if (m_done)
            return {};
        // Set before decoding, so that a failed read is not tried again until reset.
        m_done = true;
        QBuffer buffer;
        buffer.setData(m_bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return {};
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        return image.isNull() ? QImage() : image.convertToFormat(kFrameFormat);
    }

private:
    QByteArray m_bytes;
    bool m_done = false;
};

bool scanStill(const QByteArray &bytes, Scan &scan)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return false;
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    scan.size = size;
    scan.delaysMs = {0};
    scan.makeDecoder = [bytes] { return std::make_unique<StillDecoder>(bytes); };
    return true;
}

bool screenEarned(const QSize &screen, const QSize &reach)
{
    const QSize drawn = reach.boundedTo(screen);
    const qint64 earned = std::max(AnimatedPicture::kFreeScreenPixels, qint64(drawn.width()) * drawn.height());
    return qint64(screen.width()) * screen.height() <= earned;
}

qint64 frameBytes(const QSize &size)
{
    // Widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, more than a 32-bit int holds.
    return qint64(size.width()) * size.height() * 4;
}

}  // namespace

AnimatedPicture::~AnimatedPicture() = default;

AnimatedPicture::Problem AnimatedPicture::canvasProblem(const QByteArray &bytes)
{
    Scan scan;
    const bool gif = bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
    if (!(gif ? scanGif(bytes, scan) : scanWebp(bytes, scan)))
        return Problem::None;
    if (scan.size.width() > kMaxSide || scan.size.height() > kMaxSide)
        return Problem::TooLarge;
    return screenEarned(scan.size, scan.reach) ? Problem::None : Problem::Unreadable;
}

std::unique_ptr<AnimatedPicture> AnimatedPicture::fromFile(const QString &path, qint64 budgetBytes, Problem *problem)
{
    const QByteArray bytes = PictureFile::read(path);
    if (bytes.isEmpty()) {
        // An empty result does not tell why, so the file is opened again to see whether it exceeds
        // the size limit; every other cause, an empty file included, is reported as Unreadable.
        QFile file;
        const bool opened = PictureFile::open(path, file);
        if (problem != nullptr)
            *problem = opened && file.size() > kMaxBytes ? Problem::TooManyBytes : Problem::Unreadable;
        return nullptr;
    }
    return fromBytes(bytes, budgetBytes, problem);
}

std::unique_ptr<AnimatedPicture> AnimatedPicture::fromBytes(const QByteArray &bytes, qint64 budgetBytes,
                                                            Problem *problem)
{
    const auto refuse = [problem](Problem why) {
        if (problem != nullptr)
            *problem = why;
        return nullptr;
    };
    if (problem != nullptr)
        *problem = Problem::None;
    if (bytes.size() > kMaxBytes)
        return refuse(Problem::TooManyBytes);
    try {
        Scan scan;
        Kind kind = Kind::Still;
        const int apng = scanApng(bytes, scan);
        if (apng < 0)
            return refuse(Problem::Unreadable);
        if (apng > 0) {
            kind = Kind::Apng;
        } else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
            kind = Kind::Gif;
            scanGif(bytes, scan);
        } else if (scanWebp(bytes, scan)) {
            kind = Kind::WebP;
        } else if (!scanStill(bytes, scan)) {
            return refuse(Problem::NotAPicture);
        }
        if (scan.size.isEmpty() || !scan.makeDecoder)
            return refuse(Problem::Unreadable);
        if (scan.size.width() > kMaxSide || scan.size.height() > kMaxSide)
            return refuse(Problem::TooLarge);
        if (scan.delaysMs.isEmpty())
            return refuse(Problem::Unreadable);
        if ((kind == Kind::Gif || kind == Kind::WebP) && !screenEarned(scan.size, scan.reach))
            return refuse(Problem::Unreadable);
        if (scan.delaysMs.size() > 1 && qint64(scan.size.width()) * scan.size.height() > kMaxMovingPixels)
            return refuse(Problem::TooLargeToMove);
        std::unique_ptr<Decoder> decoder = scan.makeDecoder();

        std::unique_ptr<AnimatedPicture> picture(new AnimatedPicture());
        picture->m_kind = kind;
        picture->m_size = scan.size;
        picture->m_loopCount = scan.loopCount;
        picture->m_budget = std::max<qint64>(0, budgetBytes);
        picture->m_decoder = std::move(decoder);
        qint64 end = 0;
        for (int delay : std::as_const(scan.delaysMs)) {
            if (delay < kShortestDelayMs)
                delay = kShortDelayMs;
            picture->m_delaysMs.append(delay);
            end += delay;
            picture->m_endsMs.append(end);
        }
        picture->m_durationMs = end;
        if (picture->frame(0).isNull() || picture->m_broken)
            return refuse(Problem::Unreadable);
        return picture;
    } catch (const std::bad_alloc &) {
        return refuse(Problem::Unreadable);
    }
}

int AnimatedPicture::delayMs(int index) const
{
    return index >= 0 && index < m_delaysMs.size() ? m_delaysMs.at(index) : 0;
}

int AnimatedPicture::frameAt(qint64 ms) const
{
    if (m_durationMs <= 0 || m_endsMs.isEmpty())
        return 0;
    // The second modulo brings negative times into range: with a duration of 250, -10 becomes 240.
    const qint64 within = ((ms % m_durationMs) + m_durationMs) % m_durationMs;
    // Finds the first end greater than the time, so a time equal to an end belongs to the next
    // frame: with ends 100, 150 and 250, time 100 gives frame 1.
    const auto it = std::upper_bound(m_endsMs.cbegin(), m_endsMs.cend(), within);
    return static_cast<int>(std::min<qsizetype>(it - m_endsMs.cbegin(), m_endsMs.size() - 1));
}

// Rewinds the decoder together with the state that follows it. m_held stays, as its frames remain
// valid; clearing m_broken lets the frames before the damage decode properly again.
void AnimatedPicture::restart()
{
    m_decoder->reset();
    m_nextIndex = 0;
    m_last = QImage();
    m_broken = false;
}

QImage AnimatedPicture::frame(int index)
{
    if (index < 0 || index >= frameCount())
        return {};
    const auto held = m_held.find(index);
    if (held != m_held.end())
        return held->second;
    if (index < m_nextIndex)
        restart();
    try {
        while (m_nextIndex <= index) {
            m_framesDecoded += m_broken ? 0 : 1;
            QImage image = m_broken ? QImage() : m_decoder->next();
            if (image.isNull() || image.size() != m_size) {
                // Broken data: the decoder cannot go on from here.
                m_broken = true;
                if (m_last.isNull()) {
                    m_last = QImage(m_size, kFrameFormat);
                    m_last.fill(Qt::transparent);
                }
                image = m_last;
            }
            // Frames are held from the first on while they fit: a loop then
            // restarts from held frames and decodes only its tail again.
            if (!m_held.count(m_nextIndex) && m_heldBytes + frameBytes(m_size) <= m_budget) {
                m_held.emplace(m_nextIndex, image);
                m_heldBytes += frameBytes(m_size);
            }
            m_last = image;
            ++m_nextIndex;
        }
    } catch (const std::bad_alloc &) {
        return {};
    }
    return m_last;
}
