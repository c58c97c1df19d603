// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

struct Composition;

// What makes an item of a composition a place a template is filled in: a text
// item (any item whose kind can hold words) becomes a text slot, a picture
// item a picture slot. A slot has a name by which the command line and the
// render service fill it; a text slot has the words drawn when none are given,
// a picture slot the crop given to the picture put in it (for avatars).
//
// A picture put into a slot covers the slot's box (the slot picture's own
// drawn size): it is scaled, keeping its aspect, until it fills the box and
// what reaches past it is cut off evenly on both sides. The item keeps its
// place, layer, zoom (the drawn size stays), turn, flip, motion and outline.
struct TemplateSlot
{
    enum class Crop {
        None,     // the picture as it covers the box (a crop the slot's item had stays)
        Circle,   // 圆形: the box's centred largest circle
        Rounded,  // 圆角: its centred largest rounded square
    };
    // Longer names are no names a command line or a bot types.
    static constexpr int kMaxNameLength = 40;
    // Words that would have to be drawn smaller than this share of their
    // size to fit their box do not fit it.
    static constexpr qreal kLeastTextScale = 0.5;

    QString name;
    QString words;           // text slots: the default words
    Crop crop = Crop::None;  // picture slots

    bool operator==(const TemplateSlot &) const = default;

    enum class NameProblem {
        None,
        Empty,         // nothing, or blanks only
        TooLong,       // over kMaxNameLength characters
        Number,        // digits only: a number stands for a slot's place in order
        BadCharacter,  // '=', a line end or another control character
    };
    static NameProblem nameProblem(const QString &name);
    // What is wrong with the name, in the program's words; empty when nothing is.
    static QString nameProblemText(NameProblem problem);

    // The ids of the items that hold words, in drawing order.
    static QList<int> textItems(const Composition &composition);
    // The ids of the items marked as text or picture slots, in drawing order.
    static QList<int> textSlots(const Composition &composition);
    static QList<int> pictureSlots(const Composition &composition);
    // The id of the slot of that name (0: none).
    static int named(const Composition &composition, const QString &name);
    // The text item a key names: a text slot's name, or the 1-based place of
    // a text item among them all in drawing order (slot or not). 0: none.
    static int textKey(const Composition &composition, const QString &key);
    // The picture slot a key names: its name, or its 1-based place among the
    // picture slots in drawing order. 0: none.
    static int pictureKey(const Composition &composition, const QString &key);
    // Whether any item is a slot.
    static bool any(const Composition &composition);
    // Whether an item of the composition could be marked a slot (a text item or a picture item).
    static bool canBeSlot(const Composition &composition, int id);

    // Puts the picture `picture` (decoded, its first frame) read from `bytes`
    // into the picture item `id` as its slot's box and crop say. When the
    // picture has the box's shape already its bytes are kept as they are (an
    // animation among them plays in the slot); otherwise the covering part of
    // the picture is kept, as a PNG. False when `id` is no picture item or the
    // picture is null.
    static bool fillPicture(Composition &composition, int id, const QImage &picture, const QByteArray &bytes);
    // Gives every text slot its default words (before the given ones are put in).
    static void fillDefaults(Composition &composition);

    // Whether the words of the text item `id` fit its box as drawn: the
    // caption layout shrinks them no smaller than kLeastTextScale.
    static bool textFits(const Composition &composition, int id);
};
