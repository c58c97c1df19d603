// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/webp_encoder.h"

#include "runtime/straight_alpha.h"

#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <limits>

namespace {

// Sets the lossy settings used both for frames added to the animation and for a first frame
// encoded again, so the two match in quality and effort. Returns false when libwebp rejects the
// setup or a value is out of its range.
bool configure(WebPConfig &config, float quality, int method)
{
    if (WebPConfigInit(&config) == 0)
        return false;
    config.lossless = 0;
    config.quality = quality;
    config.method = method;
    // At 100 the alpha plane is stored without loss, whatever quality the colours get.
    config.alpha_quality = 100;
    return WebPValidateConfig(&config) != 0;
}

// The first frame of an animation made whole: the file again with its first
// frame the whole picture `first`, the others as they are. Disposing of a
// whole first frame or of its visible part clears the same pixels, since the
// rest is transparent, so every frame shows as before. The bytes as they are
// when the first frame is whole already; empty on failure.
QByteArray withWholeFirstFrame(const QByteArray &bytes, const QImage &first, float quality, int method)
{
    WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    // The 0 asks libwebp not to copy, so the mux reads straight from `bytes`, which must stay
    // alive and unchanged until the mux is deleted.
    WebPMux *given = WebPMuxCreate(&data, 0);
    if (given == nullptr)
        return {};
    QByteArray out;
    WebPMux *made = nullptr;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Every exit from here on goes through this. The picture and the writer are initialised above,
    // so they can be released even if nothing was put in them, and `made` is still null on the
    // early exits.
    const auto done = [&](QByteArray result) {
        WebPPictureFree(&picture);
        WebPMemoryWriterClear(&writer);
        if (made != nullptr)
            WebPMuxDelete(made);
        WebPMuxDelete(given);
        return result;
    };
    int count = 0;
    WebPMuxFrameInfo frame;
    WebPMuxAnimParams params;
    WebPBitstreamFeatures features;
    if (WebPMuxNumChunks(given, WEBP_CHUNK_ANMF, &count) != WEBP_MUX_OK)
        return done({});
    if (count == 0)
        return done(bytes);  // a still picture, whole
    if (WebPMuxGetAnimationParams(given, &params) != WEBP_MUX_OK || WebPMuxGetFrame(given, 1, &frame) != WEBP_MUX_OK)
        return done({});
    // The offsets are tested first, so `features` is read only after it was filled. With a 512 ×
    // 512 `first`, a frame stored as 300 × 200 at (100, 60) is not whole and goes on to be encoded
    // again.
    const bool whole = frame.x_offset == 0 && frame.y_offset == 0
        && WebPGetFeatures(frame.bitstream.bytes, frame.bitstream.size, &features) == VP8_STATUS_OK
        && features.width == first.width() && features.height == first.height();
    if (whole)
        return done(bytes);

    WebPConfig config;
    if (!configure(config, quality, method))
        return done({});
    picture.use_argb = 1;
    picture.width = first.width();
    picture.height = first.height();
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (WebPPictureImportRGBA(&picture, first.constBits(), static_cast<int>(first.bytesPerLine())) == 0
        || WebPEncode(&config, &picture) == 0)
        return done({});
    made = WebPMuxNew();
    if (made == nullptr || WebPMuxSetCanvasSize(made, first.width(), first.height()) != WEBP_MUX_OK
        || WebPMuxSetAnimationParams(made, &params) != WEBP_MUX_OK)
        return done({});
    // The copy keeps the duration and the disposal of the stored frame; only its pixels, place and
    // blending change. Without blending the picture replaces the canvas, transparent pixels
    // included.
    WebPMuxFrameInfo wholeFrame = frame;
    wholeFrame.bitstream = WebPData{writer.mem, writer.size};
    wholeFrame.x_offset = 0;
    wholeFrame.y_offset = 0;
    wholeFrame.blend_method = WEBP_MUX_NO_BLEND;
    // The 1 makes the mux take its own copy of the bytes, which otherwise belong to `writer`.
    if (WebPMuxPushFrame(made, &wholeFrame, 1) != WEBP_MUX_OK)
        return done({});
    // Mux frames are numbered from 1, and number 1 has just been replaced.
    for (int i = 2; i <= count; ++i) {
        WebPMuxFrameInfo next;
        if (WebPMuxGetFrame(given, uint32_t(i), &next) != WEBP_MUX_OK)
            return done({});
        const bool pushed = WebPMuxPushFrame(made, &next, 1) == WEBP_MUX_OK;
        if (!pushed)
            return done({});
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(made, &assembled) != WEBP_MUX_OK)
        return done({});
    // A deep copy, needed because the assembled bytes are freed on the next line.
    out = QByteArray(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    return done(out);
}

}  // namespace

// Out-of-range arguments are clamped, not refused. The format holds the loop count in 16 bits, and
// 0 means looping forever.
WebpEncoder::WebpEncoder(int loopCount, float quality, bool wholeFirstFrame, int method)
    : m_loopCount(std::clamp(loopCount, 0, 65535))
    , m_quality(std::clamp(quality, 0.0F, 100.0F))
    , m_wholeFirstFrame(wholeFirstFrame)
    , m_method(std::clamp(method, 0, 6))
{
}

// Still has an encoder to delete only when finish() was not called or turned the frames down after
// a failure.
WebpEncoder::~WebpEncoder()
{
    if (m_encoder != nullptr)
        WebPAnimEncoderDelete(m_encoder);
}

// The first failure is final: later frames are refused and finish() returns nothing.
bool WebpEncoder::addFrame(const QImage &frame, int delayMs)
{
    if (m_finished || m_failed)
        return false;
    if (frame.isNull() || frame.width() > kSideLimit || frame.height() > kSideLimit
        || (m_size.isValid() && frame.size() != m_size)) {
        m_failed = true;
        return false;
    }
    // Created with the first frame because libwebp needs the canvas size up front; that size then
    // binds all later frames.
    if (m_encoder == nullptr) {
        WebPAnimEncoderOptions options;
        if (WebPAnimEncoderOptionsInit(&options) == 0) {
            m_failed = true;
            return false;
        }
        options.anim_params.loop_count = m_loopCount;
        options.anim_params.bgcolor = 0x00FFFFFF;  // transparent
        options.allow_mixed = 0;
        m_encoder = WebPAnimEncoderNew(frame.width(), frame.height(), &options);
        if (m_encoder == nullptr) {
            m_failed = true;
            return false;
        }
        m_size = frame.size();
    }

    WebPConfig config;
    WebPPicture picture;
    if (!configure(config, m_quality, m_method) || WebPPictureInit(&picture) == 0) {
        m_failed = true;
        return false;
    }
    const QImage rgba = StraightAlpha::converted(frame, QImage::Format_RGBA8888);
    // One transparent pixel in any frame settles the question for the whole file, so later frames
    // are not scanned.
    if (!m_anyTransparency && rgba.hasAlphaChannel()) {
        for (int y = 0; y < rgba.height() && !m_anyTransparency; ++y) {
            const uchar *line = rgba.constScanLine(y);
            for (int x = 0; x < rgba.width(); ++x) {
                if (line[4 * x + 3] != 255) {
                    m_anyTransparency = true;
                    break;
                }
            }
        }
    }
    if (m_wholeFirstFrame && m_first.isNull())
        m_first = rgba;
    picture.use_argb = 1;
    picture.width = rgba.width();
    picture.height = rgba.height();
    bool ok =
        !rgba.isNull() && WebPPictureImportRGBA(&picture, rgba.constBits(), static_cast<int>(rgba.bytesPerLine())) != 0;
    // The timestamp is the moment this frame starts, the sum of the delays before it.
    ok = ok && WebPAnimEncoderAdd(m_encoder, &picture, m_timestampMs, &config) != 0;
    WebPPictureFree(&picture);
    if (!ok) {
        m_failed = true;
        return false;
    }
    // Added in 64 bits and capped, so a long animation cannot overflow the int. Delays of 100 and
    // 50 start the frames at 0 and 100 and leave 150 as the end.
    const qint64 next = static_cast<qint64>(m_timestampMs) + std::max(0, delayMs);
    m_timestampMs = static_cast<int>(std::min<qint64>(next, std::numeric_limits<int>::max()));
    return true;
}

// Works once: a second call returns empty bytes, as does a call without frames.
QByteArray WebpEncoder::finish()
{
    const bool usable = !m_finished && !m_failed && m_encoder != nullptr;
    m_finished = true;
    if (!usable)
        return {};
    QByteArray bytes;
    WebPData data;
    WebPDataInit(&data);
    // The null frame closes the animation, and its timestamp gives the last frame its duration:
    // with an end at 150 and a last start at 100, 50 ms.
    if (WebPAnimEncoderAdd(m_encoder, nullptr, m_timestampMs, nullptr) != 0
        && WebPAnimEncoderAssemble(m_encoder, &data) != 0)
        bytes = QByteArray(reinterpret_cast<const char *>(data.bytes), static_cast<qsizetype>(data.size));
    if (m_wholeFirstFrame && !bytes.isEmpty())
        bytes = withWholeFirstFrame(bytes, m_first, m_quality, m_method);
    // The animation encoder marks the file as having alpha only when a stored
    // rectangle has some; a transparent ground outside every rectangle needs the
    // mark as well, or viewers show that ground opaque.
    constexpr qsizetype kFlagsAt = 20;  // RIFF, size, WEBP, VP8X, chunk size
    constexpr char kAlphaFlag = 0x10;
    // Bytes 12 to 15 name the first chunk; only VP8X has this flags byte, so a plain still file
    // stays untouched. The OR keeps the other flags: 0x02 becomes 0x12.
    if (m_anyTransparency && bytes.size() > kFlagsAt && bytes.mid(12, 4) == "VP8X")
        bytes[kFlagsAt] = static_cast<char>(bytes.at(kFlagsAt) | kAlphaFlag);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(m_encoder);
    // Cleared so that the destructor does not delete the encoder again.
    m_encoder = nullptr;
    return bytes;
}
