// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_combo_box_accessible.h"

#include "kit/skin_combo_box.h"

#include <QAbstractItemView>

namespace {

// Answers accessibility queries about the skinned combo box. Qt calls skinComboFactory, once
// installFactory() has registered it, with a class name and an object; null leaves the object to
// other factories. The interface stores nothing of its own: it reads the combo at each call, and
// shows the item view as child 0.
QAccessibleInterface *skinComboFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SkinComboBox") && object != nullptr && object->isWidgetType())
        return new SkinComboBoxAccessible(static_cast<SkinComboBox *>(object));
    return nullptr;
}

}  // namespace

SkinComboBoxAccessible::SkinComboBoxAccessible(SkinComboBox *combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

void SkinComboBoxAccessible::installFactory()
{
    // The initialiser runs on the first call only, so further combo boxes add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(&skinComboFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

SkinComboBox *SkinComboBoxAccessible::combo() const
{
    return static_cast<SkinComboBox *>(widget());
}

QString SkinComboBoxAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return combo()->currentText();
    // A name set on the combo wins, through the base class; without one the current text serves as
    // both name and value.
    if (t == QAccessible::Name && combo()->accessibleName().isEmpty())
        return combo()->currentText();
    return QAccessibleWidget::text(t);
}

int SkinComboBoxAccessible::childCount() const
{
    return combo()->view() != nullptr ? 1 : 0;
}

QAccessibleInterface *SkinComboBoxAccessible::child(int index) const
{
    if (index != 0 || combo()->view() == nullptr)
        return nullptr;
    return QAccessible::queryAccessibleInterface(combo()->view());
}

int SkinComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Must agree with child(): the view is 0, and anything else, null included, is -1.
    return child != nullptr && combo()->view() != nullptr && child->object() == combo()->view() ? 0 : -1;
}

QAccessible::State SkinComboBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // Read from the view at each call, so it holds however the list was opened or closed.
    state.expanded = combo()->view() != nullptr && combo()->view()->isVisible();
    return state;
}

QStringList SkinComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void SkinComboBoxAccessible::doAction(const QString &actionName)
{
    if (actionName == showMenuAction() || actionName == pressAction())
        combo()->showPopup();
}
