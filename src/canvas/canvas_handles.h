// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_hit.h"
#include "document/item_shape.h"

#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <array>

class QPainter;

// The selection's eight handles, editor chrome drawn over the composition and
// never part of it: seven blue marks and the rotate knob (CanvasHit::Handle
// numbers them; they are no items). They are drawn after the items up to their layer (one above the
// selection's), so what lies above the selection's layer still covers them.
// Shown handles take presses: the knob turns the selection, the marks at the
// corners and edges resize it (see handleAt).
class CanvasHandles : public QObject
{
    Q_OBJECT
public:
    static constexpr QRgb kColour = 0xFF0000FF;  // blue

    // rotateIcon: the knob's picture (PNG bytes); font: the marks' font.
    CanvasHandles(const QByteArray &rotateIcon, const QFont &font, QObject *parent = nullptr);

    void setShown(bool shown);
    bool shown() const { return m_shown; }
    // Places handle 1-8 with its top-left corner at the point.
    void moveHandle(int handle, QPoint at);
    // The handle's place and size; an empty rectangle for another number.
    QRect handleRect(int handle) const;
    void setLayer(int layer);
    int layer() const { return m_layer; }

    // Whether the rotate knob is shown and has a non-transparent pixel at the point.
    bool rotateKnobAt(QPoint point) const;
    // The shown handle at the point, by its drawn pixels, the knob first; 0
    // for none. A mark takes no press inside the selection's bounds, so the
    // selection's very edge still drags it.
    int handleAt(QPoint point) const;
    // The same as a hit: a handle, or nothing.
    CanvasHit hitAt(QPoint point) const { return CanvasHit::onHandle(handleAt(point)); }
    // The bounds of the item the handles are laid around.
    void setSelectionBounds(const QRect &bounds) { m_selectionBounds = bounds; }
    // Draws the handles (nothing while hidden).
    void paint(QPainter &painter) const;

    // The rubber band being dragged (an empty rectangle: none), drawn over
    // every item in the skin's accent colour, its inside lightly tinted.
    void setBand(const QRect &band);
    QRect band() const { return m_band; }
    void paintBand(QPainter &painter) const;

Q_SIGNALS:
    // Something inside the area (area pixels) has to be drawn again.
    void changed(const QRect &area);

private:
    QRect allRects() const;

    std::array<ItemShape, 8> m_shapes;
    bool m_shown = false;
    int m_layer = 0;
    QRect m_selectionBounds;
    QRect m_band;
    QColor m_bandColour;
};
