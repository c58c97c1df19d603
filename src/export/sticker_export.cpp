// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sticker_export.h"

#include "document/renderer.h"
#include "export/animation_frames.h"
#include "export/sticker_border.h"
#include "export/transparent_sticker.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using Fit = StickerProfile::Fit;

// The largest even number not over `limit` near `side`: rounded up to even
// when that still fits, otherwise down.
int evenSide(int side, int limit)
{
    if (side % 2 == 0)
        return side;
    return side + 1 <= limit ? side + 1 : side - 1;
}

}  // namespace

QRect StickerExport::contentOf(const Composition &composition)
{
    const qint64 loop = AnimationFrames::loopMs(composition);
    const int count = AnimationFrames::frameCountOf(loop);
    QRect content;
    for (int i = 0; i < count; ++i) {
        const QImage drawn =
            canvas(composition, StickerProfile::transparentSticker(), qint64(i) * AnimationFrames::kFrameMs);
        content |= TransparentSticker::contentBounds(drawn);
    }
    return content.isEmpty() ? QRect(QPoint(0, 0), composition.canvasSize) : content;
}

int StickerExport::borderOf(const StickerProfile &profile, const Options &options)
{
    return std::clamp(options.border.value_or(profile.border), 0, StickerProfile::kMaxBorder);
}

StickerExport::Layout StickerExport::layout(const StickerProfile &profile, const QRect &content, int border,
                                            qreal scale)
{
    if (content.isEmpty() || profile.box.isEmpty() || !profile.cuts())
        return {};
    const int room = 2 * (border + kEdge);
    const QSize box = profile.box;
    const qreal across = std::max<qreal>(1, box.width() - room);
    const qreal down = std::max<qreal>(1, box.height() - room);
    // The factor that fills the rule's space.
    qreal full = 0;
    QSize size;
    switch (profile.fit) {
    case Fit::LongerSide: {
        full = across / std::max(content.width(), content.height());
        const int other = static_cast<int>(std::ceil(std::min(content.width(), content.height()) * full)) + room;
        const int side = box.width();
        size = content.width() >= content.height() ? QSize(side, std::min(side, other))
                                                   : QSize(std::min(side, other), side);
        break;
    }
    case Fit::Exact:
        full = std::min(across / content.width(), down / content.height());
        size = box;
        break;
    case Fit::AtMost:
        full = std::min(across / content.width(), down / content.height());
        size = QSize(std::min(box.width(), static_cast<int>(std::ceil(content.width() * full * scale)) + room),
                     std::min(box.height(), static_cast<int>(std::ceil(content.height() * full * scale)) + room));
        break;
    case Fit::SizeBoxes:
    case Fit::SizeBoxesCut:
        return {};
    }
    if (profile.evenSides)
        size = QSize(evenSide(size.width(), box.width()), evenSide(size.height(), box.height()));
    const qreal factor = full * scale;
    const QSizeF drawn(size.width() / factor, size.height() / factor);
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
    if (border == 0)
        return Renderer::renderAt(composition, place.source, place.size,
                                  transparent ? QColor(Qt::transparent) : composition.ground, timeMs);
    QImage picture = Renderer::renderAt(composition, place.source, place.size, Qt::transparent, timeMs);
    picture = StickerBorder::drawn(picture, border, borderColour);
    if (transparent || picture.isNull())
        return picture;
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
    if (!profile.allows(format))
        return result;
    const int border = borderOf(profile, options);
    const QColor borderColour = options.borderColour.value_or(profile.borderColour);
    const QRect content = profile.cuts() ? contentOf(composition) : QRect();
    const auto draw = [&](qreal scale, qint64 timeMs) {
        return profile.cuts() ? cutPicture(composition, profile, content, border, borderColour, scale, timeMs)
                              : picture(composition, profile, timeMs, options);
    };

    const bool animate = profile.framesPerSecond > 0 && format == Encoder::Format::Gif && Renderer::moves(composition);
    if (animate) {
        // One loop at the program's frame rate, every frame cut alike.
        const qint64 loop = AnimationFrames::loopMs(composition);
        const int count = AnimationFrames::frameCountOf(loop);
        const std::unique_ptr<Encoder> encoder = Encoder::create(format, 0);
        for (int i = 0; encoder != nullptr && i < count; ++i) {
            const QImage frame = draw(1, qint64(i) * AnimationFrames::kFrameMs);
            if (!encoder->addFrame(frame, AnimationFrames::delayOf(loop, i)))
                return result;
        }
        result.bytes = encoder != nullptr ? encoder->finish() : QByteArray();
        result.frames = count;
        if (profile.byteLimit > 0 && result.bytes.size() >= profile.byteLimit)
            result.bytes.clear();
        result.outcome.bytes = result.bytes;
        result.outcome.fits = !result.bytes.isEmpty();
        result.outcome.format = format;
        result.outcome.encodes = 1;
        result.outcome.limit = profile.byteLimit;
        if (!result.bytes.isEmpty())
            result.report = QStringLiteral("%1 帧动图，%2 KB")
                                .arg(count)
                                .arg(QString::number(double(result.bytes.size()) / 1024.0, 'f', 1));
        return result;
    }

    if (profile.byteLimit <= 0) {
        // No budget: the file exactly as the program has always written it.
        const QImage still = draw(1, 0);
        result.bytes = still.isNull() ? QByteArray() : Encoder::encode(format, {AnimationFrame{still, 0}});
        result.outcome.bytes = result.bytes;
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
