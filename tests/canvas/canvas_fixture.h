// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "canvas/canvas_view.h"
#include "canvas/layer_menu_commands.h"
#include "canvas/canvas_handles.h"
#include "document/composition_model.h"
#include "support/test_pictures.h"

// The canvas's parts wired together as CanvasWindow wires them, without a widget:
// the captions (9, 10) set up, the layer menu built, and the
// body picture (200 x 200, red) picked `picks` times. The first pick lays the
// notice card (11); each further one places a picture (12, 13, ...) drawn
// 130 x 130 at (150, 150), the later on top.
struct CanvasFixture
{
    explicit CanvasFixture(int picks = 0)
        : handles(TestPictures::filledPng(25, 25, Qt::darkCyan), QFont())
        , history(state, model)
        , placement(state, model, history,
                    {TestPictures::filledPng(400, 400, Qt::yellow), TestPictures::filledPng(25, 25, Qt::darkCyan)},
                    QFont())
        , manipulation(state, model, handles, history)
        , commands(state, model, manipulation, history)
    {
        placement.setUp();
        commands.setUpMenu();
        for (int i = 0; i < picks; ++i)
            placement.bodyPick(body);
    }

    // A left click on the object's centre, as the box raises it.
    void select(int id)
    {
        const QPoint at = model.itemRect(id).center();
        manipulation.press(at.x(), at.y());
        manipulation.objectPress(id);
        manipulation.objectRelease(id);
    }
    // What a press at the point hits, as the canvas finds it (the rotate knob included).
    int objectAt(QPoint point) const { return CanvasView::objectAt(model, handles, point); }
    int objectAt(int x, int y) const { return objectAt(QPoint(x, y)); }
    bool handlesShown() const { return handles.shown(); }
    bool handlesHidden() const { return !handles.shown(); }

    const QByteArray body = TestPictures::filledPng(200, 200, Qt::red);  // the picked body picture
    CanvasState state;
    CompositionModel model;
    CanvasHandles handles;
    CanvasHistory history;
    CanvasPlacement placement;
    CanvasManipulation manipulation;
    LayerMenuCommands commands;
};
