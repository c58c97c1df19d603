// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/checkerboard.h"

#include <QPainter>

// Fills the board light, then paints the dark squares, starting each second row one square further
// right. An empty size gives a null image.
QImage Checkerboard::make(QSize size)
{
    QImage board(size, QImage::Format_RGB32);
    if (board.isNull())
        return board;
    board.fill(kLight);
    QPainter painter(&board);
    for (int y = 0; y < size.height(); y += kSquare)
        for (int x = (y / kSquare) % 2 * kSquare; x < size.width(); x += 2 * kSquare)
            painter.fillRect(x, y, kSquare, kSquare, kDark);
    return board;
}
