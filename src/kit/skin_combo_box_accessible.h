// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

class SkinComboBox;

// What a screen reader sees of a SkinComboBox: a combo box named by its accessible
// name (on Linux Qt names a combo by its current text and leaves the name to a
// label beside it, which these combos lack), with the current text as its value,
// its item list as its one child, and actions that open the list.
class SkinComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit SkinComboBoxAccessible(SkinComboBox *combo);

    // Makes Qt build this interface for every SkinComboBox; safe to call often.
    static void installFactory();

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    SkinComboBox *combo() const;
};
