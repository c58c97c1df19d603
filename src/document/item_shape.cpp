// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/item_shape.h"

#include "document/picture_crop.h"
#include "document/picture_mask.h"
#include "document/text_layout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

int zoomed(int side, int perMille)
{
    const qint64 scaled = (static_cast<qint64>(side) * perMille + 500) / 1000;
    return static_cast<int>(std::clamp<qint64>(scaled, 0, ItemShape::kMaxSide));
}

// The closed shapes of `path` whose bounds, grown by `reach`, meet `shown`;
// the path itself when every one does. Stroking a shape paints no further than
// its bounds and the pen's reach, so what is shown is stroked alike either way,
// while a caption of many letters mostly off the picture costs only the ones
// shown (Qt's rasterizer slows down with the square of the shapes on a row).
QPainterPath shapesMeeting(const QPainterPath &path, const QRectF &shown, qreal reach)
{
    QPainterPath kept;
    bool dropped = false;
    QPainterPath shape;
    const auto close = [&] {
        if (shape.isEmpty())
            return;
        if (shape.boundingRect().adjusted(-reach, -reach, reach, reach).intersects(shown))
            kept.addPath(shape);
        else
            dropped = true;
        shape = QPainterPath();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            close();
            shape.moveTo(element);
        } else if (element.isLineTo()) {
            shape.lineTo(element);
        } else if (element.isCurveTo() && i + 2 < path.elementCount()) {
            shape.cubicTo(element, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    close();
    return dropped ? kept : path;
}

void drawText(QPainter &painter, const QString &text, const QFont &font, const QColor &colour,
              const std::optional<Composition::Outline> &outline)
{
    if (outline && outline->width > 0) {
        // The letters' outlines stroked twice as wide as the edge: the inner
        // half lies under the fill drawn next, which keeps the letters' shape.
        const QFontMetricsF metrics(font);
        QPainterPath path;
        qreal baseline = metrics.ascent();
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            path.addText(QPointF(0, baseline), font, line);
            baseline += metrics.lineSpacing();
        }
        if (painter.hasClipping())
            path = shapesMeeting(path, painter.clipBoundingRect(), 2 * outline->width);
        painter.strokePath(path, QPen(outline->colour, 2 * outline->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    qreal baseline = metrics.ascent();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        TextLayout::fillLine(painter, QPointF(0, baseline), line, font);
        baseline += metrics.lineSpacing();
    }
}

}  // namespace

ItemShape::ItemShape(const Composition::Item &item)
    : m_item(item)
{
    QSize source;
    if (m_item.isPicture()) {
        source = m_item.picture.size();
    } else if (m_item.isTextItem()) {
        m_text = std::make_shared<const TextLayout::Laid>(TextLayout::lay(m_item));
        source = m_text->size;
    } else if (!m_item.text.isEmpty())
        source = textSize(m_item.text, m_item.font);
    if (!source.isValid())
        source = QSize(0, 0);
    m_unturned = QSize(zoomed(source.width(), m_item.zoomH), zoomed(source.height(), m_item.zoomV));
    if (m_unturned.isEmpty())
        m_unturned = QSize(0, 0);
    m_drawn = turned() && !m_unturned.isEmpty() ? turnedBounds(m_unturned, m_item.angle) : m_unturned;

    if (m_item.shapeOutline && m_item.shapeOutline->width > 0)
        m_outlineReach = std::min(m_item.shapeOutline->width, Composition::ItemOutline::kMaxWidth) + 1;
    if (m_item.shadow && m_item.shadow->valid())
        m_outlineReach += std::max(std::abs(m_item.shadow->dx), std::abs(m_item.shadow->dy)) + m_item.shadow->blur + 1;
    if (m_item.outline && m_item.outline->width > 0 && !m_item.isPicture() && !m_unturned.isEmpty()) {
        const QSize natural = m_text ? m_text->size : textSize(m_item.text, m_item.font);
        if (!natural.isEmpty()) {
            const qreal scale = std::max(static_cast<qreal>(m_unturned.width()) / natural.width(),
                                         static_cast<qreal>(m_unturned.height()) / natural.height());
            // One pixel more for the antialiased rim; clamped like every other size.
            const qreal reach = std::ceil(m_item.outline->width * scale) + 1;
            m_reach = static_cast<int>(std::min<qreal>(reach, kMaxSide));
        }
    }
}

void ItemShape::moveTo(int left, int top)
{
    m_item.left = left;
    m_item.top = top;
}

void ItemShape::adoptDrawnPicture(const QImage &picture)
{
    m_cache = picture;
    m_cacheValid = true;
}

void ItemShape::setDetail(const QImage &detail)
{
    m_detail = detail;
    m_maskedDetail = QImage();
    m_maskedDetailValid = false;
    m_denseRatio = 0;
    m_denseCache = QImage();
}

QString ItemShape::lookKey(const Composition::Item &item)
{
    QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                      .arg(static_cast<int>(item.kind))
                      .arg(item.zoomH)
                      .arg(item.zoomV)
                      .arg(item.angle)
                      .arg(int(item.flipH) * 2 + int(item.flipV))
                      .arg(item.picture.cacheKey())
                      .arg(item.picture.isNull() ? 0 : item.picture.width() * 65536 + item.picture.height());
    if (!item.mask.isNull())
        key += QStringLiteral(" mask %1").arg(item.mask.cacheKey());
    if (item.crop)
        key += QStringLiteral(" crop %1 %2 %3 %4 %5")
                   .arg(static_cast<int>(item.crop->shape))
                   .arg(item.crop->rect.x(), 0, 'g', 17)
                   .arg(item.crop->rect.y(), 0, 'g', 17)
                   .arg(item.crop->rect.width(), 0, 'g', 17)
                   .arg(item.crop->rect.height(), 0, 'g', 17);
    if (!item.isPicture()) {
        key += QLatin1Char('\n') + item.text + QLatin1Char('\n') + item.font.toString() + QLatin1Char(' ')
            + item.colour.name(QColor::HexArgb);
        if (item.outline)
            key += QLatin1Char(' ') + item.outline->colour.name(QColor::HexArgb) + QLatin1Char(' ')
                + QString::number(item.outline->width);
    }
    if (item.isTextItem()) {
        const Composition::TextStyle &style = item.textStyle;
        key += QStringLiteral(" text %1 %2 %3 %4x%5")
                   .arg(static_cast<int>(style.align))
                   .arg(static_cast<int>(style.writing))
                   .arg(style.lineSpacing)
                   .arg(style.box.width())
                   .arg(style.box.height());
        if (style.backdrop)
            key += QStringLiteral(" backdrop %1 %2 %3")
                       .arg(style.backdrop->colour.name(QColor::HexArgb))
                       .arg(style.backdrop->padding)
                       .arg(style.backdrop->radius);
    }
    return key;
}

bool ItemShape::sameLook(const Composition::Item &a, const Composition::Item &b)
{
    return a.kind == b.kind && a.zoomH == b.zoomH && a.zoomV == b.zoomV && a.angle == b.angle && a.flipH == b.flipH
        && a.flipV == b.flipV && a.picture.cacheKey() == b.picture.cacheKey() && a.text == b.text && a.font == b.font
        && a.colour == b.colour && a.outline == b.outline && a.mask.cacheKey() == b.mask.cacheKey() && a.crop == b.crop
        && a.textStyle == b.textStyle;
}

bool ItemShape::turned() const
{
    if (m_item.angle % 360 == 0)
        return false;
    return !m_item.isPicture() || !m_item.picture.isNull();
}

bool ItemShape::overflows() const
{
    return m_text && m_text->overflow;
}

QSize ItemShape::turnedBounds(QSize size, int angle)
{
    const double radians = angle * M_PI / 180.0;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    const double w = size.width() * c + size.height() * s;
    const double h = size.width() * s + size.height() * c;
    return QSize(static_cast<int>(std::lround(std::min<double>(w, kMaxSide))),
                 static_cast<int>(std::lround(std::min<double>(h, kMaxSide))));
}

QSize ItemShape::textSize(const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return QSize();
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    qreal width = 0;
    for (const QString &line : lines) {
        qreal lineWidth = metrics.horizontalAdvance(line);
        // An italic last glyph leans past its advance; keep it inside the box.
        if (!line.isEmpty())
            lineWidth += std::max<qreal>(0, -metrics.rightBearing(line.back()));
        width = std::max(width, lineWidth);
    }
    const qreal height = metrics.height() + metrics.lineSpacing() * (lines.size() - 1);
    // Clamped like every other size (a wide spacing makes any width).
    const auto side = [](qreal length) {
        return static_cast<int>(std::clamp<qreal>(std::ceil(length), 0, static_cast<qreal>(kMaxSide)));
    };
    return QSize(side(width), side(height));
}

QTransform ItemShape::placement() const
{
    QTransform transform;
    transform.translate(m_drawn.width() / 2.0, m_drawn.height() / 2.0);
    if (turned())
        transform.rotate(m_item.angle);
    transform.scale(m_item.flipH ? -1 : 1, m_item.flipV ? -1 : 1);
    transform.translate(-m_unturned.width() / 2.0, -m_unturned.height() / 2.0);
    return transform;
}

QTransform ItemShape::ownToArea() const
{
    const QSize own = m_item.isPicture() ? m_item.picture.size() : textSize(m_item.text, m_item.font);
    if (own.isEmpty() || m_unturned.isEmpty())
        return QTransform::fromTranslate(m_item.left, m_item.top);
    return QTransform::fromScale(static_cast<qreal>(m_unturned.width()) / own.width(),
                                 static_cast<qreal>(m_unturned.height()) / own.height())
        * placement() * QTransform::fromTranslate(m_item.left, m_item.top);
}

bool ItemShape::hits(QPoint point) const
{
    if (m_drawn.isEmpty() || !rect().contains(point))
        return false;
    if (!m_item.isPicture()) {
        // A text item or a caption: anywhere in its box, turned with it.
        if (!turned())
            return true;
        QPointF local(point.x() - m_item.left + 0.5, point.y() - m_item.top + 0.5);
        local = placement().inverted().map(local);
        return QRectF(QPointF(0, 0), QSizeF(m_unturned)).contains(local);
    }
    // A cut-out is hit where it keeps the picture.
    const QImage &picture = maskedPicture();
    if (picture.isNull())
        return false;

    // Map the pixel's centre back into the source picture and test its alpha.
    QPointF local(point.x() - m_item.left + 0.5, point.y() - m_item.top + 0.5);
    if (turned() || m_item.flipH || m_item.flipV)
        local = placement().inverted().map(local);
    const double sx = local.x() * picture.width() / m_unturned.width();
    const double sy = local.y() * picture.height() / m_unturned.height();
    if (sx < 0 || sy < 0 || sx >= picture.width() || sy >= picture.height())
        return false;
    return qAlpha(picture.pixel(static_cast<int>(sx), static_cast<int>(sy))) != 0;
}

void ItemShape::paint(QPainter &painter) const
{
    if (m_drawn.isEmpty())
        return;
    const QRect bounds = rect();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    if (ratio == 1.0) {
        const QImage &cached = cachedPicture();
        if (!cached.isNull()) {
            painter.drawImage(bounds.topLeft() - QPoint(m_reach, m_reach), cached);
            return;
        }
    } else {
        // Drawn at its own ratio the picture meets the device pixel for pixel.
        const QImage &dense = densePicture(ratio);
        if (!dense.isNull()) {
            painter.drawImage(QPointF(bounds.topLeft() - QPoint(m_reach, m_reach)), dense);
            return;
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(bounds.topLeft());
    drawDirect(painter);
    painter.restore();
}

void ItemShape::paintThrough(QPainter &painter) const
{
    if (m_drawn.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(rect().topLeft());
    drawDirect(painter);
    painter.restore();
}

void ItemShape::drawDirect(QPainter &painter, bool outline) const
{
    if (m_text) {
        if (m_text->size.isEmpty())
            return;
        painter.setTransform(placement(), true);
        painter.scale(static_cast<qreal>(m_unturned.width()) / m_text->size.width(),
                      static_cast<qreal>(m_unturned.height()) / m_text->size.height());
        TextLayout::paint(painter, *m_text, m_item, outline);
        return;
    }
    if (!m_item.isPicture()) {
        const QSize natural = textSize(m_item.text, m_item.font);
        if (natural.isEmpty())
            return;
        painter.setTransform(placement(), true);
        painter.scale(static_cast<qreal>(m_unturned.width()) / natural.width(),
                      static_cast<qreal>(m_unturned.height()) / natural.height());
        drawText(painter, m_item.text, m_item.font, m_item.colour, outline ? m_item.outline : std::nullopt);
        return;
    }
    drawPicture(painter, maskedPicture(true));
}

const QImage &ItemShape::maskedPicture(bool detail) const
{
    const bool fromDetail = detail && !m_detail.isNull();
    const QImage &source = fromDetail ? m_detail : m_item.picture.image();
    if (m_item.mask.isNull() && !m_item.crop)
        return source;
    QImage &masked = fromDetail ? m_maskedDetail : m_masked;
    bool &valid = fromDetail ? m_maskedDetailValid : m_maskedValid;
    if (!valid) {
        valid = true;
        masked = cut(source);
    }
    return masked;
}

QImage ItemShape::cut(const QImage &picture) const
{
    const QImage masked = PictureMask::apply(picture, m_item.mask);
    return m_item.crop ? PictureCrop::apply(masked, *m_item.crop) : masked;
}

void ItemShape::drawPicture(QPainter &painter, const QImage &picture) const
{
    const QRectF target(0, 0, m_unturned.width(), m_unturned.height());
    painter.setTransform(placement(), true);
    painter.drawImage(target, picture);
}

void ItemShape::paintFrame(QPainter &painter, const QImage &frame) const
{
    if (m_drawn.isEmpty() || !m_item.isPicture() || frame.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect().topLeft());
    drawPicture(painter, cut(frame));
    painter.restore();
}

const QImage &ItemShape::cachedPicture() const
{
    if (m_cacheValid)
        return m_cache;
    m_cacheValid = true;
    m_cache = makePicture(1.0);
    return m_cache;
}

const QImage &ItemShape::densePicture(qreal ratio) const
{
    if (m_denseRatio != ratio) {
        m_denseRatio = ratio;
        // A picture shown no smaller than its own size has no more detail to
        // give: its 1x picture is shown, stretched by the device as before.
        // One given its detail (a drawing at another size from the originals)
        // is always scaled once, from that detail straight to the device.
        if (m_detail.isNull() && m_item.isPicture() && !turned() && m_item.picture.width() <= m_unturned.width()
            && m_item.picture.height() <= m_unturned.height())
            m_denseCache = cachedPicture();
        else
            m_denseCache = makePicture(ratio);
    }
    return m_denseCache;
}

QImage ItemShape::makePicture(qreal ratio) const
{
    // Device pixels for a size in area pixels; whole device pixels, so a
    // fractional ratio keeps the last partly covered one.
    const auto dense = [ratio](QSize size) {
        return ratio == 1.0 ? size
                            : QSize(static_cast<int>(std::ceil(size.width() * ratio - 1e-9)),
                                    static_cast<int>(std::ceil(size.height() * ratio - 1e-9)));
    };
    if (m_drawn.isEmpty())
        return {};
    const QSize drawnPixels = dense(m_drawn);
    // A caption's picture holds its outline's reach around it too.
    const QSize heldPixels = dense(m_drawn.grownBy(QMargins(m_reach, m_reach, m_reach, m_reach)));
    if (static_cast<qint64>(heldPixels.width()) * heldPixels.height() > kCachedPixelLimit)
        return {};
    if (!m_item.isPicture() && std::max(heldPixels.width(), heldPixels.height()) > kCachedCaptionSide)
        return {};

    if (m_item.isPicture()) {
        const QImage &source = maskedPicture(ratio != 1.0);
        if (source.isNull())
            return {};
        const QSize unturnedPixels = ratio == 1.0
            ? m_unturned
            : QSize(std::max(1, static_cast<int>(std::lround(m_unturned.width() * ratio))),
                    std::max(1, static_cast<int>(std::lround(m_unturned.height() * ratio))));
        // Scale first with area averaging (a plain bilinear lookup would alias a
        // large picture drawn small), then turn the scaled picture.
        QImage scaled = source.size() == unturnedPixels
            ? source
            : source.scaled(unturnedPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!turned()) {
            // A plain mirror moves whole pixels: exact, no resampling.
            QImage picture = m_item.flipH || m_item.flipV ? scaled.mirrored(m_item.flipH, m_item.flipV) : scaled;
            if (ratio != 1.0)
                picture.setDevicePixelRatio(ratio);
            return picture;
        }
        QImage image(drawnPixels, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(placement());
        if (ratio == 1.0)
            painter.drawImage(QPointF(0, 0), scaled);
        else
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(m_unturned)), scaled);
        painter.end();
        return image;
    }

    // The first drawing of a text in a process differs in a few antialiased
    // pixels from every later one (its glyphs are not cached yet); drawing it
    // once beforehand makes every drawing of it alike, whatever was drawn
    // before it in the process. The outline is a path, drawn alike every
    // time: the first drawing leaves it out.
    QImage image(heldPixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    for (int pass = 0; pass < 2; ++pass) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(m_reach, m_reach);
        drawDirect(painter, pass > 0);
    }
    return image;
}
