// SPDX-License-Identifier: GPL-3.0-or-later
#include "art_style.h"

#include <QFont>
#include <QPainter>
#include <QtMath>

// Holds the shared drawing style: a fixed palette, round-ended pens, a font, closed shapes built
// around a centre, and painters that put fill and outline on a path. The path builders only return
// geometry, while the painting helpers restore the painter's state, so calls can be combined
// freely.
QColor ArtStyle::ink() { return QColor(0x33, 0x2a, 0x2e); }
QColor ArtStyle::coral() { return QColor(0xff, 0x7a, 0x59); }
QColor ArtStyle::coralDark() { return QColor(0xe0, 0x5a, 0x3e); }
QColor ArtStyle::cream() { return QColor(0xff, 0xf1, 0xe0); }
QColor ArtStyle::blush() { return QColor(0xff, 0x9e, 0xb0); }
QColor ArtStyle::sky() { return QColor(0x3d, 0x8b, 0xf2); }
QColor ArtStyle::skyDark() { return QColor(0x1f, 0x5f, 0xc2); }
QColor ArtStyle::sun() { return QColor(0xff, 0xc8, 0x3d); }
QColor ArtStyle::paper() { return QColor(0xff, 0xfb, 0xf4); }

QPen ArtStyle::outline(qreal width, const QColor &colour)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void ArtStyle::fillOutlined(QPainter &painter, const QPainterPath &path, const QColor &fill,
                            qreal width)
{
    painter.save();
    painter.setBrush(fill);
    // A Qt pen of width 0 still draws a thin line, so no outline needs NoPen.
    painter.setPen(width > 0 ? outline(width) : QPen(Qt::NoPen));
    painter.drawPath(path);
    painter.restore();
}

void ArtStyle::stickerRim(QPainter &painter, const QPainterPath &path, qreal width)
{
    // The pen is centred on the path, so a width of 10 shows 5 outside it. The inside turns white
    // as well, so the artwork has to be painted afterwards.
    painter.save();
    painter.setBrush(Qt::white);
    painter.setPen(outline(width, Qt::white));
    painter.drawPath(path);
    painter.restore();
}

QFont ArtStyle::cjkFont(qreal pixelSize, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    // Qt takes whole pixels only: 12.5 becomes 13.
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QPainterPath ArtStyle::heartPath(QPointF centre, qreal size)
{
    const qreal s = size / 2;
    const qreal x = centre.x();
    // The shift puts the lower tip exactly half a size below the centre: for size 100, 4 + 46 =
    // 50.
    const qreal y = centre.y() + s * 0.08;
    QPainterPath heart;
    heart.moveTo(x, y + s * 0.92);
    heart.cubicTo(x - s * 0.35, y + s * 0.6, x - s * 1.0, y + s * 0.15, x - s * 1.0, y - s * 0.32);
    heart.cubicTo(x - s * 1.0, y - s * 0.8, x - s * 0.45, y - s * 1.05, x, y - s * 0.55);
    heart.cubicTo(x + s * 0.45, y - s * 1.05, x + s * 1.0, y - s * 0.8, x + s * 1.0, y - s * 0.32);
    heart.cubicTo(x + s * 1.0, y + s * 0.15, x + s * 0.35, y + s * 0.6, x, y + s * 0.92);
    heart.closeSubpath();
    return heart;
}

QPainterPath ArtStyle::starPath(QPointF centre, qreal outer, qreal inner, int points)
{
    QPainterPath star;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at the top, as y grows downwards. Five points give ten corners, 36 degrees apart,
        // outer and inner in turn.
        const qreal angle = -M_PI / 2 + i * M_PI / points;
        const qreal r = (i % 2 == 0) ? outer : inner;
        const QPointF at(centre.x() + r * qCos(angle), centre.y() + r * qSin(angle));
        if (i == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    return star;
}

QPainterPath ArtStyle::dropPath(QPointF centre, qreal size)
{
    // For size 100 the radius is 32 and the bulb's centre lies 18 below the middle, so the drop
    // reaches from -50 to 50.
    const qreal r = size * 0.32;
    const QPointF bulb(centre.x(), centre.y() + size / 2 - r);
    const QPointF tip(centre.x(), centre.y() - size / 2);
    QPainterPath drop;
    drop.moveTo(tip);
    drop.cubicTo(QPointF(bulb.x() + r * 0.35, tip.y() + size * 0.25),
                 QPointF(bulb.x() + r, bulb.y() - r * 0.45), QPointF(bulb.x() + r, bulb.y()));
    // A negative sweep runs clockwise, from the right side under the bulb to the left.
    drop.arcTo(QRectF(bulb.x() - r, bulb.y() - r, 2 * r, 2 * r), 0, -180);
    drop.cubicTo(QPointF(bulb.x() - r, bulb.y() - r * 0.45),
                 QPointF(bulb.x() - r * 0.35, tip.y() + size * 0.25), tip);
    drop.closeSubpath();
    return drop;
}

void ArtStyle::outlinedStroke(QPainter &painter, const QPainterPath &path, qreal thickness,
                              const QColor &fill, qreal edge)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (edge > 0) {
        // Drawn first and wider: thickness 10 with edge 2 gives 14, which leaves 2 visible on
        // either side of the fill.
        painter.setPen(outline(thickness + 2 * edge));
        painter.drawPath(path);
    }
    painter.setPen(outline(thickness, fill));
    painter.drawPath(path);
    painter.restore();
}
