// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_label_accessible.h"

#include "kit/skin_label.h"

namespace {

// Describes a skinned label to a screen reader as plain text or as a link. isLink() decides from
// the label's focus policy at each call, and role, state and actions follow it, so a policy set
// after this interface was built still counts. A press asked for by the reader goes back out as
// the label's own activated() signal.
QAccessibleInterface *skinLabelFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SkinLabel") && object != nullptr && object->isWidgetType())
        return new SkinLabelAccessible(static_cast<SkinLabel *>(object));
    return nullptr;
}

}  // namespace

// The role given here is not the one reported: role() overrides it.
SkinLabelAccessible::SkinLabelAccessible(SkinLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

void SkinLabelAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&skinLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

SkinLabel *SkinLabelAccessible::label() const
{
    return static_cast<SkinLabel *>(widget());
}

bool SkinLabelAccessible::isLink() const
{
    // Qt::StrongFocus contains the TabFocus bits and makes a link; Qt::ClickFocus does not.
    return (label()->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

QAccessible::Role SkinLabelAccessible::role() const
{
    return isLink() ? QAccessible::Link : QAccessible::StaticText;
}

QString SkinLabelAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && label()->accessibleName().isEmpty())
        return label()->caption();
    return QAccessibleWidget::text(t);
}

QAccessible::State SkinLabelAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = isLink();
    return state;
}

QStringList SkinLabelAccessible::actionNames() const
{
    return isLink() ? QStringList{pressAction()} : QStringList();
}

void SkinLabelAccessible::doAction(const QString &actionName)
{
    // Tests isLink() again, as a caller may ask for an action that actionNames() did not list.
    if (isLink() && actionName == pressAction())
        Q_EMIT label()->activated();
}
