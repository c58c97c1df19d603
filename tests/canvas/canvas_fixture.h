#pragma once

#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "canvas/layer_menu_commands.h"
#include "kit/animation_scene.h"
#include "support/test_pictures.h"

// The canvas's parts wired together as CanvasWindow wires them, without a widget:
// the handles (1-8) and captions (9, 10) set up, the layer menu built, and the
// body picture (200 x 200, red) picked `picks` times. The first pick lays the
// notice card (11); each further one places a picture (12, 13, ...) drawn
// 130 x 130 at (150, 150), the later on top.
struct CanvasFixture
{
    explicit CanvasFixture(int picks = 0)
        : history(state, scene)
        , placement(state, scene, history,
                    {TestPictures::filledPng(400, 400, Qt::yellow), TestPictures::filledPng(25, 25, Qt::darkCyan)})
        , manipulation(state, scene, history)
        , commands(state, scene, manipulation, history)
    {
        placement.setUp();
        commands.setUpMenu();
        for (int i = 0; i < picks; ++i)
            placement.bodyPick(body);
    }

    // A left click on the object's centre, as the box raises it.
    void select(int id)
    {
        const QPoint at = scene.objectRect(id).center();
        manipulation.press(at.x(), at.y());
        manipulation.objectPress(id);
        manipulation.objectRelease(id);
    }
    bool handlesShown() const
    {
        for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
            if (!scene.objectVisible(i))
                return false;
        return true;
    }
    bool handlesHidden() const
    {
        for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
            if (scene.objectVisible(i))
                return false;
        return true;
    }

    const QByteArray body = TestPictures::filledPng(200, 200, Qt::red);  // the picked body picture
    CanvasState state;
    AnimationScene scene;
    CanvasHistory history;
    CanvasPlacement placement;
    CanvasManipulation manipulation;
    LayerMenuCommands commands;
};
