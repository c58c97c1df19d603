// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/apng_encoder.h"

#include "export/palette_reduction.h"
#include "export/pixel_bounds.h"
#include "runtime/png_writer.h"
#include "runtime/straight_alpha.h"

#include <QRect>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

using Frame = PngWriter::Frame;

// A frame's pixels as a viewer shows them: straight RGBA in one word each,
// every fully transparent pixel the same word.
using Pixels = std::vector<quint32>;

// Gathers frames of one size and writes them as an animated PNG in which each frame after the
// first stores just a rectangle around what changed. addFrame() keeps the pictures until finish(),
// since a palette has to be found for all of them together. finish() folds repeated frames, then
// compares each frame with two possible grounds: the picture before it, or that picture with the
// previous frame's rectangle cleared. choose() finds the rectangle and the way of blending for a
// ground, and stored() cuts out the pixels to write. One bad frame fails the whole animation.
constexpr quint32 kClear = 0;

// Read as the fourth byte in memory, as word() copied it, so the result does not depend on the
// machine's byte order.
inline uchar alphaOf(quint32 pixel)
{
    uchar bytes[4];
    std::memcpy(bytes, &pixel, 4);
    return bytes[3];
}

// Colour under zero alpha is dropped: (255, 0, 0, 0) and (0, 0, 0, 0) both become kClear and do
// not count as a change.
inline quint32 word(const uchar *rgba)
{
    quint32 pixel = 0;
    if (rgba[3] != 0)
        std::memcpy(&pixel, rgba, 4);
    return pixel;
}

// Takes Indexed8, looked up through a table of ready words, or four bytes a pixel in the order R,
// G, B, A; other formats would be misread.
Pixels pixelsOf(const QImage &frame)
{
    Pixels pixels(static_cast<size_t>(frame.width()) * static_cast<size_t>(frame.height()));
    const bool indexed = frame.format() == QImage::Format_Indexed8;
    std::vector<quint32> table;
    if (indexed) {
        for (const QRgb entry : frame.colorTable()) {
            const uchar rgba[4] = {uchar(qRed(entry)), uchar(qGreen(entry)), uchar(qBlue(entry)), uchar(qAlpha(entry))};
            table.push_back(word(rgba));
        }
    }
    for (int y = 0; y < frame.height(); ++y) {
        const uchar *line = frame.constScanLine(y);
        quint32 *out = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width());
        for (int x = 0; x < frame.width(); ++x)
            out[x] = indexed ? table[line[x]] : word(line + 4 * x);
    }
    return pixels;
}

// How one frame could be stored against what is shown under it.
struct Choice
{
    // In the coordinates of the whole picture, not of the stored part.
    QRect rect;
    bool over = false;
};

// Laying over works only if each changed pixel comes out exactly as wanted: the new pixel is
// opaque, or the ground there is clear. A half-transparent pixel over an opaque red one would mix
// with it, so a single such pixel makes the whole rectangle replace what is below.
Choice choose(const Pixels &base, const Pixels &frame, int width, int height)
{
    const auto at = [width](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(width) + size_t(x); };
    Choice choice;
    choice.rect = PixelBounds::of(width, height, [&](int x, int y) { return base[at(x, y)] != frame[at(x, y)]; });
    // Nothing differs, but the frame still has to carry its delay: one pixel laid over, which
    // stored() turns transparent, changes nothing on screen.
    if (choice.rect.isEmpty())
        return {QRect(0, 0, 1, 1), true};
    choice.over = true;
    for (int y = choice.rect.top(); y <= choice.rect.bottom() && choice.over; ++y) {
        for (int x = choice.rect.left(); x <= choice.rect.right(); ++x) {
            const quint32 was = base[at(x, y)];
            const quint32 now = frame[at(x, y)];
            if (was != now && alphaOf(now) != 255 && was != kClear) {
                choice.over = false;
                break;
            }
        }
    }
    return choice;
}

// What a frame stores: its rectangle of `source`, unchanged pixels written
// transparent when laid over.
QImage stored(const QImage &source, const Pixels &base, const Pixels &frame, const Choice &choice, int transparentIndex)
{
    // A copy of its own, so the writes below leave `source` as it was. When the rectangle replaces
    // its ground, unchanged pixels must keep their values, as transparent ones would punch holes.
    QImage part = source.copy(choice.rect);
    if (!choice.over || part.isNull())
        return part;
    const bool indexed = part.format() == QImage::Format_Indexed8;
    const int width = source.width();
    for (int y = 0; y < part.height(); ++y) {
        uchar *line = part.scanLine(y);
        for (int x = 0; x < part.width(); ++x) {
            // x and y count within the part, while `base` and `frame` cover the whole picture,
            // hence the rectangle's offset.
            const size_t i = static_cast<size_t>(y + choice.rect.top()) * static_cast<size_t>(width)
                + static_cast<size_t>(x + choice.rect.left());
            if (base[i] != frame[i])
                continue;
            if (indexed)
                line[x] = static_cast<uchar>(transparentIndex);
            else
                std::memset(line + 4 * x, 0, 4);
        }
    }
    return part;
}

}  // namespace

// Zero or fewer colours means no palette at all; 1 is raised to 2.
ApngEncoder::ApngEncoder(int loopCount, int colours)
    : m_loopCount(std::clamp(loopCount, 0, 65535))
    , m_colours(colours > 0 ? std::clamp(colours, 2, PaletteReduction::kMaxColours) : 0)
{
}

bool ApngEncoder::addFrame(const QImage &frame, int delayMs)
{
    if (m_finished || m_failed)
        return false;
    // The first frame accepted fixes the size for the rest. A refusal is final: the frames
    // gathered so far are dropped and finish() gives empty bytes.
    if (frame.isNull() || frame.width() > kSideLimit || frame.height() > kSideLimit
        || (m_size.isValid() && frame.size() != m_size)) {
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

QByteArray ApngEncoder::finish()
{
    const bool usable = !m_finished && !m_failed && !m_frames.isEmpty();
    // Set before any work, so that a second call, or an addFrame() after this, gets nothing even
    // if the encoding fails below.
    m_finished = true;
    const QList<AnimationFrame> given = std::exchange(m_frames, {});
    if (!usable)
        return {};
    try {
        QList<QImage> pictures;
        for (const AnimationFrame &frame : given)
            pictures.append(frame.image);
        QList<QRgb> palette;
        int transparentIndex = 0;
        if (m_colours > 0) {
            // The pictures are reduced together, and the first one's colour table is then written
            // as the palette for all of them.
            pictures = PaletteReduction::reducedTogether(pictures, m_colours);
            if (pictures.isEmpty())
                return {};
            palette = pictures.first().colorTable();
            for (qsizetype i = 0; i < palette.size(); ++i) {
                if (qAlpha(palette.at(i)) == 0) {
                    transparentIndex = int(i);
                    break;
                }
            }
        }
        const int width = m_size.width();
        const int height = m_size.height();

        // The frames as shown, a frame the same as the one before folded into its delay.
        QList<QImage> kept;
        std::vector<Pixels> shown;
        QList<int> delays;
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            Pixels pixels = pixelsOf(pictures.at(i));
            // Delays of 40, 40 and 40 with the first two pictures alike become 80 and 40. `shown`,
            // `kept` and `delays` grow together and share one index.
            if (!shown.empty() && pixels == shown.back()) {
                delays.back() += given.at(i).delayMs;
                continue;
            }
            shown.push_back(std::move(pixels));
            kept.append(pictures.at(i));
            delays.append(given.at(i).delayMs);
        }

        QList<Frame> frames;
        // The first frame is stored whole, as there is nothing under it to build on.
        frames.append(Frame{kept.first(), QPoint(0, 0), delays.first(), Frame::Dispose::None, Frame::Blend::Source});
        for (qsizetype i = 1; i < kept.size(); ++i) {
            const Pixels &before = shown[size_t(i - 1)];
            const Pixels &now = shown[size_t(i)];
            // Left as it was, or the frame before's rectangle cleared.
            const Choice kept_ = choose(before, now, width, height);
            // What would be on screen if the previous frame were disposed to the background: just
            // the rectangle it stored goes clear, and the rest of the picture stays.
            Pixels cleared = before;
            const QRect last(frames.back().offset, frames.back().picture.size());
            for (int y = last.top(); y <= last.bottom(); ++y)
                std::fill_n(cleared.begin() + qsizetype(y) * width + last.left(), last.width(), kClear);
            const Choice clearing = choose(cleared, now, width, height);
            // A 10 by 10 rectangle costs 200 laid over and 300 replacing. If clearing first allows
            // an 8 by 8 replacement, at 192, clearing wins over the 200; a tie leaves the picture
            // as it was.
            const auto cost = [](const Choice &choice) {
                // Pixels stored in place cost about twice those laid over.
                return qint64(choice.rect.width()) * choice.rect.height() * (choice.over ? 2 : 3);
            };
            const bool clear = cost(clearing) < cost(kept_);
            const Choice &choice = clear ? clearing : kept_;
            // Disposal belongs to the frame before, as it takes effect when that frame's time is
            // over. It can be set only now that the next frame's choice is known, and must be set
            // before the append below changes frames.back().
            frames.back().dispose = clear ? Frame::Dispose::Background : Frame::Dispose::None;
            // The ground passed here must be the one the choice was made against; with the other
            // one, pixels would be left transparent where the viewer shows something else.
            const QImage part = stored(kept.at(i), clear ? cleared : before, now, choice, transparentIndex);
            if (part.isNull())
                return {};
            frames.append(Frame{part, choice.rect.topLeft(), delays.at(i), Frame::Dispose::None,
                                choice.over ? Frame::Blend::Over : Frame::Blend::Source});
        }
        return PngWriter::encodeAnimation(m_size, frames, palette, m_loopCount);
    } catch (const std::bad_alloc &) {
        // Running out of memory gives empty bytes, the same answer as an encoder that has failed.
        return {};
    }
}
