// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_actions.h"

#include <algorithm>

// Keeps the actions in one list and finds them by a linear search on name, entry or key, with run
// and runEntry built on those lookups. Uniqueness is checked only by the asserts in add, so in a
// build without them a duplicate is appended and the earlier action wins. The lookups return
// pointers into the list, which are not to be kept across a later add.
void CanvasActions::add(Action action)
{
    Q_ASSERT(!named(action.name));
    Q_ASSERT(action.entry == 0 || !atEntry(action.entry));
    Q_ASSERT(std::none_of(action.keys.cbegin(), action.keys.cend(), [this](QKeyCombination key) {
        return forKey(key.key(), key.keyboardModifiers()) != nullptr;
    }));
    m_actions.append(std::move(action));
}

const CanvasActions::Action *CanvasActions::named(const QString &name) const
{
    const auto it = std::find_if(m_actions.cbegin(), m_actions.cend(),
                                 [&name](const Action &action) { return action.name == name; });
    return it == m_actions.cend() ? nullptr : &*it;
}

const CanvasActions::Action *CanvasActions::atEntry(int entry) const
{
    // Many actions may have entry 0, so a search for it would return an arbitrary one of them.
    if (entry == 0)
        return nullptr;
    const auto it = std::find_if(m_actions.cbegin(), m_actions.cend(),
                                 [entry](const Action &action) { return action.entry == entry; });
    return it == m_actions.cend() ? nullptr : &*it;
}

const CanvasActions::Action *CanvasActions::forKey(int key, Qt::KeyboardModifiers modifiers) const
{
    // Only the keypad flag is dropped; other modifiers must match exactly, so Ctrl+Shift+D does
    // not find an action on Ctrl+D.
    const QKeyCombination pressed(modifiers & ~Qt::KeypadModifier, static_cast<Qt::Key>(key));
    const auto it = std::find_if(m_actions.cbegin(), m_actions.cend(),
                                 [pressed](const Action &action) { return action.keys.contains(pressed); });
    return it == m_actions.cend() ? nullptr : &*it;
}

bool CanvasActions::run(const QString &name) const
{
    const Action *action = named(name);
    // An action without a run function counts as not run, though it exists.
    if (action == nullptr || !action->run)
        return false;
    action->run();
    return true;
}

bool CanvasActions::runEntry(int entry) const
{
    const Action *action = atEntry(entry);
    if (action == nullptr || !action->run)
        return false;
    action->run();
    return true;
}
