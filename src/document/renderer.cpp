// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/renderer.h"

#include "document/caption_layout.h"
#include "document/item_shape.h"
#include "document/motion.h"
#include "runtime/picture_stretch.h"
#include "runtime/shape_outline.h"
#include "runtime/shape_shadow.h"
#include "runtime/still_picture.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <map>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The drawn pictures of the items rendered last on this thread, by look: a
// composition rendered again (a second save, a batch of captions) takes its
// pictures from here instead of scaling and turning them again. Bounded by
// the pixels it holds; the least recently used go first.
class DrawnPictures
{
public:
    static constexpr qint64 kPixelBudget = 4 * 1024 * 1024;  // 16 MiB of pixels

    QImage find(const QString &key)
    {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return {};
        m_order.splice(m_order.begin(), m_order, it.value());
        return it.value()->second;
    }

    void clear()
    {
        m_order.clear();
        m_index.clear();
        m_pixels = 0;
    }

    void keep(const QString &key, const QImage &picture)
    {
        if (picture.isNull() || m_index.contains(key))
            return;
        const qint64 pixels = static_cast<qint64>(picture.width()) * picture.height();
        if (pixels > kPixelBudget)
            return;
        m_order.emplace_front(key, picture);
        m_index.insert(key, m_order.begin());
        m_pixels += pixels;
        while (m_pixels > kPixelBudget && !m_order.empty()) {
            const auto &last = m_order.back();
            m_pixels -= static_cast<qint64>(last.second.width()) * last.second.height();
            m_index.remove(last.first);
            m_order.pop_back();
        }
    }

private:
    std::list<std::pair<QString, QImage>> m_order;
    QHash<QString, std::list<std::pair<QString, QImage>>::iterator> m_index;
    qint64 m_pixels = 0;
};

DrawnPictures &drawnPictures()
{
    thread_local DrawnPictures pictures;
    return pictures;
}

void decodePending(const Composition &composition);

// Makes the drawn pictures of the pictures in `composition` that `kept` does
// not hold (the costly part of a first render: each is scaled and turned), on
// every processor at once. Their shapes go into `shapes`; each shape is worked
// on by one thread alone, and nothing else is touched off this thread.
void makePicturesAtOnce(const Composition &composition, std::map<int, ItemShape> &shapes, DrawnPictures &kept)
{
    // Decoding comes first, in its own bounded rounds: the threads below would
    // otherwise decode every pending picture at once.
    decodePending(composition);
    std::vector<const ItemShape *> toMake;
    for (const Composition::Item &item : composition.items) {
        if (!item.isPicture() || !kept.find(ItemShape::lookKey(item)).isNull())
            continue;
        toMake.push_back(&shapes.try_emplace(item.id, item).first->second);
    }
    const int helpers = std::min(QThread::idealThreadCount(), static_cast<int>(toMake.size())) - 1;
    if (helpers < 1)
        return;
    std::atomic<size_t> next{0};
    const auto work = [&toMake, &next] {
        for (size_t i = next++; i < toMake.size(); i = next++)
            toMake[i]->drawnPicture();
    };
    std::vector<std::thread> threads;
    try {
        for (int i = 0; i < helpers; ++i)
            threads.emplace_back(work);
    } catch (const std::system_error &) {
        // No thread to be had: this one makes them all.
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
}

// Pictures not decoded yet are decoded before the first of them is drawn, in
// rounds that bound the memory decoding takes at once.
void decodePending(const Composition &composition)
{
    for (const QList<ItemPicture> &round : Renderer::decodingRounds(composition)) {
        // One alone is decoded when it is drawn.
        if (round.size() < 2)
            continue;
        QThreadPool pool;
        for (const ItemPicture &picture : round)
            pool.start([picture] { picture.image(); });
        pool.waitForDone();
    }
}

// The shape of a caption drawn elsewhere than placed (CaptionLayout), its
// letters taken from the drawn pictures kept on this thread when they were
// drawn before, so they are not drawn again while only other items change.
const ItemShape &fittedShape(std::map<int, ItemShape> &shapes, const Composition::Item &item)
{
    ItemShape &shape = shapes.insert_or_assign(item.id, ItemShape(item)).first->second;
    DrawnPictures &kept = drawnPictures();
    const QString key = ItemShape::lookKey(item);
    const QImage found = kept.find(key);
    if (!found.isNull())
        shape.adoptDrawnPicture(found);
    else
        kept.keep(key, shape.drawnPicture());
    return shape;
}

// The picture an item's pixels come from when it is drawn at another size:
// its file's bytes decoded at their own size where they hold more than the
// drawn picture (a picture of the user's own, shrunk to fit the canvas),
// otherwise the drawn picture itself.
QImage detailOf(const Composition::Item &item, QHash<qint64, QImage> &details)
{
    const QImage &drawn = item.picture.image();
    if (item.bytes.isEmpty())
        return drawn;
    const auto key = static_cast<qint64>(reinterpret_cast<quintptr>(item.bytes.constData()));
    if (const auto found = details.constFind(key); found != details.constEnd())
        return found->isNull() ? drawn : *found;
    QBuffer buffer;
    buffer.setData(item.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, StillPicture::signatureFormat(item.bytes));
    StillPicture::readOnlyAsAnnounced(reader);
    const QSize own = reader.size();
    QImage detail;
    if (own.isValid() && (own.width() > drawn.width() || own.height() > drawn.height())
        && static_cast<qint64>(own.width()) * own.height() <= PictureStretch::kMaxPixels)
        detail = Composition::decodePicture(item.bytes);
    // Only a decode of the same shape can stand for the picture.
    if (!detail.isNull()
        && std::abs(detail.width() * drawn.height() - detail.height() * drawn.width())
            > std::max(detail.width(), detail.height()))
        detail = QImage();
    details.insert(key, detail);
    return detail.isNull() ? drawn : detail;
}

}  // namespace

namespace {

// Draws an item with the outline of its drawn shape and its soft shadow
// under it: the item is drawn alone onto a layer at the device's pixels, the
// outline is taken from that layer's alpha (its width scaled to the device
// like the item), the shadow from the alpha of both (its offset and blur
// scaled alike), and all are laid onto the painter together at `opacity`.
// `painted` is what the item, its outline and its shadow cover, in the
// painter's coordinates.
void paintOutlined(QPainter &painter, const QRect &painted, const std::optional<Composition::ItemOutline> &outline,
                   const std::optional<Composition::ItemShadow> &shadow, qreal opacity,
                   const std::function<void(QPainter &, qreal)> &draw)
{
    const QPaintDevice *device = painter.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    const QTransform world = painter.worldTransform();
    const QTransform toDevice = world * QTransform::fromScale(ratio, ratio);
    const qreal scale = std::sqrt(std::abs(toDevice.determinant()));
    const auto scaled = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const int width = outline ? scaled(std::clamp(outline->width, 0, Composition::ItemOutline::kMaxWidth)) : 0;
    const bool shaded = shadow && shadow->valid() && shadow->colour.alpha() > 0;
    const int dx = shaded ? scaled(shadow->dx) : 0;
    const int dy = shaded ? scaled(shadow->dy) : 0;
    const int blur = shaded ? scaled(shadow->blur) : 0;
    const int reach = std::max(width, 0) + 1 + (shaded ? std::max(std::abs(dx), std::abs(dy)) + blur + 1 : 0);
    QRect pixels = toDevice.mapRect(QRectF(painted)).toAlignedRect();
    // Only what can show is drawn, with room for the outline and the shadow
    // of a shape just outside it.
    if (painter.hasClipping())
        pixels &= toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect().adjusted(-reach, -reach, reach, reach);
    if ((width <= 0 && !shaded) || pixels.isEmpty()
        || qint64(pixels.width()) * pixels.height() > Renderer::kOutlineLayerPixels) {
        draw(painter, opacity);
        return;
    }
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) {
        draw(painter, opacity);
        return;
    }
    layer.fill(Qt::transparent);
    layer.setDevicePixelRatio(ratio);
    {
        QPainter onLayer(&layer);
        onLayer.setRenderHints(painter.renderHints());
        onLayer.translate(-QPointF(pixels.topLeft()) / ratio);
        onLayer.setTransform(world, true);
        draw(onLayer, 1.0);
    }
    layer.setDevicePixelRatio(1.0);
    QImage outlined = width > 0 ? ShapeOutline::drawn(layer, width, outline->colour) : layer;
    if (shaded)
        outlined = ShapeShadow::drawn(outlined, dx, dy, blur, shadow->colour);
    outlined.setDevicePixelRatio(ratio);
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.resetTransform();
    painter.drawImage(QPointF(pixels.topLeft()) / ratio, outlined);
    painter.restore();
}

}  // namespace

QImage Renderer::render(const Composition &composition, QSize size, const QColor &ground, qint64 timeMs)
{
    const QSize canvasSize = composition.canvasSize;
    if (canvasSize.isEmpty() || size.isEmpty() || size.width() > PictureStretch::kMaxSide
        || size.height() > PictureStretch::kMaxSide
        || static_cast<qint64>(size.width()) * size.height() > PictureStretch::kMaxPixels)
        return {};
    const bool opaque = ground.alpha() == 255;
    QImage canvas(canvasSize, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(opaque ? ground : QColor(Qt::transparent));

    QPainter painter(&canvas);
    painter.setClipRect(composition.area);
    painter.translate(composition.area.topLeft());
    std::map<int, ItemShape> shapes;
    DrawnPictures &kept = drawnPictures();
    makePicturesAtOnce(composition, shapes, kept);
    paint(
        painter, composition, QRect(QPoint(0, 0), composition.area.size()),
        [&shapes, &kept](const Composition::Item &item) -> const ItemShape & {
            ItemShape &shape = shapes.try_emplace(item.id, item).first->second;
            const QString key = ItemShape::lookKey(item);
            const QImage found = kept.find(key);
            if (!found.isNull())
                shape.adoptDrawnPicture(found);
            else
                kept.keep(key, shape.drawnPicture());
            return shape;
        },
        0, {}, timeMs);
    painter.end();
    return PictureStretch::stretched(canvas, size);
}

qreal Renderer::scaleOf(const QRectF &source, QSize size)
{
    if (source.isEmpty() || size.isEmpty())
        return 0;
    return std::min(size.width() / source.width(), size.height() / source.height());
}

QImage Renderer::renderAt(const Composition &composition, const QRectF &source, QSize size, const QColor &ground,
                          qint64 timeMs)
{
    const qreal scale = scaleOf(source, size);
    if (composition.canvasSize.isEmpty() || !(scale > 0) || size.width() > PictureStretch::kMaxSide
        || size.height() > PictureStretch::kMaxSide
        || static_cast<qint64>(size.width()) * size.height() > PictureStretch::kMaxPixels)
        return {};
    if (scale == 1.0 && source == QRectF(QPointF(0, 0), QSizeF(composition.canvasSize))
        && size == composition.canvasSize)
        return render(composition, size, ground, timeMs);
    if (scale < 1.0) {
        // Painting takes no density under 1: the picture is drawn a whole
        // number of times larger, at a density of at least 1, and averaged down.
        const int times = static_cast<int>(std::ceil(1.0 / scale - 1e-9));
        const QImage large = renderAt(composition, source, size * times, ground, timeMs);
        return large.isNull() ? QImage() : large.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const bool opaque = ground.alpha() == 255;
    QImage picture(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    picture.fill(opaque ? ground : QColor(Qt::transparent));
    // The scale is the picture's density: every item is made at the device's
    // pixels (ItemShape's dense pictures), the way a high-density screen shows
    // the canvas, never drawn at 1x and stretched.
    picture.setDevicePixelRatio(scale);

    QPainter painter(&picture);
    // Items land at fractions of the picture's pixels: each is placed where it
    // lies, interpolated, not moved to the nearest whole pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF logical(size.width() / scale, size.height() / scale);
    painter.translate((logical.width() - source.width()) / 2 - source.left(),
                      (logical.height() - source.height()) / 2 - source.top());
    painter.setClipRect(composition.area);
    painter.translate(composition.area.topLeft());
    decodePending(composition);
    std::map<int, ItemShape> shapes;
    QHash<qint64, QImage> details;  // by the bytes' key: copies of one picture share its decode
    for (const Composition::Item &item : composition.items) {
        ItemShape &shape = shapes.try_emplace(item.id, item).first->second;
        if (!item.isPicture() || item.picture.isNull())
            continue;
        shape.setDetail(detailOf(item, details));
    }
    paint(
        painter, composition, QRect(QPoint(0, 0), composition.area.size()),
        [&shapes](const Composition::Item &item) -> const ItemShape & {
            return shapes.try_emplace(item.id, item).first->second;
        },
        0, {}, timeMs);
    painter.end();
    picture.setDevicePixelRatio(1.0);
    return picture;
}

QList<QList<ItemPicture>> Renderer::decodingRounds(const Composition &composition)
{
    QList<QList<ItemPicture>> rounds;
    QSet<qint64> seen;
    qint64 held = 0;
    for (const Composition::Item &item : composition.items) {
        if (!item.isPicture() || item.picture.isDecoded() || seen.contains(item.picture.cacheKey()))
            continue;
        seen.insert(item.picture.cacheKey());
        const qint64 bytes = item.picture.decodeBytes();
        if (rounds.isEmpty() || held + bytes > kDecodingBytes) {
            rounds.append(QList<ItemPicture>());
            held = 0;
        }
        rounds.last().append(item.picture);
        held += bytes;
    }
    return rounds;
}

QSize Renderer::outputPixels(const Composition &composition)
{
    const Composition::OutputSize &output = composition.outputSize;
    if (!output.width || !output.height)
        return PictureStretch::targetSize(composition.canvasSize, 0, 0);
    return PictureStretch::targetSize(composition.canvasSize, *output.width, *output.height);
}

qint64 Renderer::loopMs(const Composition &composition)
{
    qint64 loop = 0;
    const auto join = [&loop](qint64 period) {
        if (period > 0)
            loop = loop == 0 ? period : std::lcm(loop, period);
    };
    for (const Composition::Item &item : composition.items) {
        if (item.motion.moves())
            join(item.motion.periodMs);
        if (item.isPicture() && composition.frames)
            join(composition.frames->durationMs(item.bytes));
        if (loop >= kMaxLoopMs)
            return kMaxLoopMs;
    }
    return loop;
}

bool Renderer::moves(const Composition &composition)
{
    for (const Composition::Item &item : composition.items) {
        if (item.motion.moves())
            return true;
        if (item.isPicture() && composition.frames && composition.frames->durationMs(item.bytes) > 0)
            return true;
    }
    return false;
}

void Renderer::paint(QPainter &painter, const Composition &composition, const QRect &exposed, const ShapeOf &shapes,
                     int afterLayer, const std::function<void()> &after, qint64 timeMs)
{
    decodePending(composition);
    if (timeMs != 0 && composition.frames)
        composition.frames->keepOnly(composition);
    bool afterDone = !after;
    const QList<Composition::Item> fitted = CaptionLayout::fitted(composition);
    std::map<int, ItemShape> fittedShapes;
    const auto shapeOf = [&](const Composition::Item &item) -> const ItemShape & {
        const auto drawnAs = std::find_if(fitted.cbegin(), fitted.cend(),
                                          [&item](const Composition::Item &caption) { return caption.id == item.id; });
        return drawnAs == fitted.cend() ? shapes(item) : fittedShape(fittedShapes, *drawnAs);
    };
    // A grouped item moves about its group's bounds, so the group moves as one.
    std::map<int, QRect> groupRects;
    if (timeMs != 0)
        for (const Composition::Item &item : composition.items)
            if (item.group != 0)
                groupRects[item.group] |= shapeOf(item).rect();
    for (const Composition::Item &item : composition.items) {
        if (!afterDone && item.layer > afterLayer) {
            after();
            afterDone = true;
        }
        const ItemShape &shape = shapeOf(item);
        if (shape.drawn().isEmpty())
            continue;
        // At rest (every still, and every moment 0) an item is drawn exactly
        // as it always was.
        const auto group = item.group != 0 ? groupRects.find(item.group) : groupRects.end();
        const QRect moving = group != groupRects.end() ? group->second : shape.rect();
        const MotionPose pose = MotionPose::at(item.motion, QRectF(moving), timeMs);
        PictureFrames::Frame frame;
        if (timeMs != 0 && item.isPicture() && composition.frames)
            frame = composition.frames->frameAt(item.bytes, timeMs);
        const QRect reach = pose.atRest() ? shape.paintedRect() : pose.transform.mapRect(shape.paintedRect());
        if (pose.opacity <= 0 || !reach.intersects(exposed))
            continue;
        const auto draw = [&shape, &pose, &frame](QPainter &target, qreal opacity) {
            if (pose.atRest() && frame.picture.isNull() && opacity >= 1.0) {
                shape.paint(target);
                return;
            }
            target.save();
            target.setOpacity(target.opacity() * opacity);
            if (!pose.transform.isIdentity()) {
                target.setTransform(pose.transform, true);
                target.setRenderHint(QPainter::SmoothPixmapTransform);
            }
            if (frame.picture.isNull())
                shape.paint(target);
            else
                shape.paintFrame(target, frame.picture);
            target.restore();
        };
        if (shape.outlineReach() > 0 && (item.shapeOutline || item.shadow))
            paintOutlined(painter, reach, item.shapeOutline, item.shadow, pose.opacity, draw);
        else
            draw(painter, pose.opacity);
    }
    if (!afterDone)
        after();
}

void Renderer::forgetDrawnPictures()
{
    drawnPictures().clear();
}
