// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_keyboard.h"

#include "canvas/canvas_manipulation.h"
#include "canvas/layer_menu_commands.h"

// Binds keys to canvas commands and runs the one that matches a key press. The constructor adds
// its actions to the registry owned by the layer menu's commands, and press looks keys up in that
// same registry, so actions added elsewhere are reached in the same way. The added closures hold
// this object's address, so it must stay in place for as long as they can be run.
CanvasKeyboard::CanvasKeyboard(CanvasManipulation &manipulation, LayerMenuCommands &commands)
    : m_manipulation(manipulation)
    , m_commands(commands)
{
    using Keys = QList<QKeyCombination>;
    CanvasActions &actions = m_commands.actions();
    // The step is captured by value, so each action keeps its own distance after the loop has
    // ended.
    const auto nudge = [this](int dx, int dy) { return [this, dx, dy] { m_manipulation.nudge(dx, dy); }; };
    struct Move
    {
        const char *name;
        Qt::Key key;
        int dx;
        int dy;
    };
    // Each arrow gives two actions: the left one adds nudge-left with dx -1 and nudge-left-far
    // with dx -10.
    for (const Move &move : {Move{"nudge-left", Qt::Key_Left, -1, 0}, Move{"nudge-right", Qt::Key_Right, 1, 0},
                             Move{"nudge-up", Qt::Key_Up, 0, -1}, Move{"nudge-down", Qt::Key_Down, 0, 1}}) {
        const QString name = QString::fromLatin1(move.name);
        actions.add({name, 0, QString(), QString(), Keys{move.key}, {}, nudge(move.dx * kNudge, move.dy * kNudge)});
        actions.add({name + QStringLiteral("-far"),
                     0,
                     QString(),
                     QString(),
                     Keys{Qt::ShiftModifier | move.key},
                     {},
                     nudge(move.dx * kShiftNudge, move.dy * kShiftNudge)});
    }
    // Shift is part of typing + on most layouts.
    actions.add({QStringLiteral("zoom-in"),
                 0,
                 QString(),
                 QStringLiteral("+"),
                 Keys{Qt::Key_Plus, Qt::ShiftModifier | Qt::Key_Plus, Qt::Key_Equal, Qt::ShiftModifier | Qt::Key_Equal},
                 {},
                 [this] { m_manipulation.wheel(1); }});
    // Shift with the minus key types an underscore on many layouts, so both keys are listed, each
    // with and without Shift.
    actions.add({QStringLiteral("zoom-out"),
                 0,
                 QString(),
                 QStringLiteral("-"),
                 Keys{Qt::Key_Minus, Qt::ShiftModifier | Qt::Key_Minus, Qt::Key_Underscore,
                      Qt::ShiftModifier | Qt::Key_Underscore},
                 {},
                 [this] { m_manipulation.wheel(-1); }});
    actions.add({QStringLiteral("escape"),
                 0,
                 QString(),
                 QStringLiteral("Esc"),
                 Keys{Qt::Key_Escape, Qt::ShiftModifier | Qt::Key_Escape},
                 {},
                 [this] { m_manipulation.escape(); }});
    actions.add({QStringLiteral("open-menu"),
                 0,
                 QString(),
                 QStringLiteral("Shift+F10"),
                 Keys{Qt::Key_Menu, Qt::ShiftModifier | Qt::Key_Menu, Qt::ShiftModifier | Qt::Key_F10},
                 {},
                 [this] {
                     // Read at the key press, so setOpenMenu may be called after construction;
                     // until then the key counts as used and does nothing.
                     if (m_openMenu)
                         m_openMenu();
                 }});
}

bool CanvasKeyboard::press(int key, Qt::KeyboardModifiers modifiers)
{
    const CanvasActions::Action *action = m_commands.actions().forKey(key, modifiers);
    // An action without a run function counts as an unused key, so the caller can pass the key on.
    if (action == nullptr || !action->run)
        return false;
    action->run();
    return true;
}
