// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/icon_list_item_accessible.h"

#include "kit/icon_list_box.h"

#include <QWidget>
#include <QWindow>

IconListItemAccessible::IconListItemAccessible(IconListBox *list, int item)
    : m_list(list)
    , m_item(item)
{
}

// The item is known by its position alone, and the count is read afresh on each call. Inserting an
// item before it makes this object speak for whatever now has the number, and clearing the list
// makes it invalid. The null test comes first because the list may already be destroyed.
bool IconListItemAccessible::isValid() const
{
    return m_list != nullptr && m_item >= 1 && m_item <= m_list->count();
}

// Items are plain data rather than QObjects, so parent() and window() go through the list instead.
QObject *IconListItemAccessible::object() const
{
    return nullptr;
}

QWindow *IconListItemAccessible::window() const
{
    return m_list != nullptr ? m_list->window()->windowHandle() : nullptr;
}

QAccessibleInterface *IconListItemAccessible::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface *IconListItemAccessible::parent() const
{
    return m_list != nullptr ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
}

QAccessibleInterface *IconListItemAccessible::child(int) const
{
    return nullptr;
}

int IconListItemAccessible::childCount() const
{
    return 0;
}

int IconListItemAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString IconListItemAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    if (t == QAccessible::Name)
        return m_list->itemName(m_item);
    return {};
}

void IconListItemAccessible::setText(QAccessible::Text, const QString &)
{
}

QRect IconListItemAccessible::rect() const
{
    if (!isValid())
        return {};
    // Clipped to what is on screen: a 32 pixel high cell at y -10 is reported as 22 pixels high
    // from y 0, and one scrolled out of view gives an empty rectangle.
    const QRect cell = m_list->itemRect(m_item).intersected(m_list->viewport()->rect());
    if (cell.isEmpty())
        return {};
    return QRect(m_list->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role IconListItemAccessible::role() const
{
    return QAccessible::ListItem;
}

QAccessible::State IconListItemAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    const bool current = m_list->currentItem() == m_item;
    state.selected = current;
    state.focused = current && m_list->hasFocus();
    // A hidden list makes its items invisible only; offscreen is kept for an item that scrolling
    // could bring into view.
    if (!m_list->isVisible()) {
        state.invisible = true;
    } else if (!m_list->itemRect(m_item).intersects(m_list->viewport()->rect())) {
        state.offscreen = true;
        state.invisible = true;
    }
    if (!m_list->isEnabled())
        state.disabled = true;
    return state;
}

void *IconListItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: with two base classes, the action interface sits at its own address inside
    // the object, and a void pointer made from plain `this` would not point to it.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QStringList IconListItemAccessible::actionNames() const
{
    return {pressAction()};
}

void IconListItemAccessible::doAction(const QString &actionName)
{
    // Checked again here because the list may have shrunk or gone since the screen reader obtained
    // this object.
    if (actionName == pressAction() && isValid())
        m_list->pickItem(m_item);
}

QStringList IconListItemAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == pressAction())
        return {QStringLiteral("Return"), QStringLiteral("Space")};
    return {};
}
