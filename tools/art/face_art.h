// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

class QPainter;

// Facial expressions drawn into a round face area. The same drawing serves the face pictures
// (a white round face on a transparent square, dropped onto a head) and the bodies that come
// with a face of their own, so both families look alike.
class FaceArt
{
public:
    enum class Expression {
        // Cute faces.
        Happy, Smug, Crying, Angry, Shocked, Love, Sleepy, Wink, Speechless, Laugh,
        // Wild, exaggerated faces.
        Grin, Scream, Deadpan, Wail, Rage, Derp, Nervous, SideEye, Dizzy, StarEyes
    };

    static QList<Expression> cuteExpressions();
    static QList<Expression> wildExpressions();

    // Draws the features of `expression` for a round face of `radius` centred on `centre`.
    // Line widths scale with the radius (a tenth of it), so a face drawn large and shown small
    // keeps the same weight as a small one shown larger.
    static void drawExpression(QPainter &painter, QPointF centre, qreal radius,
                               Expression expression);

    // Side of the square face pictures and radius of the white face they hold.
    static constexpr int pictureSize = 240;
    static constexpr qreal pictureFaceRadius = 116;

    // A face picture: a plain white disc with the expression, on a transparent square.
    static QImage facePicture(Expression expression);
};
