// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QToolTip>

// Holds the palette the controls draw with and does the drawing they share. A default skin has a
// header height of 0; named() starts from it and changes only what the chosen name needs. The
// paint methods read the palette without changing it and put the painter's state back, so a
// control can call several in a row and go on drawing with its own pen and brush.
Skin::Skin()
    : background(0xFB, 0xF8, 0xF3)
    , backgroundShade(0xF1, 0xEB, 0xE2)
    , header(0xFF, 0x8A, 0x65)
    , headerShade(0xF4, 0x6A, 0x4E)
    , border(0xC9, 0xBE, 0xAF)
    , panel(0xFF, 0xFF, 0xFF)
    , panelBorder(0xE2, 0xD9, 0xCC)
    , text(0x3B, 0x33, 0x2B)
    , mutedText(0x8A, 0x80, 0x75)
    , accent(0xFF, 0x8A, 0x65)
    , accentText(0xFF, 0xFF, 0xFF)
    , pressed(0xE5, 0x5B, 0x3F)
    , headerHeight(0)
    , m_name(QStringLiteral("EX_UI默认皮肤"))
{
}

// An empty name returns the default skin under its default name. An unknown one keeps the default
// colours but takes the given name, and since operator== compares names alone, the two count as
// different.
Skin Skin::named(const QString &name)
{
    Skin skin;
    if (name.isEmpty())
        return skin;
    skin.m_name = name;
    if (name == QStringLiteral("背景")) {
        skin.headerHeight = 62;
    } else if (name == QStringLiteral("主窗口")) {
        skin.headerHeight = 70;
    } else if (name == QStringLiteral("信息框皮肤")) {
        skin.headerHeight = 40;
        skin.header = QColor(0x5C, 0xB8, 0xA6);
        skin.headerShade = QColor(0x43, 0x9E, 0x8D);
        skin.accent = QColor(0x5C, 0xB8, 0xA6);
        skin.pressed = QColor(0x3A, 0x8C, 0x7D);
    } else if (name == QStringLiteral("类别")) {
        skin.panel = QColor(0xFF, 0xF4, 0xEC);
    }
    return skin;
}

void Skin::paintWindow(QPainter &painter, const QRect &rect, const QString &title) const
{
    painter.save();
    QLinearGradient body(rect.topLeft(), rect.bottomLeft());
    body.setColorAt(0, background);
    body.setColorAt(1, backgroundShade);
    painter.fillRect(rect, body);
    if (headerHeight > 0) {
        const QRect band(rect.left(), rect.top(), rect.width(), headerHeight);
        QLinearGradient head(band.topLeft(), band.bottomLeft());
        head.setColorAt(0, header);
        head.setColorAt(1, headerShade);
        painter.fillRect(band, head);
        // The dark strip straddles the band's lower edge: for a 62 pixel band at top 0, bottom()
        // is 61, so the strip fills rows 60 to 62, the last one already on the body.
        painter.fillRect(QRect(band.left(), band.bottom() - 1, band.width(), 3), headerShade.darker(115));
        if (!title.isEmpty()) {
            painter.setPen(accentText);
            // Half the band's height, at most 28: a 40 pixel band gives 20, a 70 pixel band 28.
            painter.setFont(uiFont(qMin(28, headerHeight / 2), QString(), true));
            painter.drawText(band.adjusted(18, 0, -18, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
        }
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // A one pixel outline drawn from a QRect reaches one pixel past its width and height, so the
    // rectangle is shrunk to keep the right and bottom edges visible.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void Skin::paintPanel(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(panelBorder, 1));
    painter.setBrush(panel);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void Skin::paintButtonFace(QPainter &painter, const QRectF &rect, bool hovered, bool isPressed, bool onHeader) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor face;
    QColor edge;
    if (onHeader) {
        // On the header the face is only a tint over the band, dark when pressed and light when
        // hovered; at rest nothing is painted. Pressed wins over hovered.
        face = isPressed ? QColor(0, 0, 0, 46) : hovered ? QColor(255, 255, 255, 56) : Qt::transparent;
        edge = Qt::transparent;
    } else {
        face = isPressed ? pressed : hovered ? accent : panel;
        edge = hovered || isPressed ? face : panelBorder;
    }
    painter.setPen(edge.alpha() == 0 ? Qt::NoPen : QPen(edge, 1));
    painter.setBrush(face);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void Skin::paintFocusMark(QPainter &painter, const QRectF &rect, qreal cornerRadius, bool onAccent) const
{
    // The inner line is inset by 3 on each side, so a smaller rectangle would turn inside out.
    if (rect.width() < 6 || rect.height() < 6)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QColor line = onAccent ? accentText : pressed;
    QColor glow = onAccent ? accentText : accent;
    glow.setAlpha(onAccent ? 110 : 90);
    const qreal outer = qMax<qreal>(0, cornerRadius - 1);
    // Both lines are 2 wide: centred 1 and 3 inside the edge, they cover 0 to 2 and 2 to 4 and so
    // touch without overlapping.
    painter.setPen(QPen(line, 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), outer, outer);
    const qreal inner = qMax<qreal>(0, cornerRadius - 3);
    painter.setPen(QPen(glow, 2));
    painter.drawRoundedRect(rect.adjusted(3, 3, -3, -3), inner, inner);
    painter.restore();
}

QFont Skin::uiFont(int pixelSize, const QString &family, bool bold)
{
    QFont font;
    const QString face = family.isEmpty() ? QStringLiteral("微软雅黑") : family;
    font.setFamilies(
        {face, QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    // QFont refuses a pixel size of 0 or less, which halving a very small height could give.
    font.setPixelSize(qMax(1, pixelSize));
    font.setBold(bold);
    return font;
}

void Skin::applyToToolTips()
{
    const Skin skin;
    QPalette palette = QToolTip::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, skin.panel);
        palette.setColor(group, QPalette::ToolTipText, skin.text);
        palette.setColor(group, QPalette::Window, skin.panel);
        palette.setColor(group, QPalette::WindowText, skin.text);
    }
    QToolTip::setPalette(palette);
    QToolTip::setFont(uiFont(12));
}
