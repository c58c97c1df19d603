// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_handles.h"
#include "canvas/canvas_history.h"
#include "canvas/canvas_keyboard.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_pictures.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "canvas/canvas_tool.h"
#include "canvas/layer_menu_commands.h"
#include "document/composition_model.h"

#include <QFont>
#include <QTransform>

#include <memory>

// The editor without its window: the composition being edited (model), the
// editor's state, the selection's handles, the history, placement,
// manipulation, the commands and their keys, wired as the canvas works, and
// the tool the pointer's events go to (at first the select tool). The canvas
// window shows it and hands it its events; tests build it alone.
class CanvasEditor
{
public:
    // pictures: the notice card and the knob's icon; font: the handles' and
    // the captions' font.
    CanvasEditor(const CanvasPictures &pictures, const QFont &font);
    ~CanvasEditor();
    CanvasEditor(const CanvasEditor &) = delete;
    CanvasEditor &operator=(const CanvasEditor &) = delete;

    // What a press at the point hits: an item, a shown handle, or nothing.
    CanvasHit hitAt(QPoint point) const;

    // The pointer's events, handed to the current tool.
    void press(QPoint at, Qt::KeyboardModifiers modifiers = {});
    void move(QPoint at, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers = {});
    void release(QPoint at);
    void wheel(int notches);

    CanvasTool &tool() { return *m_tool; }
    const CanvasTool &tool() const { return *m_tool; }
    // Another tool takes the pointer's events (null: the select tool again);
    // a gesture of the one before is settled first.
    void setTool(std::unique_ptr<CanvasTool> tool);

    // Maps a point of the item's own picture (its pixels as decoded, before
    // zoom, turn and flip; a caption's words' box) to area pixels where the
    // item is drawn; inverted, a point on the canvas to the item's own pixels.
    // The identity for an item not there.
    QTransform itemTransform(int id) const;

    CanvasState state;
    CompositionModel model;
    CanvasHandles handles;
    CanvasHistory history;
    CanvasPlacement placement;
    CanvasManipulation manipulation;
    LayerMenuCommands commands;
    CanvasKeyboard keyboard;

private:
    std::unique_ptr<CanvasTool> m_tool;
};
