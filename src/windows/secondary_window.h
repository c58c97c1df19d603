// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin_window.h"

#include <QRect>
#include <QString>

class SkinLabel;

// What the settings, update-notice and release-notes windows share: a window of
// its own that closing deletes and that never ends the program, a fixed size,
// the background skin, the title on the header band, the minimise and close
// buttons there, and a place in the middle of the screen.
class SecondaryWindow : public SkinWindow
{
    Q_OBJECT
public:
    struct Frame
    {
        QString objectName;
        QString title;
        QSize size;
        QRect titlePlace;     // 标签EX2
        QRect minimisePlace;  // 按钮EX3
        QString closeButtonName;
        QRect closePlace;
    };

protected:
    SecondaryWindow(const Frame &frame, QWidget *parent);

    SkinLabel *titleLabel() const { return m_title; }

private:
    SkinLabel *m_title = nullptr;
};
