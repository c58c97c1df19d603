// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPointF>

class QPainter;

// Pelmora's own brand pictures: the logo (a peeling round sticker with a smile, plus the
// wordmark), the notice card laid on the first pick, the settings window's picture, the rotate
// handle icon and the application icon.
class BrandArt
{
public:
    // The logo mark: a round coral sticker whose lower-right edge peels up, with a smiling face.
    static void drawLogoMark(QPainter &painter, QPointF centre, qreal radius, bool rim);
    // The word "Pelmora", centred on the given point, outlined in ink over a white rim.
    static void drawWordmark(QPainter &painter, QPointF centre, qreal pixelSize);

    static QImage noticeCard();       // 400 x 400
    static QImage settingsPicture();  // 400 x 400
    static QImage rotateHandle();     // 25 x 25
    static QImage appIcon(int size = 256);  // size x size
    // The application icon on its 256 x 256 grid, for pictures and the SVG alike.
    static void paintAppIcon(QPainter &painter);
};
