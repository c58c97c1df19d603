// SPDX-License-Identifier: GPL-3.0-or-later
#include "face_art.h"

#include "art_style.h"
#include "art_writer.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

// Every expression is drawn in "face space": the face is the disc of radius 100 around the
// origin, y grows downward, the eyes sit near y = -12 and the mouth near y = +40.
namespace {

// Draws cartoon facial expressions as vector shapes and can wrap one in a finished square picture.
// A request enters through drawExpression, which maps the fixed face space onto the caller's
// centre and radius, then hands over to drawFeatures, where one switch case per expression
// combines small eye, mouth, tear and accessory helpers. Shapes are painted back to front, so the
// order of calls inside a case decides what covers what. The helpers put the painter's pen, brush
// and clip back after their own drawing, which lets cases call them in sequence without resetting
// anything. Two list functions fix the order in which expressions are offered to callers.
const QColor mouthColour(0x8c, 0x2f, 0x39);
const QColor tongueColour(0xff, 0x86, 0x9a);
const QColor tearColour(0x8f, 0xd3, 0xff);
const QColor gloomColour(0x8e, 0x9c, 0xe0);
const QColor angerColour(0xff, 0x4d, 0x4d);

// Strokes a path without filling it. The brush is cleared because drawPath would otherwise fill
// even an open curve with whatever brush is current. The width is in face space, so the default 10
// becomes 11.6 pixels on a face of radius 116.
void stroke(QPainter &p, const QPainterPath &path, qreal width = 10)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(ArtStyle::outline(width));
    p.drawPath(path);
    p.restore();
}

void line(QPainter &p, QPointF a, QPointF b, qreal width = 10)
{
    QPainterPath path(a);
    path.lineTo(b);
    stroke(p, path, width);
}

// The control point pulls the curve but does not lie on it: the middle of the curve sits halfway
// between the control point and the midpoint of a and b. To move a peak by 5, move the control
// point by 10.
void curve(QPainter &p, QPointF a, QPointF control, QPointF b, qreal width = 10)
{
    QPainterPath path(a);
    path.quadTo(control, b);
    stroke(p, path, width);
}

// Callers pass width 0 when they still have to paint details inside the shape. They stroke the
// contour themselves afterwards, so that it lies on top of those details.
void fillShape(QPainter &p, const QPainterPath &path, const QColor &colour, qreal width = 8)
{
    ArtStyle::fillOutlined(p, path, colour, width);
}

QPainterPath ellipse(QPointF c, qreal rx, qreal ry)
{
    QPainterPath path;
    path.addEllipse(c, rx, ry);
    return path;
}

// A solid ink eye with a white glint.
void dotEye(QPainter &p, QPointF c, qreal rx = 9, qreal ry = 12)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ArtStyle::ink());
    p.drawEllipse(c, rx, ry);
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(-rx * 0.3, -ry * 0.35), rx * 0.38, rx * 0.38);
    p.restore();
}

// A closed, smiling eye: an arch.
void archEye(QPainter &p, QPointF c, qreal halfWidth = 16)
{
    curve(p, c + QPointF(-halfWidth, 6), c + QPointF(0, -16), c + QPointF(halfWidth, 6));
}

// A closed, sleeping eye: a bowl.
void bowlEye(QPainter &p, QPointF c, qreal halfWidth = 16)
{
    curve(p, c + QPointF(-halfWidth, -4), c + QPointF(0, 12), c + QPointF(halfWidth, -4));
}

// A squeezed eye: ">" when pointing right, "<" when pointing left.
void chevronEye(QPainter &p, QPointF c, bool pointRight)
{
    const qreal s = pointRight ? 1 : -1;
    QPainterPath path(c + QPointF(-10 * s, -13));
    path.lineTo(c + QPointF(10 * s, 0));
    path.lineTo(c + QPointF(-10 * s, 13));
    stroke(p, path);
}

// A round white eye with a pupil offset by `look`.
void roundEye(QPainter &p, QPointF c, qreal r, qreal pupil, QPointF look = QPointF())
{
    fillShape(p, ellipse(c, r, r), Qt::white, 7);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ArtStyle::ink());
    p.drawEllipse(c + look, pupil, pupil);
    p.restore();
}

void blush(QPainter &p, QPointF c)
{
    p.save();
    p.setPen(Qt::NoPen);
    QColor colour = ArtStyle::blush();
    colour.setAlpha(200);
    p.setBrush(colour);
    p.drawEllipse(c, 15, 9);
    p.restore();
}

// An open mouth: flat top, round bottom, optional tongue.
void openMouth(QPainter &p, const QRectF &box, bool tongue)
{
    QPainterPath mouth;
    mouth.moveTo(box.left(), box.top());
    // The ellipse is twice the box height and centred on the box's top edge, so its lower half
    // fills the box exactly. Qt counts angles counter-clockwise, so 180 plus a sweep of 180 runs
    // from the left end through the bottom to the right. For Happy the box spans y 24 to 60 and
    // the ellipse -12 to 60.
    mouth.arcTo(QRectF(box.left(), box.top() - box.height(), box.width(), box.height() * 2), 180,
                180);
    mouth.closeSubpath();
    fillShape(p, mouth, mouthColour, 0);
    if (tongue) {
        p.save();
        // The tongue's ellipse is centred on the bottom edge of the box, so about half of it falls
        // outside the mouth. The clip leaves just the hump that rises from the lower lip.
        p.setClipPath(mouth);
        p.setPen(Qt::NoPen);
        p.setBrush(tongueColour);
        p.drawEllipse(QPointF(box.center().x(), box.bottom()), box.width() * 0.32,
                      box.height() * 0.45);
        p.restore();
    }
    stroke(p, mouth, 8);
}

// Returns one horizontal bite line plus gaps - 1 vertical lines, so 6 gives five verticals and six
// columns. The lines run to the edges of the box, so callers with rounded mouths clip them. A
// value of 1 or less leaves the bite line alone.
QPainterPath teethRow(const QRectF &box, int gaps)
{
    QPainterPath lines;
    lines.moveTo(box.left(), box.center().y());
    lines.lineTo(box.right(), box.center().y());
    for (int i = 1; i < gaps; ++i) {
        const qreal x = box.left() + box.width() * i / gaps;
        lines.moveTo(x, box.top());
        lines.lineTo(x, box.bottom());
    }
    return lines;
}

// The highlight is derived from size and scales with the drop, while the outline stays 6 wide. At
// size 34 the highlight sits 3.4 left of and 5.44 below c.
void drop(QPainter &p, QPointF c, qreal size, const QColor &colour = tearColour)
{
    fillShape(p, ArtStyle::dropPath(c, size), colour, 6);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(c + QPointF(-size * 0.1, size * 0.16), size * 0.07, size * 0.11);
    p.restore();
}

// A cartoon anger mark: four bent strokes turning their backs to each other.
void angerMark(QPainter &p, QPointF c, qreal size)
{
    // a is the near and b the far distance from the centre. Each stroke runs from (a, b) to (b, a)
    // with its control point at (a, a), so the bend faces inwards, and the signs in q copy it into
    // the four quadrants. Size 36 gives a = 4.32 and b = 17.28.
    const qreal a = size * 0.12;
    const qreal b = size * 0.48;
    for (const QPointF q : {QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1), QPointF(-1, -1)}) {
        QPainterPath bend(c + QPointF(a * q.x(), b * q.y()));
        bend.quadTo(c + QPointF(a * q.x(), a * q.y()), c + QPointF(b * q.x(), a * q.y()));
        ArtStyle::outlinedStroke(p, bend, size * 0.16, angerColour, 3.5);
    }
}

// Short parallel lines of gloom or shock on the forehead.
void gloomLines(QPainter &p, qreal left, int count)
{
    for (int i = 0; i < count; ++i) {
        const qreal x = left + i * 14;
        QPainterPath path(QPointF(x, -84));
        path.lineTo(x, -56 + (i % 2) * 6);
        p.save();
        p.setPen(ArtStyle::outline(6, gloomColour));
        p.drawPath(path);
        p.restore();
    }
}

void tearStream(QPainter &p, QPointF eye, qreal width, qreal bottom, qreal drift)
{
    QPainterPath stream;
    stream.moveTo(eye + QPointF(-width / 2, 0));
    stream.cubicTo(eye + QPointF(-width / 2 + drift * 0.3, (bottom - eye.y()) * 0.5),
                   QPointF(eye.x() - width / 2 + drift, bottom - 30),
                   QPointF(eye.x() - width / 2 + drift, bottom));
    stream.lineTo(eye.x() + width / 2 + drift, bottom);
    stream.cubicTo(QPointF(eye.x() + width / 2 + drift, bottom - 30),
                   eye + QPointF(width / 2 + drift * 0.3, (bottom - eye.y()) * 0.5),
                   eye + QPointF(width / 2, 0));
    stream.closeSubpath();
    fillShape(p, stream, tearColour, 6);
}

// Radius and angle both grow linearly with t, giving evenly spaced windings made of 60 straight
// segments. With 2.5 turns each segment covers 15 degrees. Many more turns would make the corners
// visible unless steps grows too.
QPainterPath spiral(QPointF c, qreal r, qreal turns)
{
    QPainterPath path(c);
    const int steps = 60;
    for (int i = 1; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        const qreal angle = t * turns * 2 * M_PI;
        path.lineTo(c.x() + r * t * qCos(angle), c.y() + r * t * qSin(angle));
    }
    return path;
}

void sparkle(QPainter &p, QPointF c, qreal size)
{
    fillShape(p, ArtStyle::starPath(c, size, size * 0.32, 4), ArtStyle::sun(), 4);
}

// Resting eye positions, mirrored about x = 0. Cases shift them by adding offsets, so moving these
// moves the eyes of every expression, but not the brows, cheeks and tears that have absolute
// coordinates.
const QPointF leftEye(-38, -12);
const QPointF rightEye(38, -12);

// Expects a painter already transformed into face space. There is no default case, so compilers
// that check enum switches can report an expression without a drawing; at run time such a value
// would draw nothing.
void drawFeatures(QPainter &p, FaceArt::Expression expression)
{
    using E = FaceArt::Expression;
    switch (expression) {
    case E::Happy:
        archEye(p, leftEye);
        archEye(p, rightEye);
        blush(p, {-62, 16});
        blush(p, {62, 16});
        openMouth(p, QRectF(-26, 24, 52, 36), true);
        break;
    case E::Smug:
        for (const QPointF eye : {leftEye, rightEye}) {
            QPainterPath ball;
            ball.moveTo(eye + QPointF(-11, -2));
            // Half an iris: the arc follows the lower half of its ellipse down to 12 below the eye
            // centre. The tilted lid line drawn next covers the flat upper edge.
            ball.arcTo(QRectF(eye.x() - 11, eye.y() - 14, 22, 26), 180, 180);
            ball.closeSubpath();
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(ArtStyle::ink());
            p.drawPath(ball);
            p.restore();
            line(p, eye + QPointF(-19, -2), eye + QPointF(19, -4));
        }
        // The brows differ on purpose of the look: the left one arches to about y = -47 while the
        // right one stays nearly flat around -39. The mouth is lopsided too, ending 14 higher on
        // the right.
        curve(p, {-56, -40}, {-40, -52}, {-20, -44}, 8);
        line(p, {20, -38}, {56, -40}, 8);
        curve(p, {-24, 40}, {8, 50}, {30, 26});
        blush(p, {-62, 16});
        blush(p, {62, 16});
        break;
    case E::Crying:
        // The streams come first so that the closed-eye lines hide their flat tops. The tops lie
        // at y = -8, and the eye lines, 10 wide around y = -12, reach down to -7.
        tearStream(p, leftEye + QPointF(0, 4), 16, 98, -6);
        tearStream(p, rightEye + QPointF(0, 4), 16, 98, 6);
        curve(p, {-56, -34}, {-40, -38}, {-24, -48}, 8);
        curve(p, {56, -34}, {40, -38}, {24, -48}, 8);
        line(p, leftEye + QPointF(-16, 0), leftEye + QPointF(16, 0));
        line(p, rightEye + QPointF(-16, 0), rightEye + QPointF(16, 0));
        {
            QPainterPath mouth;
            mouth.moveTo(-22, 48);
            // Two curves between the same corners make a downturned crescent. At x = 0 the upper
            // one passes y = 31.5 and the lower one y = 44, while the corners hang at 48.
            mouth.cubicTo(-16, 26, 16, 26, 22, 48);
            mouth.quadTo(0, 40, -22, 48);
            fillShape(p, mouth, mouthColour, 8);
        }
        break;
    case E::Angry:
        line(p, {-60, -44}, {-18, -26}, 12);
        line(p, {60, -44}, {18, -26}, 12);
        dotEye(p, leftEye + QPointF(0, 4), 9, 10);
        dotEye(p, rightEye + QPointF(0, 4), 9, 10);
        curve(p, {-26, 52}, {0, 24}, {26, 52});
        angerMark(p, {60, -64}, 36);
        break;
    case E::Shocked:
        gloomLines(p, -22, 4);
        roundEye(p, leftEye, 20, 6);
        roundEye(p, rightEye, 20, 6);
        curve(p, {-58, -44}, {-40, -56}, {-22, -46}, 8);
        curve(p, {58, -44}, {40, -56}, {22, -46}, 8);
        fillShape(p, ellipse({0, 50}, 14, 20), mouthColour);
        break;
    case E::Love:
        for (const QPointF eye : {leftEye, rightEye})
            fillShape(p, ArtStyle::heartPath(eye, 36), QColor(0xff, 0x4d, 0x6d), 6);
        blush(p, {-62, 18});
        blush(p, {62, 18});
        openMouth(p, QRectF(-20, 28, 40, 26), true);
        break;
    case E::Sleepy:
        bowlEye(p, leftEye);
        bowlEye(p, rightEye);
        fillShape(p, ellipse({4, 48}, 8, 10), mouthColour, 7);
        {
            // A snot bubble, the universal sign of a nap.
            QColor bubble = tearColour;
            bubble.setAlpha(170);
            fillShape(p, ellipse({30, 22}, 20, 20), bubble, 5);
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(24, 15), 5, 5);
            p.restore();
        }
        // Only the left cheek is coloured. A matching patch at x = 62 would begin at 47 and run
        // into the bubble, which extends to x = 50.
        blush(p, {-62, 18});
        break;
    case E::Wink:
        dotEye(p, leftEye);
        chevronEye(p, rightEye, false);
        // The built-in tongue is switched off because this face sticks out its own, painted
        // afterwards without a clip. The mouth ends at y = 54 and that tongue at 72, so it hangs
        // 18 below the lip.
        openMouth(p, QRectF(-24, 24, 48, 30), false);
        {
            QPainterPath tongue;
            tongue.moveTo(-4, 40);
            tongue.lineTo(22, 40);
            tongue.lineTo(22, 58);
            // The negative sweep runs clockwise, from the right side (22, 58) through the bottom
            // to (-4, 58), which rounds off the tip. A positive sweep would bend the end upwards
            // into the tongue.
            tongue.arcTo(QRectF(-4, 44, 26, 28), 0, -180);
            tongue.closeSubpath();
            fillShape(p, tongue, tongueColour, 7);
            line(p, {9, 44}, {9, 56}, 5);
        }
        blush(p, {-62, 16});
        blush(p, {62, 16});
        break;
    case E::Speechless:
        gloomLines(p, -46, 3);
        dotEye(p, leftEye + QPointF(4, 2), 6, 6);
        dotEye(p, rightEye + QPointF(-4, 2), 6, 6);
        line(p, {-16, 42}, {16, 42});
        drop(p, {64, -38}, 34);
        break;
    case E::Laugh:
        chevronEye(p, leftEye + QPointF(0, -2), true);
        chevronEye(p, rightEye + QPointF(0, -2), false);
        openMouth(p, QRectF(-36, 16, 72, 50), true);
        drop(p, {-68, 0}, 22);
        drop(p, {68, 0}, 22);
        break;
    case E::Grin:
        curve(p, {-62, -52}, {-40, -70}, {-16, -54}, 9);
        curve(p, {62, -52}, {40, -70}, {16, -54}, 9);
        for (const QPointF eye : {leftEye + QPointF(0, -16), rightEye + QPointF(0, -16)}) {
            fillShape(p, ellipse(eye, 17, 9), Qt::white, 7);
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(ArtStyle::ink());
            p.drawEllipse(eye, 5, 5);
            p.restore();
        }
        {
            QPainterPath grin;
            grin.moveTo(-74, 4);
            grin.quadTo(0, 22, 74, 4);
            grin.quadTo(60, 88, 0, 90);
            grin.quadTo(-60, 88, -74, 4);
            grin.closeSubpath();
            fillShape(p, grin, Qt::white, 0);
            p.save();
            // The tooth lines are longer than the mouth, from y = 0 to 100, and are trimmed by
            // this clip. That way they meet the curved lips without computing any intersections.
            // The contour is stroked after the clip is dropped, which also covers the trimmed
            // ends.
            p.setClipPath(grin);
            QPainterPath teeth;
            teeth.moveTo(-74, 46);
            teeth.quadTo(0, 62, 74, 46);
            for (int i = -4; i <= 4; ++i) {
                teeth.moveTo(i * 15, 0);
                teeth.lineTo(i * 15, 100);
            }
            stroke(p, teeth, 5);
            p.restore();
            stroke(p, grin, 9);
        }
        curve(p, {-84, -4}, {-80, 8}, {-70, 14}, 6);
        curve(p, {84, -4}, {80, 8}, {70, 14}, 6);
        break;
    case E::Scream:
        // The eyes move up by 20 to make room for the tall mouth, which starts at y = 8. With
        // radius 24 they now end at y = -8; at their resting height they would reach down to 12.
        roundEye(p, leftEye + QPointF(0, -20), 24, 4);
        roundEye(p, rightEye + QPointF(0, -20), 24, 4);
        curve(p, {-64, -62}, {-40, -78}, {-18, -66}, 8);
        curve(p, {64, -62}, {40, -78}, {18, -66}, 8);
        {
            const QPainterPath mouth = ellipse({0, 50}, 36, 42);
            fillShape(p, mouth, mouthColour, 0);
            p.save();
            p.setClipPath(mouth);
            p.setPen(Qt::NoPen);
            p.setBrush(tongueColour);
            // Centred on the mouth's lowest point, y = 92, so the clip keeps just the upper part
            // of the tongue, from y = 70 down.
            p.drawEllipse(QPointF(0, 92), 26, 22);
            p.restore();
            stroke(p, mouth, 9);
        }
        break;
    case E::Deadpan:
        for (const QPointF eye : {leftEye, rightEye}) {
            line(p, eye + QPointF(-24, -6), eye + QPointF(24, -6));
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(ArtStyle::ink());
            // drawChord takes sixteenths of a degree, unlike arcTo, hence the factor 16. The chord
            // keeps the lower half of the ellipse, and its flat edge at 4 above the eye centre
            // disappears under the lid line, so the lid must be at least that thick.
            p.drawChord(QRectF(eye.x() - 8, eye.y() - 14, 16, 20), 180 * 16, 180 * 16);
            p.restore();
            curve(p, eye + QPointF(-16, 16), eye + QPointF(0, 22), eye + QPointF(16, 16), 5);
        }
        line(p, {-32, 46}, {32, 46});
        line(p, {-6, 20}, {-6, 22}, 6);
        line(p, {6, 20}, {6, 22}, 6);
        break;
    case E::Wail:
        tearStream(p, leftEye + QPointF(-4, 6), 20, 98, -24);
        tearStream(p, rightEye + QPointF(4, 6), 20, 98, 24);
        chevronEye(p, leftEye, true);
        chevronEye(p, rightEye, false);
        curve(p, {-60, -40}, {-42, -44}, {-24, -56}, 9);
        curve(p, {60, -40}, {42, -44}, {24, -56}, 9);
        {
            QPainterPath mouth;
            mouth.moveTo(-42, 18);
            mouth.quadTo(0, 6, 42, 18);
            mouth.quadTo(36, 84, 0, 86);
            mouth.quadTo(-36, 84, -42, 18);
            mouth.closeSubpath();
            fillShape(p, mouth, mouthColour, 0);
            p.save();
            p.setClipPath(mouth);
            p.setPen(Qt::NoPen);
            p.setBrush(tongueColour);
            p.drawEllipse(QPointF(0, 86), 26, 20);
            p.setBrush(Qt::white);
            // The upper teeth are a plain rectangle ending at y = 22. The clip gives it the curved
            // upper lip as its top edge, leaving a strip 10 high in the middle and 4 at the
            // corners.
            p.drawRect(QRectF(-44, 0, 88, 22));
            p.restore();
            stroke(p, mouth, 9);
        }
        break;
    case E::Rage:
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0x6b, 0x6b, 110));
        p.drawEllipse(QPointF(-62, 20), 20, 12);
        p.drawEllipse(QPointF(62, 20), 20, 12);
        p.restore();
        // The pupils are shifted towards each other, 4 to the right in the left eye and 4 to the
        // left in the right eye, for a cross-eyed glare.
        roundEye(p, leftEye + QPointF(0, 2), 14, 5, {4, 2});
        roundEye(p, rightEye + QPointF(0, 2), 14, 5, {-4, 2});
        line(p, {-66, -52}, {-14, -24}, 13);
        line(p, {66, -52}, {14, -24}, 13);
        {
            QPainterPath mouth;
            mouth.addRoundedRect(QRectF(-44, 24, 88, 40), 14, 14);
            fillShape(p, mouth, Qt::white, 0);
            p.save();
            p.setClipPath(mouth);
            stroke(p, teethRow(QRectF(-44, 24, 88, 40), 6), 5);
            p.restore();
            stroke(p, mouth, 9);
        }
        angerMark(p, {64, -68}, 34);
        break;
    case E::Derp:
        roundEye(p, leftEye + QPointF(-2, -6), 26, 8, {-10, 10});
        roundEye(p, rightEye + QPointF(4, 0), 13, 5, {4, -4});
        {
            QPainterPath mouth;
            mouth.moveTo(-34, 30);
            mouth.quadTo(0, 44, 36, 24);
            mouth.quadTo(20, 70, -10, 62);
            mouth.quadTo(-30, 56, -34, 30);
            mouth.closeSubpath();
            fillShape(p, mouth, mouthColour, 0);
            QPainterPath tongue;
            tongue.moveTo(4, 44);
            tongue.quadTo(30, 40, 38, 62);
            tongue.quadTo(36, 86, 16, 80);
            tongue.quadTo(4, 66, 4, 44);
            tongue.closeSubpath();
            // Here the mouth's contour goes on before the tongue, unlike in the other open mouths.
            // The tongue hangs over the lower lip, and a later contour would draw the lip line
            // across it.
            stroke(p, mouth, 8);
            fillShape(p, tongue, tongueColour, 7);
        }
        break;
    case E::Nervous:
        roundEye(p, leftEye + QPointF(0, -6), 18, 5);
        roundEye(p, rightEye + QPointF(0, -6), 18, 5);
        curve(p, {-58, -42}, {-40, -44}, {-26, -54}, 8);
        curve(p, {58, -42}, {40, -44}, {26, -54}, 8);
        {
            QPainterPath mouth;
            mouth.addRoundedRect(QRectF(-42, 26, 84, 32), 12, 12);
            fillShape(p, mouth, Qt::white, 0);
            p.save();
            p.setClipPath(mouth);
            stroke(p, teethRow(QRectF(-42, 26, 84, 32), 6), 5);
            p.restore();
            stroke(p, mouth, 9);
        }
        drop(p, {66, -44}, 30);
        drop(p, {-72, -30}, 22);
        drop(p, {76, 6}, 18);
        break;
    case E::SideEye:
        for (const QPointF eye : {leftEye, rightEye}) {
            QPainterPath white;
            white.moveTo(eye + QPointF(-22, -4));
            // The lower half of this ellipse starts at the same height as the moveTo point, 4
            // above the eye centre, so the white has a straight top edge for the lid to rest on.
            white.arcTo(QRectF(eye.x() - 22, eye.y() - 18, 44, 28), 180, 180);
            white.closeSubpath();
            fillShape(p, white, Qt::white, 0);
            p.save();
            p.setClipPath(white);
            p.setPen(Qt::NoPen);
            p.setBrush(ArtStyle::ink());
            // Both pupils use the same offset to the left, so the eyes look sideways together
            // instead of being mirrored. The clip cuts off the part of the pupil above the lid.
            p.drawEllipse(eye + QPointF(-13, 1), 8, 9);
            p.restore();
            stroke(p, white, 7);
            line(p, eye + QPointF(-26, -5), eye + QPointF(26, -3), 11);
        }
        line(p, {-54, -36}, {-20, -34}, 8);
        line(p, {20, -34}, {54, -36}, 8);
        curve(p, {-22, 48}, {-6, 40}, {14, 46}, 9);
        break;
    case E::Dizzy:
        stroke(p, spiral(leftEye, 22, 2.5), 7);
        stroke(p, spiral(rightEye, 22, 2.5), 7);
        {
            QPainterPath wave(QPointF(-34, 44));
            for (int i = 0; i < 4; ++i) {
                const qreal x = -34 + i * 17;
                // Four arcs of width 17 carry the mouth from x = -34 to 34. The control points
                // alternate between 32 and 56, so the line swings between y = 38 and y = 50 around
                // its rest height of 44.
                wave.quadTo(x + 8.5, (i % 2 == 0) ? 32 : 56, x + 17, 44);
            }
            stroke(p, wave, 9);
        }
        sparkle(p, {-66, -56}, 14);
        sparkle(p, {70, -48}, 12);
        break;
    case E::StarEyes:
        for (const QPointF eye : {leftEye, rightEye})
            fillShape(p, ArtStyle::starPath(eye + QPointF(0, -4), 27, 12, 5), ArtStyle::sun(), 6);
        openMouth(p, QRectF(-34, 22, 68, 44), true);
        blush(p, {-64, 22});
        blush(p, {64, 22});
        sparkle(p, {-70, -54}, 12);
        sparkle(p, {72, -58}, 10);
        break;
    }
}

} // namespace

// The order matters: the sample library numbers its files by position in this list, so Happy
// becomes 01.png. Inserting or moving an entry changes which face a numbered file shows.
QList<FaceArt::Expression> FaceArt::cuteExpressions()
{
    return {Expression::Happy, Expression::Smug,  Expression::Crying, Expression::Angry,
            Expression::Shocked, Expression::Love, Expression::Sleepy, Expression::Wink,
            Expression::Speechless, Expression::Laugh};
}

// Numbered separately from the cute list, starting again at 01.png with Grin. An expression
// missing from both lists would get no face picture in the sample library.
QList<FaceArt::Expression> FaceArt::wildExpressions()
{
    return {Expression::Grin, Expression::Scream, Expression::Deadpan, Expression::Wail,
            Expression::Rage, Expression::Derp,   Expression::Nervous, Expression::SideEye,
            Expression::Dizzy, Expression::StarEyes};
}

// Translating before scaling keeps `centre` in the caller's coordinates; the other order would
// scale it as well. For centre (120, 120) and radius 116 the left eye lands at about (75.9,
// 106.1). Nothing is clipped to the radius, so tears, drops and anger marks may reach beyond the
// circle. Antialiasing is left to the caller.
void FaceArt::drawExpression(QPainter &painter, QPointF centre, qreal radius,
                             Expression expression)
{
    painter.save();
    painter.translate(centre);
    painter.scale(radius / 100, radius / 100);
    drawFeatures(painter, expression);
    painter.restore();
}

// The disc leaves a margin of 4 pixels on each side, since 240 / 2 - 116 = 4. Painting is ended
// explicitly so that no painter is still active on the image when it is returned.
QImage FaceArt::facePicture(Expression expression)
{
    QImage image = ArtWriter::canvas(pictureSize, pictureSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(pictureSize / 2.0, pictureSize / 2.0);
    // Plain white, no rim: laid on a white head the face's edge disappears.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, pictureFaceRadius, pictureFaceRadius);
    drawExpression(painter, centre, pictureFaceRadius, expression);
    painter.end();
    return image;
}
