// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/item_picture.h"
#include "document/picture_crop.h"
#include "document/picture_frames.h"
#include "document/template_slot.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A sticker as a document: everything that makes the picture, and nothing of
// the editor that shows it (no selection, no handles, no rotate mode). A plain
// value: copying it is cheap (pictures and bytes are shared) and two copies
// never affect each other.
//
// Coordinates: the canvas is `canvasSize` pixels; items are drawn inside
// `area`, a rectangle of the canvas that clips them, and an item's left and
// top are whole pixels relative to the area's top-left corner. For the
// program's canvas the canvas is 400 x 400 and the area (-1, -1, 397 x 397):
// the strip at the right and bottom edges shows the ground only.
struct Composition
{
    enum class ItemKind {
        Picture,     // a picture picked in the pickers or of the user's own
        Caption,     // one of the two captions (ids 9 and 10, see idFitsKind)
        NoticeCard,  // the card the first pick of a run lays
        Text,        // words placed anywhere, any number of them (document/text_layout)
    };

    // What an item of a kind is and what the editor may do with it. The
    // editor and the readers ask these, never the item's id.
    struct Capabilities
    {
        bool deletable = false;   // 删除 takes it away
        bool duplicable = false;  // 复制一份 makes a copy of it, a placed picture
        bool turns = false;       // drawn turned by its angle
        bool text = false;        // words, font, colour and outline
        bool picture = false;     // drawn from picture bytes
        bool placed = false;      // a placed picture: 全部删除 takes it away
        bool operator==(const Capabilities &) const = default;
    };
    static Capabilities capabilities(ItemKind kind);

    // An edge drawn around a caption's letters, under their fill, with round
    // joins. width: how far the edge reaches past the letters, in the text's
    // own pixels (it grows with the item's zoom).
    struct Outline
    {
        QColor colour;
        qreal width = 0;
        bool operator==(const Outline &) const = default;
    };

    // An outline of an item's drawn shape (its alpha after mask and crop, for
    // a caption its letters and their edge), lying under the item: `width`
    // pixels of the canvas, scaled with the output like everything else.
    struct ItemOutline
    {
        static constexpr int kMaxWidth = 20;
        int width = 6;  // 0-kMaxWidth
        QColor colour = Qt::white;
        bool operator==(const ItemOutline &) const = default;
    };

    // How a text item's words are set (document/text_layout): alignment,
    // line spacing, writing direction, a box behind them and the box they fit.
    struct TextStyle
    {
        enum class Align { Left, Centre, Right };
        // Vertical: columns right to left, CJK upright, Latin turned a
        // quarter clockwise, punctuation in its vertical forms.
        enum class Writing { Horizontal, Vertical };
        // A box drawn behind the words, `padding` pixels around them (inside
        // the text's box when it has one), its corners rounded by `radius`.
        struct Backdrop
        {
            static constexpr int kMaxPadding = 200;
            static constexpr int kMaxRadius = 200;
            QColor colour = QColor(255, 255, 255);
            int padding = 8;
            int radius = 10;
            bool operator==(const Backdrop &) const = default;
        };
        // The least pixel size words are shrunk to, to fit their box.
        static constexpr int kFloorPixels = 8;
        static constexpr int kMinLineSpacing = 50;
        static constexpr int kMaxLineSpacing = 300;
        static constexpr int kMaxBoxSide = 4096;

        Align align = Align::Centre;
        Writing writing = Writing::Horizontal;
        int lineSpacing = 100;  // per cent of the font's own line height
        std::optional<Backdrop> backdrop;
        // The box the words fit, in the text's own pixels (before zoom): the
        // words shrink to fit it down to kFloorPixels, then wrap. Empty: no
        // box, the words take the room they need.
        QSize box;
        bool operator==(const TextStyle &) const = default;
    };

    // A soft shadow under an item's drawn shape and its outline: their alpha
    // moved by (dx, dy), blurred over `blur` pixels (runtime/shape_shadow) and
    // laid in `colour`, whose alpha is the shadow's strength. Canvas pixels,
    // scaled with the output like everything else.
    struct ItemShadow
    {
        static constexpr int kMaxOffset = 40;
        static constexpr int kMaxBlur = 20;
        int dx = 4;    // -kMaxOffset to kMaxOffset, right
        int dy = 4;    // -kMaxOffset to kMaxOffset, down
        int blur = 6;  // 0-kMaxBlur
        QColor colour = QColor(0, 0, 0, 110);
        bool operator==(const ItemShadow &) const = default;
        bool valid() const
        {
            return dx >= -kMaxOffset && dx <= kMaxOffset && dy >= -kMaxOffset && dy <= kMaxOffset && blur >= 0
                && blur <= kMaxBlur && colour.isValid();
        }
    };

    // A movement played on top of an item's place, zoom, angle and flip. At
    // time 0, and at every whole period, each motion is at rest, so a still
    // picture of the composition shows every item as placed.
    struct Motion
    {
        enum class Kind {
            None,
            Shake,    // 抖动
            Spin,     // 旋转: one turn a period
            Bounce,   // 弹跳
            Breathe,  // 呼吸: grows and shrinks
            Sway,     // 摇摆: about its bottom centre
            Blink,    // 闪烁
        };
        // The periods of 慢, 中 and 快.
        static constexpr int kSlowMs = 2000;
        static constexpr int kMediumMs = 1000;
        static constexpr int kFastMs = 500;

        Kind kind = Kind::None;
        int periodMs = kMediumMs;  // > 0

        bool moves() const { return kind != Kind::None && periodMs > 0; }
        bool operator==(const Motion &) const = default;
    };

    struct Item
    {
        // Stable for the item's life, unique in the composition, never reused
        // within a run. 1-8 never name an item (the editor keeps them for its
        // chrome); the captions are 9 and 10; placements count up from 11.
        int id = 0;
        ItemKind kind = ItemKind::Picture;
        // Top-left corner of the drawn bounds (after zoom and turn), in area pixels.
        int left = 0;
        int top = 0;
        // Items are kept sorted by layer, bottom first; within a layer the
        // list's order is the drawing order.
        int layer = 0;
        // Zoom per mille of the source size, per direction; always > 0.
        int zoomH = 1000;
        int zoomV = 1000;
        // Degrees clockwise, 0-359. Turns every kind of item: pictures, the
        // card, the captions and text items.
        int angle = 0;
        // Mirrored about the item's own centre along its own (turned) axes.
        bool flipH = false;
        bool flipV = false;

        // Pictures and the card. `bytes` are the picture's original file bytes
        // (PNG, JPEG, GIF, BMP or WebP) as they were picked, pasted or dropped;
        // `source` says where they came from (a file path, or empty for the
        // clipboard and the program's own card). `picture` is what is drawn:
        // the bytes decoded, and for a picture of the user's own shrunk to fit
        // the canvas, so its size (`picture.size()`) is part of the document.
        // Composition::decodePicture gives it back from the bytes and that size;
        // a composition read from a file decodes it when first drawn or hit.
        QByteArray bytes;
        QString source;
        ItemPicture picture;  // premultiplied ARGB; null for captions
        // A cut-out of a picture: 8-bit alpha (Grayscale8, 255 keeps) at the
        // size of the bytes decoded whole, applied whenever the picture or any
        // of its frames is drawn (document/picture_mask). Null draws it whole.
        QImage mask;
        // A crop of a picture, applied after its mask (document/picture_crop);
        // none draws it whole.
        std::optional<PictureCrop> crop;

        // Captions and text items. Empty text is an item that draws nothing
        // and is never hit (a text item with a box or a backdrop still shows).
        QString text;
        QFont font;
        QColor colour = Qt::black;  // opaque
        std::optional<Outline> outline;
        // Text items: how their words are set.
        TextStyle textStyle;

        // Pictures and captions alike: the outline of the drawn shape; none
        // draws the item bare.
        std::optional<ItemOutline> shapeOutline;
        // Pictures and captions alike: a soft shadow under the drawn shape
        // and its outline; none draws no shadow.
        std::optional<ItemShadow> shadow;

        // Any item may move; the default stands still. The items of a group
        // play their motions about the group's drawn bounds (groupRect), so
        // the group moves as one.
        Motion motion;

        // A text or picture item marked as a place a template is filled in; none
        // for any other item.
        std::optional<TemplateSlot> slot;
        // The group the item belongs to: 0 for none. The items of one group
        // are selected, moved, turned and zoomed together.
        int group = 0;

        Capabilities can() const { return capabilities(kind); }
        bool isPicture() const { return can().picture; }
        bool isTextItem() const { return kind == ItemKind::Text; }
    };

    // The output size typed in the two size boxes, per direction: nullopt for
    // an empty box; otherwise 0 keeps the canvas's size, -p takes p percent of
    // it (p raised to 10 when smaller), a positive value is pixels.
    struct OutputSize
    {
        std::optional<int> width;
        std::optional<int> height;
        bool operator==(const OutputSize &) const = default;
    };

    static constexpr int kFirstCaptionId = 9;
    static constexpr int kSecondCaptionId = 10;
    static constexpr int kFirstPlacementId = 11;

    // What a composition saved as a template is listed by: a name people
    // know it by and the words it is found by.
    struct TemplateInfo
    {
        static constexpr int kMaxKeywords = 20;
        QString name;
        QStringList keywords;
        bool operator==(const TemplateInfo &) const = default;
    };

    QSize canvasSize{400, 400};
    QRect area{-1, -1, 397, 397};
    QColor ground = Qt::white;  // what 保存并复制 puts under the items
    OutputSize outputSize;
    QList<Item> items;  // drawing order, bottom first
    // Set for a composition saved as a template; none for any other.
    std::optional<TemplateInfo> templateInfo;
    // The decoded frames of the animated pictures, shared by every copy of
    // this composition; never part of what the composition is.
    std::shared_ptr<PictureFrames> frames = std::make_shared<PictureFrames>();

    // Whether an item of that kind may hold that id: the two captions hold 9
    // and 10, the card, the pictures and the text items 11 and up (ids 1-8
    // are never an item's).
    static bool idFitsKind(ItemKind kind, int id);
    // Caption `number` (1 or 2, ids 9 and 10) when the item of that id is a
    // text; null otherwise.
    const Item *caption(int number) const;
    Item *caption(int number);

    // The items of group `group` (none for 0), in drawing order.
    QList<int> groupMembers(int group) const;
    // A group number no item holds.
    int unusedGroup() const;

    // The item of that id, or null.
    const Item *item(int id) const;
    Item *item(int id);
    // The highest id in use (8 when there are no items).
    int lastId() const;

    // A picture's bytes decoded as drawn: the program's decoders for PNG,
    // JPEG, GIF, BMP and WebP, premultiplied, and when `size` is valid and
    // differs, scaled smoothly to it (aspect ratio not kept). Null when the
    // bytes do not decode.
    static QImage decodePicture(const QByteArray &bytes, const QSize &size = QSize());
};
