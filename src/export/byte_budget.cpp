// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/byte_budget.h"

#include "export/apng_encoder.h"
#include "export/palette_reduction.h"
#include "export/webm_encoder.h"
#include "export/webp_encoder.h"
#include "runtime/png_writer.h"
#include "runtime/straight_alpha.h"

#include <QBuffer>
#include <QImageWriter>

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using Format = Encoder::Format;

// Method 4 of libwebp's 0-6, its own default: a still sticker is encoded a few times at most.
constexpr int kWebpMethod = 4;
// Each size step shrinks the content by at least this much, at most by half.
constexpr qreal kLeastShrink = 0.95;

QByteArray webp(const QImage &picture, int quality)
{
    WebPConfig config;
    WebPPicture input;
    if (WebPConfigInit(&config) == 0 || WebPPictureInit(&input) == 0)
        return {};
    config.quality = static_cast<float>(std::clamp(quality, 0, 100));
    config.method = kWebpMethod;
    config.alpha_quality = 100;
    if (WebPValidateConfig(&config) == 0)
        return {};
    const QImage rgba = StraightAlpha::converted(picture, QImage::Format_RGBA8888);
    if (rgba.isNull())
        return {};
    input.use_argb = 1;
    input.width = rgba.width();
    input.height = rgba.height();
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    input.writer = WebPMemoryWrite;
    input.custom_ptr = &writer;
    const bool ok = WebPPictureImportRGBA(&input, rgba.constBits(), static_cast<int>(rgba.bytesPerLine())) != 0
        && WebPEncode(&config, &input) != 0;
    QByteArray bytes =
        ok ? QByteArray(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size)) : QByteArray();
    WebPPictureFree(&input);
    WebPMemoryWriterClear(&writer);
    return bytes;
}

QByteArray jpeg(const QImage &picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32)))
        return {};
    return bytes;
}

// One knob of the search: its settings from floor to top, where on the
// model's axis each lies (the bytes' logarithm is about linear in it), the
// model's slope before any file is measured, and how close two settings may
// be before the search stops between them.
struct Knob
{
    int floor = 0;
    int top = 0;
    double (*axis)(int) = nullptr;
    int (*setting)(double) = nullptr;
    double slope = 0;  // the bytes' logarithm per step of the axis, as stickers have it
    bool (*closeEnough)(int below, int above) = nullptr;
};

// A sticker's WebP or JPEG loses about a quarter of its bytes for each ten
// steps of quality near the top; its PNG about a seventh for each halving of
// its colours.
const Knob kQuality{0,
                    ByteBudget::kTopQuality,
                    [](int q) { return double(q); },
                    [](double x) { return int(std::floor(x)); },
                    0.0288,
                    [](int below, int above) { return above - below <= 2; }};
const Knob kColours{ByteBudget::kColourFloor,
                    PaletteReduction::kMaxColours,
                    [](int c) { return std::log2(double(c)); },
                    [](double x) { return int(std::floor(std::exp2(x))); },
                    0.1625,
                    [](int below, int above) { return above - below <= std::max(4, below / 4); }};

struct Trial
{
    int setting = 0;
    QByteArray bytes;
};

class Search
{
public:
    Search(Format format, qint64 limit)
        : m_format(format)
        , m_limit(limit)
    {
    }

    int encodes() const { return m_encodes; }
    void counted() { ++m_encodes; }

    QByteArray encode(const QImage &picture, int quality, int colours)
    {
        ++m_encodes;
        return ByteBudget::encode(picture, m_format, quality, colours);
    }

    bool fits(const QByteArray &bytes) const { return !bytes.isEmpty() && (m_limit <= 0 || bytes.size() < m_limit); }

    // The highest setting of the knob whose file fits, `over` being the top's
    // file, which does not; none when even the floor does not (`smallest`
    // then holds the smallest file made).
    std::optional<Trial> knob(const Knob &knob, const Trial &over, Trial &smallest,
                              const std::function<QByteArray(int)> &encodeAt)
    {
        // The first guesses aim a little under the limit, so that they likely
        // fit; between a file that fits and one that does not, the limit itself.
        const double aim = std::log(double(m_limit) * ByteBudget::kAim);
        const double edge = std::log(double(m_limit) - 1);
        std::optional<Trial> below;
        Trial above = over;
        Trial nearer = over;  // the other file the line through `above` is drawn with, when there is one
        bool haveNearer = false;
        int sameSide = 0;  // how often in a row the same end moved
        bool lastBelow = false;
        smallest = over;
        for (;;) {
            const int low = below ? below->setting : knob.floor;
            if (below && knob.closeEnough(below->setting, above.setting))
                return below;
            const double xa = knob.axis(above.setting);
            const double ya = std::log(double(above.bytes.size()));
            double guess = 0;
            if (below) {
                const double xb = knob.axis(below->setting);
                const double yb = std::log(double(below->bytes.size()));
                // The line through the two nearest files; halfway when one end
                // keeps moving (the bytes bend, and the line keeps falling short).
                guess = sameSide >= 2 || ya <= yb ? (xa + xb) / 2 : xb + (edge - yb) * (xa - xb) / (ya - yb);
            } else if (haveNearer && nearer.bytes.size() > above.bytes.size()) {
                const double xn = knob.axis(nearer.setting);
                const double yn = std::log(double(nearer.bytes.size()));
                guess = xa - (ya - aim) * (xn - xa) / (yn - ya);
            } else {
                guess = xa - (ya - aim) / knob.slope;
            }
            int setting = knob.setting(guess);
            setting = std::clamp(setting, below ? low + 1 : knob.floor, above.setting - 1);
            Trial trial{setting, encodeAt(setting)};
            if (trial.bytes.isEmpty())
                return below;
            if (trial.bytes.size() < smallest.bytes.size())
                smallest = trial;
            const bool fitsNow = fits(trial.bytes);
            sameSide = fitsNow == lastBelow ? sameSide + 1 : 1;
            lastBelow = fitsNow;
            if (fitsNow) {
                below = std::move(trial);
            } else {
                if (setting == knob.floor)
                    return std::nullopt;
                nearer = above;
                haveNearer = true;
                above = std::move(trial);
            }
        }
    }

private:
    Format m_format;
    qint64 m_limit;
    int m_encodes = 0;
};

}  // namespace

QByteArray ByteBudget::encode(const QImage &picture, Encoder::Format format, int quality, int colours)
{
    if (picture.isNull())
        return {};
    switch (format) {
    case Format::WebP:
        return webp(picture, quality);
    case Format::Jpeg:
        return jpeg(picture, quality);
    case Format::Png:
        if (colours > 0) {
            const QImage reduced = PaletteReduction::reduced(picture, colours);
            return reduced.isNull() ? QByteArray() : PngWriter::encode(reduced);
        }
        return PngWriter::encode(picture);
    case Format::Gif:
    case Format::Apng:
    case Format::Webm:
        return Encoder::encode(format, {AnimationFrame{picture, 0}});
    }
    return {};
}

QByteArray ByteBudget::encodeMoving(const QList<AnimationFrame> &frames, Encoder::Format format, int quality,
                                    int colours, int loops)
{
    std::unique_ptr<Encoder> encoder;
    switch (format) {
    case Format::Webm:
        encoder = std::make_unique<WebmEncoder>(quality);
        break;
    case Format::WebP:
        // The platforms' moving WebP (WhatsApp's) wants its first frame whole;
        // method 3 packs a sticker under its budget at a higher quality than
        // the program's own animations' 2, in less time than img2webp's 4
        // (bench_moving_sticker).
        encoder = std::make_unique<WebpEncoder>(loops, static_cast<float>(quality), true, 3);
        break;
    case Format::Apng:
        encoder = std::make_unique<ApngEncoder>(loops, colours);
        break;
    case Format::Gif:
    case Format::Png:
    case Format::Jpeg:
        encoder = Encoder::create(format, loops);
        break;
    }
    if (encoder == nullptr || frames.isEmpty())
        return {};
    for (const AnimationFrame &frame : frames) {
        if (!encoder->addFrame(frame.image, frame.delayMs))
            return {};
    }
    return encoder->finish();
}

QList<int> ByteBudget::lowerRates(int rate, qint64 durationMs, int minFrames)
{
    QList<int> rates;
    for (const int lower : {24, 20, 15, 12, 10, 8}) {
        if (lower < rate && (durationMs <= 0 || (durationMs * lower + 999) / 1000 >= minFrames))
            rates.append(lower);
    }
    return rates;
}

ByteBudget::Outcome ByteBudget::fitMoving(Encoder::Format format, qint64 limit, const QList<int> &rates, int loops,
                                          const DrawFrames &draw)
{
    Outcome outcome;
    outcome.format = format;
    outcome.limit = limit;
    if (rates.isEmpty())
        return outcome;
    outcome.firstFramesPerSecond = rates.first();
    Search search(format, limit);
    const bool lossy = format == Format::WebP || format == Format::Webm;
    const int topQuality = format == Format::Webm ? kWebmTopQuality : lossy ? kTopQuality : -1;
    Knob quality = kQuality;
    quality.top = topQuality;
    quality.floor = format == Format::Webm ? kWebmFloor : kWebpFloor;
    // VP9's bytes fall faster with its quality than WebP's, and its 64
    // levels are coarser than the quality's steps: the search ends between
    // two neighbouring levels.
    if (format == Format::Webm) {
        quality.slope = 0.045;
        quality.closeEnough = [](int below, int above) {
            return WebmEncoder::levelOf(below) - WebmEncoder::levelOf(above) <= 1;
        };
    }

    qreal scale = 1;
    qsizetype rate = 0;
    qint64 lastTopBytes = 0;
    double lastPixels = 1;
    for (;;) {
        const QList<AnimationFrame> frames = draw(scale, rates.at(rate));
        if (frames.isEmpty())
            break;
        const auto encodeAt = [&](int q, int colours) {
            search.counted();
            return encodeMoving(frames, format, q, colours, loops);
        };
        const auto done = [&](const QByteArray &bytes, int q, int colours) {
            outcome.bytes = bytes;
            outcome.fits = true;
            outcome.quality = q;
            outcome.colours = colours;
            outcome.scale = scale;
            outcome.size = frames.first().image.size();
            outcome.frames = int(frames.size());
            outcome.framesPerSecond = rates.at(rate);
            outcome.encodes = search.encodes();
            return outcome;
        };
        // An APNG in full colour far over the limit at the last rate or size
        // is not encoded again: its palette is where the search starts.
        const double pixels = double(frames.size()) * frames.first().image.width() * frames.first().image.height();
        const bool hopeless = format == Format::Apng && limit > 0 && lastTopBytes > 0
            && double(lastTopBytes) * pixels / lastPixels > 4.0 * double(limit);
        QByteArray top;
        if (!hopeless) {
            top = encodeAt(topQuality, 0);
            if (top.isEmpty())
                break;
            lastTopBytes = top.size();
            lastPixels = pixels;
            if (outcome.firstBytes == 0)
                outcome.firstBytes = top.size();
            if (search.fits(top))
                return done(top, topQuality, 0);
        }

        Trial smallest;
        if (lossy) {
            const auto at = [&](int q) { return encodeAt(q, 0); };
            if (const std::optional<Trial> found = search.knob(quality, Trial{topQuality, top}, smallest, at))
                return done(found->bytes, found->setting, 0);
        } else if (format == Format::Apng) {
            const QByteArray full = encodeAt(-1, PaletteReduction::kMaxColours);
            if (full.isEmpty())
                break;
            if (search.fits(full))
                return done(full, -1, PaletteReduction::kMaxColours);
            const auto at = [&](int c) { return encodeAt(-1, c); };
            if (const std::optional<Trial> found =
                    search.knob(kColours, Trial{PaletteReduction::kMaxColours, full}, smallest, at))
                return done(found->bytes, -1, found->setting);
        } else {
            smallest = {0, top};
        }
        const qint64 least = smallest.bytes.isEmpty() ? top.size() : smallest.bytes.size();
        if (least == 0)
            break;
        outcome.smallestBytes = outcome.smallestBytes == 0 ? least : std::min<qint64>(outcome.smallestBytes, least);
        if (limit <= 0)
            break;
        // The bytes go about with the frames: the highest lower rate the
        // overshoot asks for, or the lowest there is.
        if (rate + 1 < rates.size()) {
            const double wanted = rates.at(rate) * double(limit) * kAim / double(least);
            qsizetype next = rate + 1;
            while (next + 1 < rates.size() && rates.at(next) > wanted)
                ++next;
            rate = next;
            continue;
        }
        if (scale <= kMinScale)
            break;
        const qreal shrink = std::clamp<qreal>(std::sqrt(double(limit) * kAim / double(least)), 0.5, kLeastShrink);
        scale = std::max<qreal>(kMinScale, scale * shrink);
    }
    outcome.encodes = search.encodes();
    outcome.bytes.clear();
    outcome.fits = false;
    return outcome;
}

ByteBudget::Outcome ByteBudget::fit(Encoder::Format format, qint64 limit, const Draw &draw)
{
    Outcome outcome;
    outcome.format = format;
    outcome.limit = limit;
    Search search(format, limit);
    const bool lossy = format == Format::WebP || format == Format::Jpeg;
    const int topQuality = lossy ? kTopQuality : -1;
    Knob quality = kQuality;
    quality.floor = format == Format::WebP ? kWebpFloor : kJpegFloor;

    qreal scale = 1;
    for (;;) {
        const QImage picture = draw(scale);
        if (picture.isNull())
            break;
        const auto done = [&](const QByteArray &bytes, int q, int colours) {
            outcome.bytes = bytes;
            outcome.fits = true;
            outcome.quality = q;
            outcome.colours = colours;
            outcome.scale = scale;
            outcome.size = picture.size();
            outcome.encodes = search.encodes();
            return outcome;
        };
        const QByteArray top = search.encode(picture, topQuality, 0);
        if (top.isEmpty())
            break;
        if (outcome.firstBytes == 0)
            outcome.firstBytes = top.size();
        if (search.fits(top))
            return done(top, topQuality, 0);

        Trial smallest;
        if (lossy) {
            const auto at = [&](int q) { return search.encode(picture, q, 0); };
            if (const std::optional<Trial> found = search.knob(quality, Trial{topQuality, top}, smallest, at))
                return done(found->bytes, found->setting, 0);
        } else if (format == Format::Png) {
            // A palette of all 256 colours first: most stickers show no change.
            const QByteArray full = search.encode(picture, -1, PaletteReduction::kMaxColours);
            if (search.fits(full))
                return done(full, -1, PaletteReduction::kMaxColours);
            const auto at = [&](int c) { return search.encode(picture, -1, c); };
            if (const std::optional<Trial> found =
                    search.knob(kColours, Trial{PaletteReduction::kMaxColours, full}, smallest, at))
                return done(found->bytes, -1, found->setting);
        } else {
            smallest = {0, top};
        }
        const qint64 least = smallest.bytes.isEmpty() ? top.size() : smallest.bytes.size();
        outcome.smallestBytes = outcome.smallestBytes == 0 ? least : std::min<qint64>(outcome.smallestBytes, least);
        if (limit <= 0 || scale <= kMinScale)
            break;
        // The bytes go about with the pixels drawn, so with the square of the scale.
        const qreal shrink = std::clamp<qreal>(std::sqrt(double(limit) * kAim / double(least)), 0.5, kLeastShrink);
        scale = std::max<qreal>(kMinScale, scale * shrink);
    }
    outcome.encodes = search.encodes();
    outcome.bytes.clear();
    outcome.fits = false;
    return outcome;
}

QStringList ByteBudget::changes(const Outcome &outcome)
{
    QStringList changes;
    if (!outcome.timing.isEmpty())
        changes << outcome.timing;
    const int top = outcome.format == Format::Webm ? kWebmTopQuality : kTopQuality;
    if (outcome.quality >= 0 && outcome.quality != top)
        changes << QStringLiteral("质量 %1 → %2").arg(top).arg(outcome.quality);
    if (outcome.colours > 0)
        changes << QStringLiteral("颜色 全彩 → %1 色").arg(outcome.colours);
    if (outcome.framesPerSecond > 0 && outcome.framesPerSecond < outcome.firstFramesPerSecond)
        changes << QStringLiteral("帧率 %1 → %2").arg(outcome.firstFramesPerSecond).arg(outcome.framesPerSecond);
    if (outcome.scale < 1)
        changes << QStringLiteral("画面缩小到 %1%").arg(qRound(outcome.scale * 100));
    return changes;
}

QString ByteBudget::report(const Outcome &outcome)
{
    const auto kb = [](qint64 bytes) {
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    };
    const QString limit = outcome.limit > 0 ? kb(outcome.limit) : QString();
    if (!outcome.fits) {
        if (outcome.limit <= 0 || outcome.smallestBytes == 0)
            return QStringLiteral("没能编码出图片");
        return QStringLiteral("压到最小也有 %1，超过了 %2 的上限，没有写文件（试了 %3 次）")
            .arg(kb(outcome.smallestBytes), limit)
            .arg(outcome.encodes);
    }
    const QStringList changes = ByteBudget::changes(outcome);
    QString text =
        QStringLiteral("%1×%2，%3").arg(outcome.size.width()).arg(outcome.size.height()).arg(kb(outcome.bytes.size()));
    if (outcome.frames > 1)
        text =
            QStringLiteral("%1 帧动图，%2 秒，").arg(outcome.frames).arg(double(outcome.durationMs) / 1000.0, 0, 'f', 2)
            + text;
    if (outcome.limit > 0)
        text += QStringLiteral("（上限 %1）").arg(limit);
    if (changes.isEmpty())
        return text + QStringLiteral("，不用改");
    return text + QStringLiteral("，原来 %1，").arg(kb(outcome.firstBytes)) + changes.join(QStringLiteral("，"))
        + QStringLiteral("（编码 %1 次）").arg(outcome.encodes);
}
