// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_fixture.h"
#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "canvas/canvas_handles.h"
#include "document/composition_model.h"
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
        // Looked up before press() runs, so objectPress() gets what lay under the pointer when the
        // button went down, although a press can itself show or hide the handles.
        const int under = objectAt(x, y);
        manipulation.press(x, y);
        manipulation.objectPress(under);
    }
    // The hit test is made afresh at the release point, so the id passed on need not be the one
    // that was pressed.
    void releaseAt(int x, int y) { manipulation.objectRelease(objectAt(x, y)); }

    // Top-left corners in id order, so first() is handle 1 and at(5) is handle 6. The places can
    // be read while the handles are hidden, which several checks below depend on.
    QList<QPoint> handlePlaces() const
    {
        QList<QPoint> points;
        for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
            points << handles.handleRect(i).topLeft();
        return points;
    }
};

} // namespace

// Drives CanvasManipulation with the events of a mouse and compares the shared state, the model
// and the handles afterwards. Apart from the pure layout check, each test builds its own Canvas,
// so no selection, drag or rotate mode carries over from one test or data row to the next.
class TestCanvasManipulation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Corner and side handles sit 8 px out to the left and top but start exactly at x + width and
    // y + height on the other sides. Handle 2 stands 35 px above the top edge: for y = 150 that is
    // 115.
    void handleLayout_data()
    {
        QTest::addColumn<QRect>("object");
        QTest::addColumn<QList<QPoint>>("handles");
        QTest::newRow("130 x 130 at (150, 150)")
            << QRect(150, 150, 130, 130)
            << QList<QPoint>{{142, 142}, {215, 115}, {280, 142}, {142, 280},
                             {215, 280}, {280, 280}, {142, 215}, {280, 215}};
        // The half is added before truncating: 150 + 52.5 = 202.5 gives 202, and 150 + 16.5 =
        // 166.5 gives 166.
        QTest::newRow("odd sizes truncate after the exact half")
            << QRect(150, 150, 105, 33)
            << QList<QPoint>{{142, 142}, {202, 115}, {255, 142}, {142, 183},
                             {202, 183}, {255, 183}, {142, 166}, {255, 166}};
        // Here the order of halving and truncating shows: -20 + 2.5 = -17.5 becomes -17. Halving 5
        // to 2 first, or rounding down, would give -18.
        QTest::newRow("negative place truncates toward zero")
            << QRect(-20, -20, 5, 5)
            << QList<QPoint>{{-28, -28}, {-17, -55}, {-15, -28}, {-28, -15},
                             {-17, -15}, {-15, -15}, {-28, -17}, {-15, -17}};
        // With no width or height, handles 5, 6 and 8 coincide at the origin. The same places come
        // back when the wheel turns with nothing selected.
        QTest::newRow("empty object at the origin")
            << QRect(0, 0, 0, 0)
            << QList<QPoint>{{-8, -8}, {0, -35}, {0, -8}, {-8, 0}, {0, 0}, {0, 0}, {-8, 0}, {0, 0}};
    }

    void handleLayout()
    {
        QFETCH(QRect, object);
        QFETCH(QList<QPoint>, handles);
        QList<QPoint> actual;
        for (int i = 1; i <= 8; ++i)
            actual << CanvasManipulation::handlePosition(i, object);
        QCOMPARE(actual, handles);
    }

    void pressingAPictureSelectsItAndShowsHandles()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);
        QCOMPARE(canvas.state.selection.selectedId, 12);
        // The recorded centre is the place plus half the drawn size, 150 + 130 / 2 = 215. Rotation
        // later measures from this point.
        QCOMPARE(canvas.state.selection.centreX, 215);
        QCOMPARE(canvas.state.selection.centreY, 215);
        QVERIFY(canvas.handlesShown());
        QCOMPARE(canvas.handlePlaces(), (QList<QPoint>{{142, 142}, {215, 115}, {280, 142}, {142, 280},
                                                  {215, 280}, {280, 280}, {142, 215}, {280, 215}}));
        // The handles lie one layer above the selection, drawn over it.
        QCOMPARE(canvas.handles.layer(), 1);
        QCOMPARE(canvas.state.dragState.dragging, 1);
        // A press that does not land on the rotate handle leaves 2 here; the value 1 means that
        // moves turn the selection.
        QCOMPARE(canvas.state.dragState.rotateMode, 2);
    }

    void pressingEmptyCanvasHidesHandlesAndKeepsTheSelection()
    {
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        canvas.pressAt(200, 200);
        canvas.releaseAt(200, 200);
        canvas.pressAt(5, 5);
        QVERIFY(canvas.handlesHidden());
        // Hidden handles do not mean that nothing is selected: the id outlives a press on empty
        // canvas.
        QCOMPARE(canvas.state.selection.selectedId, 12);
        QCOMPARE(canvas.state.pressPoint.x, 5);
        // With no object under the pointer the grab offset is the press point itself, as if
        // measured from (0, 0).
        QCOMPARE(canvas.state.dragState.grabX, 5);
        // The flag goes up even though nothing was hit, so it does not by itself say that an
        // object will move.
        QCOMPARE(canvas.state.dragState.dragging, 1);
    }

    void dragMovesByTheGrabOffset()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);
        // The offset is the press point less the picture's place, 200 - 150 = 50 on both axes.
        QCOMPARE(canvas.state.dragState.grabX, 50);
        QCOMPARE(canvas.state.dragState.grabY, 50);
        canvas.manipulation.mouseMove(300, 260, 12);
        // The new place is the mouse less the grab offset: 300 - 50 = 250 and 260 - 50 = 210.
        // Without the offset the picture's corner would jump to the pointer.
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(250, 210));
        // Handles do not follow during the drag, and are re-laid at the release.
        QCOMPARE(canvas.handlePlaces().first(), QPoint(142, 142));
        canvas.releaseAt(300, 260);
        QCOMPARE(canvas.state.dragState.dragging, 0);
        // Handle 1 is back at 8 px outside the moved corner: 250 - 8 = 242 and 210 - 8 = 202.
        QCOMPARE(canvas.handlePlaces().first(), QPoint(242, 202));
        // After the release, moves no longer drag.
        canvas.manipulation.mouseMove(10, 10, 0);
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(250, 210));
    }

    // The handles sit 8 px outside the selection and their glyph boxes reach
    // into it; a press on the selection's very edge must still drag it.
    void pressJustInsideTheEdgeDragsTheSelection_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("left edge, beside handle 7") << QPoint(150, 215);
        QTest::newRow("left edge, under the mark of handle 7") << QPoint(150, 220);
        QTest::newRow("top-left corner, under the mark of handle 1") << QPoint(150, 150);
        // The picture covers 150 to 279 on both axes, since 150 + 130 = 280 is the first pixel
        // outside it. So 279 is the last pixel that can be grabbed, right beside handles that
        // start at 280.
        QTest::newRow("bottom-left corner, beside handle 4") << QPoint(150, 279);
        QTest::newRow("top-right corner, beside handle 3") << QPoint(279, 150);
        QTest::newRow("right edge, beside handle 8") << QPoint(279, 215);
        QTest::newRow("bottom edge, beside handle 5") << QPoint(215, 279);
    }

    void pressJustInsideTheEdgeDragsTheSelection()
    {
        QFETCH(QPoint, at);
        Canvas canvas;
        // The first click only selects the picture and brings up the handles; the second press, at
        // the edge, is the one being tested.
        canvas.pressAt(215, 215);
        canvas.releaseAt(215, 215);
        QVERIFY(canvas.handlesShown());
        // Makes sure the point lies on the picture as far as the model is concerned, so a failure
        // further down points to the handles taking the press.
        QCOMPARE(canvas.model.itemAt(at), 12);
        canvas.pressAt(at.x(), at.y());
        canvas.manipulation.mouseMove(at.x() + 10, at.y() + 20, 12);
        canvas.releaseAt(at.x() + 10, at.y() + 20);
        // The grab offset cancels out, so every row ends at the same place. For the press at x =
        // 279 the offset is 129, and 289 - 129 = 160.
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(160, 170));
    }

    void onlyTheRotateHandleTakesPresses()
    {
        Canvas canvas;
        canvas.pressAt(215, 215);
        canvas.releaseAt(215, 215);
        for (int handle = CanvasIds::kFirstHandle; handle <= CanvasIds::kLastHandle; ++handle) {
            const QPoint mark = canvas.handles.handleRect(handle).center();
            // Beneath the marks: the picture, or else the notice card.
            const int beneath = canvas.model.itemRect(12).contains(mark) ? 12 : CanvasIds::kNoticeCard;
            // Marks other than the rotate handle let the hit test through to whatever lies
            // beneath, and only the rotate handle answers with its own id.
            QCOMPARE(canvas.objectAt(mark), handle == CanvasIds::kRotateHandle ? handle : beneath);
        }
        // A press on a mark over empty canvas hides the handles as before.
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        // This corner is (142, 142), outside the picture that starts at 150, so with the card gone
        // nothing is left to hit and objectAt() gives 0.
        const QPoint mark = canvas.handles.handleRect(1).topLeft();
        QCOMPARE(canvas.objectAt(mark), 0);
        canvas.pressAt(mark.x(), mark.y());
        QVERIFY(canvas.handlesHidden());
        QCOMPARE(canvas.state.selection.selectedId, 12);
    }

    void handlesAndEmptyCanvasAreNotDragged()
    {
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        canvas.pressAt(200, 200);
        canvas.releaseAt(200, 200);
        canvas.pressAt(145, 145); // handle 1 is on top there
        QCOMPARE(canvas.state.selection.selectedId, 12);
        QVERIFY(canvas.handlesHidden());
        // No release follows the press, so the moves arrive with the button still down. Naming a
        // handle's id must not shift the handle, and -1, for no object, must not shift the
        // selected picture.
        canvas.manipulation.mouseMove(100, 100, 1);
        QCOMPARE(canvas.handles.handleRect(1).topLeft(), QPoint(142, 142));
        canvas.manipulation.mouseMove(100, 100, -1);
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(150, 150));
    }

    // Angles are whole degrees clockwise from straight up, with y growing downwards. bearing()
    // returns them signed, while the model holds them from 0 up to 359, so -90 is stored as 270
    // and -135 as 225.
    void bearing_data()
    {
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
        QTest::newRow("the centre itself") << QPoint(200, 200) << 0 << 0;
        // The exact angle is atan(3 / 100), about 1.72 degrees, which rounding would turn into 2.
        QTest::newRow("truncated, not rounded") << QPoint(203, 100) << 1 << 1;
        // About -1.72 degrees becomes -1 and is stored as 360 - 1 = 359; rounding down would give
        // -2 and 358.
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
        // The selection and mode are set by hand, so no press is needed. The picture's real centre
        // is (215, 215), so the expected angles come out only if the recorded centre is used.
        canvas.state.selection = {12, 200, 200};
        canvas.state.dragState.rotateMode = 1;
        canvas.manipulation.mouseMove(mouse.x(), mouse.y(), 0);
        QCOMPARE(canvas.model.itemAngle(12), stored);
    }

    void rotateHandleStartsRotateModeUntilTheNextPress()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);
        canvas.releaseAt(200, 200);
        const QPoint rotate = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        canvas.pressAt(rotate.x(), rotate.y());
        // Pressing the knob starts rotate mode but keeps picture 12 selected, so the moves that
        // follow still know what to turn.
        QCOMPARE(canvas.state.dragState.rotateMode, 1);
        QCOMPARE(canvas.state.selection.selectedId, 12);
        QVERIFY(canvas.handlesHidden());
        canvas.releaseAt(rotate.x(), rotate.y());
        const QList<QPoint> handles = canvas.handlePlaces();
        // Moves without a button turn the picture toward the mouse.
        canvas.manipulation.mouseMove(315, 215, 0);
        // From the centre (215, 215) the mouse is 100 px to the right and level, which is 90
        // degrees.
        QCOMPARE(canvas.model.itemAngle(12), 90);
        canvas.manipulation.mouseMove(300, 130, 0);
        // The mouse is 85 px right of the centre and 85 px above it, hence 45 degrees.
        QCOMPARE(canvas.model.itemAngle(12), 45);
        // A 130 px square turned by 45 degrees needs a box of 130 x 1.414, about 184. Half of that
        // is 92, so the box starts at 215 - 92 = 123 and the centre stays put.
        QCOMPARE(canvas.model.itemRect(12), QRect(123, 123, 184, 184));
        // The handles stay where they were while turning.
        QCOMPARE(canvas.handlePlaces(), handles);
        canvas.pressAt(5, 5);
        QCOMPARE(canvas.state.dragState.rotateMode, 2);
        canvas.manipulation.mouseMove(215, 300, 0);
        // (215, 300) lies straight below the centre and would give 180 if the picture were still
        // turning.
        QCOMPARE(canvas.model.itemAngle(12), 45);
    }

    void rotationAfterADragMeasuresFromTheRecordedCentre()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);           // centre recorded at (215, 215)
        canvas.manipulation.mouseMove(300, 200, 12);
        canvas.releaseAt(300, 200);         // picture now at (250, 150)
        canvas.state.dragState.rotateMode = 1;
        canvas.manipulation.mouseMove(215, 100, 0);
        // Straight above the recorded centre (215, 215) gives 0. The drag moved the picture's real
        // centre to (315, 215), and measuring from there would give a different angle.
        QCOMPARE(canvas.model.itemAngle(12), 0);
        canvas.manipulation.mouseMove(315, 215, 0);
        // This is the picture's real centre after the drag, where a bearing taken from it would be
        // 0; from the recorded one it is 90.
        QCOMPARE(canvas.model.itemAngle(12), 90);
    }

    // Away from the user adds 50 and toward takes off 100, whatever the notch count, and 0 counts
    // as toward. The ceiling is 5000. The floor of 100 holds only for steps toward: 0 goes up to
    // 50 but down to 100.
    void wheelSteps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("notches");
        QTest::addColumn<QList<int>>("zoomSizes");
        QTest::newRow("first notch away") << 0 << QList<int>{1} << QList<int>{50};
        QTest::newRow("then three more") << 0 << QList<int>{1, 1, 1, 1} << QList<int>{50, 100, 150, 200};
        QTest::newRow("first notch toward") << 0 << QList<int>{-1} << QList<int>{100};
        QTest::newRow("toward from 150") << 150 << QList<int>{-1} << QList<int>{100};
        QTest::newRow("toward from 100 stays") << 100 << QList<int>{-1, -3} << QList<int>{100, 100};
        QTest::newRow("a partial notch is toward") << 300 << QList<int>{0} << QList<int>{200};
        // The steps are unequal: 300 + 50 = 350, then 350 - 100 = 250.
        QTest::newRow("one step whatever the count") << 300 << QList<int>{5, -5} << QList<int>{350, 250};
        QTest::newRow("upper limit") << 4950 << QList<int>{1, 1, -1} << QList<int>{5000, 5000, 4900};
    }

    void wheelSteps()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, notches);
        QFETCH(QList<int>, zoomSizes);
        Canvas canvas;
        canvas.pressAt(200, 200);
        // Set after the press, so the row's start value is in force when the first notch arrives.
        canvas.state.zoomSize = start;
        QList<int> seen;
        for (const int n : std::as_const(notches)) {
            canvas.manipulation.wheel(n);
            // Both directions get the same zoom after each notch, which keeps the picture's
            // proportions.
            QCOMPARE(canvas.model.itemZoomH(12), canvas.state.zoomSize);
            QCOMPARE(canvas.model.itemZoomV(12), canvas.state.zoomSize);
            seen << canvas.state.zoomSize;
        }
        QCOMPARE(seen, zoomSizes);
    }

    // Zoom is in thousandths of the source size, so the 200 px picture at 325 is 65 px wide. Its
    // half truncates to 32, giving 215 - 32 = 183. At 1000 the corner is 215 - 100 = 115.
    void zoomKeepsTheCentre_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRect>("drawn");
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

    void wheelReLaysTheHandles()
    {
        Canvas canvas;
        canvas.pressAt(200, 200);
        canvas.state.zoomSize = 1050;
        canvas.manipulation.wheel(-1); // 950: 190 x 190 at (120, 120)
        // 1050 - 100 = 950 makes 200 px into 190, and 215 - 95 = 120 keeps the centre at 215.
        QCOMPARE(canvas.model.itemRect(12), QRect(120, 120, 190, 190));
        QCOMPARE(canvas.handlePlaces().first(), QPoint(112, 112));
        QCOMPARE(canvas.handlePlaces().at(5), QPoint(310, 310));
    }

    void wheelWithoutASelection()
    {
        Canvas canvas;
        canvas.manipulation.wheel(1);
        // The stored zoom size starts at 0 and steps to 50 even with nothing selected, but the
        // picture keeps its own 650.
        QCOMPARE(canvas.state.zoomSize, 50);
        QCOMPARE(canvas.model.itemZoomH(12), 650);
        // The handles are still laid out, round an empty rectangle at the origin, yet they stay
        // hidden.
        QCOMPARE(canvas.handlePlaces(), (QList<QPoint>{{-8, -8}, {0, -35}, {0, -8}, {-8, 0},
                                                  {0, 0}, {0, 0}, {-8, 0}, {0, 0}}));
        QCOMPARE(canvas.handles.layer(), 1);
        QVERIFY(canvas.handlesHidden());
    }

    void captionCanBeSelectedDraggedAndZoomed()
    {
        Canvas canvas;
        // The card lies over the captions and would take the press instead.
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        const QRect caption = canvas.model.itemRect(9);
        canvas.pressAt(caption.left() + 2, caption.top() + 2);
        QCOMPARE(canvas.state.selection.selectedId, 9);
        canvas.manipulation.mouseMove(caption.left() + 12, caption.top() - 298, 9);
        // The grab offset is (2, 2), so a move to (+12, -298) shifts the caption by (10, -300).
        QCOMPARE(canvas.model.itemRect(9).topLeft(), caption.topLeft() + QPoint(10, -300));
        canvas.releaseAt(caption.left() + 12, caption.top() - 298);
        QCOMPARE(canvas.handlePlaces().first(), caption.topLeft() + QPoint(2, -308));
        canvas.manipulation.wheel(-1);
        // The caption was drawn at 1000, yet one notch toward gives 100 and not 900: the step
        // starts from the stored zoom size, not from the item's own zoom.
        QCOMPARE(canvas.model.itemZoomH(9), 100);
        // A caption's width depends on the font, so only the shrinking is checked, not an exact
        // size.
        QVERIFY(canvas.model.itemWidth(9) < caption.width());
    }

    void anItemAboveTheHandlesLayerCoversTheRotateKnob()
    {
        Canvas canvas;
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        canvas.pressAt(200, 200);
        canvas.releaseAt(200, 200);
        canvas.model.setItemLayer(12, 1);
        // Laying the handles out again places them one layer above the object, 1 + 1 = 2.
        canvas.manipulation.layOutHandles(12);
        QCOMPARE(canvas.handles.layer(), 2);
        const QPoint knob = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        QCOMPARE(canvas.objectAt(knob), CanvasIds::kRotateHandle);
        // A picture on the handles' layer lies beneath them; one above it covers the knob.
        const int cover = canvas.placement.placeOwnPicture(TestPictures::filled(40, 40, Qt::green), knob);
        canvas.model.setItemLayer(cover, 2);
        QCOMPARE(canvas.objectAt(knob), CanvasIds::kRotateHandle);
        // On an equal layer the knob wins, so a picture has to be strictly above the handles, 3
        // against 2, to take the press.
        canvas.model.setItemLayer(cover, 3);
        QCOMPARE(canvas.objectAt(knob), cover);
    }
};

// Q_OBJECT sits in a class declared in a .cpp file, so the generated .moc has to be included after
// it, or the test slots would have no meta-object.
QTEST_MAIN(TestCanvasManipulation)
#include "test_canvas_manipulation.moc"
