// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_picture_box.h"

#include <QPainter>

// Draws its image as large as the box allows without distorting it; a null image leaves the box
// unpainted.
SkinPictureBox::SkinPictureBox(QWidget *parent)
    : QWidget(parent)
{
}

void SkinPictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void SkinPictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 200 x 100 picture in a 100 x 100 box is fitted to 100 x 50 and drawn at (0, 25).
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, m_picture);
}
