// SPDX-License-Identifier: GPL-3.0-or-later
#include "body_art.h"

#include "art_style.h"
#include "art_writer.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Paints a full-body character in a chosen species and pose onto a transparent canvas. A species
// is first turned into colours and limb width, a pose into arm curves and hand points, and the
// helpers then paint from back to front: tail, legs, torso, ears, head, arms, hands and finally
// the optional face. That order matters, because later shapes hide the open or overlapping ends of
// earlier ones. Coordinates are fixed canvas pixels with y pointing down, so a change to one joint
// usually has to be matched by the parts that meet it.
constexpr qreal kLine = 7;

// The drawing choices that depend on species alone. The limb width also sets the hand size, so
// thicker arms get bigger mitts.
struct Look {
    QColor torso;
    QColor limb;
    qreal limbWidth;
    bool stick;  // limbs are bare ink lines, no torso
};

// Ears, head and tail call this again for the torso colour, which keeps them matched to the body.
Look lookOf(BodyArt::Species species)
{
    switch (species) {
    case BodyArt::Species::Panda:
        return {Qt::white, QColor(0x3a, 0x34, 0x38), 26, false};
    case BodyArt::Species::Kitten:
        return {QColor(0xff, 0xb8, 0x5c), QColor(0xff, 0xb8, 0x5c), 24, false};
    case BodyArt::Species::StickFigure:
        return {Qt::white, ArtStyle::ink(), 10, true};
    case BodyArt::Species::Bunny:
        return {QColor(0xff, 0xee, 0xf3), QColor(0xff, 0xee, 0xf3), 24, false};
    }
    // Reached only by a value outside the enum, since each species returns from the switch.
    return {Qt::white, Qt::black, 20, false};
}

// Joins the points with straight segments, the first one starting the path. An empty list gives an
// empty path.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

// A bent limb through a joint, drawn as one smooth curve.
QPainterPath bentLimb(QPointF from, QPointF joint, QPointF to)
{
    QPainterPath path(from);
    // The joint is the control point, so the curve bends toward it without touching it. For a
    // waving right arm from (160, 180) with joint (204, 178) and hand (212, 122), the middle of
    // the curve is at (195, 164.5).
    path.quadTo(joint, to);
    return path;
}

void limb(QPainter &p, const Look &look, const QPainterPath &path)
{
    // A bare line needs the brush off, because drawPath would otherwise fill the area between a
    // bent limb and the straight line joining its ends. Saving the painter keeps this pen away
    // from later shapes.
    if (look.stick) {
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(ArtStyle::outline(look.limbWidth));
        p.drawPath(path);
        p.restore();
        return;
    }
    ArtStyle::outlinedStroke(p, path, look.limbWidth, look.limb, kLine);
}

void circle(QPainter &p, QPointF c, qreal r, const QColor &fill, qreal line = kLine)
{
    QPainterPath path;
    path.addEllipse(c, r, r);
    ArtStyle::fillOutlined(p, path, fill, line);
}

void oval(QPainter &p, QPointF c, qreal rx, qreal ry, const QColor &fill, qreal angle = 0)
{
    p.save();
    // Moving the origin to the centre before rotating makes the oval turn about itself. Positive
    // angles turn clockwise on screen, so a right ear with 16 degrees leans outward.
    p.translate(c);
    p.rotate(angle);
    QPainterPath path;
    path.addEllipse(QPointF(), rx, ry);
    ArtStyle::fillOutlined(p, path, fill, kLine);
    p.restore();
}

// Where an arm ends; hands are drawn there as round mitts.
struct Arms {
    QPainterPath left;
    QPainterPath right;
    QPointF leftHand;
    QPointF rightHand;
};

// Joints and hands are placed relative to the shoulders; the arm itself starts at `leftStart` /
// `rightStart` (the shoulders, or the top of a stick figure's spine).
Arms armsFor(BodyArt::Pose pose, QPointF leftShoulder, QPointF rightShoulder, QPointF leftStart,
             QPointF rightStart)
{
    using P = BodyArt::Pose;
    const QPointF l = leftShoulder;
    const QPointF r = rightShoulder;
    const QPointF ls = leftStart;
    const QPointF rs = rightStart;
    // In each case the hand point repeats the last point of its arm path, and the two must be
    // changed together or the mitt comes off the arm. Left and right offsets mirror each other in
    // x, except in Wave and Point, where only the right arm makes the gesture.
    switch (pose) {
    case P::Wave:
        return {bentLimb(ls, l + QPointF(-22, 18), l + QPointF(-26, 46)),
                bentLimb(rs, r + QPointF(44, -2), r + QPointF(52, -58)), l + QPointF(-26, 46),
                r + QPointF(52, -58)};
    case P::Cheer:
        return {bentLimb(ls, l + QPointF(-40, -20), l + QPointF(-46, -66)),
                bentLimb(rs, r + QPointF(40, -20), r + QPointF(46, -66)), l + QPointF(-46, -66),
                r + QPointF(46, -66)};
    case P::HandsOnHips:
        return {bentLimb(ls, l + QPointF(-44, 16), l + QPointF(-6, 46)),
                bentLimb(rs, r + QPointF(44, 16), r + QPointF(6, 46)), l + QPointF(-6, 46),
                r + QPointF(6, 46)};
    // The pointing arm is straight, so it is a plain segment with no joint.
    case P::Point:
        return {bentLimb(ls, l + QPointF(-20, 20), l + QPointF(-22, 46)),
                polyline({rs, r + QPointF(62, -8)}), l + QPointF(-22, 46), r + QPointF(62, -8)};
    case P::Sit:
        return {bentLimb(ls, l + QPointF(-18, 22), l + QPointF(-10, 50)),
                bentLimb(rs, r + QPointF(18, 22), r + QPointF(10, 50)), l + QPointF(-10, 50),
                r + QPointF(10, 50)};
    case P::Shrug:
        return {bentLimb(ls, l + QPointF(-40, 26), l + QPointF(-58, -4)),
                bentLimb(rs, r + QPointF(40, 26), r + QPointF(58, -4)), l + QPointF(-58, -4),
                r + QPointF(58, -4)};
    }
    return {};
}

void drawLegs(QPainter &p, const Look &look, BodyArt::Pose pose, QPointF leftHip,
              QPointF rightHip)
{
    // Sitting legs go sideways and slightly down instead of standing below the hips. With hips at
    // y 240 the soles are centred at y 260 and reach 277, just inside the 280 px canvas.
    if (pose == BodyArt::Pose::Sit) {
        // Legs stretched toward the viewer: short stubs ending in round soles.
        if (look.stick) {
            limb(p, look,
                 polyline({leftHip, leftHip + QPointF(-34, 26), leftHip + QPointF(-50, 22)}));
            limb(p, look,
                 polyline({rightHip, rightHip + QPointF(34, 26), rightHip + QPointF(50, 22)}));
            return;
        }
        limb(p, look, polyline({leftHip, leftHip + QPointF(-30, 18)}));
        limb(p, look, polyline({rightHip, rightHip + QPointF(30, 18)}));
        oval(p, leftHip + QPointF(-36, 20), 13, 17, look.limb, 15);
        oval(p, rightHip + QPointF(36, 20), 13, 17, look.limb, -15);
        return;
    }
    // Half-stance in pixels: each foot moves this far outward from its hip, so a cheering figure
    // stands wider.
    const qreal spread = (pose == BodyArt::Pose::Cheer) ? 14 : 8;
    if (look.stick) {
        // Both stick legs start at the same hip point, so they get 12 px of extra spread to
        // separate them. Standing normally, the feet land at x 110 and 150.
        limb(p, look, polyline({leftHip, leftHip + QPointF(-spread - 12, 40)}));
        limb(p, look, polyline({rightHip, rightHip + QPointF(spread + 12, 40)}));
        return;
    }
    limb(p, look, polyline({leftHip, leftHip + QPointF(-spread, 30)}));
    limb(p, look, polyline({rightHip, rightHip + QPointF(spread, 30)}));
    // Feet are drawn after the legs to cover their lower ends, and sit 6 px further out so the
    // toes point away from the body.
    oval(p, leftHip + QPointF(-spread - 6, 34), 16, 10, look.limb);
    oval(p, rightHip + QPointF(spread + 6, 34), 16, 10, look.limb);
}

QPainterPath torsoPath()
{
    QPainterPath torso;
    // The outline is symmetric about x = 130, the head's centre line, so each control point on one
    // side has its mirror on the other, such as 174 and 86. It starts at y 146, above the head's
    // lower edge at 160, so the head hides the neck end.
    torso.moveTo(130, 146);
    torso.cubicTo(162, 146, 178, 200, 174, 226);
    torso.quadTo(172, 246, 130, 246);
    torso.quadTo(88, 246, 86, 226);
    torso.cubicTo(82, 200, 98, 146, 130, 146);
    torso.closeSubpath();
    return torso;
}

// Must run before drawHead, which covers the inner part of the ears. A panda ear lies about 65 px
// from the head centre with radius 22, so roughly its inner 17 px disappear behind the 60 px head.
void drawBehindHead(QPainter &p, BodyArt::Species species)
{
    const QPointF h = BodyArt::headCentre;
    switch (species) {
    case BodyArt::Species::Panda:
        circle(p, h + QPointF(-48, -44), 22, QColor(0x3a, 0x34, 0x38));
        circle(p, h + QPointF(48, -44), 22, QColor(0x3a, 0x34, 0x38));
        break;
    case BodyArt::Species::Kitten:
        for (const qreal side : {-1.0, 1.0}) {
            QPainterPath ear;
            // Both ends of the ear's base lie about 70 and 72 px from the head centre, within the
            // kitten's 72 px head disc, so the closing edge is hidden once the head is drawn.
            ear.moveTo(h + QPointF(side * 24, -66));
            ear.quadTo(h + QPointF(side * 60, -100), h + QPointF(side * 70, -90));
            ear.quadTo(h + QPointF(side * 76, -60), h + QPointF(side * 66, -28));
            ear.closeSubpath();
            ArtStyle::fillOutlined(p, ear, lookOf(species).torso, kLine);
            QPainterPath inner;
            inner.moveTo(h + QPointF(side * 38, -66));
            inner.quadTo(h + QPointF(side * 58, -84), h + QPointF(side * 64, -80));
            inner.quadTo(h + QPointF(side * 68, -62), h + QPointF(side * 62, -46));
            inner.closeSubpath();
            ArtStyle::fillOutlined(p, inner, ArtStyle::blush(), 0);
        }
        break;
    case BodyArt::Species::Bunny:
        for (const qreal side : {-1.0, 1.0}) {
            oval(p, h + QPointF(side * 30, -64), 17, 40, lookOf(species).torso, side * 16);
            p.save();
            // The pink inner ear uses the same tilt as the outer one but sits 4 px lower.
            p.translate(h + QPointF(side * 30, -60));
            p.rotate(side * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(ArtStyle::blush());
            p.drawEllipse(QPointF(), 7, 28);
            p.restore();
        }
        break;
    case BodyArt::Species::StickFigure:
        break;
    }
}

void drawHead(QPainter &p, BodyArt::Species species)
{
    const QPointF h = BodyArt::headCentre;
    if (species == BodyArt::Species::Kitten) {
        // The kitten's head is 12 px larger than the face area, and the white disc painted on top
        // leaves that margin as a fur ring. The face area itself thus keeps the same size and
        // place as in the other species.
        circle(p, h, BodyArt::faceRadius + 12, lookOf(species).torso);
        // Tabby stripes on the forehead part of the ring.
        p.save();
        p.setPen(ArtStyle::outline(5, QColor(0xe8, 0x8a, 0x2c)));
        for (const qreal dx : {-14.0, 0.0, 14.0})
            p.drawLine(h + QPointF(dx, -70), h + QPointF(dx, -63));
        p.restore();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(h, BodyArt::faceRadius, BodyArt::faceRadius);
        return;
    }
    circle(p, h, BodyArt::faceRadius, Qt::white);
}

void drawTail(QPainter &p, BodyArt::Species species, BodyArt::Pose pose)
{
    // The tail root moves 6 px when sitting, between the 4 px shift of the torso and the 8 px
    // shift of the hips. The kitten's tail tip stays where it is.
    const qreal lift = pose == BodyArt::Pose::Sit ? 6 : 0;
    if (species == BodyArt::Species::Kitten) {
        QPainterPath tail(QPointF(158, 232 + lift));
        tail.cubicTo(210, 244 + lift, 222, 200, 206, 178);
        ArtStyle::outlinedStroke(p, tail, 18, lookOf(species).torso, kLine);
        // Tabby stripes across the tail, following its curve.
        p.save();
        p.setPen(ArtStyle::outline(5, QColor(0xe8, 0x8a, 0x2c)));
        for (const qreal at : {0.62, 0.82}) {
            // Stripe positions are fractions of the tail's length, so they stay on the tail when
            // its root moves.
            const QPointF point = tail.pointAtPercent(at);
            // Qt reports this angle in degrees, while qSin and qCos take radians. Where the tail
            // runs straight up, at 90 degrees, the offset below becomes (7, 0), giving a level
            // stripe 14 px long on the 18 px tail.
            const qreal angle = qDegreesToRadians(tail.angleAtPercent(at));
            // Perpendicular to the tail (Qt angles run counter-clockwise, y up).
            const QPointF across(qSin(angle) * 7, qCos(angle) * 7);
            p.drawLine(point - across, point + across);
        }
        p.restore();
    } else if (species == BodyArt::Species::Bunny) {
        circle(p, QPointF(172, 232 + lift), 16, Qt::white);
    }
}

void drawHand(QPainter &p, const Look &look, QPointF hand, qreal size)
{
    // Stick arms simply end in their rounded line.
    if (look.stick)
        return;
    circle(p, hand, size, look.limb);
}

void waveMarks(QPainter &p, QPointF hand)
{
    p.save();
    p.setPen(ArtStyle::outline(5));
    p.setBrush(Qt::NoBrush);
    for (const qreal r : {24.0, 34.0}) {
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The arcs
        // cover 20 to 70 and 110 to 160 degrees, leaving a 40 degree gap above the hand, and both
        // radii clear even the largest mitt of about 16 px.
        p.drawArc(QRectF(hand.x() - r, hand.y() - r, 2 * r, 2 * r), 20 * 16, 50 * 16);
        p.drawArc(QRectF(hand.x() - r, hand.y() - r, 2 * r, 2 * r), 110 * 16, 50 * 16);
    }
    p.restore();
}

} // namespace

// Lists each pose in enum order. A new pose has to be added here as well as to armsFor, which
// otherwise returns empty arms with both hands at the origin.
QList<BodyArt::Pose> BodyArt::poses()
{
    return {Pose::Wave, Pose::Cheer, Pose::HandsOnHips, Pose::Point, Pose::Sit, Pose::Shrug};
}

// Builds the whole picture in one pass. Without a face the head's white area stays blank.
QImage BodyArt::picture(Species species, Pose pose, std::optional<FaceArt::Expression> face)
{
    QImage image = ArtWriter::canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = lookOf(species);

    // Sitting bodies sink a little; the head stays where the faces expect it.
    const qreal sink = pose == Pose::Sit ? 8 : 0;
    QPointF leftShoulder(100, 180);
    QPointF rightShoulder(160, 180);
    QPointF leftStart = leftShoulder;
    QPointF rightStart = rightShoulder;
    QPointF leftHip(112, 232 + sink);
    QPointF rightHip(148, 232 + sink);
    if (look.stick) {
        // A stick figure has no shoulders to speak of: the arms leave the spine but bend and end
        // as if the shoulders were a little apart.
        leftShoulder = QPointF(112, 184);
        rightShoulder = QPointF(148, 184);
        // The arms share one start on the spine and the legs share one hip at its lower end, so
        // these points must stay on the spine line drawn below.
        leftStart = rightStart = QPointF(130, 182);
        leftHip = rightHip = QPointF(130, 232 + sink);
    }

    drawTail(p, species, pose);
    drawLegs(p, look, pose, leftHip, rightHip);
    if (look.stick) {
        // The spine starts at y 160, exactly the lower edge of the head (100 + 60), and ends at
        // the shared hip.
        limb(p, look, polyline({QPointF(130, 160), QPointF(130, 232 + sink)}));
    } else {
        // The torso takes half of the sink, 4 px when sitting, and the belly patch uses the same
        // shift to stay centred on it.
        const QPainterPath torso = torsoPath().translated(0, sink / 2);
        ArtStyle::fillOutlined(p, torso, look.torso, kLine);
        if (species == Species::Kitten || species == Species::Bunny) {
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(species == Species::Kitten ? ArtStyle::cream() : Qt::white);
            p.drawEllipse(QPointF(130, 214 + sink / 2), 24, 26);
            p.restore();
        }
    }
    drawBehindHead(p, species);
    drawHead(p, species);

    // Arms come after the head so that raised hands pass in front of it.
    const Arms arms = armsFor(pose, leftShoulder, rightShoulder, leftStart, rightStart);
    limb(p, look, arms.left);
    limb(p, look, arms.right);
    // This is a radius: a panda's 26 px arm gives about 16 px, so the mitt is some 32 px across
    // and wider than the arm.
    const qreal hand = look.limbWidth * 0.62;
    drawHand(p, look, arms.leftHand, hand);
    drawHand(p, look, arms.rightHand, hand);
    if (pose == Pose::Point) {
        // The index finger, pointing right.
        QPainterPath finger(arms.rightHand);
        finger.lineTo(arms.rightHand + QPointF(look.stick ? 16 : 22, -2));
        if (look.stick)
            limb(p, look, finger);
        else
            ArtStyle::outlinedStroke(p, finger, 9, look.limb, kLine / 2 + 0.5);
        // The mitt is drawn again to cover the root of the finger. For a stick figure this does
        // nothing.
        drawHand(p, look, arms.rightHand, hand);
    }
    if (pose == Pose::Wave)
        waveMarks(p, arms.rightHand);

    // The face comes last so nothing overlaps it, and it uses the same centre and radius as the
    // white area.
    if (face)
        FaceArt::drawExpression(p, headCentre, faceRadius, *face);
    // Painting has to end before the image is handed back, since the painter is still attached to
    // it until then.
    p.end();
    return image;
}
