// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"
#include "document/text_layout.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <memory>

class QPainter;

// How one item of a composition is laid out and drawn: its size after zoom and
// turn, the pixels it covers, what hits it, and its pixels. The canvas and
// every exported picture draw items through this one class, so what is saved
// is what is shown.
//
// Geometry contract: the drawn size is the source size (the picture's, or the
// text's box in its font) times the zoom per mille, rounded, and for a turned
// picture the bounding box of the turned rectangle, rounded. Sizes are clamped
// to kMaxSide.
class ItemShape
{
public:
    static constexpr qint64 kMaxSide = 1 << 24;
    // Drawn items up to this many pixels are kept ready to blit; larger ones
    // are drawn through a transform each time, clipped to what is shown.
    static constexpr qint64 kCachedPixelLimit = 4 * 1024 * 1024;
    // A caption wider or taller than this is drawn through a transform each
    // time too, so only its letters that show are drawn: its outline costs
    // the square of the letters on a row when stroked whole.
    static constexpr int kCachedCaptionSide = 4096;

    ItemShape() = default;
    explicit ItemShape(const Composition::Item &item);

    const Composition::Item &item() const { return m_item; }
    // Moves the shape, keeping its drawn picture.
    void moveTo(int left, int top);
    // The picture paint() blits, made on first use; null for an item drawn
    // through a transform each time (over kCachedPixelLimit) or drawing nothing.
    QImage drawnPicture() const { return cachedPicture(); }
    // Takes a drawn picture made earlier by a shape of the same look
    // (sameLook), so it is not made again.
    void adoptDrawnPicture(const QImage &picture);
    // A finer picture of the item's own source (its file's bytes decoded at
    // their own size, where the item's picture was shrunk) that every drawing
    // denser than 1x takes its pixels from; the geometry stays the item's.
    void setDetail(const QImage &detail);
    // A key that is equal for two items of the same look.
    static QString lookKey(const Composition::Item &item);
    // Whether two items look the same wherever they are: same source, words,
    // style, zoom, angle and flip.
    static bool sameLook(const Composition::Item &a, const Composition::Item &b);
    // Zoomed size before turning.
    QSize unturned() const { return m_unturned; }
    // Width and height as the item's geometry reads them.
    QSize drawn() const { return m_drawn; }
    // The drawn bounds in area pixels.
    QRect rect() const { return QRect(QPoint(m_item.left, m_item.top), m_drawn); }
    // How far a caption's outline paints past its bounds (0 without one).
    int reach() const { return m_reach; }
    // How far the outline of the item's shape paints past what the item
    // paints itself, in area pixels (0 without one): its width and the
    // antialiased pixel past it, and the soft shadow's offset and blur.
    int outlineReach() const { return m_outlineReach; }
    // The area the item paints: its bounds grown by its reach and its outline's.
    QRect paintedRect() const
    {
        const int grown = m_reach + m_outlineReach;
        return rect().adjusted(-grown, -grown, grown, grown);
    }
    bool turned() const;
    // A text item whose words do not fit its box even at the floor size.
    bool overflows() const;
    // A text item's laid-out words; null for every other item.
    const TextLayout::Laid *textLayout() const { return m_text.get(); }

    // A non-transparent pixel of the item at the point (area pixels); a
    // caption counts its whole text box.
    bool hits(QPoint point) const;
    // Draws the item onto the painter, whose origin is the area's top-left.
    // Small items are drawn from a picture made once and kept with the shape.
    // On a device with a pixel ratio other than 1 (a high-density screen) that
    // picture is made at the device's pixels, so it is as sharp as the screen;
    // a device of ratio 1 (every saved picture) always gets the 1x picture.
    void paint(QPainter &painter) const;
    // Draws the item through the painter's transform from its source (the
    // picture or the words), smooth, making and keeping nothing: for a drawing
    // made once at another scale, like a small preview.
    void paintThrough(QPainter &painter) const;
    // Draws a picture item with `frame` (another frame of its animation, any
    // size) in place of its picture, through the item's zoom, turn and flip.
    void paintFrame(QPainter &painter, const QImage &frame) const;

    // The box a text takes in a font: the widest line (with an italic last
    // glyph's overhang) by the lines' height.
    static QSize textSize(const QString &text, const QFont &font);
    // The bounds of a size turned by whole degrees, rounded.
    static QSize turnedBounds(QSize size, int angle);
    // Maps a point of the item's own picture (its pixels as kept, before zoom,
    // turn and flip; for a caption its words' box) to area pixels where the
    // item is drawn at rest.
    QTransform ownToArea() const;

private:
    QTransform placement() const;
    // `outline` false leaves a caption's outline out (its letters alone).
    void drawDirect(QPainter &painter, bool outline = true) const;
    void drawPicture(QPainter &painter, const QImage &picture) const;
    // `picture` (the item's picture or one of its frames) with the item's mask
    // applied, then its crop.
    QImage cut(const QImage &picture) const;
    // The item's picture with its mask and crop applied (the picture itself without them);
    // `detail` takes the picture decoded at its own size when one is set.
    const QImage &maskedPicture(bool detail = false) const;
    const QImage &cachedPicture() const;
    // The drawn picture for a device of `ratio` device pixels per area pixel
    // (made at that density, its devicePixelRatio set); null for an item drawn
    // through a transform each time.
    const QImage &densePicture(qreal ratio) const;
    QImage makePicture(qreal ratio) const;

    Composition::Item m_item;
    QSize m_unturned{0, 0};
    QSize m_drawn{0, 0};
    int m_reach = 0;
    int m_outlineReach = 0;
    mutable QImage m_cache;
    mutable bool m_cacheValid = false;
    QImage m_detail;
    mutable QImage m_masked;
    mutable bool m_maskedValid = false;
    mutable QImage m_maskedDetail;
    mutable bool m_maskedDetailValid = false;
    mutable QImage m_denseCache;
    mutable qreal m_denseRatio = 0;
    std::shared_ptr<const TextLayout::Laid> m_text;
};
