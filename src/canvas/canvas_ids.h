// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_hit.h"

// The fixed ids of the canvas's items. The model issues ids 9, 10, 11 ... in
// creation order and never reuses one, and the set-up creates its items in a
// fixed order, so these hold for the whole run. The handles are no items
// (CanvasHit): their numbers here are those the box's older event signals
// carry for them (CanvasHit::number).
struct CanvasIds
{
    static constexpr int kFirstHandle = CanvasHit::kFirstHandle;
    static constexpr int kRotateHandle = CanvasHit::Rotate;
    static constexpr int kLastHandle = CanvasHit::kLastHandle;
    static constexpr int kFirstCaption = 9;
    static constexpr int kSecondCaption = 10;
    static constexpr int kNoticeCard = 11;
    static constexpr int kFirstPicture = 12;
    // Numbers above this one name items.
    static constexpr int kLastUnselectable = kLastHandle;
};
