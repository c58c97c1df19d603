// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class IconListBox;

// One item of an IconListBox to a screen reader: a list item named by
// IconListBox::itemName(), selected while it is the list's current item, whose
// press action picks it as a click does. Holds the list weakly and the item by
// its number (from 1): it is valid while the list holds that many items.
class IconListItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    IconListItemAccessible(IconListBox *list, int item);

    int item() const { return m_item; }

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QPointer<IconListBox> m_list;
    int m_item;
};
