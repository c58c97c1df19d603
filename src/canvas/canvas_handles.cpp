// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_handles.h"

#include "document/composition.h"
#include "kit/skin.h"

#include <QPainter>

// Draws the selection's marks and the rubber band, and tells which handle lies under a point. The
// shapes are made once here and afterwards only moved; handle n sits at index n - 1 of m_shapes.
// The setters and moveHandle return early when nothing changes, and otherwise emit changed with
// the area to redraw. Moves and layer changes made while the handles are hidden are stored without
// a signal, because setShown reports the area of all the shapes when they appear.
CanvasHandles::CanvasHandles(const QByteArray &rotateIcon, const QFont &font, QObject *parent)
    : QObject(parent)
{
    Composition::Item mark;
    mark.kind = Composition::ItemKind::Caption;
    mark.text = QStringLiteral("■");
    mark.font = font;
    mark.colour = QColor::fromRgb(kColour);
    Composition::Item knob;
    knob.kind = Composition::ItemKind::Picture;
    knob.picture = Composition::decodePicture(rotateIcon);
    for (int handle = CanvasHit::kFirstHandle; handle <= CanvasHit::kLastHandle; ++handle)
        m_shapes[handle - 1] = ItemShape(handle == CanvasHit::Rotate ? knob : mark);
    m_bandColour = Skin().accent;
}

void CanvasHandles::setBand(const QRect &band)
{
    if (m_band == band)
        return;
    // The old band is joined with the new one so that the pixels it leaves are redrawn too.
    const QRect before = m_band;
    m_band = band;
    // The pen's pixel each side of the edges.
    Q_EMIT changed((before | band).adjusted(-1, -1, 1, 1));
}

void CanvasHandles::paintBand(QPainter &painter) const
{
    if (m_band.isEmpty())
        return;
    painter.save();
    // A copy, so that the outline below keeps the colour's own alpha.
    QColor inside = m_bandColour;
    inside.setAlpha(48);
    painter.fillRect(m_band, inside);
    painter.setPen(QPen(m_bandColour, 1));
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen paints one column and one row past the rectangle's size, so a band 10 wide
    // is outlined as 9 to stay on its own 10 columns.
    painter.drawRect(m_band.adjusted(0, 0, -1, -1));
    painter.restore();
}

void CanvasHandles::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT changed(allRects());
}

void CanvasHandles::moveHandle(int handle, QPoint at)
{
    if (handle < CanvasHit::kFirstHandle || handle > CanvasHit::kLastHandle)
        return;
    ItemShape &shape = m_shapes[handle - 1];
    if (shape.rect().topLeft() == at)
        return;
    const QRect before = shape.rect();
    shape.moveTo(at.x(), at.y());
    if (m_shown)
        Q_EMIT changed(before | shape.rect());
}

QRect CanvasHandles::handleRect(int handle) const
{
    if (handle < CanvasHit::kFirstHandle || handle > CanvasHit::kLastHandle)
        return {};
    return m_shapes[handle - 1].rect();
}

void CanvasHandles::setLayer(int layer)
{
    if (m_layer == layer)
        return;
    m_layer = layer;
    if (m_shown)
        Q_EMIT changed(allRects());
}

bool CanvasHandles::rotateKnobAt(QPoint point) const
{
    return m_shown && m_shapes[CanvasHit::Rotate - 1].hits(point);
}

int CanvasHandles::handleAt(QPoint point) const
{
    if (!m_shown)
        return 0;
    if (rotateKnobAt(point))
        return CanvasHit::Rotate;
    if (m_selectionBounds.contains(point))
        return 0;
    for (int handle = CanvasHit::kFirstHandle; handle <= CanvasHit::kLastHandle; ++handle) {
        if (handle == CanvasHit::Rotate)
            continue;
        const ItemShape &mark = m_shapes[handle - 1];
        const QImage drawn = mark.drawnPicture();
        // The picture is indexed from the mark's own corner: a press at (105, 52) on a mark at
        // (100, 50) reads pixel (5, 2). The valid() test keeps pixel() within the image.
        const QPoint inside = point - mark.rect().topLeft();
        if (mark.rect().contains(point) && drawn.valid(inside) && qAlpha(drawn.pixel(inside)) != 0)
            return handle;
    }
    return 0;
}

void CanvasHandles::paint(QPainter &painter) const
{
    if (!m_shown)
        return;
    for (const ItemShape &shape : m_shapes)
        shape.paint(painter);
}

QRect CanvasHandles::allRects() const
{
    QRect area;
    for (const ItemShape &shape : m_shapes)
        area |= shape.rect();
    return area;
}
