// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/secondary_window.h"

#include "kit/skin_button.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

SecondaryWindow::SecondaryWindow(const Frame &frame, QWidget *parent)
    : SkinWindow(parent)
{
    setObjectName(frame.objectName);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(frame.size);
    new WindowSkin(this, QStringLiteral("背景"), QRect(0, 0, 48, 48));
    // The title is the label on the header band; the skin draws none of its own.
    setWindowTitle(frame.title);

    m_title = SkinLabel::create(this, QStringLiteral("标签EX2"), frame.titlePlace, frame.title,
                                Skin::uiFont(19, QStringLiteral("MS Gothic"), true), skin().accentText);
    auto *minimise = SkinButton::headerButton(this, QStringLiteral("按钮EX3"), frame.minimisePlace,
                                              SkinButton::Glyph::Minimise, QStringLiteral("最小化"));
    auto *close = SkinButton::headerButton(this, frame.closeButtonName, frame.closePlace, SkinButton::Glyph::Close,
                                           QStringLiteral("关闭"));
    connect(minimise, &SkinButton::clicked, this, &QWidget::showMinimized);
    connect(close, &SkinButton::clicked, this, &QWidget::close);
    // The size is fixed above, so the place holds for the finished window.
    centreOnScreen();
}
