// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_button.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

// Turns pointer and key input into a button that draws itself from its skin. The enter and leave
// handlers keep the hover flag, the base class keeps the pressed state, and paintEvent combines
// both with the header flag to pick face and ink, then draws either a glyph or a caption. The
// setters only store a value and ask for a repaint, so they can be called in any order.
SkinButton::SkinButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Takes no focus unless its window asks for it (Qt::TabFocus: reached by Tab,
    // while a click leaves the focus where it was).
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

// The parent owns the new button. It keeps the constructor's policy of taking no focus, and the
// caller still has to connect clicked().
SkinButton *SkinButton::headerButton(QWidget *parent, const QString &objectName, const QRect &place, Glyph glyph,
                                     const QString &toolTip, const Skin &skin)
{
    auto *button = new SkinButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(place);
    button->setSkin(skin);
    button->setGlyph(glyph);
    button->setOnHeader(true);
    button->setToolTip(toolTip);
    return button;
}

void SkinButton::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    update();
}

void SkinButton::setSkin(const Skin &skin)
{
    m_skin = skin;
    update();
}

void SkinButton::setOnHeader(bool onHeader)
{
    m_onHeader = onHeader;
    update();
}

QSize SkinButton::sizeHint() const
{
    return {80, 30};
}

void SkinButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SkinButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Auto-repeats are accepted but ignored, so holding the key clicks once and the repeats
        // don't travel on to the parent. animateClick() shows the button pressed for a moment
        // before clicked() is raised.
        if (!event->isAutoRepeat())
            animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SkinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const bool down = isDown();
    m_skin.paintButtonFace(painter, area, m_hovered, down, m_onHeader);
    if (hasFocus())
        m_skin.paintFocusMark(painter, area, m_skin.radius, m_onHeader);

    // Off the header, the light ink goes with the coloured hover and pressed faces and the dark
    // ink with the plain panel; the disabled colour overrides both.
    QColor ink = m_onHeader ? m_skin.accentText : (m_hovered || down ? m_skin.accentText : m_skin.text);
    if (!isEnabled())
        ink = m_skin.mutedText;

    if (m_glyph != Glyph::None) {
        // A glyph button shows its text only from a height of 44. At 60 the glyph is centred in
        // the top 44 pixels and the caption takes 40 to 56; a lower button shows the glyph alone.
        const bool withCaption = !text().isEmpty() && height() >= 44;
        QRectF glyphArea = area;
        if (withCaption)
            glyphArea.setBottom(area.bottom() - 16);
        paintGlyph(painter, glyphArea, ink);
        if (withCaption) {
            painter.setPen(ink);
            painter.setFont(Skin::uiFont(12));
            painter.drawText(QRectF(area.left(), area.bottom() - 20, area.width(), 16), Qt::AlignCenter, text());
        }
        return;
    }
    // With no font set, a height of 30 gives size 14, while 20 is raised to 11 and 40 held at 15.
    painter.setPen(ink);
    // A font set on the button wins over the size derived from its height.
    QFont face = testAttribute(Qt::WA_SetFont) ? font() : Skin::uiFont(qBound(11, height() / 2 - 1, 15));
    // A caption wider than its face is set smaller rather than cut off.
    while (face.pixelSize() > 9 && QFontMetrics(face).horizontalAdvance(text()) > width() - 6)
        face.setPixelSize(face.pixelSize() - 1);
    painter.setFont(face);
    painter.drawText(area, Qt::AlignCenter, text());
}

void SkinButton::paintGlyph(QPainter &painter, const QRectF &area, const QColor &colour) const
{
    const qreal side = qMin(area.width(), area.height());
    // Every glyph is measured in s, so it scales with the shorter side: 24 gives 12, 40 gives
    // 16.8. The pen grows with s too, but stays at 1.6 until s passes 14.4.
    const qreal s = side * (side > 30 ? 0.42 : 0.5);
    const QPointF c = area.center();
    painter.save();
    QPen pen(colour, qMax<qreal>(1.6, s / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (m_glyph) {
    case Glyph::Settings: {
        // A gear: ring with eight teeth.
        const qreal r = s * 0.5;
        for (int i = 0; i < 8; ++i) {
            const qreal a = qDegreesToRadians(45.0 * i);
            const QPointF dir(qCos(a), qSin(a));
            // The teeth start slightly inside the ring, at 0.95 of its radius, so that no gap
            // shows between them and the ring.
            painter.drawLine(c + dir * (r * 0.95), c + dir * (r * 1.3));
        }
        painter.drawEllipse(c, r, r);
        painter.drawEllipse(c, r * 0.38, r * 0.38);
        break;
    }
    case Glyph::Minimise:
        painter.drawLine(QPointF(c.x() - s / 2, c.y() + s / 6), QPointF(c.x() + s / 2, c.y() + s / 6));
        break;
    case Glyph::Close:
        painter.drawLine(QPointF(c.x() - s / 2.4, c.y() - s / 2.4), QPointF(c.x() + s / 2.4, c.y() + s / 2.4));
        painter.drawLine(QPointF(c.x() + s / 2.4, c.y() - s / 2.4), QPointF(c.x() - s / 2.4, c.y() + s / 2.4));
        break;
    case Glyph::Exit: {
        // A power symbol.
        const qreal r = s * 0.55;
        const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
        painter.drawArc(ring, 120 * 16, -240 * 16);
        painter.drawLine(QPointF(c.x(), c.y() - r * 1.15), QPointF(c.x(), c.y() - r * 0.15));
        break;
    }
    case Glyph::Project: {
        // A folder: its tab at the top left, the body below.
        const qreal w = s * 1.15;
        const qreal h = s * 0.85;
        const QPointF topLeft(c.x() - w / 2, c.y() - h / 2);
        QPainterPath folder;
        // The outline runs from the bottom left corner up, along the tab, down its slope to the
        // body's top edge and round to the bottom right; closing the path draws the bottom edge.
        folder.moveTo(topLeft + QPointF(0, h));
        folder.lineTo(topLeft);
        folder.lineTo(topLeft + QPointF(w * 0.38, 0));
        folder.lineTo(topLeft + QPointF(w * 0.48, h * 0.16));
        folder.lineTo(topLeft + QPointF(w, h * 0.16));
        folder.lineTo(topLeft + QPointF(w, h));
        folder.closeSubpath();
        painter.drawPath(folder);
        painter.drawLine(topLeft + QPointF(0, h * 0.34), topLeft + QPointF(w, h * 0.34));
        break;
    }
    case Glyph::None:
        break;
    }
    painter.restore();
}
