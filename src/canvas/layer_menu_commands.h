// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_actions.h"
#include "canvas/canvas_command.h"
#include "document/picture_crop.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CanvasHistory;
class CompositionModel;
class CanvasManipulation;
class PopupMenu;
struct CanvasState;

// The canvas's right-click menu (the skinned LayerMenu, owned here): raise or
// lower the selection one layer, delete it, delete every placed picture, save
// and copy, flip, duplicate, undo and redo, save the transparent sticker, save
// the animation (opaque or transparent), the 动作 submenu giving the
// selection a motion and a speed, and 抠图 opening the cut-out of the selected
// picture, 裁剪 cropping it and 描边 giving a picture or a caption an outline
// of its shape. The commands act on the selection
// made by the left button, never on the object under the right click. Each
// change of the canvas is one step in the history.
class LayerMenuCommands
{
public:
    enum Entry {
        Raise = 1,
        Lower = 2,
        Separator = 3,
        Delete = 4,
        DeleteAll = 5,
        SaveAndCopy = 6,
        EditSeparator = 7,
        FlipHorizontal = 8,
        FlipVertical = 9,
        Duplicate = 10,
        HistorySeparator = 11,
        Undo = 12,
        Redo = 13,
        StickerSeparator = 14,
        SaveTransparentSticker = 15,
        AnimationSeparator = 16,
        SaveAnimation = 17,
        SaveTransparentAnimation = 18,
        Motion = 19,
        CutOut = 20,
        Crop = 21,
        Outline = 22,
        AddText = 23,
        Group = 24,
        Ungroup = 25,
        MarkSlot = 26,
        UnmarkSlot = 27,
    };

    // The rows of the 裁剪 submenu: the picture's centred largest circle or
    // rounded square, the whole picture again, or a frame of the user's own
    // dragged in the 自定义裁剪 window.
    enum CropEntry {
        CropCircle = 1,
        CropRounded = 2,
        CropSeparator = 3,
        CropWhole = 4,
        CropCustom = 5,
    };

    // The rows of the 描边 submenu: an outline of the selection's shape, three
    // widths and two colours (a width keeps the colour, a colour the width;
    // either gives an item without an outline one), or none again; after
    // them 阴影 puts a soft shadow under the shape (and its outline) or takes it away;
    // 自定义… opens the 自定义描边 window for any width, colour and shadow.
    enum OutlineEntry {
        OutlineThin = 1,
        OutlineMedium = 2,
        OutlineThick = 3,
        OutlineWidthSeparator = 4,
        OutlineWhite = 5,
        OutlineBlack = 6,
        OutlineColourSeparator = 7,
        OutlineNone = 8,
        OutlineShadowSeparator = 9,
        OutlineShadow = 10,
        OutlineCustom = 11,
    };
    // The widths of 细, 中 and 粗, in canvas pixels.
    static constexpr int kThinOutline = 3;
    static constexpr int kMediumOutline = 6;
    static constexpr int kThickOutline = 10;

    // The rows of the 动作 submenu. A motion keeps the object's speed; a speed
    // keeps its motion. An object standing still keeps the speed chosen for
    // it, so the next motion picked runs at that speed.
    enum MotionEntry {
        Still = 1,
        Shake = 2,
        Spin = 3,
        Bounce = 4,
        Breathe = 5,
        Sway = 6,
        Blink = 7,
        SpeedSeparator = 8,
        Slow = 9,
        Medium = 10,
        Fast = 11,
    };

    // One row of the menu. The rows are added in this order, so an entry's
    // number is its place in the list; new rows go at the end.
    struct MenuEntry
    {
        int number = 0;
        QString text;
        QString keys;  // the shortcut shown at the right end; empty for none
        bool separator = false;
        bool submenu = false;  // opens a submenu (动作, 裁剪)
    };
    static QList<MenuEntry> menuEntries();
    static QList<MenuEntry> cropEntries();
    static QList<MenuEntry> outlineEntries();
    static QList<MenuEntry> motionEntries();
    // The shortcut an entry shows (for the keys the windows above the canvas
    // give to 保存透明贴纸并复制 and the animation saves).
    static QString entryKeys(Entry entry);

    static constexpr QColor kFirstColour = QColor(0x00, 0x00, 0x00);
    static constexpr QColor kSecondColour = QColor(0x60, 0x60, 0x60);
    static constexpr int kEntryHeight = 25;
    // A duplicate lands this far right of and below its original.
    static constexpr int kDuplicateOffset = 20;

    LayerMenuCommands(CanvasState &state, CompositionModel &model, CanvasManipulation &manipulation,
                      CanvasHistory &history);
    ~LayerMenuCommands();
    LayerMenuCommands(const LayerMenuCommands &) = delete;
    LayerMenuCommands &operator=(const LayerMenuCommands &) = delete;

    // Styles LayerMenu with this routine as its click callback and fills it
    // with the entries (the entries only when it has none yet).
    void setUpMenu();
    // Pops LayerMenu up at a screen point with its entries' states updated
    // (updateEntryStates).
    void popUp(const QPoint &screenPoint);
    // Greys the entries whose command cannot act: 上移一层, 下移一层 and the flips
    // with nothing selected, 删除 also for a caption, 复制一份 for anything but a
    // placed picture, the two animation saves while nothing moves, 撤销 and 重做
    // as the history allows; 动作 and its submenu as updateMotionEntries.
    void updateEntryStates();
    // The command of entry number k (its action's run); numbers without a
    // command do nothing.
    void run(int entry);
    // Every command of the canvas: the entries' and Ctrl+C's; the keyboard
    // adds its own (CanvasKeyboard).
    CanvasActions &actions() { return m_actions; }
    const CanvasActions &actions() const { return m_actions; }
    // The command of the 动作 submenu's entry number k (MotionEntry): one step
    // in the history when it changes the selection's motion.
    void runMotion(int entry);
    void runCrop(int entry);
    // The command of the 描边 submenu's entry number k (OutlineEntry).
    void runOutline(int entry);
    // Checks the submenu's entries for the selection and enables 动作 only
    // while an object is selected (done by popUp).
    void updateMotionEntries();

    PopupMenu &menu() { return *m_menu; }

    // Saving and copying live above the canvas; the composition root supplies them.
    void setSaveAndCopy(std::function<void()> saveAndCopy) { m_saveAndCopy = std::move(saveAndCopy); }
    void setSaveTransparentSticker(std::function<void()> save) { m_saveTransparentSticker = std::move(save); }
    void setSaveAnimation(std::function<void()> save) { m_saveAnimation = std::move(save); }
    void setSaveTransparentAnimation(std::function<void()> save) { m_saveTransparentAnimation = std::move(save); }
    void setCopyToClipboard(std::function<void()> copy) { m_copyToClipboard = std::move(copy); }
    // What 抠图 (K) runs with the selected picture's id; the canvas window opens its cut-out window.
    void setOpenCutOut(std::function<void(int)> open) { m_openCutOut = std::move(open); }
    // What 自定义裁剪… runs with the selected picture's id; the canvas window opens its crop window.
    void setOpenCrop(std::function<void(int)> open) { m_openCrop = std::move(open); }
    // Gives the picture `id` its cut-out (a null mask: the whole picture
    // again) as one step in the history; nothing when it has that mask already.
    void applyCutOut(int id, const QImage &mask);
    // Whether 抠图 has a picture to work on: a placed picture is selected.
    bool canCutOut() const;
    // Gives the picture `id` its crop (none: the whole picture again) as one
    // step in the history; nothing when it has that crop already.
    void applyCrop(int id, const std::optional<PictureCrop> &crop);
    // Whether 描边 has an item to work on: a placed picture or a caption is selected.
    bool canOutline() const;
    // Gives the item `id` the outline of its shape (none: bare again) as one
    // step in the history; nothing when it has that outline already.
    void applyOutline(int id, const std::optional<Composition::ItemOutline> &outline);
    // What 自定义… (描边) runs with the selected item's id; the canvas window opens the 自定义描边 window.
    void setOpenOutline(std::function<void(int)> open) { m_openOutline = std::move(open); }
    // Gives the item `id` both its outline and its shadow (none: without) as
    // one step in the history; nothing when it has both already, or when
    // either is out of range.
    void applyOutlineAndShadow(int id, const std::optional<Composition::ItemOutline> &outline,
                               const std::optional<Composition::ItemShadow> &shadow);
    // What 设为模板槽… runs with the selected item's id: the canvas window opens the naming window.
    void setOpenSlotWindow(std::function<void(int)> open) { m_openSlotWindow = std::move(open); }
    // Whether 设为模板槽… can act: a text item or a placed picture is selected.
    bool canMarkSlot() const;
    // Whether 取消模板槽 can act: the selection is a slot.
    bool canUnmarkSlot() const;
    // Makes the item `id` the template slot `slot` (none: an item like any
    // other again) as one step in the history; nothing when it is so already,
    // or when another slot has that name.
    void applySlot(int id, const std::optional<TemplateSlot> &slot);
    // What 添加文字 (T) runs: the canvas window places a text item and opens its words for typing.
    void setAddText(std::function<void()> add) { m_addText = std::move(add); }
    // What Enter runs on a selected text item: the canvas window edits its words where it stands.
    void setEditText(std::function<void(int)> edit) { m_editText = std::move(edit); }
    // Whether the selection is a text item (Enter edits it, the 文字 panel shows it).
    bool textSelected() const;
    // Gives the item `id` a soft shadow (none: no shadow) as one step in the
    // history; nothing when it has that shadow already or one out of range.
    void applyShadow(int id, const std::optional<Composition::ItemShadow> &shadow);
    // What Ctrl+C runs: the picture 保存并复制 would copy, no file.
    void copyToClipboard();
    // Whether 组合 can act: several items are selected that are not one group already.
    bool canGroup() const;
    // Whether 取消组合 can act: an item of a group is selected.
    bool canUngroup() const;
    // 组合: the selected items become one group, one step. Their motions are
    // left as they are, but when exactly one motion is among them every item
    // takes it, so the group moves as one.
    void group();
    // 取消组合: every selected item leaves its group, one step.
    void ungroup();

private:
    void addActions();
    void changeLayer(int by, CanvasCommand::Kind kind);
    void remove();
    void removeAll();
    void flip(bool horizontal);
    bool canDuplicate(int id) const;
    void duplicate();
    void duplicateSeveral();

    CanvasState &m_state;
    CompositionModel &m_model;
    CanvasManipulation &m_manipulation;
    CanvasHistory &m_history;
    std::unique_ptr<PopupMenu> m_menu;
    CanvasActions m_actions;
    std::function<void()> m_saveAndCopy;
    std::function<void()> m_saveTransparentSticker;
    std::function<void()> m_saveAnimation;
    std::function<void()> m_saveTransparentAnimation;
    std::function<void()> m_copyToClipboard;
    std::function<void(int)> m_openCutOut;
    std::function<void(int)> m_openSlotWindow;
    std::function<void()> m_addText;
    std::function<void(int)> m_editText;
    std::function<void(int)> m_openCrop;
    std::function<void(int)> m_openOutline;
};
