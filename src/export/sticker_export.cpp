// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sticker_export.h"

#include "document/renderer.h"
#include "export/animation_frames.h"
#include "export/sticker_border.h"
#include "export/transparent_sticker.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using Fit = StickerProfile::Fit;

// The largest even number not over `limit` near `side`: rounded up to even
// when that still fits, otherwise down.
int evenSide(int side, int limit)
{
    // With a limit of 512, 301 becomes 302; with a limit of 511, 511 has no room to grow and
    // becomes 510.
    if (side % 2 == 0)
        return side;
    return side + 1 <= limit ? side + 1 : side - 1;
}

}  // namespace

// Draws every frame of the loop at canvas size and unites their bounds, so that one rectangle
// serves the whole animation and the cut does not shift between frames. This is costly, which is
// why render() and movingPlan() measure once and pass the rectangle on.
QRect StickerExport::contentOf(const Composition &composition)
{
    const qint64 loop = AnimationFrames::loopMs(composition);
    const int count = AnimationFrames::frameCountOf(loop);
    QRect content;
    for (int i = 0; i < count; ++i) {
        // Always drawn with the transparent profile, whatever profile the caller is using: on an
        // opaque ground the bounds could not tell content from background.
        const QImage drawn =
            canvas(composition, StickerProfile::transparentSticker(), qint64(i) * AnimationFrames::kFrameMs);
        content |= TransparentSticker::contentBounds(drawn);
    }
    return content.isEmpty() ? QRect(QPoint(0, 0), composition.canvasSize) : content;
}

int StickerExport::borderOf(const StickerProfile &profile, const Options &options)
{
    // The clamp comes after the choice, so it holds for the profile's own border as well as the
    // user's.
    return std::clamp(options.border.value_or(profile.border), 0, StickerProfile::kMaxBorder);
}

// Settles the output size first, then works back to the canvas rectangle that fills it, so the
// margin is simply canvas drawn beyond the content. Content of 100 x 50 under AtMost, in a 212 x
// 212 box with a border of 4, has room 12 and factor 2: the size is 212 x 112 and the source 106 x
// 56, 3 canvas units beyond the content on each side. An empty size means no layout.
StickerExport::Layout StickerExport::layout(const StickerProfile &profile, const QRect &content, int border,
                                            qreal scale)
{
    if (content.isEmpty() || profile.box.isEmpty() || !profile.cuts())
        return {};
    const int room = 2 * (border + kEdge);
    const QSize box = profile.box;
    // Kept at 1 or more so that the factor stays positive when the border uses up a small box.
    const qreal across = std::max<qreal>(1, box.width() - room);
    const qreal down = std::max<qreal>(1, box.height() - room);
    // The factor that fills the rule's space.
    qreal full = 0;
    QSize size;
    switch (profile.fit) {
    // The box's width sets the longer side, whichever way the content lies. The other side is
    // worked out without `scale`, so a smaller scale shrinks the content inside an unchanged
    // picture.
    case Fit::LongerSide: {
        full = across / std::max(content.width(), content.height());
        const int other = static_cast<int>(std::ceil(std::min(content.width(), content.height()) * full)) + room;
        const int side = box.width();
        size = content.width() >= content.height() ? QSize(side, std::min(side, other))
                                                   : QSize(std::min(side, other), side);
        break;
    }
    case Fit::Exact:
        // The tighter direction decides the factor; what is left over in the other becomes extra
        // margin.
        full = std::min(across / content.width(), down / content.height());
        size = box;
        break;
    case Fit::AtMost:
        full = std::min(across / content.width(), down / content.height());
        // Only the content is scaled, not the room for the border: at scale 0.5 the 212 x 112
        // example becomes 112 x 62.
        size = QSize(std::min(box.width(), static_cast<int>(std::ceil(content.width() * full * scale)) + room),
                     std::min(box.height(), static_cast<int>(std::ceil(content.height() * full * scale)) + room));
        break;
    case Fit::SizeBoxes:
    case Fit::SizeBoxesCut:
        return {};
    }
    if (profile.evenSides)
        size = QSize(evenSide(size.width(), box.width()), evenSide(size.height(), box.height()));
    // Derived from the final size, after rounding to even and capping to the box. Both directions
    // share one factor, so a pixel added or removed there changes the margin and never stretches
    // the picture.
    const qreal factor = full * scale;
    const QSizeF drawn(size.width() / factor, size.height() / factor);
    // Taken in floating point because QRect::center() rounds to whole pixels, which would put
    // content of some sizes off centre.
    const QPointF centre = QRectF(content).center();
    return {QRectF(centre - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), size};
}

QImage StickerExport::cutPicture(const Composition &composition, const StickerProfile &profile, const QRect &content,
                                 int border, const QColor &borderColour, qreal scale, qint64 timeMs)
{
    const Layout place = layout(profile, content, border, scale);
    if (place.size.isEmpty())
        return {};
    const bool transparent = profile.ground == StickerProfile::Ground::Transparent;
    // Without a border nothing needs the sticker's alpha, so the renderer can lay the ground
    // itself.
    if (border == 0)
        return Renderer::renderAt(composition, place.source, place.size,
                                  transparent ? QColor(Qt::transparent) : composition.ground, timeMs);
    // The border follows the alpha, so the picture must be drawn on transparency even for an
    // opaque profile; with the ground already in it, the outline would go round the whole
    // rectangle.
    QImage picture = Renderer::renderAt(composition, place.source, place.size, Qt::transparent, timeMs);
    picture = StickerBorder::drawn(picture, border, borderColour);
    if (transparent || picture.isNull())
        return picture;
    // The ground goes in last, beneath sticker and border together.
    QImage flat(picture.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(composition.ground);
    QPainter painter(&flat);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    return flat;
}

QImage StickerExport::canvas(const Composition &composition, const StickerProfile &profile, qint64 timeMs)
{
    const bool transparent = profile.ground == StickerProfile::Ground::Transparent;
    return Renderer::render(composition, composition.canvasSize,
                            transparent ? QColor(Qt::transparent) : composition.ground, timeMs);
}

QImage StickerExport::picture(const Composition &composition, const StickerProfile &profile, qint64 timeMs,
                              const Options &options)
{
    // The size-box rules work from the whole canvas and take no border from the options. The
    // others cut to the content, which is measured again on each call.
    switch (profile.fit) {
    case Fit::SizeBoxes: {
        const QSize size = Renderer::outputPixels(composition);
        if (size.isEmpty())
            return {};
        return Renderer::render(composition, size, composition.ground, timeMs);
    }
    case Fit::SizeBoxesCut:
        return TransparentSticker::sizedSticker(canvas(composition, profile, timeMs), composition.outputSize);
    case Fit::LongerSide:
    case Fit::Exact:
    case Fit::AtMost:
        break;
    }
    return cutPicture(composition, profile, contentOf(composition), borderOf(profile, options),
                      options.borderColour.value_or(profile.borderColour), 1, timeMs);
}

StickerExport::Result StickerExport::render(const Composition &composition, const StickerProfile &profile,
                                            Encoder::Format format, const Options &options)
{
    Result result;
    // Tested before allows(), so a format the profile takes for moving stickers does not have to
    // pass the check for still ones.
    if (Renderer::moves(composition) && profile.movesAs(format))
        return renderMoving(composition, profile.forMoving(),
                            format == Encoder::Format::Png ? Encoder::Format::Apng : format, options);
    if (!profile.allows(format))
        return result;
    const int border = borderOf(profile, options);
    const QColor borderColour = options.borderColour.value_or(profile.borderColour);
    // Measured once, outside the lambda, because the budget search may ask for the picture at
    // several scales.
    const QRect content = profile.cuts() ? contentOf(composition) : QRect();
    // The scale affects cutting profiles only; for the others picture() gives the same size at any
    // scale.
    const auto draw = [&](qreal scale, qint64 timeMs) {
        return profile.cuts() ? cutPicture(composition, profile, content, border, borderColour, scale, timeMs)
                              : picture(composition, profile, timeMs, options);
    };

    if (profile.byteLimit <= 0) {
        // No budget: the file exactly as the program has always written it.
        const QImage still = draw(1, 0);
        result.bytes = still.isNull() ? QByteArray() : Encoder::encode(format, {AnimationFrame{still, 0}});
        result.outcome.bytes = result.bytes;
        // With no limit to meet, fitting only means that some bytes were made.
        result.outcome.fits = !result.bytes.isEmpty();
        result.outcome.format = format;
        result.outcome.encodes = 1;
        result.outcome.size = still.size();
        result.outcome.firstBytes = result.bytes.size();
        result.report = ByteBudget::report(result.outcome);
        return result;
    }
    result.outcome = ByteBudget::fit(format, profile.byteLimit, [&](qreal scale) { return draw(scale, 0); });
    result.bytes = result.outcome.bytes;
    result.report = ByteBudget::report(result.outcome);
    return result;
}

StickerExport::Timing StickerExport::timing(const Composition &composition, qint64 maxMs, TooLong tooLong)
{
    const qint64 loop = AnimationFrames::loopMs(composition);
    // With no limit, or a loop within it, output time and composition time are the same and the
    // note stays empty.
    if (maxMs <= 0 || loop <= maxMs)
        return {loop, loop, {}};
    const auto seconds = [](qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 2); };
    if (tooLong == TooLong::Cut) {
        // Every moment within the limit at which some motion or moving
        // picture starts again; of them the one where the most do, the latest
        // of those.
        QList<qint64> periods;
        // Equal periods are kept as separate entries, so a moment at which two items restart
        // together counts for both.
        for (const Composition::Item &item : composition.items) {
            if (item.motion.moves() && item.motion.periodMs > 0)
                periods.append(item.motion.periodMs);
            if (item.isPicture() && composition.frames) {
                const qint64 duration = composition.frames->durationMs(item.bytes);
                if (duration > 0)
                    periods.append(duration);
            }
        }
        // Only multiples of the periods are tried, since nothing restarts at other moments.
        // Periods of 400, 600 and 700 ms within 1500 ms give 1200: two of them restart there,
        // against one at 1400. On equal counts the later moment wins.
        qint64 best = 0;
        int bestCount = 0;
        for (const qint64 period : periods) {
            for (qint64 at = period; at <= maxMs; at += period) {
                const auto count = int(
                    std::count_if(periods.cbegin(), periods.cend(), [at](qint64 other) { return at % other == 0; }));
                if (count > bestCount || (count == bestCount && at > best)) {
                    best = at;
                    bestCount = count;
                }
            }
        }
        // Both times are equal, so the part that is kept plays at its own speed. When not even one
        // period fits, best is still 0 and the loop is sped up below instead.
        if (best > 0)
            return {best, best, QStringLiteral("一圈 %1 秒太长，截成 %2 秒").arg(seconds(loop), seconds(best))};
    }
    // The whole loop is squeezed into the limit: drawMoving() maps output moments back by sourceMs
    // / durationMs.
    return {maxMs, loop, QStringLiteral("一圈 %1 秒太长，加快到 %2 秒放完").arg(seconds(loop), seconds(maxMs))};
}

QList<qint64> StickerExport::frameTimes(qint64 durationMs, int framesPerSecond, int minFrames, int maxFrames)
{
    QList<qint64> times;
    if (durationMs <= 0 || framesPerSecond <= 0)
        return {0};
    // Rounded up so that a last partial interval gets its frame: 1010 ms at 10 frames per second
    // is 11 frames, the last starting at 1000 and lasting 10 ms.
    const qint64 count = (durationMs * framesPerSecond + 999) / 1000;
    const qint64 least = std::max(1, minFrames);
    const qint64 most = maxFrames > 0 ? maxFrames : count;
    if (count >= least && count <= most) {
        for (qint64 i = 0; i < count; ++i)
            times.append(i * 1000 / framesPerSecond);
        return times;
    }
    // Outside the limits the frame rate gives way and the frames are spread evenly: 1000 ms at 30
    // per second with at most 20 frames puts one every 50 ms. The inner max keeps the clamp's
    // bounds in order, so the minimum wins if the two limits conflict.
    const qint64 frames = std::clamp(count, least, std::max(least, most));
    for (qint64 i = 0; i < frames; ++i)
        times.append(i * durationMs / frames);
    return times;
}

StickerExport::MovingPlan StickerExport::movingPlan(const Composition &composition, const StickerProfile &profile,
                                                    const Options &options)
{
    MovingPlan plan;
    // Timing, cut and border do not depend on scale or rate, so one plan serves every attempt of
    // the budget search and each attempt shows the same stretch of the loop.
    plan.timing = timing(composition, profile.moving.maxMs, options.tooLong.value_or(TooLong::Cut));
    plan.content = profile.cuts() ? contentOf(composition) : QRect();
    plan.border = borderOf(profile, options);
    plan.borderColour = options.borderColour.value_or(profile.borderColour);
    return plan;
}

QList<AnimationFrame> StickerExport::drawMoving(const Composition &composition, const StickerProfile &profile,
                                                const MovingPlan &plan, const Options &options, qreal scale, int rate)
{
    QList<AnimationFrame> frames;
    const qint64 duration = plan.timing.durationMs;
    const QList<qint64> times = frameTimes(duration, rate, profile.moving.minFrames, profile.moving.maxFrames);
    for (qsizetype i = 0; i < times.size(); ++i) {
        const qint64 at = times.at(i);
        const qint64 end = i + 1 < times.size() ? times.at(i + 1) : duration;
        // Turns the output moment into the composition's: with a 6000 ms loop played in 3000 ms,
        // the frame at 500 shows moment 1000.
        const qint64 source = duration > 0 ? at * plan.timing.sourceMs / duration : 0;
        const QImage frame = profile.cuts()
            ? cutPicture(composition, profile, plan.content, plan.border, plan.borderColour, scale, source)
            : picture(composition, profile, source, options);
        // One frame that cannot be drawn discards the whole list, so a caller never gets an
        // animation with a gap.
        if (frame.isNull())
            return {};
        // Each delay is the distance to the next moment, so rounding does not add up and the
        // delays sum to the duration: at 30 per second the moments 0, 33, 66 and 100 give 33, 33
        // and 34 ms.
        frames.append(AnimationFrame{frame, int(std::max<qint64>(0, end - at))});
    }
    return frames;
}

QList<AnimationFrame> StickerExport::movingFrames(const Composition &given, const StickerProfile &profile,
                                                  const Options &options)
{
    // A copy, so that putting in a separate frame store leaves the caller's composition as it was.
    Composition composition = given;
    if (composition.frames)
        composition.frames = composition.frames->separateStore();
    return drawMoving(composition, profile, movingPlan(composition, profile, options), options, 1,
                      profile.framesPerSecond);
}

StickerExport::Result StickerExport::renderMoving(const Composition &given, const StickerProfile &profile,
                                                  Encoder::Format format, const Options &options)
{
    Result result;
    // The animated pictures decode in order from a store of this export's own.
    Composition composition = given;
    if (composition.frames)
        composition.frames = composition.frames->separateStore();
    const StickerProfile::Moving &moving = profile.moving;
    const MovingPlan plan = movingPlan(composition, profile, options);
    const qint64 duration = plan.timing.durationMs;
    // As many whole plays as the time limit holds, at least one and at most maxLoops: 4000 ms with
    // a 1500 ms loop gives 2. It is 0 when the profile sets no loop limit or the duration is 0.
    const int loops =
        moving.maxLoops > 0 && duration > 0 ? int(std::clamp<qint64>(moving.maxMs / duration, 1, moving.maxLoops)) : 0;
    // The profile's own rate comes first, followed by the lower ones the search may fall back on.
    QList<int> rates{profile.framesPerSecond};
    rates += ByteBudget::lowerRates(profile.framesPerSecond, duration, moving.minFrames);
    // The frames are drawn afresh from the composition for each scale and rate asked for, not
    // resampled from an earlier attempt.
    result.outcome = ByteBudget::fitMoving(format, moving.byteLimit, rates, loops, [&](qreal scale, int rate) {
        return drawMoving(composition, profile, plan, options, scale, rate);
    });
    result.outcome.durationMs = duration;
    result.outcome.timing = plan.timing.note;
    result.bytes = result.outcome.bytes;
    result.frames = result.outcome.frames;
    result.report = ByteBudget::report(result.outcome);
    return result;
}
