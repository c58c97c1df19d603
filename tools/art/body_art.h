// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "face_art.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <optional>

// Chibi bodies in a handful of poses. Every body has the same big round head at the same place,
// whose face area is plain white: without a face it receives a face picture; with one, an
// expression is drawn there.
//
// Sizes are chosen for the canvas, which shows bodies at 65 % and faces at 30 % of their own
// size: the face area (120 px across) shows 78 px wide, the face pictures' white disc (232 px)
// shows 70 px wide, so a dropped face fits inside a head with a little white to spare.
class BodyArt
{
public:
    enum class Species { Panda, Kitten, StickFigure, Bunny };
    enum class Pose { Wave, Cheer, HandsOnHips, Point, Sit, Shrug };

    static constexpr int width = 260;
    static constexpr int height = 280;
    static constexpr QPointF headCentre{130, 100};
    static constexpr qreal faceRadius = 60;

    static QList<Pose> poses();

    static QImage picture(Species species, Pose pose,
                          std::optional<FaceArt::Expression> face = std::nullopt);
};
