// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/window_skin.h"

#include "kit/skin_window.h"

// Gives the named skin to the window it is placed on; a window that is not a SkinWindow is left as
// it is.
WindowSkin::WindowSkin(QWidget *window, const QString &skinName, const QRect &designRect)
    : QWidget(window)
{
    setObjectName(QStringLiteral("窗口EX1"));
    setGeometry(designRect);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden explicitly, so that showing the window does not show this child.
    hide();
    if (auto *skinned = qobject_cast<SkinWindow *>(window))
        skinned->setSkin(Skin::named(skinName));
}
