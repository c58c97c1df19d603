// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>

// Props laid over a face or beside a body: hearts, bubbles, stars, drops, sunglasses and other
// cartoon marks. Each picture has its own size, cropped to its shape plus a small margin.
class PropArt
{
public:
    enum class Prop {
        Heart, SpeechBubble, Star, SweatDrop, Sunglasses, AngerMark, Blush, Question,
        Exclamation, Crown, ThoughtCloud, Lightning
    };

    static QList<Prop> all();
    static QImage picture(Prop prop);
};
