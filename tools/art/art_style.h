// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>

class QPainter;

// The shared look of all our art: one ink colour, round-joined bold outlines, a small palette,
// and the "sticker" white rim around shapes drawn on transparent backgrounds.
class ArtStyle
{
public:
    static QColor ink();
    static QColor coral();
    static QColor coralDark();
    static QColor cream();
    static QColor blush();
    static QColor sky();
    static QColor skyDark();
    static QColor sun();
    static QColor paper();

    static QPen outline(qreal width, const QColor &colour = ink());

    // Fills the path and strokes it with the ink outline.
    static void fillOutlined(QPainter &painter, const QPainterPath &path, const QColor &fill,
                             qreal width);
    // Strokes a wide white rim under a shape, so it reads as a cut-out sticker on any background.
    static void stickerRim(QPainter &painter, const QPainterPath &path, qreal width);

    // Shapes shared by faces, props and brand art, centred on `centre`.
    static QPainterPath heartPath(QPointF centre, qreal size);
    static QPainterPath starPath(QPointF centre, qreal outer, qreal inner, int points);
    // A drop hanging from its pointed top; `size` is its height.
    static QPainterPath dropPath(QPointF centre, qreal size);

    // A thick rounded stroke along `path`, filled with `fill` and edged with an ink outline of
    // `edge` on each side (limbs, tails, marks).
    static void outlinedStroke(QPainter &painter, const QPainterPath &path, qreal thickness,
                               const QColor &fill, qreal edge);

    // A font of the installed CJK family, which also carries Latin glyphs.
    static QFont cjkFont(qreal pixelSize, bool bold);
};
