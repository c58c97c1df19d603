// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

class SkinLabel;

// What a screen reader sees of a SkinLabel: text, named by its caption unless
// it has an accessible name; a label that takes the focus by Tab is a link whose
// press action raises activated().
class SkinLabelAccessible : public QAccessibleWidget
{
public:
    explicit SkinLabelAccessible(SkinLabel *label);

    // Makes Qt build this interface for every SkinLabel; safe to call often.
    static void installFactory();

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    SkinLabel *label() const;
    bool isLink() const;
};
