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

    // A font of the installed CJK family, which also carries Latin glyphs.
    static QFont cjkFont(qreal pixelSize, bool bold);
};
