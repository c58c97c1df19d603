// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// Where a text item's words stand in its own pixels (before zoom and turn),
// a pure function of the item: the canvas, every sticker, renderAt and
// pelmora render draw the same layout, each at its own density.
//
// Horizontal words stand in lines, aligned left, centred or right. Vertical
// words stand in columns from right to left: CJK and emoji upright, runs of
// Latin letters and digits turned a quarter clockwise, the punctuation that
// has a vertical form (、。，！？（）「」… U+FE10-FE19, U+FE30-FE44) in that
// form where the font has it. With a box the words shrink to fit it, down to
// TextStyle::kFloorPixels; when they still do not fit they wrap (at word
// boundaries, or anywhere in a word too long), at the largest size that fits
// wrapped; when not even that fits they stand at the floor, wrapped, and the
// layout says it overflows.
//
// Letters come from the item's family, then Noto Sans CJK SC (Simplified
// Chinese forms whatever the locale), then Noto Color Emoji, then whatever
// fontconfig finds.
class TextLayout
{
public:
    // One run of letters: its baseline starts at `origin`; a turned run
    // (Latin in vertical writing) runs downward from there, its letters'
    // tops to the right.
    struct Piece
    {
        QString text;
        QPointF origin;
        bool turned = false;
    };

    struct Laid
    {
        QSize size;         // the item's own size: its box, or its words and the backdrop's padding
        QFont font;         // the font the words are drawn in (its fitted size, the fallback families)
        int pixelSize = 0;  // the fitted size
        bool wrapped = false;
        bool overflow = false;  // the words do not fit the box even at the floor, wrapped
        QRectF words;           // the words' bounds
        QList<Piece> pieces;
    };

    // The families letters are looked for in after the item's own.
    static QStringList fallbackFamilies();
    // The item's font at `pixelSize` with the fallback families after its own.
    static QFont drawingFont(const QFont &font, int pixelSize);
    // A text item's font: a family at a pixel size, bold or not, italic or not.
    static QFont textFont(const QString &family, int pixelSize, bool bold, bool italic);
    // The pixel size a font asks for (points at 96 dpi when it names points).
    static int pixelSizeOf(const QFont &font);

    static Laid lay(const Composition::Item &item);

    // Draws the laid words (and the backdrop) in the item's own pixels;
    // `outline` false leaves the letters' edge out.
    static void paint(QPainter &painter, const Laid &laid, const Composition::Item &item, bool outline = true);

    // The vertical presentation form of a punctuation mark; the mark itself
    // when it has none.
    static char32_t verticalForm(char32_t mark);

    // One line of letters with its baseline at `origin`, each run of letters
    // in the font that has them, hinted as the system configures that font,
    // not as the screen's scale would have it: saved pictures are the same on
    // every screen. Where and which letters are laid out is Qt's own, as
    // drawText does. The captions draw their lines through this too.
    static void fillLine(QPainter &painter, const QPointF &origin, const QString &line, const QFont &font);
};
