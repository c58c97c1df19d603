// SPDX-License-Identifier: GPL-3.0-or-later
#include "brand_art.h"

#include "art_style.h"
#include "art_writer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QtMath>

namespace {

// Reflection across the line through `point` perpendicular to the unit vector `normal`.
QTransform reflectionAcross(QPointF point, QPointF normal)
{
    const qreal nx = normal.x();
    const qreal ny = normal.y();
    // Householder reflection I - 2nn^T, conjugated with the translation to `point`.
    const QTransform mirror(1 - 2 * nx * nx, -2 * nx * ny, -2 * nx * ny, 1 - 2 * ny * ny, 0, 0);
    return QTransform::fromTranslate(-point.x(), -point.y()) * mirror
        * QTransform::fromTranslate(point.x(), point.y());
}

void drawTextLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                  const QColor &colour)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

// A small round coral dot used as a bullet in front of notice lines.
void drawBullet(QPainter &painter, QPointF centre, qreal radius, const QColor &colour)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

} // namespace

void BrandArt::drawLogoMark(QPainter &painter, QPointF centre, qreal radius, bool rim)
{
    painter.save();
    const qreal line = radius * 0.085;
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);

    // The peel: the cap beyond a chord at the lower right folds back over the sticker.
    const QPointF normal(M_SQRT1_2, M_SQRT1_2);
    const QPointF chordPoint = centre + normal * (radius * 0.62);
    QPainterPath far;
    {
        // A large square on the far side of the chord.
        const QPointF along(-normal.y(), normal.x());
        const qreal big = radius * 3;
        far.moveTo(chordPoint + along * big);
        far.lineTo(chordPoint + along * big + normal * big);
        far.lineTo(chordPoint - along * big + normal * big);
        far.lineTo(chordPoint - along * big);
        far.closeSubpath();
    }
    const QPainterPath body = disc.subtracted(far);
    const QPainterPath cap = disc.intersected(far);
    const QPainterPath flap = reflectionAcross(chordPoint, normal).map(cap);

    if (rim)
        ArtStyle::stickerRim(painter, body, line * 3.2);

    ArtStyle::fillOutlined(painter, body, ArtStyle::coral(), line);

    // Face: two bean eyes with a sparkle, a wide smile and blush.
    const QPointF face = centre + QPointF(-radius * 0.08, -radius * 0.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ArtStyle::blush());
    painter.drawEllipse(face + QPointF(-radius * 0.5, radius * 0.2), radius * 0.15, radius * 0.09);
    painter.drawEllipse(face + QPointF(radius * 0.5, radius * 0.2), radius * 0.15, radius * 0.09);
    painter.setBrush(ArtStyle::ink());
    for (const qreal side : {-1.0, 1.0}) {
        const QPointF eye = face + QPointF(side * radius * 0.3, -radius * 0.07);
        painter.setBrush(ArtStyle::ink());
        painter.drawEllipse(eye, radius * 0.1, radius * 0.14);
        painter.setBrush(Qt::white);
        painter.drawEllipse(eye + QPointF(-radius * 0.03, -radius * 0.05), radius * 0.035,
                            radius * 0.045);
    }
    QPainterPath smile;
    smile.moveTo(face + QPointF(-radius * 0.2, radius * 0.16));
    smile.quadTo(face + QPointF(0, radius * 0.42), face + QPointF(radius * 0.2, radius * 0.16));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ArtStyle::outline(line * 0.9));
    painter.drawPath(smile);

    // The folded flap casts a soft shadow on the sticker, then shows its pale back side.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawPath(flap.translated(-radius * 0.05, -radius * 0.05).intersected(body));
    ArtStyle::fillOutlined(painter, flap, ArtStyle::cream(), line);
    painter.restore();
}

void BrandArt::drawWordmark(QPainter &painter, QPointF centre, qreal pixelSize)
{
    painter.save();
    QFont font = ArtStyle::cjkFont(pixelSize, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, pixelSize * 0.02);
    const QString word = QStringLiteral("Pelmora");
    QPainterPath path;
    path.addText(0, 0, font, word);
    const QRectF bounds = path.boundingRect();
    path.translate(centre - bounds.center());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ArtStyle::outline(pixelSize * 0.26, Qt::white));
    painter.drawPath(path);
    painter.setPen(ArtStyle::outline(pixelSize * 0.11));
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ArtStyle::coral());
    painter.drawPath(path);
    painter.restore();
}

QImage BrandArt::noticeCard()
{
    // Opaque to its edge, on the canvas's own white: the captions beneath the
    // card must not show through its corners or under its shadow.
    QImage image = ArtWriter::canvas(400, 400);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Card body: opaque, rounded; a soft offset shadow stays inside the 400 x 400 square.
    const QRectF card(8, 8, 384, 380);
    QPainterPath shadow;
    shadow.addRoundedRect(card.translated(0, 5), 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x33, 0x2a, 0x2e, 60));
    painter.drawPath(shadow);
    QPainterPath body;
    body.addRoundedRect(card, 36, 36);
    ArtStyle::fillOutlined(painter, body, ArtStyle::paper(), 6);

    // Header band in coral with the logo and wordmark.
    QPainterPath band;
    band.addRoundedRect(QRectF(card.left() + 14, card.top() + 14, card.width() - 28, 120), 26, 26);
    ArtStyle::fillOutlined(painter, band, QColor(0xff, 0xe3, 0xd6), 4);
    drawLogoMark(painter, QPointF(86, 82), 46, true);
    drawWordmark(painter, QPointF(248, 70), 54);
    drawTextLine(painter, QRectF(140, 100, 220, 26), QStringLiteral("表情包制作小工具"),
                 ArtStyle::cjkFont(18, true), ArtStyle::coralDark());

    // Title.
    drawTextLine(painter, QRectF(40, 144, 320, 40), QStringLiteral("温馨提示"),
                 ArtStyle::cjkFont(30, true), ArtStyle::ink());
    painter.setPen(ArtStyle::outline(3, ArtStyle::coral()));
    painter.drawLine(QPointF(110, 188), QPointF(290, 188));

    // The three statements, each with a coloured bullet.
    const QStringList lines = {QStringLiteral("素材仅供娱乐交流"), QStringLiteral("本软件永久免费"),
                               QStringLiteral("如有侵权请联系删除")};
    const QList<QColor> bullets = {ArtStyle::coral(), ArtStyle::sky(), ArtStyle::sun()};
    const QFont lineFont = ArtStyle::cjkFont(27, true);
    for (int i = 0; i < lines.size(); ++i) {
        const qreal y = 204 + i * 45;
        const QFontMetricsF metrics(lineFont);
        const qreal width = metrics.horizontalAdvance(lines.at(i));
        const qreal left = 200 - (width + 30) / 2;
        drawBullet(painter, QPointF(left + 9, y + 17), 9, bullets.at(i));
        painter.setFont(lineFont);
        painter.setPen(ArtStyle::ink());
        painter.drawText(QRectF(left + 30, y, width + 4, 36), Qt::AlignLeft | Qt::AlignVCenter,
                         lines.at(i));
    }

    // Footer: a small heart and a hint that the card can be dragged away or deleted.
    ArtStyle::fillOutlined(painter, ArtStyle::heartPath(QPointF(200, 357), 16), ArtStyle::coral(),
                           2);
    drawTextLine(painter, QRectF(44, 346, 140, 22), QStringLiteral("拖走或删除本卡片"),
                 ArtStyle::cjkFont(14, false), QColor(0x8a, 0x7a, 0x74));
    drawTextLine(painter, QRectF(216, 346, 140, 22), QStringLiteral("祝你斗图愉快"),
                 ArtStyle::cjkFont(14, false), QColor(0x8a, 0x7a, 0x74));
    painter.end();
    return image;
}

QImage BrandArt::settingsPicture()
{
    QImage image = ArtWriter::canvas(400, 400);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QPainterPath body;
    body.addRoundedRect(QRectF(6, 6, 388, 388), 40, 40);
    ArtStyle::fillOutlined(painter, body, ArtStyle::paper(), 5);

    // Confetti dots around the logo.
    const struct {
        qreal x, y, r;
        QColor colour;
    } dots[] = {{70, 60, 9, ArtStyle::sun()},    {330, 50, 7, ArtStyle::sky()},
                {345, 150, 10, ArtStyle::blush()}, {55, 160, 7, ArtStyle::sky()},
                {110, 30, 5, ArtStyle::coral()},  {290, 28, 5, ArtStyle::sun()}};
    painter.setPen(Qt::NoPen);
    for (const auto &dot : dots) {
        painter.setBrush(dot.colour);
        painter.drawEllipse(QPointF(dot.x, dot.y), dot.r, dot.r);
    }

    drawLogoMark(painter, QPointF(200, 100), 70, true);
    drawWordmark(painter, QPointF(200, 212), 60);

    const QStringList lines = {QStringLiteral("素材图片均为原创绘制"), QStringLiteral("仅供娱乐交流使用"),
                               QStringLiteral("本软件永久免费，欢迎分享")};
    const QFont lineFont = ArtStyle::cjkFont(26, true);
    for (int i = 0; i < lines.size(); ++i)
        drawTextLine(painter, QRectF(20, 256 + i * 40, 360, 38), lines.at(i), lineFont,
                     i == 2 ? ArtStyle::coralDark() : ArtStyle::ink());
    painter.end();
    return image;
}

QImage BrandArt::rotateHandle()
{
    // Drawn eight times larger and reduced, which gives the tiny icon smooth, even edges.
    constexpr int scale = 8;
    QImage big = ArtWriter::canvas(25 * scale, 25 * scale);
    QPainter painter(&big);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QPointF centre(12.5, 12.5);

    painter.setPen(ArtStyle::outline(1.2, ArtStyle::skyDark()));
    painter.setBrush(ArtStyle::sky());
    painter.drawEllipse(centre, 11.3, 11.3);

    // A three-quarter circular arrow running clockwise, ending in an arrow head at the top.
    const qreal r = 6.2;
    const QRectF arcBox(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ArtStyle::outline(2.4, Qt::white));
    QPainterPath arc;
    const qreal startDeg = 60;   // counter-clockwise from 3 o'clock, Qt convention
    const qreal sweepDeg = 270;
    arc.arcMoveTo(arcBox, startDeg);
    arc.arcTo(arcBox, startDeg, sweepDeg);
    painter.drawPath(arc);

    // Arrow head at the start of the arc, pointing clockwise (the way the picture turns).
    const qreal a = qDegreesToRadians(startDeg);
    const QPointF tip(centre.x() + r * qCos(a), centre.y() - r * qSin(a));
    // Clockwise tangent on screen at angle a (y down): (sin a, cos a).
    const QPointF tangent(qSin(a), qCos(a));
    const QPointF outward(qCos(a), -qSin(a));
    QPainterPath head;
    head.moveTo(tip + tangent * 3.6);
    head.lineTo(tip - tangent * 1.2 + outward * 3.4);
    head.lineTo(tip - tangent * 1.2 - outward * 3.4);
    head.closeSubpath();
    painter.setPen(ArtStyle::outline(0.8, Qt::white));
    painter.setBrush(Qt::white);
    painter.drawPath(head);
    painter.end();
    return big.scaled(25, 25, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage BrandArt::appIcon(int size)
{
    QImage image = ArtWriter::canvas(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (size != 256)
        painter.scale(size / 256.0, size / 256.0);
    paintAppIcon(painter);
    painter.end();
    return image;
}

void BrandArt::paintAppIcon(QPainter &painter)
{
    painter.save();
    QPainterPath shadow;
    shadow.addEllipse(QPointF(128, 134), 112, 112);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x33, 0x2a, 0x2e, 50));
    painter.drawPath(shadow);
    drawLogoMark(painter, QPointF(128, 126), 100, true);
    painter.restore();
}
