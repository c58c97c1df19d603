// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_encoder.h"

#include "export/pixel_bounds.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr int kPaletteSize = 256;
// libimagequant's speed 1-10: the fastest; a longer palette search gains
// next to nothing for the few colours of the part of a frame that moves.
constexpr int kQuantizerSpeed = 10;
// The quality (0-100) past which libimagequant stops adding colours: a frame
// gets no more colours than it needs to look right, and fewer colours pack into
// shorter codes. Since pixels once shown close enough are not stored again, a
// frame's colours go to what moves, and a high quality costs few bytes there;
// past 96 the bytes grow faster than the likeness.
constexpr int kQuantizerQuality = 96;
// No dithering: with up to 256 colours for the part of a frame that moves the
// shading keeps its steps small, and the noise of dithering costs bytes in
// every frame and takes the pixels further from their colours.
constexpr float kDitherLevel = 0.0F;

int appendToBuffer(GifFileType *gif, const GifByteType *data, int length)
{
    auto *out = static_cast<QByteArray *>(gif->UserData);
    out->append(reinterpret_cast<const char *>(data), length);
    return length;
}

GifFileType *asGif(void *handle)
{
    return static_cast<GifFileType *>(handle);
}

// Straight RGBA with the alpha decided: under half opaque becomes (0, 0, 0, 0),
// the rest is composed on white at full opacity. Premultiplied pixels (the
// renderer's own) compose on white without a division: a premultiplied colour
// over white is the colour plus 255 - alpha.
QImage binaryAlpha(const QImage &frame)
{
    const bool opaqueSource = frame.format() == QImage::Format_RGB32;
    const QImage source = opaqueSource || frame.format() == QImage::Format_ARGB32_Premultiplied
        ? frame
        : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage rgba(source.size(), QImage::Format_RGBA8888);
    if (source.isNull() || rgba.isNull())
        return {};
    const int width = rgba.width();
    const int height = rgba.height();
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<quint32 *>(rgba.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = in[x];
            const int alpha = opaqueSource ? 255 : qAlpha(pixel);
            if (alpha < 128) {
                out[x] = 0;
                continue;
            }
            const int lift = 255 - alpha;
            auto *bytes = reinterpret_cast<uchar *>(out + x);
            bytes[0] = static_cast<uchar>(qRed(pixel) + lift);
            bytes[1] = static_cast<uchar>(qGreen(pixel) + lift);
            bytes[2] = static_cast<uchar>(qBlue(pixel) + lift);
            bytes[3] = 255;
        }
    }
    return rgba;
}

const quint32 *row(const QImage &image, int y)
{
    return reinterpret_cast<const quint32 *>(image.constScanLine(y));
}

bool opaque(quint32 pixel)
{
    return pixel != 0;  // binaryAlpha leaves transparent pixels all zero
}

// The bounds of the pixels of `within` (the whole picture by default) where
// `differs` holds between a and b.
template<typename Differs>
QRect boundsWhere(const QImage &a, const QImage &b, Differs differs, QRect within = QRect())
{
    if (within.isNull())
        within = a.rect();
    const qsizetype strideA = a.bytesPerLine();
    const qsizetype strideB = b.bytesPerLine();
    const uchar *bitsA = a.constBits() + within.top() * strideA + within.left() * qsizetype(sizeof(quint32));
    const uchar *bitsB = b.constBits() + within.top() * strideB + within.left() * qsizetype(sizeof(quint32));
    const QRect found = PixelBounds::of(within.width(), within.height(), [=](int x, int y) {
        return differs(reinterpret_cast<const quint32 *>(bitsA + y * strideA)[x],
                       reinterpret_cast<const quint32 *>(bitsB + y * strideB)[x]);
    });
    return found.isEmpty() ? found : found.translated(within.topLeft());
}

// The two tests of a pixel shown and the same pixel in the next frame, as
// function objects so that the scans inline them.
constexpr auto changed = [](quint32 shown, quint32 next) { return shown != next; };
constexpr auto uncovered = [](quint32 shown, quint32 next) { return opaque(shown) && !opaque(next); };

void clearRect(QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto *px = reinterpret_cast<quint32 *>(image.scanLine(y));
        std::fill(px + rect.left(), px + rect.right() + 1, 0U);
    }
}

struct Quantized
{
    std::vector<GifByteType> indices;
    GifColorType colours[kPaletteSize] = {};
    int colourCount = 0;
    int transparent = NO_TRANSPARENT_COLOR;
    QRect area;  // the part of the frame the indices cover
};

// The part of the frame that may be stored reduced to a palette: which of its
// pixels are stored is decided when it is written, against what is on screen
// by then.
bool quantize(const QImage &picture, const QRect &area, Quantized &out)
{
    const int width = area.width();
    const int height = area.height();
    out.area = area;
    std::vector<quint32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                    row(picture, area.top() + y) + area.left(), static_cast<size_t>(width) * sizeof(quint32));
    // Pixels left as they are on screen are written with the transparent
    // entry: a frame without holes keeps one entry free for it.
    const bool holes = std::find(pixels.begin(), pixels.end(), 0U) != pixels.end();

    liq_attr *attr = liq_attr_create();
    if (attr == nullptr)
        return false;
    liq_set_max_colors(attr, holes ? kPaletteSize : kPaletteSize - 1);
    liq_set_speed(attr, kQuantizerSpeed);
    liq_set_quality(attr, 0, kQuantizerQuality);
    liq_image *image = liq_image_create_rgba(attr, pixels.data(), width, height, 0);
    liq_result *result = nullptr;
    bool ok = image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(result, kDitherLevel);
        out.indices.resize(pixels.size());
        ok = liq_write_remapped_image(result, image, out.indices.data(), out.indices.size()) == LIQ_OK;
    }
    if (ok) {
        const liq_palette *palette = liq_get_palette(result);
        out.colourCount = static_cast<int>(palette->count);
        for (int i = 0; i < out.colourCount; ++i) {
            out.colours[i].Red = palette->entries[i].r;
            out.colours[i].Green = palette->entries[i].g;
            out.colours[i].Blue = palette->entries[i].b;
            if (palette->entries[i].a < 128 && out.transparent == NO_TRANSPARENT_COLOR)
                out.transparent = i;
        }
        // The source's alpha, not the remapping, decides which pixels are holes:
        // dithering may not punch a hole into an opaque pixel nor fill one in.
        for (size_t i = 0; i < pixels.size(); ++i) {
            const bool clear = pixels[i] == 0;
            const bool mappedClear = out.indices[i] == out.transparent;
            if (clear == mappedClear)
                continue;
            if (clear) {
                if (out.transparent == NO_TRANSPARENT_COLOR) {
                    if (out.colourCount >= kPaletteSize)
                        break;  // cannot happen: libimagequant gives transparent pixels an entry
                    out.transparent = out.colourCount++;
                    out.colours[out.transparent] = GifColorType{0, 0, 0};
                }
                out.indices[i] = static_cast<GifByteType>(out.transparent);
            } else {
                // The nearest opaque entry for the source colour.
                const auto *c = reinterpret_cast<const uchar *>(&pixels[i]);
                int best = -1;
                int bestDistance = 0;
                for (int e = 0; e < out.colourCount; ++e) {
                    if (e == out.transparent)
                        continue;
                    const int dr = c[0] - out.colours[e].Red;
                    const int dg = c[1] - out.colours[e].Green;
                    const int db = c[2] - out.colours[e].Blue;
                    const int d = dr * dr + dg * dg + db * db;
                    if (best < 0 || d < bestDistance) {
                        best = e;
                        bestDistance = d;
                    }
                }
                if (best >= 0)
                    out.indices[i] = static_cast<GifByteType>(best);
            }
        }
    }
    if (ok) {
        // libimagequant works in a gamma-converted space and hands back colours
        // that can be a step off (a flat 220 becomes 219): each entry becomes the
        // mean of the source pixels it stands for instead, which is exact for
        // flat colours and the closest one colour can be for the rest.
        std::vector<quint64> sums(static_cast<size_t>(kPaletteSize) * 4, 0);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (pixels[i] == 0)
                continue;
            const auto *c = reinterpret_cast<const uchar *>(&pixels[i]);
            quint64 *entry = sums.data() + static_cast<size_t>(out.indices[i]) * 4;
            entry[0] += c[0];
            entry[1] += c[1];
            entry[2] += c[2];
            ++entry[3];
        }
        for (int e = 0; e < out.colourCount; ++e) {
            const quint64 *entry = sums.data() + static_cast<size_t>(e) * 4;
            const quint64 n = entry[3];
            if (n == 0 || e == out.transparent)
                continue;
            out.colours[e].Red = static_cast<GifByteType>((entry[0] + n / 2) / n);
            out.colours[e].Green = static_cast<GifByteType>((entry[1] + n / 2) / n);
            out.colours[e].Blue = static_cast<GifByteType>((entry[2] + n / 2) / n);
        }
    }
    if (ok && out.transparent == NO_TRANSPARENT_COLOR && out.colourCount < kPaletteSize) {
        out.transparent = out.colourCount++;
        out.colours[out.transparent] = GifColorType{0, 0, 0};
    }
    if (result != nullptr)
        liq_result_destroy(result);
    if (image != nullptr)
        liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok && out.colourCount > 0 && out.transparent != NO_TRANSPARENT_COLOR;
}

// How far (the sum of the squared channel differences: six levels in each
// channel) the colour on screen may be from the frame's own, where the frame
// did not change it, and still be left as it is.
constexpr int kKeptDistance = 108;

int distance(const uchar *a, const uchar *b)
{
    const int dr = a[0] - b[0];
    const int dg = a[1] - b[1];
    const int db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

// Which pixels of the frame are stored, decided against what is on screen
// rather than against the frame before: a pixel stays as shown (transparent in
// the frame) when the screen holds its colour more closely than the frame's
// palette can, or, where the frame did not change it, closely enough; every
// other opaque pixel is stored. So a pixel stored once a little off is set
// right by a later frame, nothing stale outlives the frame that drew it, and a
// slow fade is followed step by step. Returns the rectangle to store, with its
// pixels in `stored` and whether any of them is transparent in `clearUsed`,
// and draws the frame onto `screen`.
QRect storedPixels(const QImage &picture, const QImage &before, QImage &screen, const Quantized &quantized,
                   const QRect &covered, std::vector<GifByteType> &stored, bool &clearUsed)
{
    const int width = picture.width();
    const int height = picture.height();
    const auto clear = static_cast<GifByteType>(quantized.transparent);
    std::vector<GifByteType> chosen(static_cast<size_t>(width) * static_cast<size_t>(height), clear);
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    const QRect area = quantized.area;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *want = reinterpret_cast<const uchar *>(row(picture, y));
        const auto *shown = reinterpret_cast<const uchar *>(row(screen, y));
        const quint32 *previous = before.isNull() ? nullptr : row(before, y);
        const quint32 *current = row(picture, y);
        const GifByteType *mapped =
            quantized.indices.data() + static_cast<size_t>(y - area.top()) * static_cast<size_t>(area.width());
        GifByteType *out = chosen.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = area.left(); x <= area.right(); ++x) {
            const uchar *w = want + 4 * x;
            if (w[3] == 0)
                continue;  // a hole: the screen is already clear there
            const uchar *s = shown + 4 * x;
            const GifByteType index = mapped[x - area.left()];
            const GifColorType &entry = quantized.colours[index];
            const uchar q[3] = {entry.Red, entry.Green, entry.Blue};
            if (s[3] != 0) {
                const int kept = distance(s, w);
                const bool unchanged = previous != nullptr && previous[x] == current[x];
                if (kept <= distance(q, w) || (unchanged && kept <= kKeptDistance))
                    continue;
            }
            out[x] = index;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    QRect rect = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    rect = rect.united(covered);
    if (rect.isEmpty())
        rect = QRect(0, 0, 1, 1);  // nothing to store: a one-pixel frame keeps the timing
    stored.resize(static_cast<size_t>(rect.width()) * static_cast<size_t>(rect.height()));
    clearUsed = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const GifByteType *in = chosen.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        GifByteType *out = stored.data() + static_cast<size_t>(y - rect.top()) * static_cast<size_t>(rect.width());
        auto *shown = reinterpret_cast<uchar *>(screen.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            out[x - rect.left()] = in[x];
            if (in[x] == clear) {
                clearUsed = true;
                continue;
            }
            const GifColorType &entry = quantized.colours[in[x]];
            uchar *s = shown + 4 * x;
            s[0] = entry.Red;
            s[1] = entry.Green;
            s[2] = entry.Blue;
            s[3] = 255;
        }
    }
    return rect;
}

// How many frames are reduced to their palettes at once: one a processor, at
// least two so that the next frame is prepared while one is reduced.
size_t framesInFlight()
{
    static const size_t count = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 4);
    return count;
}

// The frame reduced on the thread that runs it. libimagequant would otherwise
// share out parts of every frame to threads of its own and wait for them many
// times a frame; whole frames side by side keep every processor busy without
// that waiting, which on a busy machine doubles the time.
std::unique_ptr<Quantized> quantizeAlone(const QImage &picture, const QRect &area)
{
    try {
        omp_set_num_threads(1);
        auto quantized = std::make_unique<Quantized>();
        if (!quantize(picture, area, *quantized))
            return nullptr;
        return quantized;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// GIF colour tables hold a power of two entries.
int tableSize(int colours)
{
    int size = 2;
    while (size < colours)
        size *= 2;
    return size;
}

// One stored frame: its control block, its rectangle, its colours and its pixels.
bool writeImage(GifFileType *gif, const QRect &rect, bool clearsAfter, qint64 startMs, qint64 endMs,
                const Quantized &quantized, std::vector<GifByteType> &stored, bool clearUsed)
{
    GraphicsControlBlock control{};
    control.DisposalMode = clearsAfter ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    const qint64 delayCs = (endMs + 5) / 10 - (startMs + 5) / 10;
    control.DelayTime = static_cast<int>(std::clamp<qint64>(delayCs, 0, 65535));
    // A frame that leaves nothing as shown has no transparent colour at all.
    control.TransparentColor = clearUsed ? quantized.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
        return false;

    const int size = tableSize(quantized.colourCount);
    ColorMapObject *map = GifMakeMapObject(size, quantized.colours);
    if (map == nullptr)
        return false;
    bool ok = EGifPutImageDesc(gif, rect.left(), rect.top(), rect.width(), rect.height(), false, map) == GIF_OK;
    GifFreeMapObject(map);
    const int width = rect.width();
    for (int y = 0; ok && y < rect.height(); ++y) {
        GifByteType *line = stored.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        ok = EGifPutLine(gif, line, width) == GIF_OK;
    }
    return ok;
}

}  // namespace

struct GifEncoder::Queued
{
    Pending frame;
    bool more = false;
    std::future<std::unique_ptr<Quantized>> quantized;
};

GifEncoder::GifEncoder(int loopCount)
    : m_loopCount(std::clamp(loopCount, 0, 65535))
{
}

GifEncoder::~GifEncoder()
{
    m_queued.clear();  // waits for the frames being reduced
    if (m_gif != nullptr) {
        int error = 0;
        EGifCloseFile(asGif(m_gif), &error);
    }
}

bool GifEncoder::addFrame(const QImage &frame, int delayMs)
{
    if (m_finished || m_failed)
        return false;
    try {
        if (frame.isNull() || frame.width() > kSideLimit || frame.height() > kSideLimit
            || (m_hasPending && frame.size() != m_pending.picture.size())) {
            m_failed = true;
            return false;
        }
        const QImage picture = binaryAlpha(frame);
        if (picture.isNull()) {
            m_failed = true;
            return false;
        }
        const qint64 start = m_clockMs;
        m_clockMs += std::max(0, delayMs);
        if (!m_hasPending) {
            m_pending.picture = picture;
            m_pending.area = picture.rect();
            m_pending.startMs = start;
            m_pending.endMs = m_clockMs;
            m_hasPending = true;
            return true;
        }

        const QRect changes = boundsWhere(m_pending.picture, picture, changed);
        if (changes.isEmpty()) {
            m_pending.endMs = m_clockMs;
            return true;
        }
        // Pixels the next frame leaves transparent where this one is opaque can
        // only go by disposing this frame's rectangle, grown to cover them.
        // Every such pixel changed: it lies within the changes.
        const QRect holes = boundsWhere(m_pending.picture, picture, uncovered, changes);
        if (!holes.isEmpty()) {
            m_pending.clearsAfter = true;
            m_pending.holes = holes;
        }
        if (!queueFrame(m_pending, true) || !writeQueued(framesInFlight() - 1)) {
            m_failed = true;
            return false;
        }
        Pending next;
        next.picture = picture;
        // What changed, what changed the frame before (where the stored pixels
        // may still be set right), and, when that frame is disposed, its
        // whole rectangle, which must be drawn again.
        next.changes = changes;
        next.area = changes.united(m_pending.changes);
        if (m_pending.clearsAfter)
            next.area = next.area.united(m_pending.area).united(holes);
        next.startMs = start;
        next.endMs = m_clockMs;
        m_pending = std::move(next);
        return true;
    } catch (const std::bad_alloc &) {
        m_failed = true;
        return false;
    }
}

QByteArray GifEncoder::finish()
{
    const bool usable = !m_finished && !m_failed && m_hasPending;
    m_finished = true;
    if (!usable)
        return {};
    try {
        if (!queueFrame(m_pending, false) || !writeQueued(0))
            return {};
    } catch (const std::bad_alloc &) {
        return {};
    }
    m_pending = Pending();
    int error = 0;
    const int closed = EGifCloseFile(asGif(m_gif), &error);
    m_gif = nullptr;
    if (closed != GIF_OK)
        return {};
    return std::exchange(m_out, QByteArray());
}

bool GifEncoder::queueFrame(const Pending &frame, bool more)
{
    auto queued = std::make_unique<Queued>();
    queued->frame = frame;
    queued->more = more;
    try {
        queued->quantized = std::async(std::launch::async, quantizeAlone, frame.picture, frame.area);
    } catch (const std::system_error &) {
        // No thread to be had: reduced here, when it is written.
        queued->quantized = std::async(std::launch::deferred, quantizeAlone, frame.picture, frame.area);
    }
    m_queued.push_back(std::move(queued));
    return true;
}

bool GifEncoder::writeQueued(size_t keep)
{
    while (m_queued.size() > keep) {
        const std::unique_ptr<Queued> queued = std::move(m_queued.front());
        m_queued.pop_front();
        const std::unique_ptr<Quantized> quantized = queued->quantized.get();
        if (quantized == nullptr)
            return false;
        const Pending &frame = queued->frame;
        if (!m_headerWritten) {
            if (!writeHeader(frame.picture.size(), queued->more))
                return false;
            m_screen = QImage(frame.picture.size(), QImage::Format_RGBA8888);
            if (m_screen.isNull())
                return false;
            m_screen.fill(0);
        }
        std::vector<GifByteType> stored;
        // The first frame covers the whole screen.
        const QRect covered = m_headerWritten && m_framesWritten == 0 ? frame.picture.rect() : frame.holes;
        bool clearUsed = false;
        const QRect rect = storedPixels(frame.picture, m_lastPicture, m_screen, *quantized, covered, stored, clearUsed);
        ++m_framesWritten;
        m_lastPicture = frame.picture;
        if (m_gif == nullptr
            || !writeImage(asGif(m_gif), rect, frame.clearsAfter, frame.startMs, frame.endMs, *quantized, stored,
                           clearUsed))
            return false;
        if (frame.clearsAfter)
            clearRect(m_screen, rect);
    }
    return true;
}

bool GifEncoder::writeHeader(QSize size, bool animated)
{
    int error = 0;
    GifFileType *gif = EGifOpen(&m_out, appendToBuffer, &error);
    if (gif == nullptr)
        return false;
    m_gif = gif;
    m_headerWritten = true;
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, nullptr) != GIF_OK)
        return false;
    // NETSCAPE2.0 holds the repeats after the first play, 0 for forever; a
    // file played once has no such block.
    if (!animated || m_loopCount == 1)
        return true;
    static const char kApplication[] = "NETSCAPE2.0";
    const int repeats = m_loopCount == 0 ? 0 : m_loopCount - 1;
    const GifByteType loop[3] = {1, static_cast<GifByteType>(repeats & 0xFF),
                                 static_cast<GifByteType>((repeats >> 8) & 0xFF)};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK
        && EGifPutExtensionTrailer(gif) == GIF_OK;
}
