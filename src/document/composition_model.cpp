// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition_model.h"

#include "document/caption_layout.h"

#include "document/renderer.h"

#include <QSet>

#include <algorithm>

namespace {

// Holds an editable composition and, beside it, one ItemShape per item that says where and how
// large the item is drawn. An edit finds its item by id and does nothing when there is none;
// otherwise it changes the item, brings the shape up to date, passes the old and new painted areas
// to notify() and then emits edited(). The item list stays sorted by layer, with later items above
// earlier ones for hit testing. A second set of shapes covers captions that CaptionLayout fits
// anew; notify() rebuilds it, so it has to run after the composition has changed.
const ItemShape kNoShape;

// Brings an angle into 0 to 359. C++ keeps the sign of the dividend in %, so -90 stays -90 in the
// inner step, becomes 270 by adding 360, and the outer % leaves it; 720 gives 0 + 360, which the
// outer % turns back to 0.
int normalisedAngle(int angle)
{
    return ((angle % 360) + 360) % 360;
}

}  // namespace

CompositionModel::CompositionModel(QObject *parent)
    : QObject(parent)
{
}

CompositionModel::~CompositionModel() = default;

// Replaces everything at once. m_lastId and m_outlineReach are only raised, not reset, so an id
// used in the composition before is not given to a new item of this one.
void CompositionModel::setComposition(const Composition &composition)
{
    QRect before;
    // The old shapes are about to be dropped, so the area they painted is gathered first; without
    // it the old items would not be reported for redrawing.
    for (const auto &[id, shape] : m_shapes)
        before |= shape.paintedRect();
    m_composition = composition;
    m_shapes.clear();
    // What the model relies on, whatever the composition came from: ids unique
    // and above the editor's, zooms above 0, items sorted by layer (the order
    // within a layer kept).
    QList<Composition::Item> &items = m_composition.items;
    QSet<int> seen;
    // Of several items with the same id the first in the incoming order stays, because this runs
    // before the sort.
    items.removeIf([&seen](const Composition::Item &item) {
        if (item.id < Composition::kFirstCaptionId || seen.contains(item.id))
            return true;
        seen.insert(item.id);
        return false;
    });
    // enterByLayer() searches this list by halves and placeInOrder() steps through it by layer, so
    // both need it sorted from here on.
    std::stable_sort(items.begin(), items.end(),
                     [](const Composition::Item &a, const Composition::Item &b) { return a.layer < b.layer; });
    QRect after;
    for (Composition::Item &item : items) {
        item.angle = normalisedAngle(item.angle);
        item.zoomH = item.zoomH > 0 ? item.zoomH : 1000;
        item.zoomV = item.zoomV > 0 ? item.zoomV : 1000;
        // The shape is built from the item as it stands, so angle and zooms have to be put right
        // first.
        const auto &shape = m_shapes.try_emplace(item.id, item).first->second;
        m_outlineReach = std::max(m_outlineReach, shape.reach() + shape.outlineReach());
        after |= shape.paintedRect();
        m_lastId = std::max(m_lastId, item.id);
    }
    notify(before | after);
    Q_EMIT edited();
}

// Sends edited() alone: no area is reported as changed and the fitted captions are not laid out
// again.
void CompositionModel::setOutputSize(const Composition::OutputSize &size)
{
    if (m_composition.outputSize == size)
        return;
    m_composition.outputSize = size;
    Q_EMIT edited();
}

// Adds the item above the others of its layer and returns its new id. The id the caller's item
// carries is ignored.
int CompositionModel::addItem(Composition::Item item)
{
    // A text item takes a placement's id even where no caption holds 9 and 10.
    if (item.isTextItem())
        m_lastId = std::max(m_lastId, Composition::kFirstPlacementId - 1);
    // Counted up before use: after the line above has raised m_lastId to kFirstPlacementId - 1, a
    // text item gets exactly kFirstPlacementId.
    item.id = ++m_lastId;
    item.zoomH = item.zoomH > 0 ? item.zoomH : 1000;
    item.zoomV = item.zoomV > 0 ? item.zoomV : 1000;
    item.angle = normalisedAngle(item.angle);
    // Pictures are drawn premultiplied; one still to be decoded will be.
    if (item.isPicture() && item.picture.isDecoded() && !item.picture.isNull()
        && item.picture.format() != QImage::Format_ARGB32_Premultiplied)
        item.picture = item.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Colours are kept as opaque RGB. setCaption() and setTextItem() convert the same way before
    // comparing, and QColor counts an HSV and an RGB colour as different even when they look
    // alike.
    item.colour = item.colour.toRgb();
    item.colour.setAlpha(255);
    const int id = item.id;
    enterByLayer(item);
    // refresh() looks the item up in the composition, so it must already be entered; the at()
    // below then finds the shape that refresh() made.
    refresh(id);
    notify(m_shapes.at(id).paintedRect());
    Q_EMIT edited();
    return id;
}

void CompositionModel::removeItem(int id)
{
    const qsizetype at = indexOf(id);
    if (at < 0)
        return;
    // Read before the erase, since at() throws for an id without a shape. List and shape map must
    // lose the item together.
    const QRect area = m_shapes.at(id).paintedRect();
    m_composition.items.removeAt(at);
    m_shapes.erase(id);
    notify(area);
    Q_EMIT edited();
}

// A move alone needs no new shape: the existing one is shifted, which spares drawing the item
// again.
void CompositionModel::moveItem(int id, int x, int y)
{
    const qsizetype at = indexOf(id);
    if (at < 0)
        return;
    Composition::Item &item = m_composition.items[at];
    if (item.left == x && item.top == y)
        return;
    const QRect before = m_shapes.at(id).paintedRect();
    item.left = x;
    item.top = y;
    m_shapes.at(id).moveTo(x, y);
    notify(before | m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

// Turns the item about its centre. If a 100 x 40 item is drawn 40 x 100 after the turn, left grows
// by 50 - 20 = 30 and top by 20 - 50 = -30. Each half is rounded down on its own, so odd sizes can
// shift the centre by a fraction of a pixel.
void CompositionModel::setItemAngle(int id, int angle)
{
    const qsizetype at = indexOf(id);
    if (at < 0)
        return;
    Composition::Item &item = m_composition.items[at];
    const QRect before = m_shapes.at(id).rect();
    const QRect painted = m_shapes.at(id).paintedRect();
    item.angle = normalisedAngle(angle);
    refresh(id);
    const QSize drawn = m_shapes.at(id).drawn();
    item.left += before.width() / 2 - drawn.width() / 2;
    item.top += before.height() / 2 - drawn.height() / 2;
    // refresh() placed the shape at the old left and top, so it has to follow the corrected
    // position before its painted area is read.
    m_shapes.at(id).moveTo(item.left, item.top);
    notify(painted | m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

// A value of 0 or less leaves that direction as it is: h = 500 with v = 0 changes zoomH only. With
// both at 0 or less nothing happens and no signal is sent. The top left corner stays, not the
// centre.
void CompositionModel::setItemZoom(int id, int h, int v)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || (h <= 0 && v <= 0))
        return;
    Composition::Item &item = m_composition.items[at];
    const QRect before = m_shapes.at(id).paintedRect();
    if (h > 0)
        item.zoomH = h;
    if (v > 0)
        item.zoomV = v;
    refresh(id);
    notify(before | m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

void CompositionModel::setItemLayer(int id, int layer)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || m_composition.items.at(at).layer == layer)
        return;
    // The item is taken out before it is entered again, so that the list searched by
    // enterByLayer() is sorted. It lands above the items already on its new layer.
    Composition::Item item = m_composition.items.takeAt(at);
    item.layer = layer;
    enterByLayer(item);
    refresh(id);
    notify(m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

void CompositionModel::setItemFlip(int id, bool horizontal, bool vertical)
{
    const qsizetype at = indexOf(id);
    if (at < 0)
        return;
    Composition::Item &item = m_composition.items[at];
    if (item.flipH == horizontal && item.flipV == vertical)
        return;
    item.flipH = horizontal;
    item.flipV = vertical;
    refresh(id);
    notify(m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

// A period of 0 or less refuses the whole change, whatever else the motion holds. The shape is
// left alone, and only the item's area is reported.
void CompositionModel::setItemMotion(int id, const Composition::Motion &motion)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || motion.periodMs <= 0)
        return;
    Composition::Item &item = m_composition.items[at];
    if (item.motion == motion)
        return;
    item.motion = motion;
    notify(m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

// Negative groups are refused. itemGroup() answers 0 for an unknown id, so 0 alone does not tell a
// caller that the item exists.
void CompositionModel::setItemGroup(int id, int group)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || group < 0)
        return;
    Composition::Item &item = m_composition.items[at];
    if (item.group == group)
        return;
    item.group = group;
    // A moving item of a group moves about other bounds.
    notify(m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

int CompositionModel::itemGroup(int id) const
{
    const Composition::Item *found = item(id);
    return found ? found->group : 0;
}

Composition::Motion CompositionModel::itemMotion(int id) const
{
    const Composition::Item *found = m_composition.item(id);
    return found ? found->motion : Composition::Motion();
}

void CompositionModel::setItemMask(int id, const QImage &mask)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || !m_composition.items.at(at).isPicture())
        return;
    Composition::Item &item = m_composition.items[at];
    // Compares the images' cache keys, not their pixels: a copy sharing the same data counts as
    // unchanged, while an equal mask made separately counts as an edit. A null mask removes the
    // present one.
    if (item.mask.cacheKey() == mask.cacheKey() && item.mask.isNull() == mask.isNull())
        return;
    item.mask = mask;
    refresh(id);
    notify(m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

QImage CompositionModel::itemMask(int id) const
{
    const Composition::Item *found = m_composition.item(id);
    return found ? found->mask : QImage();
}

// An empty optional removes the crop. A crop that is not valid() is refused and the old one stays.
void CompositionModel::setItemCrop(int id, const std::optional<PictureCrop> &crop)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || !m_composition.items.at(at).isPicture() || (crop && !crop->valid()))
        return;
    Composition::Item &item = m_composition.items[at];
    if (item.crop == crop)
        return;
    item.crop = crop;
    refresh(id);
    notify(m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

// Widths from 0 to kMaxWidth are taken, both ends included; an empty optional removes the outline.
// Items that are neither pictures nor text are left as they are.
void CompositionModel::setItemOutline(int id, const std::optional<Composition::ItemOutline> &outline)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || (outline && (outline->width < 0 || outline->width > Composition::ItemOutline::kMaxWidth)))
        return;
    Composition::Item &item = m_composition.items[at];
    if (!item.isPicture() && !item.can().text)
        return;
    if (item.shapeOutline == outline)
        return;
    // Taken before the change because a narrower or removed outline paints less than the old one
    // did, and the strip it leaves must be redrawn too.
    const QRect before = m_shapes.at(id).paintedRect();
    item.shapeOutline = outline;
    refresh(id);
    notify(before | m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

std::optional<Composition::ItemOutline> CompositionModel::itemOutline(int id) const
{
    const Composition::Item *found = m_composition.item(id);
    return found ? found->shapeOutline : std::nullopt;
}

// canBeSlot() is asked only when a slot is set; removing one works for an item that could no
// longer be one.
void CompositionModel::setItemSlot(int id, const std::optional<TemplateSlot> &slot)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || (slot && !TemplateSlot::canBeSlot(m_composition, id)))
        return;
    Composition::Item &item = m_composition.items[at];
    if (item.slot == slot)
        return;
    item.slot = slot;
    // The slot's tag is drawn over the item by the canvas.
    notify(m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

std::optional<TemplateSlot> CompositionModel::itemSlot(int id) const
{
    const Composition::Item *found = m_composition.item(id);
    return found ? found->slot : std::nullopt;
}

void CompositionModel::setItemShadow(int id, const std::optional<Composition::ItemShadow> &shadow)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || (shadow && !shadow->valid()))
        return;
    Composition::Item &item = m_composition.items[at];
    if ((!item.isPicture() && !item.can().text) || item.shadow == shadow)
        return;
    // As with the outline, the old area is kept so that what a removed or smaller shadow covered
    // is redrawn.
    const QRect before = m_shapes.at(id).paintedRect();
    item.shadow = shadow;
    refresh(id);
    notify(before | m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

std::optional<Composition::ItemShadow> CompositionModel::itemShadow(int id) const
{
    const Composition::Item *found = m_composition.item(id);
    return found ? found->shadow : std::nullopt;
}

std::optional<PictureCrop> CompositionModel::itemCrop(int id) const
{
    const Composition::Item *found = m_composition.item(id);
    return found ? found->crop : std::nullopt;
}

// Works on an item of another kind too and turns it into a caption, dropping its picture and
// original bytes. The top left corner stays in place, unlike in setTextItem(), which keeps the
// centre.
void CompositionModel::setCaption(int id, const QString &text, const QFont &font, const QColor &colour,
                                  const std::optional<Composition::Outline> &outline)
{
    const qsizetype at = indexOf(id);
    if (at < 0)
        return;
    Composition::Item &item = m_composition.items[at];
    QColor opaque = colour.toRgb();
    opaque.setAlpha(255);
    // The kind is compared as well: a picture item is still converted when its text, font and
    // colours happen to match.
    if (item.kind == Composition::ItemKind::Caption && item.text == text && item.font == font && item.colour == opaque
        && item.outline == outline)
        return;
    const QRect before = m_shapes.at(id).paintedRect();
    item.kind = Composition::ItemKind::Caption;
    item.picture = QImage();
    item.bytes.clear();
    item.text = text;
    item.font = font;
    item.colour = opaque;
    item.outline = outline;
    refresh(id);
    notify(before | m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

// Takes only text, font, colour, outline and text style from `look`; its id, position, layer and
// the rest are ignored. The item keeps its centre: when its width goes from 80 to 120, left moves
// by 40 - 60 = -20.
void CompositionModel::setTextItem(int id, const Composition::Item &look)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || !m_composition.items.at(at).isTextItem())
        return;
    Composition::Item &item = m_composition.items[at];
    QColor opaque = look.colour.toRgb();
    opaque.setAlpha(255);
    if (item.text == look.text && item.font == look.font && item.colour == opaque && item.outline == look.outline
        && item.textStyle == look.textStyle)
        return;
    const QRect before = m_shapes.at(id).rect();
    const QRect painted = m_shapes.at(id).paintedRect();
    item.text = look.text;
    item.font = look.font;
    item.colour = opaque;
    item.outline = look.outline;
    item.textStyle = look.textStyle;
    refresh(id);
    const QSize drawn = m_shapes.at(id).drawn();
    item.left += before.width() / 2 - drawn.width() / 2;
    item.top += before.height() / 2 - drawn.height() / 2;
    m_shapes.at(id).moveTo(item.left, item.top);
    notify(painted | m_shapes.at(id).paintedRect());
    Q_EMIT edited();
}

bool CompositionModel::itemOverflows(int id) const
{
    return contains(id) && m_shapes.at(id).overflows();
}

// Gives the position as drawn, which for a caption laid out anew can differ from the item's own
// `left`.
int CompositionModel::itemLeft(int id) const
{
    return contains(id) ? drawnShape(id).rect().left() : 0;
}

int CompositionModel::itemTop(int id) const
{
    return contains(id) ? drawnShape(id).rect().top() : 0;
}

int CompositionModel::itemWidth(int id) const
{
    // Has no check for an unknown id: drawnShape() then answers with the empty kNoShape.
    return drawnShape(id).drawn().width();
}

int CompositionModel::itemHeight(int id) const
{
    return drawnShape(id).drawn().height();
}

QRect CompositionModel::itemRect(int id) const
{
    return contains(id) ? drawnShape(id).rect() : QRect();
}

int CompositionModel::itemLayer(int id) const
{
    const Composition::Item *found = item(id);
    return found ? found->layer : 0;
}

int CompositionModel::itemAngle(int id) const
{
    const Composition::Item *found = item(id);
    return found ? found->angle : 0;
}

int CompositionModel::itemZoomH(int id) const
{
    const Composition::Item *found = item(id);
    return found ? found->zoomH : 0;
}

int CompositionModel::itemZoomV(int id) const
{
    const Composition::Item *found = item(id);
    return found ? found->zoomV : 0;
}

bool CompositionModel::itemFlippedH(int id) const
{
    const Composition::Item *found = item(id);
    return found && found->flipH;
}

bool CompositionModel::itemFlippedV(int id) const
{
    const Composition::Item *found = item(id);
    return found && found->flipV;
}

// Returns a reference in every case, to the shared kNoShape for an unknown id. A reference to an
// item's shape must not be kept past the removal of that item.
const ItemShape &CompositionModel::shape(int id) const
{
    const auto it = m_shapes.find(id);
    return it == m_shapes.end() ? kNoShape : it->second;
}

// Puts an item back to an earlier state, directly below the item `beneath`. A removed item returns
// whole; one still present gets back its placement, zooms, angle, flips, motion, mask, crop, shape
// outline and shadow, while its picture, text, font, colour, slot and group stay as they are now.
// putItem() replaces everything.
void CompositionModel::restoreItem(const Composition::Item &state, int beneath)
{
    // Only ids up to the last one given out are accepted. A higher one would be given out a second
    // time by addItem() later.
    if (state.id <= 0 || state.id > m_lastId)
        return;
    const qsizetype at = indexOf(state.id);
    if (at < 0) {
        Composition::Item created = state;
        created.angle = normalisedAngle(created.angle);
        placeInOrder(created, beneath);
        refresh(state.id);
        notify(m_shapes.at(state.id).paintedRect());
        Q_EMIT edited();
        return;
    }
    const QRect before = m_shapes.at(state.id).paintedRect();
    // Taken out first, so that placeInOrder() looks up `beneath` in the list without this item and
    // the index it finds is right.
    Composition::Item item = m_composition.items.takeAt(at);
    item.left = state.left;
    item.top = state.top;
    item.layer = state.layer;
    item.zoomH = state.zoomH;
    item.zoomV = state.zoomV;
    item.angle = normalisedAngle(state.angle);
    item.flipH = state.flipH;
    item.flipV = state.flipV;
    item.motion = state.motion;
    item.mask = state.mask;
    item.crop = state.crop;
    item.shapeOutline = state.shapeOutline;
    item.shadow = state.shadow;
    placeInOrder(item, beneath);
    refresh(state.id);
    notify(before | m_shapes.at(state.id).paintedRect());
    Q_EMIT edited();
}

void CompositionModel::putItem(const Composition::Item &state, int beneath)
{
    if (state.id <= 0 || state.id > m_lastId)
        return;
    // Stays null when the item is not in the list; uniting it with the new area then gives the new
    // area alone.
    QRect before;
    if (const qsizetype at = indexOf(state.id); at >= 0) {
        before = m_shapes.at(state.id).paintedRect();
        m_composition.items.removeAt(at);
    }
    Composition::Item item = state;
    item.angle = normalisedAngle(item.angle);
    placeInOrder(item, beneath);
    refresh(state.id);
    notify(before | m_shapes.at(state.id).paintedRect());
    Q_EMIT edited();
}

QList<int> CompositionModel::drawingOrder() const
{
    QList<int> ids;
    ids.reserve(m_composition.items.size());
    for (const Composition::Item &item : m_composition.items)
        ids << item.id;
    return ids;
}

// Searches from the end of the list, so the uppermost item under the point wins; 0 means none was
// hit. Using drawnShape() lets a fitted caption be hit where it is seen.
int CompositionModel::itemAt(QPoint point) const
{
    for (auto it = m_composition.items.crbegin(); it != m_composition.items.crend(); ++it)
        if (drawnShape(it->id).hits(point))
            return it->id;
    return 0;
}

void CompositionModel::paint(QPainter &painter, const QRect &exposed, int afterLayer,
                             const std::function<void()> &after, qint64 timeMs) const
{
    // The renderer is handed the items' own shapes, not the fitted ones. at() throws for an item
    // without a shape, so list and shape map must hold the same ids.
    Renderer::paint(
        painter, m_composition, exposed,
        [this](const Composition::Item &item) -> const ItemShape & { return m_shapes.at(item.id); }, afterLayer, after,
        timeMs);
}

// Brings the shape of `id` in line with its item: shifted when only the position differs, built
// anew when the look does, created when there is none. The item must be in the composition, as the
// pointer is used unchecked.
void CompositionModel::refresh(int id)
{
    const Composition::Item *item = m_composition.item(id);
    auto it = m_shapes.find(id);
    // Outline and shadow are compared beside sameLook(), so a change to either of them alone also
    // leads to a new shape.
    if (it != m_shapes.end() && ItemShape::sameLook(it->second.item(), *item)
        && it->second.item().shapeOutline == item->shapeOutline && it->second.item().shadow == item->shadow) {
        it->second.moveTo(item->left, item->top);  // an unchanged look keeps its drawn picture
    } else if (it != m_shapes.end()) {
        it->second = ItemShape(*item);
    } else {
        it = m_shapes.try_emplace(id, *item).first;
    }
    // Grows with the largest reach met and does not shrink when that item goes, so the margin in
    // notify() may be wider than needed but not too narrow.
    m_outlineReach = std::max(m_outlineReach, it->second.reach() + it->second.outlineReach());
}

void CompositionModel::enterByLayer(Composition::Item item)
{
    // The list stays sorted by layer, so the place is just past the last item
    // whose layer is not greater.
    QList<Composition::Item> &items = m_composition.items;
    // For layers 1, 2, 2, 4 and a new item on layer 2 this finds index 3, above the two others of
    // its layer.
    const auto at = std::upper_bound(items.begin(), items.end(), item.layer,
                                     [](int layer, const Composition::Item &other) { return layer < other.layer; });
    items.insert(at, std::move(item));
}

// Inserts the item directly below `beneath`, or at the end when that is 0 or no longer in the
// list, and then corrects the place so that layers stay sorted.
void CompositionModel::placeInOrder(Composition::Item item, int beneath)
{
    QList<Composition::Item> &items = m_composition.items;
    qsizetype at = beneath != 0 ? indexOf(beneath) : -1;
    if (at < 0)
        at = items.size();
    // Steps down past higher layers: with layers 1, 1, 3 and an item on layer 1 meant for the end,
    // the place goes from 3 to 2.
    while (at > 0 && items.at(at - 1).layer > item.layer)
        --at;
    // The opposite case: an item on layer 2 meant to go below the first item of 1, 1, 3 moves up
    // from 0 to 2. After a step down this loop has nothing to do.
    while (at < items.size() && items.at(at).layer < item.layer)
        ++at;
    items.insert(at, std::move(item));
}

// Returns -1 for an unknown id. The index holds only until the list next changes.
qsizetype CompositionModel::indexOf(int id) const
{
    const QList<Composition::Item> &items = m_composition.items;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).id == id)
            return i;
    return -1;
}

void CompositionModel::notify(const QRect &area)
{
    // A change can move the captions the renderer lays out anew: where they
    // were drawn and where they are drawn now are drawn again too.
    QRect changedArea = area;
    for (const auto &[id, shape] : m_fittedShapes)
        changedArea |= shape.paintedRect();
    // The fitted shapes are made from scratch each time, after their old areas were added above,
    // so captions that no longer need fitting fall back to their own shapes.
    m_fittedShapes.clear();
    for (const Composition::Item &caption : CaptionLayout::fitted(m_composition))
        changedArea |= m_fittedShapes.try_emplace(caption.id, caption).first->second.paintedRect();
    // An empty area sends no signal. Otherwise the margin is added on all sides: with a reach of
    // 3, a 20 x 20 area at 10, 10 becomes 26 x 26 at 7, 7.
    if (!changedArea.isEmpty())
        Q_EMIT changed(changedArea.adjusted(-m_outlineReach, -m_outlineReach, m_outlineReach, m_outlineReach));
}

// The fitted shape goes before the item's own, so that positions, sizes and hits agree with where
// the caption appears. An unknown id ends at kNoShape through shape().
const ItemShape &CompositionModel::drawnShape(int id) const
{
    const auto fitted = m_fittedShapes.find(id);
    return fitted != m_fittedShapes.end() ? fitted->second : shape(id);
}
