/*
 * Holds picture and text objects, works out their drawn size and image, paints them from the
 * bottom up and finds the one under a point. Objects live in a map by id, while a separate id list
 * gives the drawing order, sorted by layer; painting and hit testing look up each listed id with
 * at(), so both must hold the same ids. Changes to source or shape go through refreshGeometry,
 * which recomputes sizes and drops the cached image, and the next paint that needs the image
 * rebuilds it. Changes to a visible object end by announcing the area to redraw.
 */
#include "kit/animation_scene.h"

#include "kit/skin.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Sizes are clamped so that an absurd zoom cannot overflow the geometry.
constexpr qint64 kMaxSide = 1 << 24;

// Works in 64 bits and rounds halves up: side 5 at 500 per mille gives (2500 + 500) / 1000 = 3.
// The -1 sides of an unset QSize end up clamped to 0.
int zoomed(int side, int perMille)
{
    const qint64 scaled = (static_cast<qint64>(side) * perMille + 500) / 1000;
    return static_cast<int>(std::clamp<qint64>(scaled, 0, kMaxSide));
}

// Bounding box of the size turned about its centre: 100 x 50 at 30 degrees gives 86.6 + 25 = 112
// wide and 50 + 43.3 = 93 high. Clamping before rounding keeps the result inside int.
QSize turnedBounds(QSize size, int angle)
{
    const double radians = angle * M_PI / 180.0;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    const double w = size.width() * c + size.height() * s;
    const double h = size.width() * s + size.height() * c;
    return QSize(static_cast<int>(std::lround(std::min<double>(w, kMaxSide))),
                 static_cast<int>(std::lround(std::min<double>(h, kMaxSide))));
}

// Box of the text at zoom 1000. Empty text gives an invalid size, which callers catch with
// isEmpty().
QSize textSize(const QString &text, const QFont &font)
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
    // The first line counts its full height and each further one a line spacing, so no leading is
    // added under the last: height 16, spacing 18 and three lines make 52.
    const qreal height = metrics.height() + metrics.lineSpacing() * (lines.size() - 1);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

// Expects the painter's origin at the top-left corner of the text box. The baselines advance by
// the same line spacing textSize counts, so the lines fit the box measured there.
void drawText(QPainter &painter, const QString &text, const QFont &font, const QColor &colour,
              const std::optional<AnimationScene::TextOutline> &outline)
{
    if (outline && outline->width > 0) {
        // The letters' outlines stroked twice as wide as the edge: the inner
        // half lies under the fill drawn next, which keeps the letters' shape.
        const QFontMetricsF metrics(font);
        // All lines go into one path that is stroked before any fill, so one line's edge cannot
        // cover a neighbouring line's letters.
        QPainterPath path;
        qreal baseline = metrics.ascent();
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            path.addText(QPointF(0, baseline), font, line);
            baseline += metrics.lineSpacing();
        }
        painter.strokePath(path, QPen(outline->colour, 2 * outline->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    qreal baseline = metrics.ascent();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        painter.drawText(QPointF(0, baseline), line);
        baseline += metrics.lineSpacing();
    }
}

}  // namespace

AnimationScene::AnimationScene(QObject *parent)
    : QObject(parent)
{
}

AnimationScene::~AnimationScene() = default;

int AnimationScene::createObject(const Prototype &prototype, int x, int y, bool visible)
{
    Object object;
    // Incremented before use, so the first id is 1 and 0 stays free to mean "no object".
    object.id = ++m_lastId;
    object.left = x;
    object.top = y;
    object.visible = visible;
    object.layer = prototype.layer;
    object.zoomH = prototype.zoomH > 0 ? prototype.zoomH : 1000;
    object.zoomV = prototype.zoomV > 0 ? prototype.zoomV : 1000;
    // The remainder of a negative number is negative in C++, hence the second step: -90 becomes
    // -90 + 360 = 270.
    object.angle = ((prototype.angle % 360) + 360) % 360;
    object.rotateFollow = prototype.rotateFollow;
    object.hittable = prototype.hittable;
    // An object has one source: when the prototype has a picture, its text is not taken over.
    if (!prototype.picture.isNull())
        object.picture = prototype.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
        object.text = prototype.text;
    object.font = prototype.font;
    object.textColour = prototype.textColour.toRgb();
    object.textColour.setAlpha(255);
    refreshGeometry(object);
    const int id = object.id;
    m_objects.emplace(id, std::move(object));
    enterByLayer(id, prototype.layer);
    if (visible)
        notify(objectRect(id));
    return id;
}

void AnimationScene::destroyObject(int id)
{
    const Object *object = find(id);
    if (!object)
        return;
    // Area and visibility are read now because the erase below leaves the pointer dangling.
    const QRect area = objectRect(id);
    const bool wasVisible = object->visible;
    m_order.removeOne(id);
    m_objects.erase(id);
    if (wasVisible)
        notify(area);
}

void AnimationScene::setObjectText(int id, const QString &text, const std::optional<QFont> &font,
                                   const std::optional<QColor> &colour)
{
    Object *object = find(id);
    if (!object)
        return;
    const QRect before = objectRect(id);
    // A non-null picture takes precedence over text in sizing and drawing, so it has to go for the
    // text to show.
    object->picture = QImage();
    object->text = text;
    if (font)
        object->font = *font;
    if (colour) {
        object->textColour = colour->toRgb();
        object->textColour.setAlpha(255);
    }
    refreshGeometry(*object);
    // The union covers both what the old text occupied and what the new one needs. If one of the
    // two is 0 x 0, Qt treats it as null and the union is simply the other.
    if (object->visible)
        notify(before | objectRect(id));
}

void AnimationScene::setObjectPicture(int id, const QByteArray &bytes)
{
    setObjectPicture(id, decodePicture(bytes));
}

void AnimationScene::setObjectPicture(int id, const QImage &picture)
{
    Object *object = find(id);
    if (!object)
        return;
    const QRect before = objectRect(id);
    object->text.clear();
    // Stored in the same format the cache uses, so building the cached image needs no further
    // conversion of an unscaled picture.
    object->picture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    refreshGeometry(*object);
    if (object->visible)
        notify(before | objectRect(id));
}

void AnimationScene::setObjectLayer(int id, int layer)
{
    Object *object = find(id);
    if (!object || object->layer == layer)
        return;
    object->layer = layer;
    // Taken out before it is entered again: enterByLayer inserts without looking for an older
    // entry, and its binary search needs a list without this id at a place that no longer suits
    // its new layer.
    m_order.removeOne(id);
    enterByLayer(id, layer);
    if (object->visible)
        notify(objectRect(id));
}

int AnimationScene::objectLayer(int id) const
{
    const Object *object = find(id);
    return object ? object->layer : 0;
}

void AnimationScene::setObjectVisible(int id, bool visible)
{
    Object *object = find(id);
    if (!object || object->visible == visible)
        return;
    object->visible = visible;
    // Sent on hiding as well as showing, so that whatever lies beneath gets redrawn.
    notify(objectRect(id));
}

// Alters no pixel, so nothing is announced.
void AnimationScene::setObjectHittable(int id, bool hittable)
{
    if (Object *object = find(id))
        object->hittable = hittable;
}

bool AnimationScene::objectHittable(int id) const
{
    const Object *object = find(id);
    return object && object->hittable;
}

bool AnimationScene::objectVisible(int id) const
{
    const Object *object = find(id);
    return object && object->visible;
}

void AnimationScene::moveObject(int id, int x, int y)
{
    Object *object = find(id);
    if (!object || (object->left == x && object->top == y))
        return;
    const QRect before = objectRect(id);
    object->left = x;
    object->top = y;
    if (object->visible)
        notify(before | objectRect(id));
}

int AnimationScene::objectLeft(int id) const
{
    const Object *object = find(id);
    return object ? object->left : 0;
}

int AnimationScene::objectTop(int id) const
{
    const Object *object = find(id);
    return object ? object->top : 0;
}

int AnimationScene::objectWidth(int id) const
{
    const Object *object = find(id);
    return object ? object->drawn.width() : 0;
}

int AnimationScene::objectHeight(int id) const
{
    const Object *object = find(id);
    return object ? object->drawn.height() : 0;
}

QRect AnimationScene::objectRect(int id) const
{
    const Object *object = find(id);
    return object ? QRect(QPoint(object->left, object->top), object->drawn) : QRect();
}

// For a turned picture the corner moves so that the centre stays: 100 x 50 at (10, 10) turned to
// 90 becomes 50 x 100 at (10 + 50 - 25, 10 + 25 - 50) = (35, -15). Each half is truncated by
// itself, so turning back restores the old corner exactly. Where the angle has no effect on the
// drawing, the size and corner stay as they were.
void AnimationScene::setObjectAngle(int id, int angle)
{
    Object *object = find(id);
    if (!object)
        return;
    const QRect before = objectRect(id);
    object->angle = ((angle % 360) + 360) % 360;
    refreshGeometry(*object);
    object->left += before.width() / 2 - object->drawn.width() / 2;
    object->top += before.height() / 2 - object->drawn.height() / 2;
    if (object->visible)
        notify(before | objectRect(id));
}

int AnimationScene::objectAngle(int id) const
{
    const Object *object = find(id);
    return object ? object->angle : 0;
}

// Each axis is set by itself, and a value of 0 or less leaves that axis alone. The corner stays
// fixed, so the object grows from its top left, unlike setObjectAngle, which holds the centre.
void AnimationScene::setObjectZoom(int id, int h, int v)
{
    Object *object = find(id);
    if (!object || (h <= 0 && v <= 0))
        return;
    const QRect before = objectRect(id);
    if (h > 0)
        object->zoomH = h;
    if (v > 0)
        object->zoomV = v;
    refreshGeometry(*object);
    if (object->visible)
        notify(before | objectRect(id));
}

int AnimationScene::objectZoomH(int id) const
{
    const Object *object = find(id);
    return object ? object->zoomH : 0;
}

int AnimationScene::objectZoomV(int id) const
{
    const Object *object = find(id);
    return object ? object->zoomV : 0;
}

QString AnimationScene::objectText(int id) const
{
    const Object *object = find(id);
    return object ? object->text : QString();
}

QFont AnimationScene::objectFont(int id) const
{
    const Object *object = find(id);
    return object ? object->font : QFont();
}

QColor AnimationScene::objectTextColour(int id) const
{
    const Object *object = find(id);
    return object ? object->textColour : QColor();
}

bool AnimationScene::objectHasPicture(int id) const
{
    const Object *object = find(id);
    return object && !object->picture.isNull();
}

void AnimationScene::setObjectOutline(int id, const std::optional<TextOutline> &outline)
{
    Object *object = find(id);
    if (!object)
        return;
    const QRect before = objectRect(id);
    object->outline = outline;
    // The size stays the same, but this drops the cached image and raises m_outlineReach before
    // notify uses it, so the announced area takes in the new edge.
    refreshGeometry(*object);
    if (object->visible)
        notify(before | objectRect(id));
}

std::optional<AnimationScene::TextOutline> AnimationScene::objectOutline(int id) const
{
    const Object *object = find(id);
    return object ? object->outline : std::nullopt;
}

void AnimationScene::setObjectFlip(int id, bool horizontal, bool vertical)
{
    Object *object = find(id);
    if (!object || (object->flipH == horizontal && object->flipV == vertical))
        return;
    object->flipH = horizontal;
    object->flipV = vertical;
    // Called for the cache alone: mirroring leaves both sizes unchanged, which is why one
    // rectangle is enough below.
    refreshGeometry(*object);
    if (object->visible)
        notify(objectRect(id));
}

bool AnimationScene::objectFlippedH(int id) const
{
    const Object *object = find(id);
    return object && object->flipH;
}

bool AnimationScene::objectFlippedV(int id) const
{
    const Object *object = find(id);
    return object && object->flipV;
}

std::optional<AnimationScene::ObjectState> AnimationScene::objectState(int id) const
{
    const Object *object = find(id);
    if (!object)
        return std::nullopt;
    // Copies just the ObjectState part; the sizes and the cached image stay behind and are derived
    // again on restore.
    return static_cast<const ObjectState &>(*object);
}

void AnimationScene::restoreObject(const ObjectState &state, int beneath)
{
    // An id above m_lastId is still to be issued; accepting it would clash with the object
    // createObject later gives that id.
    if (state.id <= 0 || state.id > m_lastId)
        return;
    Object *object = find(state.id);
    if (!object) {
        Object created;
        static_cast<ObjectState &>(created) = state;
        refreshGeometry(created);
        // The map entry has to exist before placeInOrder, which reads the object's layer from it.
        m_objects.emplace(state.id, std::move(created));
        placeInOrder(state.id, beneath);
        if (state.visible)
            notify(objectRect(state.id));
        return;
    }
    const QRect before = objectRect(state.id);
    // Compared before the assignments below overwrite the old values.
    const bool reshaped = object->zoomH != state.zoomH || object->zoomV != state.zoomV || object->angle != state.angle
        || object->flipH != state.flipH || object->flipV != state.flipV;
    object->left = state.left;
    object->top = state.top;
    object->layer = state.layer;
    object->zoomH = state.zoomH;
    object->zoomV = state.zoomV;
    object->angle = state.angle;
    object->flipH = state.flipH;
    object->flipV = state.flipV;
    if (reshaped)
        refreshGeometry(*object);  // an unchanged shape keeps its drawn picture
    // Removed first, since placeInOrder inserts without checking for an existing entry. If
    // `beneath` is this very id, it is no longer found and the object goes on top, as far as its
    // layer allows.
    m_order.removeOne(state.id);
    placeInOrder(state.id, beneath);
    if (object->visible)
        notify(before | objectRect(state.id));
}

// Starts at the wanted place and slides only as far as the layer order demands. With layers 0, 0,
// 1, 2 and a new object of layer 1, asking for the bottom moves it up from index 0 to 2, and
// asking for the top moves it down from 4 to 3. As the list is sorted, at most one of the two
// loops moves. The id must be in m_objects and not yet in m_order.
void AnimationScene::placeInOrder(int id, int beneath)
{
    const int layer = m_objects.at(id).layer;
    qsizetype at = beneath != 0 ? m_order.indexOf(beneath) : -1;
    if (at < 0)
        at = m_order.size();
    while (at > 0 && m_objects.at(m_order.at(at - 1)).layer > layer)
        --at;
    while (at < m_order.size() && m_objects.at(m_order.at(at)).layer < layer)
        ++at;
    m_order.insert(at, id);
}

int AnimationScene::objectAt(QPoint point) const
{
    // Walks from the top down, so the first match is the topmost; hidden and non-hittable objects
    // are passed over.
    for (auto it = m_order.crbegin(); it != m_order.crend(); ++it) {
        const Object &object = m_objects.at(*it);
        if (object.visible && object.hittable && hits(object, point))
            return object.id;
    }
    return 0;
}

// Const for the caller, yet it may fill the objects' mutable caches through cachedPicture.
void AnimationScene::paint(QPainter &painter, const QRect &exposed) const
{
    for (const int id : m_order) {
        const Object &object = m_objects.at(id);
        if (!object.visible || object.drawn.isEmpty())
            continue;
        const QRect rect(QPoint(object.left, object.top), object.drawn);
        const int reach = outlineReach(object);
        // The box is widened by the outline, so an object is still painted when just its edge
        // meets the exposed area.
        if (!rect.adjusted(-reach, -reach, reach, reach).intersects(exposed))
            continue;
        const QImage &cached = cachedPicture(object);
        if (!cached.isNull()) {
            // A cached text image carries a margin of `reach` on each side, so it starts that much
            // up and left; for pictures the reach is 0.
            painter.drawImage(rect.topLeft() - QPoint(reach, reach), cached);
        } else {
            // No cached image, as for one above the pixel limit: draw straight onto the target.
            // The save and restore keep this object's transform, pen and hints from leaking into
            // the next one.
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.translate(rect.topLeft());
            drawObject(painter, object);
            painter.restore();
        }
    }
}

// Empty or undecodable bytes give a null image, which setObjectPicture turns into an empty object.
QImage AnimationScene::decodePicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QByteArray data(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor AnimationScene::colourFromColorRef(quint32 colorRef)
{
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                  static_cast<int>((colorRef >> 16) & 0xFF));
}

std::optional<QColor> AnimationScene::captionColour(quint32 colorRef)
{
    // Has to be tested before decoding: with the top byte ignored, this value would come out as
    // plain black.
    if (colorRef == kKeepColorRef)
        return std::nullopt;
    return colourFromColorRef(colorRef);
}

QFont AnimationScene::defaultFont()
{
    return Skin::uiFont(12);
}

// The pointer survives insertions of other objects, since std::map does not move its nodes, but
// not the erasure of this one.
AnimationScene::Object *AnimationScene::find(int id)
{
    const auto it = m_objects.find(id);
    return it == m_objects.end() ? nullptr : &it->second;
}

const AnimationScene::Object *AnimationScene::find(int id) const
{
    const auto it = m_objects.find(id);
    return it == m_objects.end() ? nullptr : &it->second;
}

// Among equal layers the new id ends up on top: layer 1 entering 0, 1, 1, 3 goes to index 3. The
// id must not be in the list already.
void AnimationScene::enterByLayer(int id, int layer)
{
    // The list stays sorted by layer, so the place is just past the last object
    // whose layer is not greater.
    const auto at = std::upper_bound(m_order.begin(), m_order.end(), layer,
                                     [this](int value, int other) { return value < m_objects.at(other).layer; });
    m_order.insert(at, id);
}

// The one test for whether the angle affects the drawing; sizing, placement, hit testing and
// caching share it and so agree. Text keeps its angle as a number but is not turned.
bool AnimationScene::turned(const Object &object) const
{
    return object.rotateFollow && object.angle != 0 && !object.picture.isNull();
}

// A point passes through these steps from last to first: the unturned box is centred on the
// origin, mirrored, turned, then moved to the centre of the drawn box. Mirroring before turning is
// what makes a flip follow the object's own axes. For 100 x 50 at 90 degrees, corner (0, 0)
// becomes (-50, -25), then (25, -50), then (50, 0), the top right of the 50 x 100 box.
QTransform AnimationScene::placement(const Object &object) const
{
    QTransform transform;
    transform.translate(object.drawn.width() / 2.0, object.drawn.height() / 2.0);
    if (turned(object))
        transform.rotate(object.angle);
    transform.scale(object.flipH ? -1 : 1, object.flipV ? -1 : 1);
    transform.translate(-object.unturned.width() / 2.0, -object.unturned.height() / 2.0);
    return transform;
}

// Has to run after a change of source, font, zoom, angle, flip or outline; otherwise the sizes and
// the cached image go stale.
void AnimationScene::refreshGeometry(Object &object)
{
    QSize source;
    if (!object.picture.isNull())
        source = object.picture.size();
    else if (!object.text.isEmpty())
        source = textSize(object.text, object.font);
    object.unturned = QSize(zoomed(source.width(), object.zoomH), zoomed(source.height(), object.zoomV));
    // One side rounded to nothing empties the whole object: 100 x 1 at 400 per mille gives 40 x 0,
    // stored as 0 x 0.
    if (object.unturned.isEmpty())
        object.unturned = QSize(0, 0);
    object.drawn =
        turned(object) && !object.unturned.isEmpty() ? turnedBounds(object.unturned, object.angle) : object.unturned;
    object.cache = QImage();
    object.cacheValid = false;
    // Comes last because outlineReach reads the new unturned size. The maximum never shrinks, so
    // areas stay wide enough for an edge that has just been removed.
    m_outlineReach = std::max(m_outlineReach, outlineReach(object));
}

bool AnimationScene::hits(const Object &object, QPoint point) const
{
    const QRect rect(QPoint(object.left, object.top), object.drawn);
    // Past this test the unturned size is not empty either, so the divisions below cannot divide
    // by zero.
    if (object.drawn.isEmpty() || !rect.contains(point))
        return false;
    if (object.picture.isNull())
        return true;  // a text object is hit anywhere in its text box

    // Map the pixel's centre back into the source picture and test its alpha.
    QPointF local(point.x() - object.left + 0.5, point.y() - object.top + 0.5);
    // Without turn or flip the placement is the identity, so inverting it would be wasted work.
    if (turned(object) || object.flipH || object.flipV)
        local = placement(object).inverted().map(local);
    // From zoomed to source pixels: a picture 200 wide drawn 100 wide maps 10.5 to 21.
    const double sx = local.x() * object.picture.width() / object.unturned.width();
    const double sy = local.y() * object.picture.height() / object.unturned.height();
    // The corners of a turned picture's bounding box lie outside the picture itself and land here.
    if (sx < 0 || sy < 0 || sx >= object.picture.width() || sy >= object.picture.height())
        return false;
    return qAlpha(object.picture.pixel(static_cast<int>(sx), static_cast<int>(sy))) != 0;
}

// Expects the origin at the drawn box's top-left corner and adds its transform to the one already
// set. It leaves the painter altered, so callers restore it or are done with it.
void AnimationScene::drawObject(QPainter &painter, const Object &object) const
{
    if (object.picture.isNull()) {
        const QSize natural = textSize(object.text, object.font);
        if (natural.isEmpty())
            return;
        painter.setTransform(placement(object), true);
        // Scaled by the ratio of the sizes, not by the zoom, so the text fills its rounded box
        // exactly: 101 wide at 500 per mille becomes 51, a factor of 51 / 101. The outline grows
        // with it.
        painter.scale(static_cast<qreal>(object.unturned.width()) / natural.width(),
                      static_cast<qreal>(object.unturned.height()) / natural.height());
        drawText(painter, object.text, object.font, object.textColour, object.outline);
        return;
    }
    const QRectF target(0, 0, object.unturned.width(), object.unturned.height());
    painter.setTransform(placement(object), true);
    painter.drawImage(target, object.picture);
}

// Builds the image on first use and returns it until refreshGeometry drops it. A null image tells
// paint to draw the object directly.
const QImage &AnimationScene::cachedPicture(const Object &object) const
{
    if (object.cacheValid)
        return object.cache;
    // Set before the size test, so that "too large to keep" is remembered too and not worked out
    // on each paint.
    object.cacheValid = true;
    object.cache = QImage();
    // Counted in 64 bits, since two sides near the clamp of 2^24 multiply far beyond int.
    const qint64 pixels = static_cast<qint64>(object.drawn.width()) * object.drawn.height();
    if (object.drawn.isEmpty() || pixels > kCachedPixelLimit)
        return object.cache;

    if (!object.picture.isNull()) {
        // Scale first with area averaging (a plain bilinear lookup would alias a
        // large picture drawn small), then turn the scaled picture.
        QImage scaled = object.picture.size() == object.unturned
            ? object.picture
            : object.picture.scaled(object.unturned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!turned(object)) {
            // A plain mirror moves whole pixels: exact, no resampling.
            object.cache = object.flipH || object.flipV ? scaled.mirrored(object.flipH, object.flipV) : scaled;
            return object.cache;
        }
        QImage image(object.drawn, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(placement(object));
        painter.drawImage(QPointF(0, 0), scaled);
        // Ended before the image is stored, because Qt makes a deep copy of an image that is still
        // being painted on.
        painter.end();
        object.cache = image;
        return object.cache;
    }

    const int reach = outlineReach(object);
    QImage image(object.drawn.grownBy(QMargins(reach, reach, reach, reach)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Moves the text box inside the margin, leaving room for the outline on all sides; paint
    // shifts back by the same amount.
    painter.translate(reach, reach);
    drawObject(painter, object);
    painter.end();
    object.cache = image;
    return object.cache;
}

// The callers have finished their changes to the scene by this point, so a directly connected slot
// sees the new state. Empty areas are dropped, so a 0 x 0 object announces nothing.
void AnimationScene::notify(const QRect &area)
{
    if (!area.isEmpty())
        Q_EMIT changed(area.adjusted(-m_outlineReach, -m_outlineReach, m_outlineReach, m_outlineReach));
}

int AnimationScene::outlineReach(const Object &object)
{
    if (!object.outline || object.outline->width <= 0 || !object.picture.isNull() || object.unturned.isEmpty())
        return 0;
    const QSize natural = textSize(object.text, object.font);
    if (natural.isEmpty())
        return 0;
    // The larger of the two scales serves for all sides: natural 40 x 20 drawn 120 x 20 with an
    // outline of 2 gives ceil(2 * 3) + 1 = 7.
    const qreal scale = std::max(static_cast<qreal>(object.unturned.width()) / natural.width(),
                                 static_cast<qreal>(object.unturned.height()) / natural.height());
    // One pixel more for the antialiased rim; clamped like every other size.
    const qreal reach = std::ceil(object.outline->width * scale) + 1;
    return static_cast<int>(std::min<qreal>(reach, kMaxSide));
}
