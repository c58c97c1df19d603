// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

// The window-skin component of a form: placed on the form like a control, it
// gives its window the named skin and is itself invisible at run time.
class WindowSkin : public QWidget
{
    Q_OBJECT
public:
    WindowSkin(QWidget *window, const QString &skinName, const QRect &designRect);
};
