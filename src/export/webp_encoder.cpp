// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/webp_encoder.h"

#include "runtime/straight_alpha.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <limits>

namespace {

// Method 2 of 0-6: most of the size of the slower methods at a fraction of their time.
constexpr int kMethod = 2;

bool configure(WebPConfig &config)
{
    if (WebPConfigInit(&config) == 0)
        return false;
    config.lossless = 0;
    config.quality = WebpEncoder::kQuality;
    config.method = kMethod;
    config.alpha_quality = 100;
    return WebPValidateConfig(&config) != 0;
}

}  // namespace

WebpEncoder::WebpEncoder(int loopCount)
    : m_loopCount(std::clamp(loopCount, 0, 65535))
{
}

WebpEncoder::~WebpEncoder()
{
    if (m_encoder != nullptr)
        WebPAnimEncoderDelete(m_encoder);
}

bool WebpEncoder::addFrame(const QImage &frame, int delayMs)
{
    if (m_finished || m_failed)
        return false;
    if (frame.isNull() || frame.width() > kSideLimit || frame.height() > kSideLimit
        || (m_size.isValid() && frame.size() != m_size)) {
        m_failed = true;
        return false;
    }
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
    if (!configure(config) || WebPPictureInit(&picture) == 0) {
        m_failed = true;
        return false;
    }
    const QImage rgba = StraightAlpha::converted(frame, QImage::Format_RGBA8888);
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
    picture.use_argb = 1;
    picture.width = rgba.width();
    picture.height = rgba.height();
    bool ok =
        !rgba.isNull() && WebPPictureImportRGBA(&picture, rgba.constBits(), static_cast<int>(rgba.bytesPerLine())) != 0;
    ok = ok && WebPAnimEncoderAdd(m_encoder, &picture, m_timestampMs, &config) != 0;
    WebPPictureFree(&picture);
    if (!ok) {
        m_failed = true;
        return false;
    }
    const qint64 next = static_cast<qint64>(m_timestampMs) + std::max(0, delayMs);
    m_timestampMs = static_cast<int>(std::min<qint64>(next, std::numeric_limits<int>::max()));
    return true;
}

QByteArray WebpEncoder::finish()
{
    const bool usable = !m_finished && !m_failed && m_encoder != nullptr;
    m_finished = true;
    if (!usable)
        return {};
    QByteArray bytes;
    WebPData data;
    WebPDataInit(&data);
    if (WebPAnimEncoderAdd(m_encoder, nullptr, m_timestampMs, nullptr) != 0
        && WebPAnimEncoderAssemble(m_encoder, &data) != 0)
        bytes = QByteArray(reinterpret_cast<const char *>(data.bytes), static_cast<qsizetype>(data.size));
    // The animation encoder marks the file as having alpha only when a stored
    // rectangle has some; a transparent ground outside every rectangle needs the
    // mark as well, or viewers show that ground opaque.
    constexpr qsizetype kFlagsAt = 20;  // RIFF, size, WEBP, VP8X, chunk size
    constexpr char kAlphaFlag = 0x10;
    if (m_anyTransparency && bytes.size() > kFlagsAt && bytes.mid(12, 4) == "VP8X")
        bytes[kFlagsAt] = static_cast<char>(bytes.at(kFlagsAt) | kAlphaFlag);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(m_encoder);
    m_encoder = nullptr;
    return bytes;
}
