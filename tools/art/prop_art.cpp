// SPDX-License-Identifier: GPL-3.0-or-later
#include "prop_art.h"

#include "art_style.h"
#include "art_writer.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Draws stand-alone props, each on a canvas of its own size. PropArt::picture opens the canvas
// through a local helper, builds the prop's outline as a path and hands it to the shared art style
// for filling, with highlights and small details painted on top. Text props go through glyph
// helpers that turn characters into paths first. All coordinates are pixels of the prop's own
// canvas, so changing a canvas size means moving its shapes too.
constexpr qreal kLine = 9;

const QColor heartRed(0xff, 0x4d, 0x6d);
const QColor dropBlue(0x8f, 0xd3, 0xff);
const QColor angerRed(0xff, 0x4d, 0x4d);
const QColor gold(0xff, 0xc8, 0x3d);
const QColor glassBlack(0x2b, 0x26, 0x30);

// Moves the origin to c before rotating, so the highlight turns around its own centre. Positive
// angles turn clockwise because y grows downward.
void shine(QPainter &p, QPointF c, qreal rx, qreal ry, qreal angle = -30)
{
    p.save();
    p.translate(c);
    p.rotate(angle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(QPointF(), rx, ry);
    p.restore();
}

// Centres the drawn shape rather than the text's line box: the glyph is laid out at the origin,
// then shifted by the distance from its bounding box centre to `centre`. Font metrics and side
// bearings therefore don't push it off centre.
QPainterPath glyphPath(const QString &glyph, qreal pixelSize, QPointF centre)
{
    QPainterPath path;
    path.addText(0, 0, ArtStyle::cjkFont(pixelSize, true), glyph);
    path.translate(centre - path.boundingRect().center());
    return path;
}

// Paints the same path three times, widest first. The white stroke is 21.6 wide and the ink stroke
// 11.7, so outside the glyph 5.85 of ink is followed by 4.95 of white rim. The fill comes last to
// cover the inner halves of both strokes, which would otherwise thin the glyph.
void drawGlyph(QPainter &p, const QString &glyph, qreal pixelSize, QPointF centre,
               const QColor &fill)
{
    const QPainterPath path = glyphPath(glyph, pixelSize, centre);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(ArtStyle::outline(kLine * 2.4, Qt::white));
    p.drawPath(path);
    p.setPen(ArtStyle::outline(kLine * 1.3));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

} // namespace

QList<PropArt::Prop> PropArt::all()
{
    return {Prop::Heart,       Prop::SpeechBubble, Prop::Star,  Prop::SweatDrop,
            Prop::Sunglasses,  Prop::AngerMark,    Prop::Blush, Prop::Question,
            Prop::Exclamation, Prop::Crown,        Prop::ThoughtCloud, Prop::Lightning};
}

// An all() entry also needs a case here, as the image stays null until a case calls begin.
QImage PropArt::picture(Prop prop)
{
    QImage image;
    QPainter p;
    // Must run first in each case, because the painter has no target before it. The image is
    // assigned before the painter is attached and must not be replaced while painting is active.
    auto begin = [&](int width, int height) {
        image = ArtWriter::canvas(width, height);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
    };

    switch (prop) {
    case Prop::Heart:
        begin(200, 190);
        ArtStyle::fillOutlined(p, ArtStyle::heartPath({100, 95}, 172), heartRed, kLine);
        shine(p, {58, 62}, 16, 26, 35);
        break;
    case Prop::SpeechBubble: {
        begin(240, 200);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(10, 10, 220, 140), 62, 62);
        QPainterPath tail;
        tail.moveTo(62, 130);
        tail.lineTo(44, 190);
        tail.lineTo(112, 140);
        tail.closeSubpath();
        // Merging the two paths removes the edges where they overlap, so the outline runs around
        // bubble and tail as one shape instead of crossing the tail's base.
        ArtStyle::fillOutlined(p, bubble.united(tail).simplified(), Qt::white, kLine);
        p.setPen(Qt::NoPen);
        p.setBrush(ArtStyle::ink());
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(120 + i * 40, 80), 11, 11);
        break;
    }
    case Prop::Star:
        begin(210, 200);
        ArtStyle::fillOutlined(p, ArtStyle::starPath({105, 108}, 96, 44, 5), gold, kLine);
        shine(p, {84, 78}, 8, 16, 30);
        break;
    case Prop::SweatDrop:
        begin(150, 200);
        ArtStyle::fillOutlined(p, ArtStyle::dropPath({75, 100}, 180), dropBlue, kLine);
        shine(p, {58, 130}, 9, 18, 20);
        break;
    case Prop::Sunglasses: {
        begin(240, 110);
        QPainterPath glasses;
        // The values are the left edges of the lenses, each 96 wide, which leaves a gap from x =
        // 110 to 130. The bar spans that gap and covers the lenses' top edges, so the union
        // becomes a single silhouette.
        for (const qreal x : {14.0, 130.0}) {
            QPainterPath lens;
            lens.moveTo(x, 24);
            lens.lineTo(x + 96, 24);
            lens.cubicTo(x + 96, 80, x + 78, 96, x + 50, 96);
            lens.cubicTo(x + 18, 96, x, 78, x, 24);
            lens.closeSubpath();
            glasses.addPath(lens);
        }
        QPainterPath bar;
        bar.addRoundedRect(QRectF(6, 14, 228, 20), 8, 8);
        ArtStyle::fillOutlined(p, bar.united(glasses).simplified(), glassBlack, kLine);
        p.setPen(ArtStyle::outline(8, QColor(255, 255, 255, 200)));
        for (const qreal x : {14.0, 130.0}) {
            p.drawLine(QPointF(x + 22, 50), QPointF(x + 38, 42));
            p.drawLine(QPointF(x + 22, 68), QPointF(x + 52, 50));
        }
        break;
    }
    case Prop::AngerMark: {
        begin(180, 180);
        const QPointF c(90, 90);
        for (const QPointF q : {QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1), QPointF(-1, -1)}) {
            QPainterPath bend(c + QPointF(20 * q.x(), 74 * q.y()));
            bend.quadTo(c + QPointF(22 * q.x(), 22 * q.y()), c + QPointF(74 * q.x(), 20 * q.y()));
            ArtStyle::outlinedStroke(p, bend, 15, angerRed, kLine / 2 + 1);
        }
        break;
    }
    case Prop::Blush:
        begin(240, 100);
        for (const qreal x : {58.0, 182.0}) {
            // The path is built by a lambda called on the spot. Width 0 goes with it, and the
            // slanted lines that follow use a darker pink.
            ArtStyle::fillOutlined(p, [x] {
                QPainterPath cheek;
                cheek.addEllipse(QPointF(x, 50), 50, 32);
                return cheek;
            }(), ArtStyle::blush(), 0);
            p.setPen(ArtStyle::outline(6, QColor(0xf0, 0x5a, 0x7e)));
            for (int i = -1; i <= 1; ++i)
                p.drawLine(QPointF(x + i * 20 - 6, 62), QPointF(x + i * 20 + 6, 38));
        }
        break;
    case Prop::Question:
        begin(150, 220);
        drawGlyph(p, QStringLiteral("?"), 210, {75, 110}, ArtStyle::sky());
        break;
    case Prop::Exclamation:
        begin(170, 220);
        drawGlyph(p, QStringLiteral("!!"), 200, {85, 110}, angerRed);
        break;
    case Prop::Crown: {
        begin(220, 160);
        QPainterPath crown;
        crown.moveTo(20, 140);
        crown.lineTo(14, 40);
        crown.lineTo(62, 82);
        crown.lineTo(110, 16);
        crown.lineTo(158, 82);
        crown.lineTo(206, 40);
        crown.lineTo(200, 140);
        crown.closeSubpath();
        ArtStyle::fillOutlined(p, crown, gold, kLine);
        p.setPen(ArtStyle::outline(kLine));
        p.drawLine(QPointF(22, 116), QPointF(198, 116));
        for (const QPointF jewel : {QPointF(60, 128), QPointF(110, 128), QPointF(160, 128)}) {
            QPainterPath gem;
            gem.addEllipse(jewel, 9, 9);
            // Comparing the coordinate exactly works because it is the unmodified literal from the
            // list above; it singles out the middle jewel.
            ArtStyle::fillOutlined(p, gem, jewel.x() == 110 ? heartRed : ArtStyle::sky(), 5);
        }
        shine(p, {44, 90}, 6, 14, 10);
        break;
    }
    case Prop::ThoughtCloud: {
        begin(240, 200);
        QPainterPath cloud;
        // Centres and radii are paired by index, and the loop bound of 7 has to match both arrays.
        const QPointF puffs[] = {{60, 70}, {110, 50}, {165, 60}, {196, 98}, {160, 130},
                                 {100, 134}, {48, 112}};
        const qreal radii[] = {40, 44, 42, 34, 38, 40, 36};
        // The ellipse fills the middle of the ring of puffs. Without it a point such as (125, 93)
        // would lie outside all seven circles and leave a hole in the cloud.
        cloud.addEllipse(QPointF(120, 92), 70, 40);
        for (int i = 0; i < 7; ++i) {
            QPainterPath puff;
            puff.addEllipse(puffs[i], radii[i], radii[i]);
            cloud = cloud.united(puff);
        }
        ArtStyle::fillOutlined(p, cloud, Qt::white, kLine);
        QPainterPath dotA;
        dotA.addEllipse(QPointF(40, 170), 14, 14);
        QPainterPath dotB;
        dotB.addEllipse(QPointF(18, 190), 8, 8);
        ArtStyle::fillOutlined(p, dotA, Qt::white, 7);
        ArtStyle::fillOutlined(p, dotB, Qt::white, 6);
        break;
    }
    case Prop::Lightning: {
        begin(150, 220);
        QPainterPath bolt;
        bolt.moveTo(92, 10);
        bolt.lineTo(22, 122);
        bolt.lineTo(72, 122);
        bolt.lineTo(52, 210);
        bolt.lineTo(130, 86);
        bolt.lineTo(80, 86);
        bolt.lineTo(108, 10);
        bolt.closeSubpath();
        ArtStyle::fillOutlined(p, bolt, gold, kLine);
        break;
    }
    }
    p.end();
    return image;
}
