// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_check_box.h"

#include <QPainter>
#include <QPainterPath>

// Draws a square with an optional tick and a caption beside it, leaving the toggling to the base
// class, which does it only because the constructor makes the button checkable. The enter and
// leave handlers keep the hover flag, which colours the square's outline in paintEvent.
SkinCheckBox::SkinCheckBox(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(Skin::uiFont(13, QStringLiteral("宋体")));
}

void SkinCheckBox::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SkinCheckBox::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SkinCheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal box = 16;
    // Centred vertically: at a height of 24 the square spans 4 to 20. The left margin of 2 leaves
    // room for the half of the outline that falls outside it.
    const QRectF square(2, (height() - box) / 2.0, box, box);
    painter.setPen(QPen(m_hovered ? m_skin.accent : m_skin.border, 1.4));
    painter.setBrush(isChecked() ? m_skin.accent : m_skin.panel);
    painter.drawRoundedRect(square, 4, 4);
    if (isChecked()) {
        QPainterPath tick;
        tick.moveTo(square.left() + 3.5, square.center().y());
        tick.lineTo(square.left() + 7, square.bottom() - 4);
        tick.lineTo(square.right() - 3, square.top() + 4);
        painter.setPen(QPen(m_skin.accentText, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    painter.setPen(m_skin.text);
    painter.setFont(font());
    // The square's right edge is at 18, so the caption starts at 24 and gets the remaining width.
    painter.drawText(QRectF(square.right() + 6, 0, width() - square.right() - 6, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
