// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class CanvasHistory;
class CompositionModel;
class CanvasManipulation;
class PopupMenu;
struct CanvasState;

// The canvas's right-click menu (the skinned LayerMenu, owned here): raise or
// lower the selection one layer, delete it, delete every placed picture, save
// and copy, flip, duplicate, undo and redo, and last save the transparent
// sticker. The commands act on the selection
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
    };

    // One row of the menu. The rows are added in this order, so an entry's
    // number is its place in the list; new rows go at the end.
    struct MenuEntry
    {
        int number = 0;
        QString text;
        QString keys;  // the shortcut shown at the right end; empty for none
        bool separator = false;
    };
    static QList<MenuEntry> menuEntries();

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
    // Pops LayerMenu up at a screen point, 撤销 and 重做 enabled as the history allows.
    void popUp(const QPoint &screenPoint);
    // The command of entry number k; numbers without a command do nothing.
    void run(int entry);

    PopupMenu &menu() { return *m_menu; }

    // Saving and copying live above the canvas; the composition root supplies them.
    void setSaveAndCopy(std::function<void()> saveAndCopy) { m_saveAndCopy = std::move(saveAndCopy); }
    void setSaveTransparentSticker(std::function<void()> save) { m_saveTransparentSticker = std::move(save); }
    void setCopyToClipboard(std::function<void()> copy) { m_copyToClipboard = std::move(copy); }
    // What Ctrl+C runs: the picture 保存并复制 would copy, no file.
    void copyToClipboard();

private:
    void flip(bool horizontal);
    void duplicate();

    CanvasState &m_state;
    CompositionModel &m_model;
    CanvasManipulation &m_manipulation;
    CanvasHistory &m_history;
    std::unique_ptr<PopupMenu> m_menu;
    std::function<void()> m_saveAndCopy;
    std::function<void()> m_saveTransparentSticker;
    std::function<void()> m_copyToClipboard;
};
