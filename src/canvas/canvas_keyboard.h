// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

#include <functional>

class CanvasHistory;
class CanvasManipulation;
class LayerMenuCommands;

// The canvas's keys, while its window is active (keys typed into the caption
// boxes never reach it):
//   Delete, Backspace      as 删除
//   arrows, Shift+arrows   move the selection 1 px, 10 px
//   PageUp, PageDown       as 上移一层, 下移一层
//   + (also =), -          one wheel notch away from, toward the user
//   H, V                   flip the selection horizontally, vertically
//   Ctrl+D                 duplicate the selected placed picture
//   Escape                 end rotate mode and hide the handles
//   Ctrl+S                 as 保存并复制
//   Ctrl+C                 copy the picture 保存并复制 would copy, writing no file
//   Ctrl+Z                 undo
//   Ctrl+Y, Ctrl+Shift+Z   redo
//   Menu, Shift+F10        open the layer menu at the selection
//
// Each is an action of the layer menu's registry (LayerMenuCommands::actions);
// those without an entry (the moves, the zoom keys, Escape, the menu keys) are
// added here.
class CanvasKeyboard
{
public:
    static constexpr int kNudge = 1;
    static constexpr int kShiftNudge = 10;

    CanvasKeyboard(CanvasManipulation &manipulation, LayerMenuCommands &commands);

    // Runs the key's command; false for a key the canvas does not use.
    bool press(int key, Qt::KeyboardModifiers modifiers);

    // What Menu and Shift+F10 run: the window that knows where the selection
    // lies on the screen opens the layer menu there.
    void setOpenMenu(std::function<void()> open) { m_openMenu = std::move(open); }

private:
    CanvasManipulation &m_manipulation;
    LayerMenuCommands &m_commands;
    std::function<void()> m_openMenu;
};
