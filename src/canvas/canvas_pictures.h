// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The two pictures stored with the program: the notice card laid by the first
// pick of a run (400 x 400) and the rotate handle's icon (25 x 25), as PNG bytes.
struct CanvasPictures
{
    QByteArray noticeCard;
    QByteArray rotateHandle;

    // The pictures compiled into the program; a missing one reads as empty bytes.
    static CanvasPictures stored();
};
