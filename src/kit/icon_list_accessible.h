// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>
#include <QHash>

class IconListBox;

// What a screen reader sees of an IconListBox: a list (named by the list's
// accessible name) whose children are its items, numbered from 0, each made on
// first request and kept, registered with QAccessible, until the list goes.
class IconListAccessible : public QAccessibleWidget
{
public:
    explicit IconListAccessible(IconListBox *list);
    ~IconListAccessible() override;

    // Makes Qt build this interface for every IconListBox; safe to call often.
    static void installFactory();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessible::State state() const override;

private:
    IconListBox *list() const;

    mutable QHash<int, QAccessible::Id> m_children;
};
