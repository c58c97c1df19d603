// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"
#include "document/item_shape.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <map>
#include <optional>

class QPainter;

// The composition being edited: the items with their shapes kept ready to
// draw, ids issued upward and never reused, and signals for each change. It
// runs without a widget; the canvas paints it and the undo history changes it.
//
// Reads of a missing id give 0 (or nothing); changes to a missing id are ignored.
class CompositionModel : public QObject
{
    Q_OBJECT
public:
    explicit CompositionModel(QObject *parent = nullptr);
    ~CompositionModel() override;

    // The composition as it stands: items in drawing order.
    const Composition &composition() const { return m_composition; }
    // Takes another composition whole. Ids already issued are not issued
    // again: the next new item's id is above both the old and the new ones.
    // Items are sorted by layer (keeping their order within a layer); an item
    // whose id is below 9 or already taken is left out, a zoom of 0 or less
    // taken as 1000.
    void setComposition(const Composition &composition);
    void setOutputSize(const Composition::OutputSize &size);

    // Adds an item under the next id (item.id is ignored) above every item
    // whose layer is not greater than its own; returns the id.
    int addItem(Composition::Item item);
    void removeItem(int id);
    bool contains(int id) const { return m_shapes.count(id) != 0; }
    int itemCount() const { return static_cast<int>(m_composition.items.size()); }
    // The item, or null.
    const Composition::Item *item(int id) const { return m_composition.item(id); }
    // The highest id issued so far (8 before any item).
    int lastIssuedId() const { return m_lastId; }

    void moveItem(int id, int x, int y);
    // Stores the angle modulo 360 and keeps the drawn centre:
    // new left = old left + trunc(old width / 2) - trunc(new width / 2), top likewise.
    void setItemAngle(int id, int angle);
    // Zoom values of 0 or less are ignored.
    void setItemZoom(int id, int h, int v);
    // A different layer takes the item out and enters it again above every
    // item whose layer is not greater; its own layer changes nothing.
    void setItemLayer(int id, int layer);
    void setItemFlip(int id, bool horizontal, bool vertical);
    // A period of 0 or less is ignored.
    void setItemMotion(int id, const Composition::Motion &motion);
    Composition::Motion itemMotion(int id) const;
    // The group the item belongs to (Composition::Item::group; 0: none).
    void setItemGroup(int id, int group);
    int itemGroup(int id) const;
    // A picture's cut-out (see Composition::Item::mask); a null mask draws it whole.
    void setItemMask(int id, const QImage &mask);
    QImage itemMask(int id) const;
    // A picture's crop (see Composition::Item::crop); none draws it whole.
    void setItemCrop(int id, const std::optional<PictureCrop> &crop);
    std::optional<PictureCrop> itemCrop(int id) const;
    // The outline of a picture's or a caption's shape (see
    // Composition::Item::shapeOutline); none draws it bare. A width out of
    // 0-ItemOutline::kMaxWidth is ignored.
    void setItemOutline(int id, const std::optional<Composition::ItemOutline> &outline);
    std::optional<Composition::ItemOutline> itemOutline(int id) const;
    // A text or picture item's template slot (see Composition::Item::slot);
    // none makes it an item like any other. Ignored for an item that cannot
    // be a slot (TemplateSlot::canBeSlot).
    void setItemSlot(int id, const std::optional<TemplateSlot> &slot);
    std::optional<TemplateSlot> itemSlot(int id) const;
    // The soft shadow under a picture's or a caption's shape (see
    // Composition::Item::shadow); none draws none. One out of range is ignored.
    void setItemShadow(int id, const std::optional<Composition::ItemShadow> &shadow);
    std::optional<Composition::ItemShadow> itemShadow(int id) const;
    // A caption's words, font, colour (stored opaque) and outline.
    void setCaption(int id, const QString &text, const QFont &font, const QColor &colour,
                    const std::optional<Composition::Outline> &outline);

    // A text item's words and look, taken from `look`: its text, font,
    // colour (stored opaque), outline and text style. What it draws keeps its
    // centre. Ignored for any other kind.
    void setTextItem(int id, const Composition::Item &look);
    // Whether a text item's words overflow its box (TextLayout).
    bool itemOverflows(int id) const;

    // Where and how large the item is drawn. A caption the renderer lays out
    // anew (CaptionLayout) reads where it is drawn, not the place it keeps.
    int itemLeft(int id) const;
    int itemTop(int id) const;
    int itemWidth(int id) const;
    int itemHeight(int id) const;
    QRect itemRect(int id) const;
    int itemLayer(int id) const;
    int itemAngle(int id) const;
    int itemZoomH(int id) const;
    int itemZoomV(int id) const;
    bool itemFlippedH(int id) const;
    bool itemFlippedV(int id) const;
    // The item's shape at its own place; an empty one for a missing id.
    const ItemShape &shape(int id) const;

    // Puts an item back into the drawing order directly beneath the item
    // `beneath` (0 or a missing id: on top), moved as little as its layer needs
    // to keep the order sorted by layer. An item of that id that is still
    // there keeps its pictures and words and takes the state's place, layer,
    // zoom, angle, flip, motion and cut-out; a missing one comes back whole under its old id.
    // An id never issued is ignored.
    void restoreItem(const Composition::Item &state, int beneath);
    // Puts the item in place whole, every field as the state holds it, in the
    // drawing order as restoreItem does (an item of that id still there is
    // replaced). An id never issued is ignored.
    void putItem(const Composition::Item &state, int beneath);

    // Ids from the bottom of the drawing to the top.
    QList<int> drawingOrder() const;
    // The topmost item with a non-transparent drawn pixel at the point (a
    // caption counts its whole text box, where it is drawn); 0 when there is none.
    int itemAt(QPoint point) const;
    int itemAt(int x, int y) const { return itemAt(QPoint(x, y)); }

    // Draws the items that meet the exposed area (area pixels), bottom first;
    // `after` runs after the last item whose layer is not above `afterLayer`.
    // `timeMs` is the moment of the animation drawn (see Renderer::paint).
    void paint(QPainter &painter, const QRect &exposed, int afterLayer = 0, const std::function<void()> &after = {},
               qint64 timeMs = 0) const;

Q_SIGNALS:
    // Something inside the area (area pixels) has to be drawn again.
    void changed(const QRect &area);
    // The composition changed in any way (an item, the order, the output size).
    void edited();

private:
    void refresh(int id);
    void enterByLayer(Composition::Item item);
    void placeInOrder(Composition::Item item, int beneath);
    qsizetype indexOf(int id) const;
    void notify(const QRect &area);
    // The item's shape as drawn: a caption laid out anew, or its own shape.
    const ItemShape &drawnShape(int id) const;

    Composition m_composition;
    std::map<int, ItemShape> m_shapes;
    int m_lastId = Composition::kFirstCaptionId - 1;
    // The farthest any outline has reached past its item; every changed area
    // grows by it, so moved or removed outlines leave nothing behind.
    int m_outlineReach = 0;
    // The shapes of the captions the renderer draws elsewhere than placed
    // (CaptionLayout), as of the last change.
    std::map<int, ItemShape> m_fittedShapes;
};
