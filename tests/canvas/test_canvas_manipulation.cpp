// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_fixture.h"
#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "canvas/canvas_handles.h"
#include "document/composition_model.h"
#include "document/item_shape.h"
#include "support/test_pictures.h"

#include <QTest>

using TestPictures::filledPng;

namespace {

// A set-up canvas with the notice card (11) and one 200 x 200 body picture (12),
// drawn 130 x 130 at (150, 150).
struct Canvas : CanvasFixture
{
    Canvas()
        : CanvasFixture(2)
    {
    }

    // One left click's events as the box raises them.
    void pressAt(int x, int y)
    {
        // The hit test comes before press(), so objectPress() is told what lay under the pointer
        // when the button went down. A press can show or hide the handles, and a lookup made
        // afterwards could name a different object.
        const int under = objectAt(x, y);
        manipulation.press(x, y);
        manipulation.objectPress(under);
    }
    // The object is looked up again at the release point, because a drag may have moved the item
    // or carried the pointer elsewhere since pressAt().
    void releaseAt(int x, int y) { manipulation.objectRelease(objectAt(x, y)); }

    // Top-left corners in id order, so index n belongs to handle n + 1: first() is handle 1 at the
    // top left and at(5) is handle 6 at the bottom right. The places are read whether or not the
    // handles are shown, which lets tests compare them while hidden.
    QList<QPoint> handlePlaces() const
    {
        QList<QPoint> points;
        for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
            points << handles.handleRect(i).topLeft();
        return points;
    }
};

} // namespace

// QTest runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data. The tests that need a canvas build their own local Canvas, so no selection, drag state or
// history passes from one test or data row to the next.
class TestCanvasManipulation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expected places run from handle 1 to 8: top left, top middle (the rotate knob), top right,
    // bottom left, bottom middle, bottom right, left middle, right middle. Places on the left and
    // top lie 8 px outside the object, the knob 35 px above it, and those on the right and bottom
    // start exactly at left + width or top + height. For the first row that gives 150 - 8 = 142,
    // 150 - 35 = 115 and 150 + 130 = 280.
    void handleLayout_data()
    {
        QTest::addColumn<QRect>("object");
        QTest::addColumn<QList<QPoint>>("handles");
        QTest::newRow("130 x 130 at (150, 150)")
            << QRect(150, 150, 130, 130)
            << QList<QPoint>{{142, 142}, {215, 115}, {280, 142}, {142, 280},
                             {215, 280}, {280, 280}, {142, 215}, {280, 215}};
        // The half is added before the fraction is dropped: 150 + 52.5 = 202.5 gives 202, and 150
        // + 16.5 = 166.5 gives 166.
        QTest::newRow("odd sizes truncate after the exact half")
            << QRect(150, 150, 105, 33)
            << QList<QPoint>{{142, 142}, {202, 115}, {255, 142}, {142, 183},
                             {202, 183}, {255, 183}, {142, 166}, {255, 166}};
        // This row tells the order of rounding apart. -20 + 2.5 = -17.5 truncates to -17, while
        // halving 5 to 2 first, or rounding down, would give -18.
        QTest::newRow("negative place truncates toward zero")
            << QRect(-20, -20, 5, 5)
            << QList<QPoint>{{-28, -28}, {-17, -55}, {-15, -28}, {-28, -15},
                             {-17, -15}, {-15, -15}, {-28, -17}, {-15, -17}};
        // With no width or height the middle and far places fall together on the origin, and the 8
        // px and 35 px gaps remain.
        QTest::newRow("empty object at the origin")
            << QRect(0, 0, 0, 0)
            << QList<QPoint>{{-8, -8}, {0, -35}, {0, -8}, {-8, 0}, {0, 0}, {0, 0}, {-8, 0}, {0, 0}};
    }

    // handlePosition() is static and works from the rectangle alone, so no canvas is needed here.
    void handleLayout()
    {
        QFETCH(QRect, object);
        QFETCH(QList<QPoint>, handles);
        QList<QPoint> actual;
        for (int i = 1; i <= 8; ++i)
            actual << CanvasManipulation::handlePosition(i, object);
        QCOMPARE(actual, handles);
    }

    // A press selects at once, without waiting for the release. It records the item's centre, 150
    // + 130 / 2 = 215, which later turns are measured from, and it arms a drag.
    void pressingAPictureSelectsItAndShowsHandles()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);
        QCOMPARE(canvas.state.selection.selectedId, 12);
        QCOMPARE(canvas.state.selection.centreX, 215);
        QCOMPARE(canvas.state.selection.centreY, 215);
        QVERIFY(canvas.handlesShown());
        QCOMPARE(canvas.handlePlaces(), (QList<QPoint>{{142, 142}, {215, 115}, {280, 142}, {142, 280},
                                                  {215, 280}, {280, 280}, {142, 215}, {280, 215}}));
        // The handles lie one layer above the selection, drawn over it.
        QCOMPARE(canvas.handles.layer(), 1);
        QCOMPARE(canvas.state.dragState.dragging, 1);
        // A rotateMode of 1 means turning is on; 2 is the value it holds when off.
        QCOMPARE(canvas.state.dragState.rotateMode, 2);
    }

    // A press on nothing hides the handles but leaves selectedId as it was, so hidden handles do
    // not mean that nothing is selected.
    void pressingEmptyCanvasHidesHandlesAndKeepsTheSelection()
    {
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        canvas.pressAt(200, 200);
        canvas.releaseAt(200, 200);
        canvas.pressAt(5, 5);
        QVERIFY(canvas.handlesHidden());
        QCOMPARE(canvas.state.selection.selectedId, 12);
        QCOMPARE(canvas.state.pressPoint.x, 5);
        // Over a picture the grab offset counts from its top-left corner. With nothing under the
        // pointer it is the press point itself, and dragging is still set to 1.
        QCOMPARE(canvas.state.dragState.grabX, 5);
        QCOMPARE(canvas.state.dragState.dragging, 1);
    }

    // The press stores how far into the picture it landed, 200 - 150 = 50 both ways, and a move
    // places the corner at the mouse less that offset: (300 - 50, 260 - 50) = (250, 210). Without
    // it the picture would jump its corner to the pointer.
    void dragMovesByTheGrabOffset()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);
        QCOMPARE(canvas.state.dragState.grabX, 50);
        QCOMPARE(canvas.state.dragState.grabY, 50);
        canvas.manipulation.mouseMove(300, 260, 12);
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(250, 210));
        // Handles do not follow during the drag, and are re-laid at the release.
        QCOMPARE(canvas.handlePlaces().first(), QPoint(142, 142));
        canvas.releaseAt(300, 260);
        QCOMPARE(canvas.state.dragState.dragging, 0);
        // Laid out anew around the corner at (250, 210), handle 1 sits 8 px outside it, at (242,
        // 202).
        QCOMPARE(canvas.handlePlaces().first(), QPoint(242, 202));
        // After the release, moves no longer drag.
        canvas.manipulation.mouseMove(10, 10, 0);
        // Were the drag still alive, the move to (10, 10) would have put the corner at (-40, -40).
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(250, 210));
    }

    // The handles sit 8 px outside the selection and their glyph boxes reach
    // into it; a press on the selection's very edge must still drag it.
    void pressJustInsideTheEdgeDragsTheSelection_data()
    {
        // The picture covers pixels 150 to 279 both ways, so 279 is the last one inside and 280,
        // where the right and bottom handles start, is already outside.
        QTest::addColumn<QPoint>("at");
        QTest::newRow("left edge, beside handle 7") << QPoint(150, 215);
        QTest::newRow("left edge, under the mark of handle 7") << QPoint(150, 220);
        QTest::newRow("top-left corner, under the mark of handle 1") << QPoint(150, 150);
        QTest::newRow("bottom-left corner, beside handle 4") << QPoint(150, 279);
        QTest::newRow("top-right corner, beside handle 3") << QPoint(279, 150);
        QTest::newRow("right edge, beside handle 8") << QPoint(279, 215);
        QTest::newRow("bottom edge, beside handle 5") << QPoint(215, 279);
    }

    void pressJustInsideTheEdgeDragsTheSelection()
    {
        QFETCH(QPoint, at);
        Canvas canvas;
        // A first click in the middle selects the picture and brings up the handles, so the press
        // under test meets them shown.
        canvas.pressAt(215, 215);
        canvas.releaseAt(215, 215);
        QVERIFY(canvas.handlesShown());
        // Makes sure the chosen point really belongs to the picture, so that a failure further
        // down comes from the press handling and not from a point off the edge.
        QCOMPARE(canvas.model.itemAt(at), 12);
        canvas.pressAt(at.x(), at.y());
        canvas.manipulation.mouseMove(at.x() + 10, at.y() + 20, 12);
        canvas.releaseAt(at.x() + 10, at.y() + 20);
        // The same shift of (10, 20) is expected wherever the press landed, since the grab offset
        // cancels the starting point. A press taken by a handle would have resized the picture
        // instead.
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(160, 170));
    }

    // Compares hit testing before and after the handles are shown, at the centre of each mark.
    // Hidden handles still have rectangles, so the lookup has to heed visibility as well as place.
    void shownHandlesTakePresses()
    {
        Canvas canvas;
        // Hidden, the marks let a press through to what lies beneath.
        for (int handle = CanvasIds::kFirstHandle; handle <= CanvasIds::kLastHandle; ++handle) {
            const QPoint mark = canvas.handles.handleRect(handle).center();
            QVERIFY(canvas.objectAt(mark) != handle);
        }
        canvas.pressAt(215, 215);
        canvas.releaseAt(215, 215);
        for (int handle = CanvasIds::kFirstHandle; handle <= CanvasIds::kLastHandle; ++handle)
            QCOMPARE(canvas.objectAt(canvas.handles.handleRect(handle).center()), handle);
        // A press on a mark keeps the selection.
        const QPoint mark = canvas.handles.handleRect(1).center();
        // The press goes to mark 1, which lies outside the picture, and must start a resize and
        // not count as a press on empty canvas, which would hide the handles.
        canvas.pressAt(mark.x(), mark.y());
        QCOMPARE(canvas.state.selection.selectedId, 12);
        QVERIFY(canvas.manipulation.resizing());
    }

    // After a press on nothing, picture 12 is still the selected id and dragging is set, yet a
    // move must not carry it along. A drag therefore has to depend on what was pressed, not just
    // on there being a selection.
    void emptyCanvasIsNotDragged()
    {
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        canvas.pressAt(200, 200);
        canvas.releaseAt(200, 200);
        canvas.pressAt(20, 20);
        QCOMPARE(canvas.state.selection.selectedId, 12);
        QVERIFY(canvas.handlesHidden());
        canvas.manipulation.mouseMove(100, 100, -1);
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(150, 150));
        QVERIFY(!canvas.manipulation.resizing());
    }

    // The picture (130 x 130 at (150, 150), zoom 650) resized by dragging a
    // handle by `by`: the dragged corner or edge follows the mouse, the
    // opposite one stays.
    void resizeByAHandle_data()
    {
        // The source is 200 px wide and zoom is in thousandths, so drawn size = 200 x zoom / 1000
        // and 650 gives 130 px. The columns hold the handle id, the mouse travel, whether Shift is
        // held, and the rectangle and zooms expected at the end.
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<QSize>("zoom");
        // The travel asks for 195 x 143, factors of 1.5 and 1.1. The larger wins for both sides:
        // 650 x 1.5 = 975, and 200 x 975 / 1000 = 195.
        QTest::newRow("bottom-right corner, aspect kept by the larger")
            << 6 << QPoint(65, 13) << false << QRect(150, 150, 195, 195) << QSize(975, 975);
        // With Shift each side keeps its own factor: 650 x 1.5 = 975 across and 650 x 1.1 = 715
        // down, drawn 195 x 143.
        QTest::newRow("Shift frees the corner")
            << 6 << QPoint(65, 13) << true << QRect(150, 150, 195, 143) << QSize(975, 715);
        // Dragging up and left enlarges, and the far corner at 280 is held, so the new left and
        // top are 280 - 195 = 85.
        QTest::newRow("top-left corner, bottom-right stays")
            << 1 << QPoint(-65, -65) << false << QRect(85, 85, 195, 195) << QSize(975, 975);
        // Width asks for 195 and height for 140, so the width's factor of 1.5 rules. The bottom at
        // 280 stays, which puts the top at 280 - 195 = 85, further up than the mouse went.
        QTest::newRow("top-right corner, bottom-left stays")
            << 3 << QPoint(65, -10) << false << QRect(150, 85, 195, 195) << QSize(975, 975);
        // Moving 13 px left widens the picture to 143, and the height follows by the same 1.1. The
        // right edge stays at 280, so left is 280 - 143 = 137, while the top stays at 150.
        QTest::newRow("bottom-left corner, top-right stays")
            << 4 << QPoint(-13, 0) << false << QRect(137, 150, 143, 143) << QSize(715, 715);
        QTest::newRow("corner shrinks") << 6 << QPoint(-65, -65) << false << QRect(150, 150, 65, 65) << QSize(325, 325);
        // An edge handle heeds one axis: the 30 px of downward travel are ignored and the height
        // keeps its zoom of 650.
        QTest::newRow("right edge stretches one way")
            << 8 << QPoint(65, 30) << false << QRect(150, 150, 195, 130) << QSize(975, 650);
        // Moving the left edge inward by 26 px leaves 130 - 26 = 104 px, a zoom of 520, with the
        // right edge still at 176 + 104 = 280.
        QTest::newRow("left edge, right edge stays")
            << 7 << QPoint(26, 0) << false << QRect(176, 150, 104, 130) << QSize(520, 650);
        QTest::newRow("bottom edge, top edge stays")
            << 5 << QPoint(0, -65) << false << QRect(150, 150, 130, 65) << QSize(650, 325);
        // Travel of 200 px exceeds the 130 px size, which would make it negative. The zoom stops
        // at 100, so 20 px remain and the picture does not flip over.
        QTest::newRow("past the opposite corner: the least zoom")
            << 6 << QPoint(-200, -200) << false << QRect(150, 150, 20, 20) << QSize(100, 100);
        // The travel asks for 5130 px, a zoom of 25650. It is held at 5000, which draws 1000 px.
        QTest::newRow("far out: the greatest zoom")
            << 8 << QPoint(5000, 0) << false << QRect(150, 150, 1000, 130) << QSize(5000, 650);
    }

    void resizeByAHandle()
    {
        QFETCH(int, handle);
        QFETCH(QPoint, by);
        QFETCH(bool, shift);
        QFETCH(QRect, drawn);
        QFETCH(QSize, zoom);
        Canvas canvas;
        canvas.select(12);
        // Counted after the selection is made, so the later difference covers the resize alone.
        const int steps = canvas.history.count();
        // The press lands in the middle of the mark, not on the picture's corner. The expected
        // sizes follow from the travel since the press, so this gap must not leak into them.
        const QPoint at = canvas.handles.handleRect(handle).center();
        canvas.pressAt(at.x(), at.y());
        QVERIFY(canvas.manipulation.resizing());
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        // A halfway move comes first to show that sizes are worked out from the state at the
        // press. If each move added its full travel to the current rectangle, the result would
        // overshoot by half of `by`.
        canvas.manipulation.mouseMove(at.x() + by.x() / 2, at.y() + by.y() / 2, handle, modifiers);
        canvas.manipulation.mouseMove(at.x() + by.x(), at.y() + by.y(), handle, modifiers);
        QCOMPARE(canvas.model.itemRect(12), drawn);
        QCOMPARE(QSize(canvas.model.itemZoomH(12), canvas.model.itemZoomV(12)), zoom);
        canvas.releaseAt(at.x() + by.x(), at.y() + by.y());
        QVERIFY(!canvas.manipulation.resizing());
        // The handles come back around the resized picture; the resize is one step.
        QVERIFY(canvas.handlesShown());
        // Handle 6 has no gap: its top-left corner is the picture's left + width and top + height.
        QCOMPARE(canvas.handles.handleRect(6).topLeft(), drawn.topLeft() + QPoint(drawn.width(), drawn.height()));
        // Two moves and one release make a single history step, and undo has to bring back the
        // rectangle and both zooms together.
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));
        QCOMPARE(canvas.model.itemZoomH(12), 650);
        QCOMPARE(canvas.model.itemZoomV(12), 650);
        canvas.history.redo();
        QCOMPARE(canvas.model.itemRect(12), drawn);
    }

    // Pressing and releasing a mark starts and ends a resize with nothing changed. It must leave
    // no history step, or an undo would appear to do nothing.
    void resizeWithoutAMoveIsNoStep()
    {
        Canvas canvas;
        canvas.select(12);
        const int steps = canvas.history.count();
        const QPoint at = canvas.handles.handleRect(6).center();
        canvas.pressAt(at.x(), at.y());
        canvas.releaseAt(at.x(), at.y());
        QCOMPARE(canvas.history.count(), steps);
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));
    }

    // Escape restores the rectangle the item had at the press and ends the resize while the button
    // is still down. The moves and the release that follow must neither resize again nor record a
    // step.
    void escapeEndsAResizeAndPutsTheItemBack()
    {
        Canvas canvas;
        canvas.select(12);
        const int steps = canvas.history.count();
        const QPoint at = canvas.handles.handleRect(6).center();
        canvas.pressAt(at.x(), at.y());
        canvas.manipulation.mouseMove(at.x() + 40, at.y() + 40, 6);
        QVERIFY(canvas.model.itemWidth(12) > 130);
        canvas.manipulation.escape();
        QVERIFY(!canvas.manipulation.resizing());
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));
        // The button still held: further moves resize nothing.
        canvas.manipulation.mouseMove(at.x() + 80, at.y() + 80, 6);
        canvas.releaseAt(at.x() + 80, at.y() + 80);
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));
        QCOMPARE(canvas.history.count(), steps);
    }

    void bearing_data()
    {
        // Angles count clockwise from straight up about a centre at (200, 200). `angle` is what
        // bearing() returns, with the left half negative and straight below as 180. `stored` is
        // what the item keeps, with 360 added to a negative angle: -135 becomes 225.
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("stored");
        QTest::newRow("right") << QPoint(300, 200) << 90 << 90;
        QTest::newRow("straight above") << QPoint(200, 100) << 0 << 0;
        QTest::newRow("up and right") << QPoint(250, 150) << 45 << 45;
        QTest::newRow("straight below") << QPoint(200, 300) << 180 << 180;
        QTest::newRow("left") << QPoint(100, 200) << -90 << 270;
        QTest::newRow("down and left") << QPoint(150, 250) << -135 << 225;
        QTest::newRow("up and left") << QPoint(150, 150) << -45 << 315;
        // The direction is undefined at the centre, and the expected answer is 0.
        QTest::newRow("the centre itself") << QPoint(200, 200) << 0 << 0;
        // 3 px across and 100 px up is about 1.7 degrees, which drops to 1. Mirrored in the next
        // row, -1.7 becomes -1 and is stored as 359, where rounding would give -2 and 358.
        QTest::newRow("truncated, not rounded") << QPoint(203, 100) << 1 << 1;
        QTest::newRow("truncated toward zero") << QPoint(197, 100) << -1 << 359;
    }

    void bearing()
    {
        QFETCH(QPoint, mouse);
        QFETCH(int, angle);
        QFETCH(int, stored);
        QCOMPARE(CanvasManipulation::bearing(mouse.x(), mouse.y(), 200, 200), angle);

        // The same through rotate mode, about a recorded centre of (200, 200).
        Canvas canvas;
        // The state is set by hand, without a press. The picture's real centre is (215, 215), so
        // the expected angles come out only if turning uses the recorded centre.
        canvas.state.selection = {12, 200, 200};
        canvas.state.dragState.rotateMode = 1;
        canvas.manipulation.mouseMove(mouse.x(), mouse.y(), 0);
        QCOMPARE(canvas.model.itemAngle(12), stored);
    }

    // A click on the knob leaves rotate mode on after the release, and moves without a button then
    // turn the picture until the next press. The handles are hidden meanwhile.
    void rotateHandleStartsRotateModeUntilTheNextPress()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);
        canvas.releaseAt(200, 200);
        const QPoint rotate = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        canvas.pressAt(rotate.x(), rotate.y());
        QCOMPARE(canvas.state.dragState.rotateMode, 1);
        QCOMPARE(canvas.state.selection.selectedId, 12);
        QVERIFY(canvas.handlesHidden());
        canvas.releaseAt(rotate.x(), rotate.y());
        const QList<QPoint> handles = canvas.handlePlaces();
        // Moves without a button turn the picture toward the mouse.
        canvas.manipulation.mouseMove(315, 215, 0);
        // From the centre (215, 215), the point (315, 215) lies straight right, hence 90. The next
        // point, (300, 130), is 85 px right and 85 px up, hence 45.
        QCOMPARE(canvas.model.itemAngle(12), 90);
        canvas.manipulation.mouseMove(300, 130, 0);
        QCOMPARE(canvas.model.itemAngle(12), 45);
        // The rectangle is the box around the turned picture. At 45 degrees a 130 px square spans
        // 130 x 1.414 = 183.8, drawn as 184, and 215 - 92 = 123 keeps it centred.
        QCOMPARE(canvas.model.itemRect(12), QRect(123, 123, 184, 184));
        // The handles stay where they were while turning.
        QCOMPARE(canvas.handlePlaces(), handles);
        canvas.pressAt(5, 5);
        QCOMPARE(canvas.state.dragState.rotateMode, 2);
        canvas.manipulation.mouseMove(215, 300, 0);
        // The pointer is now straight below the centre, which would give 180 if the press on (5,
        // 5) had not ended rotate mode.
        QCOMPARE(canvas.model.itemAngle(12), 45);
    }

    // Unlike a click on the knob, a real drag of it ends rotate mode at the release and shows the
    // handles again. The two moves of the turn count as one history step, and undoing it restores
    // the angle and the rectangle.
    void draggingTheRotateHandleTurnsUntilTheRelease()
    {
        Canvas canvas;
        canvas.select(12);
        const int steps = canvas.history.count();
        const QPoint rotate = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        canvas.pressAt(rotate.x(), rotate.y());
        canvas.manipulation.mouseMove(300, 130, CanvasIds::kRotateHandle);
        QCOMPARE(canvas.model.itemAngle(12), 45);
        canvas.manipulation.mouseMove(315, 215, CanvasIds::kRotateHandle);
        QCOMPARE(canvas.model.itemAngle(12), 90);
        canvas.manipulation.objectRelease(0);
        QCOMPARE(canvas.state.dragState.rotateMode, 2);
        QVERIFY(canvas.handlesShown());
        // After the release the mouse turns nothing.
        canvas.manipulation.mouseMove(215, 300, 0);
        QCOMPARE(canvas.model.itemAngle(12), 90);
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        QCOMPARE(canvas.model.itemAngle(12), 0);
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));
    }

    // The pointer strays by exactly kClickSlop on both axes between press and release. That still
    // has to count as a click, which leaves rotate mode on, and not as a drag, which would end it.
    void aShakeOnTheRotateHandleIsAClick()
    {
        Canvas canvas;
        canvas.select(12);
        const QPoint rotate = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        canvas.pressAt(rotate.x(), rotate.y());
        const int slop = CanvasManipulation::kClickSlop;
        canvas.manipulation.mouseMove(rotate.x() + slop, rotate.y() - slop, CanvasIds::kRotateHandle);
        canvas.releaseAt(rotate.x() + slop, rotate.y() - slop);
        // Still in rotate mode: moves without a button turn the picture.
        QCOMPARE(canvas.state.dragState.rotateMode, 1);
        canvas.manipulation.mouseMove(315, 215, 0);
        QCOMPARE(canvas.model.itemAngle(12), 90);
    }

    void escapeEndsATurnAndPutsTheItemBack_data()
    {
        // False releases the knob before moving, so the turn runs without a button; true keeps it
        // held. Escape has to undo the turn in both cases.
        QTest::addColumn<bool>("dragged");
        QTest::newRow("rotate mode after a click") << false;
        QTest::newRow("dragging the handle") << true;
    }

    void escapeEndsATurnAndPutsTheItemBack()
    {
        QFETCH(bool, dragged);
        Canvas canvas;
        canvas.select(12);
        const int steps = canvas.history.count();
        const QPoint rotate = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        canvas.pressAt(rotate.x(), rotate.y());
        if (!dragged)
            canvas.releaseAt(rotate.x(), rotate.y());
        // The id passed as under the mouse follows the case: the knob while it is held, 0 when the
        // pointer moves freely.
        canvas.manipulation.mouseMove(315, 215, dragged ? CanvasIds::kRotateHandle : 0);
        QCOMPARE(canvas.model.itemAngle(12), 90);
        canvas.manipulation.escape();
        QCOMPARE(canvas.model.itemAngle(12), 0);
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));
        QCOMPARE(canvas.state.dragState.rotateMode, 2);
        // After Escape this move would turn the picture to 45 if rotate mode were still on, and
        // the release after it must not record the abandoned turn.
        canvas.manipulation.mouseMove(300, 130, dragged ? CanvasIds::kRotateHandle : 0);
        canvas.manipulation.objectRelease(0);
        QCOMPARE(canvas.model.itemAngle(12), 0);
        QCOMPARE(canvas.history.count(), steps);
    }

    // Dragging moves the picture but not the centre recorded at the press. After the drag the real
    // centre is (250 + 65, 150 + 65) = (315, 215), while turns still measure from (215, 215).
    void rotationAfterADragMeasuresFromTheRecordedCentre()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);           // centre recorded at (215, 215)
        canvas.manipulation.mouseMove(300, 200, 12);
        canvas.releaseAt(300, 200);         // picture now at (250, 150)
        canvas.state.dragState.rotateMode = 1;
        // Straight above the recorded centre, hence 0. Seen from the picture's real centre the
        // point would lie up and to the left.
        canvas.manipulation.mouseMove(215, 100, 0);
        QCOMPARE(canvas.model.itemAngle(12), 0);
        // This is the real centre, where the bearing would be 0. Getting 90 shows that the
        // recorded one is used.
        canvas.manipulation.mouseMove(315, 215, 0);
        QCOMPARE(canvas.model.itemAngle(12), 90);
    }

    // The wheel zooms the selection by its own zoom: x 1.1 a notch in, / 1.1 a
    // notch out, held in [100, 5000], both directions alike.
    void wheelZoomsRelativeToTheItem_data()
    {
        // `notches` are fed one after another, and `zooms` lists the zoom expected after each, so
        // the two lists must be equally long.
        QTest::addColumn<QSize>("start");
        QTest::addColumn<QList<int>>("notches");
        QTest::addColumn<QList<QSize>>("zooms");
        QTest::newRow("first notch in") << QSize(650, 650) << QList<int>{1} << QList<QSize>{{715, 715}};
        // 650 / 1.1 = 590.9, rounded to the nearest whole zoom, 591.
        QTest::newRow("first notch out") << QSize(650, 650) << QList<int>{-1} << QList<QSize>{{591, 591}};
        QTest::newRow("in and out again") << QSize(650, 650) << QList<int>{1, -1} << QList<QSize>{{715, 715}, {650, 650}};
        QTest::newRow("three in") << QSize(1000, 1000) << QList<int>{1, 1, 1}
                                  << QList<QSize>{{1100, 1100}, {1210, 1210}, {1331, 1331}};
        QTest::newRow("two notches at once") << QSize(1000, 1000) << QList<int>{2} << QList<QSize>{{1210, 1210}};
        // 4800 x 1.1 = 5280 is held at 5000. The notch back starts from the held value, 5000 / 1.1
        // = 4545, and not from where the wheel would have got to without the limit.
        QTest::newRow("held at the top") << QSize(4800, 4800) << QList<int>{1, 1, -1}
                                         << QList<QSize>{{5000, 5000}, {5000, 5000}, {4545, 4545}};
        QTest::newRow("held at the bottom") << QSize(105, 105) << QList<int>{-1, -1, 1}
                                            << QList<QSize>{{100, 100}, {100, 100}, {110, 110}};
        // Both sides take the same factor and are rounded on their own: 500 / 1.1 = 454.5 becomes
        // 455 beside 909.
        QTest::newRow("a stretch keeps its aspect") << QSize(1000, 500) << QList<int>{1, -1, -1}
                                                    << QList<QSize>{{1100, 550}, {1000, 500}, {909, 455}};
        // 110 / 1.1 lands exactly on the lower limit of 100, so the wider side still takes its
        // whole notch to 909.
        QTest::newRow("a stretch held by its narrower side") << QSize(1000, 110) << QList<int>{-1}
                                                             << QList<QSize>{{909, 100}};
    }

    void wheelZoomsRelativeToTheItem()
    {
        QFETCH(QSize, start);
        QFETCH(QList<int>, notches);
        QFETCH(QList<QSize>, zooms);
        Canvas canvas;
        canvas.select(12);
        // Sets the starting zoom on both axes, replacing the picture's 650, so a row's numbers
        // depend on its own start.
        canvas.manipulation.zoomSelection(start.width(), start.height());
        QList<QSize> seen;
        // std::as_const keeps the range-for from detaching the implicitly shared list.
        for (const int n : std::as_const(notches)) {
            const QRect before = canvas.model.itemRect(12);
            canvas.manipulation.wheel(n);
            seen << QSize(canvas.model.itemZoomH(12), canvas.model.itemZoomV(12));
            // About the centre: left + trunc(width / 2) stays where it was.
            const QRect after = canvas.model.itemRect(12);
            QCOMPARE(after.left() + after.width() / 2, before.left() + before.width() / 2);
            QCOMPARE(after.top() + after.height() / 2, before.top() + before.height() / 2);
        }
        QCOMPARE(seen, zooms);
    }

    // A picture placed at its source size has to change by a tenth from the first notch on.
    void firstNotchChangesAPastedPhotoByATenth_data()
    {
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("side");
        QTest::newRow("in") << 1 << 286;   // 260 x 1.1
        QTest::newRow("out") << -1 << 236; // 260 x 909 / 1000 = 236.3
    }

    void firstNotchChangesAPastedPhotoByATenth()
    {
        QFETCH(int, notches);
        QFETCH(int, side);
        Canvas canvas;
        const int photo = canvas.placement.placeOwnPicture(TestPictures::filled(260, 260, Qt::blue), QPoint(200, 200));
        canvas.select(photo);
        const QRect placed = canvas.model.itemRect(photo);
        QCOMPARE(placed.size(), QSize(260, 260));
        // Taken after placing and selecting, so the one step expected below is the wheel's own.
        const int steps = canvas.history.count();
        canvas.manipulation.wheel(notches);
        const QRect zoomed = canvas.model.itemRect(photo);
        QCOMPARE(zoomed.size(), QSize(side, side));
        // QRectF gives the exact middle, where QRect::center() would drop the half pixel.
        // Whole-pixel rectangles cannot keep the middle exactly when a size changes between odd
        // and even, hence the allowance of 0.5.
        QVERIFY(std::abs(QRectF(zoomed).center().x() - QRectF(placed).center().x()) <= 0.5);
        QVERIFY(std::abs(QRectF(zoomed).center().y() - QRectF(placed).center().y()) <= 0.5);
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        QCOMPARE(canvas.model.itemRect(photo), placed);
    }

    // At the lowest zoom a further notch out changes nothing and so must not be recorded. The
    // count is taken after zoomSelection(), which keeps that call out of the comparison.
    void aNotchAtTheEndOfTheRangeIsNoStep()
    {
        Canvas canvas;
        canvas.select(12);
        canvas.manipulation.zoomSelection(CanvasManipulation::kMinZoomSize);
        const int steps = canvas.history.count();
        canvas.manipulation.wheel(-1);
        QCOMPARE(canvas.history.count(), steps);
        QCOMPARE(canvas.model.itemZoomH(12), CanvasManipulation::kMinZoomSize);
    }

    void zoomKeepsTheCentre_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRect>("drawn");
        // 200 x 325 / 1000 = 65, and half of 65 truncates to 32, so left = 215 - 32 = 183. The row
        // at 1000 gives 215 - 100 = 115 in the same way.
        QTest::newRow("to half of 130: left 150 + 65 - 32") << 325 << QRect(183, 183, 65, 65);
        QTest::newRow("to the source size") << 1000 << QRect(115, 115, 200, 200);
        QTest::newRow("to 100") << 100 << QRect(205, 205, 20, 20);
    }

    void zoomKeepsTheCentre()
    {
        QFETCH(int, zoom);
        QFETCH(QRect, drawn);
        Canvas canvas;
        canvas.pressAt(200, 200);
        canvas.manipulation.zoomSelection(zoom);
        QCOMPARE(canvas.model.itemRect(12), drawn);
    }

    // Unlike a drag, a notch moves the handles at once. 200 x 591 / 1000 truncates to 118, and 215
    // - 59 = 156. Handle 1 then sits at 156 - 8 = 148 and handle 6 at 156 + 118 = 274.
    void wheelReLaysTheHandles()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);
        canvas.manipulation.wheel(-1); // 591: 118 x 118 at (156, 156)
        QCOMPARE(canvas.model.itemRect(12), QRect(156, 156, 118, 118));
        QCOMPARE(canvas.handlePlaces().first(), QPoint(148, 148));
        QCOMPARE(canvas.handlePlaces().at(5), QPoint(274, 274));
    }

    // With nothing selected, a notch must leave the picture, the hidden handles' places and the
    // history alone.
    void wheelWithoutASelectionDoesNothing()
    {
        Canvas canvas;
        const QList<QPoint> handles = canvas.handlePlaces();
        const int steps = canvas.history.count();
        canvas.manipulation.wheel(1);
        QCOMPARE(canvas.model.itemZoomH(12), 650);
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));
        QCOMPARE(canvas.handlePlaces(), handles);
        QCOMPARE(canvas.history.count(), steps);
        QVERIFY(canvas.handlesHidden());
    }

    void captionCanBeSelectedDraggedAndZoomed()
    {
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        const QRect caption = canvas.model.itemRect(9);
        // Pressing 2 px inside the corner gives a grab offset of (2, 2), so the move to (left +
        // 12, top - 298) shifts the caption by (10, -300).
        canvas.pressAt(caption.left() + 2, caption.top() + 2);
        QCOMPARE(canvas.state.selection.selectedId, 9);
        canvas.manipulation.mouseMove(caption.left() + 12, caption.top() - 298, 9);
        QCOMPARE(canvas.model.itemRect(9).topLeft(), caption.topLeft() + QPoint(10, -300));
        canvas.releaseAt(caption.left() + 12, caption.top() - 298);
        // The shift of (10, -300) less the 8 px gap of handle 1 gives (2, -308).
        QCOMPARE(canvas.handlePlaces().first(), caption.topLeft() + QPoint(2, -308));
        canvas.manipulation.wheel(-1);
        // The caption starts at a zoom of 1000, and 1000 / 1.1 = 909.
        QCOMPARE(canvas.model.itemZoomH(9), 909);
        QVERIFY(canvas.model.itemWidth(9) < caption.width());
    }

    // A caption turns by the knob as a picture does, about its centre, and
    // the turn is one step undone whole.
    void captionTurnsByTheKnobAndUndoes_data()
    {
        // `towards` is the mouse place relative to the caption's centre. Stored angles are not
        // negative, so pointing left, a bearing of -90, is expected as 270.
        QTest::addColumn<int>("caption");
        QTest::addColumn<QPoint>("towards");  // from the caption's centre
        QTest::addColumn<int>("angle");
        QTest::newRow("caption 1, a quarter turn") << 9 << QPoint(100, 0) << 90;
        QTest::newRow("caption 1, an eighth") << 9 << QPoint(80, -80) << 45;
        QTest::newRow("caption 2, a half turn") << 10 << QPoint(0, 100) << 180;
        QTest::newRow("caption 2, back a quarter") << 10 << QPoint(-100, 0) << 270;
    }

    void captionTurnsByTheKnobAndUndoes()
    {
        QFETCH(int, caption);
        QFETCH(QPoint, towards);
        QFETCH(int, angle);
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        const QRect upright = canvas.model.itemRect(caption);
        QVERIFY(!upright.isEmpty());
        canvas.select(caption);
        QCOMPARE(canvas.state.selection.selectedId, caption);
        const int steps = canvas.history.count();
        const QPoint centre = upright.center();
        const QPoint knob = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        canvas.pressAt(knob.x(), knob.y());
        canvas.manipulation.mouseMove(centre.x() + towards.x(), centre.y() + towards.y(), CanvasIds::kRotateHandle);
        canvas.manipulation.objectRelease(0);
        // The knob stands above the centre to the pixel the caption's odd width allows.
        const int turnedBy = canvas.model.itemAngle(caption);
        // One degree is allowed because angles are truncated: a pointer 1 px off at a distance of
        // 100 px can bear 89.4 degrees, which is stored as 89.
        QVERIFY2(std::abs(turnedBy - angle) <= 1, qPrintable(QString::number(turnedBy)));
        const QRect turned = canvas.model.itemRect(caption);
        // The box is checked against the angle really reached, not the one asked for, so the
        // degree allowed above does not blur the size check.
        QCOMPARE(turned.size(), ItemShape::turnedBounds(upright.size(), turnedBy));
        QVERIFY(std::abs(QRectF(turned).center().x() - QRectF(upright).center().x()) <= 1);
        QVERIFY(std::abs(QRectF(turned).center().y() - QRectF(upright).center().y()) <= 1);
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        QCOMPARE(canvas.model.itemAngle(caption), 0);
        QCOMPARE(canvas.model.itemRect(caption), upright);
        canvas.history.redo();
        QCOMPARE(canvas.model.itemAngle(caption), turnedBy);
        // Redo has to restore the very angle and box the drag produced, so it is compared with the
        // recorded values and without any tolerance.
        QCOMPARE(canvas.model.itemRect(caption), turned);
    }

    // A caption's corner mark zooms it keeping its aspect, one step.
    void captionResizesByItsCorner()
    {
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        canvas.select(9);
        const QRect before = canvas.model.itemRect(9);
        const int steps = canvas.history.count();
        const QPoint mark = canvas.handles.handleRect(CanvasHit::BottomRight).center();
        // The mark has to win the hit test first, since the press below is routed by this lookup.
        QCOMPARE(canvas.objectAt(mark), CanvasHit::BottomRight);
        canvas.pressAt(mark.x(), mark.y());
        // Travel by the caption's own width and height asks for about double size, a zoom near
        // 2000. The check below asks just for more than 1500, with equal zooms both ways and the
        // top-left corner held.
        canvas.manipulation.mouseMove(mark.x() + before.width(), mark.y() + before.height(), CanvasHit::BottomRight);
        canvas.manipulation.objectRelease(0);
        QVERIFY2(canvas.model.itemZoomH(9) > 1500, qPrintable(QString::number(canvas.model.itemZoomH(9))));
        QCOMPARE(canvas.model.itemZoomH(9), canvas.model.itemZoomV(9));
        QCOMPARE(canvas.model.itemRect(9).topLeft(), before.topLeft());
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        QCOMPARE(canvas.model.itemRect(9), before);
        QCOMPARE(canvas.model.itemZoomH(9), 1000);
    }

    void anItemAboveTheHandlesLayerCoversTheRotateKnob()
    {
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        canvas.pressAt(200, 200);
        canvas.releaseAt(200, 200);
        canvas.model.setItemLayer(12, 1);
        // Changing the item's layer does not by itself show where the handles go, so they are laid
        // out again here. They come out one layer above the item, at 2.
        canvas.manipulation.layOutHandles(12);
        QCOMPARE(canvas.handles.layer(), 2);
        const QPoint knob = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        QCOMPARE(canvas.objectAt(knob), CanvasIds::kRotateHandle);
        // A picture on the handles' layer lies beneath them; one above it covers the knob.
        const int cover = canvas.placement.placeOwnPicture(TestPictures::filled(40, 40, Qt::green), knob);
        // On an equal layer the handle wins the hit test, and the picture covers it once it is a
        // layer higher, at 3.
        canvas.model.setItemLayer(cover, 2);
        QCOMPARE(canvas.objectAt(knob), CanvasIds::kRotateHandle);
        canvas.model.setItemLayer(cover, 3);
        QCOMPARE(canvas.objectAt(knob), cover);
    }
};

// Supplies main(), which creates the application object and runs the test slots. The .moc include
// after it is needed because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCanvasManipulation)
#include "test_canvas_manipulation.moc"
