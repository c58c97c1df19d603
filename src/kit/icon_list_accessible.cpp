// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/icon_list_accessible.h"

#include "kit/icon_list_box.h"
#include "kit/icon_list_item_accessible.h"

namespace {

// Shows an icon list to assistive technology as a list with one child per item. Qt calls the
// factory to build the interface for a list widget; children are then made on demand by index and
// remembered by their QAccessible id, which the destructor uses to delete them. Child indexes run
// from 0 and the list's item numbers from 1, so each crossing between the two adds or subtracts
// one.
QAccessibleInterface *iconListFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("IconListBox") && object != nullptr && object->isWidgetType())
        return new IconListAccessible(static_cast<IconListBox *>(object));
    return nullptr;
}

}  // namespace

IconListAccessible::IconListAccessible(IconListBox *list)
    : QAccessibleWidget(list, QAccessible::List)
{
}

IconListAccessible::~IconListAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
}

void IconListAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&iconListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

IconListBox *IconListAccessible::list() const
{
    return static_cast<IconListBox *>(widget());
}

int IconListAccessible::childCount() const
{
    return list()->count();
}

QAccessibleInterface *IconListAccessible::child(int index) const
{
    if (index < 0 || index >= list()->count())
        return nullptr;
    const auto known = m_children.constFind(index);
    if (known != m_children.constEnd()) {
        // A remembered id is looked up again on every request; if it no longer yields an
        // interface, a new child is made and its id replaces the old one under the same index.
        if (QAccessibleInterface *existing = QAccessible::accessibleInterface(known.value()))
            return existing;
    }
    auto *item = new IconListItemAccessible(list(), index + 1);
    m_children.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int IconListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // The role and parent tests come first because the static cast below is valid only for a child
    // made by this list.
    if (child == nullptr || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    const int item = static_cast<const IconListItemAccessible *>(child)->item();
    return item >= 1 && item <= list()->count() ? item - 1 : -1;
}

QAccessibleInterface *IconListAccessible::childAt(int x, int y) const
{
    const QPoint inViewport = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const int item = list()->itemAt(inViewport);
    return item > 0 ? child(item - 1) : nullptr;
}

QAccessibleInterface *IconListAccessible::focusChild() const
{
    const int current = list()->currentItem();
    if (!list()->hasFocus() || current < 1)
        return nullptr;
    return child(current - 1);
}

QAccessible::State IconListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    return state;
}
