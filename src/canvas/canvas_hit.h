// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a press on the canvas lands on: an item of the composition (by its id),
// one of the selection's handles (editor chrome, never an item), or nothing.
// The canvas's hit test answers with it, and the manipulation reads it, so a
// handle is never taken for an item nor an item for a handle.
struct CanvasHit
{
    enum class Target { Nothing, Item, Handle };
    // The selection's handles, in the order they are laid out.
    enum Handle {
        TopLeft = 1,
        Rotate = 2,  // the rotate knob above the top edge
        TopRight = 3,
        BottomLeft = 4,
        Bottom = 5,
        BottomRight = 6,
        Left = 7,
        Right = 8,
    };
    static constexpr int kFirstHandle = TopLeft;
    static constexpr int kLastHandle = Right;

    Target target = Target::Nothing;
    int id = 0;  // the item's id, or the handle (Handle)

    static constexpr CanvasHit nothing() { return {}; }
    static constexpr CanvasHit onItem(int item) { return item > 0 ? CanvasHit{Target::Item, item} : CanvasHit{}; }
    static constexpr CanvasHit onHandle(int handle)
    {
        return handle >= kFirstHandle && handle <= kLastHandle ? CanvasHit{Target::Handle, handle} : CanvasHit{};
    }

    constexpr bool isNothing() const { return target == Target::Nothing; }
    constexpr bool isItem() const { return target == Target::Item; }
    constexpr bool isHandle() const { return target == Target::Handle; }
    // The item's id; 0 for a handle or nothing.
    constexpr int item() const { return isItem() ? id : 0; }
    // The handle; 0 for an item or nothing.
    constexpr int handle() const { return isHandle() ? id : 0; }
    constexpr bool isResizeHandle() const { return isHandle() && id != Rotate; }

    // The one number the box's older event signals carry for a hit: the
    // handles 1-8, an item by its id (9 up: ids 1-8 are never an item's), 0
    // for nothing. Only those signals and their listeners read it.
    constexpr int number() const { return id; }
    static constexpr CanvasHit fromNumber(int number)
    {
        return number >= kFirstHandle && number <= kLastHandle ? onHandle(number) : onItem(number);
    }

    constexpr bool operator==(const CanvasHit &) const = default;
};
