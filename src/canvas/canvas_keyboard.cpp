// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_keyboard.h"

#include "canvas/canvas_manipulation.h"
#include "canvas/layer_menu_commands.h"

CanvasKeyboard::CanvasKeyboard(CanvasManipulation &manipulation, LayerMenuCommands &commands)
    : m_manipulation(manipulation)
    , m_commands(commands)
{
}

bool CanvasKeyboard::press(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's keys count as the main ones; Shift is part of typing + on most layouts.
    modifiers &= ~Qt::KeypadModifier;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool other = modifiers.testAnyFlags(Qt::AltModifier | Qt::MetaModifier);
    if (other)
        return false;

    if (ctrl) {
        switch (key) {
        case Qt::Key_Z:
            m_commands.run(shift ? LayerMenuCommands::Redo : LayerMenuCommands::Undo);
            return true;
        case Qt::Key_Y:
            if (shift)
                return false;
            m_commands.run(LayerMenuCommands::Redo);
            return true;
        case Qt::Key_D:
        case Qt::Key_S:
        case Qt::Key_C:
            if (shift)
                return false;
            if (key == Qt::Key_D)
                m_commands.run(LayerMenuCommands::Duplicate);
            else if (key == Qt::Key_S)
                m_commands.run(LayerMenuCommands::SaveAndCopy);
            else
                m_commands.copyToClipboard();
            return true;
        default:
            return false;
        }
    }

    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && shift)) {
        if (m_openMenu)
            m_openMenu();
        return true;
    }

    const int step = shift ? kShiftNudge : kNudge;
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        m_commands.run(LayerMenuCommands::Delete);
        return true;
    case Qt::Key_Left:
        m_manipulation.nudge(-step, 0);
        return true;
    case Qt::Key_Right:
        m_manipulation.nudge(step, 0);
        return true;
    case Qt::Key_Up:
        m_manipulation.nudge(0, -step);
        return true;
    case Qt::Key_Down:
        m_manipulation.nudge(0, step);
        return true;
    case Qt::Key_PageUp:
        m_commands.run(LayerMenuCommands::Raise);
        return true;
    case Qt::Key_PageDown:
        m_commands.run(LayerMenuCommands::Lower);
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        m_manipulation.wheel(1);
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        m_manipulation.wheel(-1);
        return true;
    case Qt::Key_H:
        if (shift)
            return false;
        m_commands.run(LayerMenuCommands::FlipHorizontal);
        return true;
    case Qt::Key_V:
        if (shift)
            return false;
        m_commands.run(LayerMenuCommands::FlipVertical);
        return true;
    case Qt::Key_K:
        if (shift)
            return false;
        m_commands.run(LayerMenuCommands::CutOut);
        return true;
    case Qt::Key_Escape:
        m_manipulation.escape();
        return true;
    default:
        return false;
    }
}
