// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/colour_swatch.h"

#include "kit/skin.h"

#include <QPainter>

// A checkable button that paints its colour as a rounded face and rings it while it is checked or
// has the keyboard focus.
ColourSwatch::ColourSwatch(const QColor &colour, QWidget *parent)
    : QAbstractButton(parent)
    , m_colour(colour)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("颜色 %1").arg(colour.name()));
}

void ColourSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Skin skin;
    // The border covers pixels 3 to 4 from the edge and the ring 0 to 2, so a gap stays between
    // them.
    const QRectF face = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
    painter.setPen(QPen(skin.panelBorder, 1));
    painter.setBrush(m_colour);
    painter.drawRoundedRect(face, 4, 4);
    if (isChecked() || hasFocus()) {
        painter.setPen(QPen(skin.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}
