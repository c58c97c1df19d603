// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/webm_encoder.h"

#include "runtime/straight_alpha.h"
#include "runtime/webm_writer.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <optional>

namespace {

// libvpx's speed for good-quality encodes (0-8): 1, as ffmpeg's libvpx-vp9
// uses by default; at 2 the same level took some 5 % more bytes, which the
// budget then paid for with a coarser level (bench_moving_sticker).
constexpr int kCpuUsed = 1;
constexpr unsigned kThreads = 4;
// The alpha stream's level, this much coarser than the colours': the bytes
// it leaves to the colours show more (bench_moving_sticker, SSIM on white).
constexpr int kAlphaCoarser = 8;
constexpr unsigned kLagFrames = 25;

struct Packets
{
    std::map<qint64, WebmWriter::Frame> byTime;
};

class Vp9
{
public:
    // `rate`: the frames a second, the encoder's time base; each frame is
    // one tick of it (the file keeps the frames' own times).
    Vp9(QSize size, int level, int rate)
    {
        vpx_codec_enc_cfg_t config;
        if (vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &config, 0) != VPX_CODEC_OK)
            return;
        config.g_w = static_cast<unsigned>(size.width());
        config.g_h = static_cast<unsigned>(size.height());
        config.g_timebase.num = 1;
        config.g_timebase.den = rate;
        config.g_threads = kThreads;
        config.g_lag_in_frames = kLagFrames;
        config.g_pass = VPX_RC_ONE_PASS;
        config.rc_end_usage = VPX_Q;
        config.rc_min_quantizer = 0;
        config.rc_max_quantizer = 63;
        // One key frame, the first, in both streams alike.
        config.kf_mode = VPX_KF_DISABLED;
        if (vpx_codec_enc_init(&m_codec, vpx_codec_vp9_cx(), &config, 0) != VPX_CODEC_OK)
            return;
        m_open = true;
        vpx_codec_control(&m_codec, VP8E_SET_CPUUSED, kCpuUsed);
        vpx_codec_control(&m_codec, VP8E_SET_CQ_LEVEL, static_cast<unsigned>(level));
        vpx_codec_control(&m_codec, VP8E_SET_ENABLEAUTOALTREF, 1);
        vpx_codec_control(&m_codec, VP9E_SET_TILE_COLUMNS, 1);
        // Frames that may lean on the ones before them for their probabilities: fewer bytes.
        vpx_codec_control(&m_codec, VP9E_SET_FRAME_PARALLEL_DECODING, 0);
        vpx_codec_control(&m_codec, VP9E_SET_ROW_MT, 1);
        vpx_codec_control(&m_codec, VP9E_SET_COLOR_SPACE, VPX_CS_BT_601);
    }
    ~Vp9()
    {
        if (m_open)
            vpx_codec_destroy(&m_codec);
    }
    Vp9(const Vp9 &) = delete;
    Vp9 &operator=(const Vp9 &) = delete;

    bool open() const { return m_open; }

    // Picture number `index`, its packets landing in `out` by number; null
    // at the end, which drains the encoder until it gives nothing more.
    bool encode(vpx_image_t *image, qint64 index, bool alpha, std::map<qint64, WebmWriter::Frame> &out)
    {
        for (;;) {
            if (vpx_codec_encode(&m_codec, image, image == nullptr ? -1 : index, 1, 0, VPX_DL_GOOD_QUALITY)
                != VPX_CODEC_OK)
                return false;
            if (take(alpha, out) == 0 || image != nullptr)
                return true;
        }
    }

private:
    int take(bool alpha, std::map<qint64, WebmWriter::Frame> &out)
    {
        int taken = 0;
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_codec_cx_pkt_t *packet = vpx_codec_get_cx_data(&m_codec, &iterator)) {
            if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
                continue;
            WebmWriter::Frame &frame = out[packet->data.frame.pts];
            const QByteArray data(static_cast<const char *>(packet->data.frame.buf),
                                  static_cast<qsizetype>(packet->data.frame.sz));
            (alpha ? frame.alpha : frame.data).append(data);
            if (!alpha)
                frame.key = (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0;
            ++taken;
        }
        return taken;
    }

    vpx_codec_ctx_t m_codec{};
    bool m_open = false;
};

inline int luma(int r, int g, int b)
{
    return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
}
inline int blueDifference(int r, int g, int b)
{
    return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
}
inline int redDifference(int r, int g, int b)
{
    return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

// The picture's colours into `colour` (I420), its alpha into `alpha`'s Y plane.
// Every pixel's luma is its own colour's, transparent ones included (black),
// and each 2 × 2 block's chroma the plain mean of its four pixels: the
// colours' edges then follow the alpha's own edge. Giving transparent pixels
// their block's opaque colour instead (so that no dark rim could bleed in)
// drew a staircase of 2 × 2 steps along every edge, which cost the stream
// about a tenth more bytes at the same level and, within the byte budget,
// more on white than the rim it kept away (bench_moving_sticker).
void toYuv(const QImage &rgba, vpx_image_t *colour, vpx_image_t *alpha)
{
    const int width = rgba.width();
    const int height = rgba.height();
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (int dy = 0; dy < 2 && y + dy < height; ++dy) {
                const uchar *p = rgba.constScanLine(y + dy) + 4 * x;
                uchar *yRow = colour->planes[VPX_PLANE_Y] + colour->stride[VPX_PLANE_Y] * (y + dy) + x;
                uchar *aRow =
                    alpha != nullptr ? alpha->planes[VPX_PLANE_Y] + alpha->stride[VPX_PLANE_Y] * (y + dy) + x : nullptr;
                for (int dx = 0; dx < 2 && x + dx < width; ++dx, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++count;
                    yRow[dx] = static_cast<uchar>(luma(p[0], p[1], p[2]));
                    if (aRow != nullptr)
                        aRow[dx] = p[3];
                }
            }
            int mean[3];
            for (int c = 0; c < 3; ++c)
                mean[c] = (sum[c] + count / 2) / count;
            colour->planes[VPX_PLANE_U][colour->stride[VPX_PLANE_U] * (y / 2) + x / 2] =
                static_cast<uchar>(blueDifference(mean[0], mean[1], mean[2]));
            colour->planes[VPX_PLANE_V][colour->stride[VPX_PLANE_V] * (y / 2) + x / 2] =
                static_cast<uchar>(redDifference(mean[0], mean[1], mean[2]));
        }
    }
}

bool anyTransparency(const QImage &rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            if (line[4 * x + 3] != 255)
                return true;
        }
    }
    return false;
}

}  // namespace

WebmEncoder::WebmEncoder(int quality)
    : m_quality(std::clamp(quality, 0, 100))
{
}

int WebmEncoder::levelOf(int quality)
{
    return static_cast<int>(std::lround((100 - std::clamp(quality, 0, 100)) * 0.63));
}

bool WebmEncoder::addFrame(const QImage &frame, int delayMs)
{
    if (m_finished || m_failed)
        return false;
    if (frame.isNull() || frame.width() > kSideLimit || frame.height() > kSideLimit || frame.width() < 2
        || frame.height() < 2 || (m_size.isValid() && frame.size() != m_size)) {
        m_failed = true;
        m_frames.clear();
        return false;
    }
    const QImage rgba = StraightAlpha::converted(frame, QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        m_failed = true;
        m_frames.clear();
        return false;
    }
    m_size = frame.size();
    m_frames.append(AnimationFrame{rgba, std::max(0, delayMs)});
    return true;
}

QByteArray WebmEncoder::finish()
{
    const bool usable = !m_finished && !m_failed && !m_frames.isEmpty();
    m_finished = true;
    const QList<AnimationFrame> frames = std::exchange(m_frames, {});
    if (!usable)
        return {};
    try {
        const bool alpha = std::any_of(frames.cbegin(), frames.cend(),
                                       [](const AnimationFrame &frame) { return anyTransparency(frame.image); });
        const int level = levelOf(m_quality);
        qint64 totalMs = 0;
        for (const AnimationFrame &frame : frames)
            totalMs += std::max(1, frame.delayMs);
        const int rate = int(std::clamp<qint64>((qint64(frames.size()) * 1000 + totalMs / 2) / totalMs, 1, 1000));
        Vp9 colourCodec(m_size, level, rate);
        std::optional<Vp9> alphaCodec;
        if (alpha)
            alphaCodec.emplace(m_size, std::min(63, level + kAlphaCoarser), rate);
        if (!colourCodec.open() || (alphaCodec && !alphaCodec->open()))
            return {};
        const auto width = static_cast<unsigned>(m_size.width());
        const auto height = static_cast<unsigned>(m_size.height());
        vpx_image_t colour;
        vpx_image_t alphaPlane;
        if (vpx_img_alloc(&colour, VPX_IMG_FMT_I420, width, height, 16) == nullptr)
            return {};
        const bool alphaAllocated = alpha && vpx_img_alloc(&alphaPlane, VPX_IMG_FMT_I420, width, height, 16) != nullptr;
        bool ok = alpha == alphaAllocated;
        if (alphaAllocated) {
            {
                // The alpha stream's colour planes stay neutral.
                for (const int plane : {VPX_PLANE_U, VPX_PLANE_V}) {
                    for (unsigned y = 0; y < (height + 1) / 2; ++y)
                        std::fill_n(alphaPlane.planes[plane] + alphaPlane.stride[plane] * int(y), (width + 1) / 2,
                                    uchar(128));
                }
            }
        }
        std::map<qint64, WebmWriter::Frame> packets;
        for (qsizetype i = 0; ok && i < frames.size(); ++i) {
            toYuv(frames.at(i).image, &colour, alpha ? &alphaPlane : nullptr);
            ok = colourCodec.encode(&colour, i, false, packets)
                && (!alpha || alphaCodec->encode(&alphaPlane, i, true, packets));
        }
        ok = ok && colourCodec.encode(nullptr, 0, false, packets)
            && (!alpha || alphaCodec->encode(nullptr, 0, true, packets));
        vpx_img_free(&colour);
        if (alphaAllocated)
            vpx_img_free(&alphaPlane);
        if (!ok || packets.size() != size_t(frames.size()))
            return {};
        QList<WebmWriter::Frame> ordered;
        qint64 timeMs = 0;
        for (auto &[index, frame] : packets) {
            frame.timeMs = timeMs;
            timeMs += std::max(1, frames.at(index).delayMs);
            ordered.append(std::move(frame));
        }
        return WebmWriter::write(m_size, ordered, timeMs, alpha);
    } catch (const std::bad_alloc &) {
        return {};
    }
}
