// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fixed ids of the canvas's objects. The box issues ids 1, 2, 3 ... in
// creation order and never reuses one, and the set-up creates its objects in a
// fixed order, so these hold for the whole run.
struct CanvasIds
{
    static constexpr int kFirstHandle = 1;
    static constexpr int kRotateHandle = 2;
    static constexpr int kLastHandle = 8;
    static constexpr int kFirstCaption = 9;
    static constexpr int kSecondCaption = 10;
    static constexpr int kNoticeCard = 11;
    static constexpr int kFirstPicture = 12;
    // Objects above this id can be selected.
    static constexpr int kLastUnselectable = kLastHandle;
};
