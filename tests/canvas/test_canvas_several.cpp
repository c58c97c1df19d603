// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/aggregate_fields.h"
#include "canvas/canvas_fixture.h"
#include "canvas/canvas_hit.h"
#include "canvas/canvas_selection.h"

#include <QTest>

#include <cmath>

// Drives a canvas through presses, moves, releases and menu commands, and checks what happens when
// more than one item is selected. Two small fixtures set up known pictures; their helpers look up
// the hit under a point and pass it to the manipulation object in the order press, object press,
// move, object release. The tests then read the result back from the model, the handles, the
// selection and the undo history. Where an edit is made, they look for one history step, compare
// the items after an undo with a copy taken before, and give the expected positions as worked
// pixel values.
Q_DECLARE_METATYPE(CanvasHit)

namespace {

// Captions 9 and 10, pictures 12 (130 x 130 at (150, 150)) and 13 (the same
// size at (20, 20)), the notice card taken away so empty canvas is empty.
struct Canvas : CanvasFixture
{
    Canvas()
        : CanvasFixture(3)
    {
        model.removeItem(CanvasIds::kNoticeCard);
        // Picture 13 now covers 20 to 149 on both axes and 12 covers 150 to 279, so they meet at a
        // corner without overlapping. Their common bounds are a 260 pixel square centred on (150,
        // 150), and the expected numbers in the tests below rest on that.
        model.moveItem(13, 20, 20);
    }

    CanvasHit hitAt(QPoint at) const { return CanvasView::hitAt(model, handles, at); }
    // The hit is looked up before either call, so a change made by press() cannot alter what
    // objectPress() is given. It is also kept for the moves that follow.
    void pressAt(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        held = hitAt(at);
        manipulation.press(at.x(), at.y());
        manipulation.objectPress(held, modifiers);
    }
    // Passes on what was under the press, not what is under the pointer now, so a drag stays with
    // the item or handle it began on.
    void moveTo(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        manipulation.mouseMove(at.x(), at.y(), std::optional<CanvasHit>(held), modifiers);
    }
    // Looks up the hit afresh at the release point, so it can differ from the held one.
    void releaseAt(QPoint at) { manipulation.objectRelease(hitAt(at)); }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        pressAt(at, modifiers);
        releaseAt(at);
    }
    // Goes by way of the midpoint, so that a drag takes two moves and a test can tell one history
    // step for the gesture from one step for each move.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        pressAt(from, modifiers);
        moveTo((from + to) / 2, modifiers);
        moveTo(to, modifiers);
        releaseAt(to);
    }
    // 12 and 13 selected by Shift+click.
    void selectBoth()
    {
        click(model.itemRect(12).center());
        click(model.itemRect(13).center(), Qt::ShiftModifier);
    }
    QList<Composition::Item> items() const { return model.composition().items; }
    // Compares position by position, so a changed drawing order counts as a difference even when
    // the same items are there.
    static bool same(const QList<Composition::Item> &a, const QList<Composition::Item> &b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!AggregateFields::equal(a.at(i), b.at(i)))
                return false;
        return true;
    }
    // QRect::center() rounds down to whole pixels, starting from a right edge of x + width - 1:
    // for picture 12 it gives 214, where this gives 215.0.
    static QPointF centre(const QRect &rect) { return QPointF(rect.x() + rect.width() / 2.0, rect.y() + rect.height() / 2.0); }

    // Set by pressAt() and read by moveTo(), so a move has to come after the press it belongs to.
    CanvasHit held;
};


// Four pictures, 12 to 15, each 130 x 130 in a corner of its own (12 top
// left, 13 top right, 14 bottom left, 15 bottom right), for the layer steps.
struct Layers : CanvasFixture
{
    // The pictures cover 0 to 129 and 200 to 329 on each axis, so none hides another and a click
    // on a centre finds its picture whatever the layers are.
    Layers()
        : CanvasFixture(5)
    {
        model.removeItem(CanvasIds::kNoticeCard);
        model.moveItem(12, 0, 0);
        model.moveItem(13, 200, 0);
        model.moveItem(14, 0, 200);
        model.moveItem(15, 200, 200);
    }
    // Press and release on the same spot with no move between, so this is a click and not a drag.
    void click(int id, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint at = model.itemRect(id).center();
        const CanvasHit hit = CanvasView::hitAt(model, handles, at);
        manipulation.press(at.x(), at.y());
        manipulation.objectPress(hit, modifiers);
        manipulation.objectRelease(CanvasView::hitAt(model, handles, at));
    }
    // The pictures' ids in drawing order, bottom first.
    QList<int> order() const
    {
        QList<int> ids;
        // Reads the composition's own list, where position is the drawing order. Ids below 12 are
        // skipped, so the captions do not appear in the expected lists.
        for (const Composition::Item &item : model.composition().items)
            if (item.id >= 12)
                ids << item.id;
        return ids;
    }
    // Given by id and not by drawing order: the first entry is the layer of 12 wherever it is
    // drawn.
    QList<int> layers() const
    {
        QList<int> layers;
        for (int id = 12; id <= 15; ++id)
            layers << model.itemLayer(id);
        return layers;
    }
};

}  // namespace

class TestCanvasSeveral : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // 上移一层 and 下移一层 (PgUp, PgDn) take every selected item, a group's
    // members with it, one layer up or down as one step; the selected items
    // keep their order among themselves.
    void theLayerStepsMoveTheWholeSelection_data()
    {
        QTest::addColumn<QList<int>>("layers");  // of 12 to 15, given in that order
        QTest::addColumn<QList<int>>("group");   // grouped before the clicks
        QTest::addColumn<QList<int>>("clicks");  // the first plain, the rest with Shift
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("order");  // the pictures after, bottom first
        QTest::addColumn<QList<int>>("after");  // the layers of 12 to 15 after
        const QList<int> flat{5, 5, 5, 5};
        // The layers rise with the ids, so the starting order is 12, 13, 14, 15 here as well as in
        // the flat case.
        const QList<int> stairs{3, 4, 5, 5};
        // 12 and 14 go from layer 5 to 6 and so are drawn after 13 and 15, which stay on 5.
        QTest::newRow("two apart, up") << flat << QList<int>{} << QList<int>{12, 14} << int(Qt::Key_PageUp)
                                       << QList<int>{12, 14} << QList<int>{13, 15, 12, 14} << QList<int>{6, 5, 6, 5};
        // Clicked as 15 then 13, yet 13 stays below 15 on layer 4: the order kept is the drawing
        // order, not the order of the clicks.
        QTest::newRow("two apart, down") << flat << QList<int>{} << QList<int>{15, 13} << int(Qt::Key_PageDown)
                                         << QList<int>{13, 15} << QList<int>{13, 15, 12, 14} << QList<int>{5, 4, 5, 4};
        // 12 goes from 3 to 4, 13 from 4 to 5 and 15 from 5 to 6. Picture 14 stays on 5, and 13
        // arrives above it, which gives 12, 14, 13, 15.
        QTest::newRow("three on three layers, up")
            << stairs << QList<int>{} << QList<int>{12, 13, 15} << int(Qt::Key_PageUp) << QList<int>{12, 13, 15}
            << QList<int>{12, 14, 13, 15} << QList<int>{4, 5, 5, 6};
        // 13 goes from 4 to 3 and lands above 12, which is already there; 14 and 15 go from 5 to
        // 4. The layers change but the drawing order does not.
        QTest::newRow("three on two layers, down")
            << stairs << QList<int>{} << QList<int>{14, 13, 15} << int(Qt::Key_PageDown) << QList<int>{13, 14, 15}
            << QList<int>{12, 13, 14, 15} << QList<int>{3, 3, 4, 4};
        // Only 12 is clicked. 14 is selected and moved with it because the two were grouped.
        QTest::newRow("a group, up as one") << flat << QList<int>{12, 14} << QList<int>{12} << int(Qt::Key_PageUp)
                                            << QList<int>{12, 14} << QList<int>{13, 15, 12, 14}
                                            << QList<int>{6, 5, 6, 5};
        QTest::newRow("a group, down as one") << flat << QList<int>{13, 15} << QList<int>{15}
                                              << int(Qt::Key_PageDown) << QList<int>{13, 15}
                                              << QList<int>{13, 15, 12, 14} << QList<int>{5, 4, 5, 4};
        // The plain click on 12 brings in 13, and Shift adds 15. Only 14 stays on layer 5, so it
        // ends at the bottom.
        QTest::newRow("a group and one more, up")
            << flat << QList<int>{12, 13} << QList<int>{12, 15} << int(Qt::Key_PageUp) << QList<int>{12, 13, 15}
            << QList<int>{14, 12, 13, 15} << QList<int>{6, 6, 5, 6};
        QTest::newRow("one alone, up as ever") << flat << QList<int>{} << QList<int>{13} << int(Qt::Key_PageUp)
                                               << QList<int>{13} << QList<int>{12, 14, 15, 13}
                                               << QList<int>{5, 6, 5, 5};
    }

    void theLayerStepsMoveTheWholeSelection()
    {
        QFETCH(QList<int>, layers);
        QFETCH(QList<int>, group);
        QFETCH(QList<int>, clicks);
        QFETCH(int, key);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, order);
        QFETCH(QList<int>, after);
        Layers canvas;
        for (int i = 0; i < layers.size(); ++i)
            canvas.model.setItemLayer(12 + i, layers.at(i));
        // The expected orders are worked out from this start, so it is checked before anything is
        // moved.
        QCOMPARE(canvas.order(), QList<int>({12, 13, 14, 15}));
        // Grouping acts on the selection, so the members are selected first. The selection is then
        // emptied, so that only the clicks below decide what is selected.
        if (!group.isEmpty()) {
            canvas.manipulation.selectItems(group);
            canvas.commands.run(LayerMenuCommands::Group);
            canvas.manipulation.selectItems({});
        }
        for (int i = 0; i < clicks.size(); ++i)
            canvas.click(clicks.at(i), i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
        // The selection can be in the order of the clicks, such as 15 then 13, so a copy is sorted
        // before it is compared with the ascending list.
        QList<int> chosen = canvas.manipulation.selectedItems();
        std::sort(chosen.begin(), chosen.end());
        QCOMPARE(chosen, selected);

        const QList<Composition::Item> before = canvas.model.composition().items;
        const int steps = canvas.history.count();
        // Found by its key, as a key press would find it, so the test covers the key binding as
        // well as the command behind it.
        const CanvasActions::Action *action = canvas.commands.actions().forKey(key, Qt::NoModifier);
        QVERIFY(action != nullptr);
        QVERIFY(action->canAct());
        action->run();
        QCOMPARE(canvas.order(), order);
        QCOMPARE(canvas.layers(), after);
        // However many items moved, the history grows by one; otherwise a single undo could not
        // bring back the whole arrangement.
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.model.composition().items, before));
        canvas.history.redo();
        QCOMPARE(canvas.order(), order);
        QCOMPARE(canvas.layers(), after);
        // The selection stays selected for the next step.
        chosen = canvas.manipulation.selectedItems();
        std::sort(chosen.begin(), chosen.end());
        QCOMPARE(chosen, selected);
    }

    void aHitIsAnItemAHandleOrNothing_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<CanvasHit>("hit");
        QTest::newRow("inside picture 12") << QPoint(215, 215) << CanvasHit::onItem(12);
        QTest::newRow("inside picture 13") << QPoint(60, 60) << CanvasHit::onItem(13);
        QTest::newRow("empty canvas") << QPoint(330, 60) << CanvasHit::nothing();
        QTest::newRow("the knob above 12") << QPoint(227, 127) << CanvasHit::onHandle(CanvasHit::Rotate);
        QTest::newRow("the top-right mark") << QPoint(285, 147) << CanvasHit::onHandle(CanvasHit::TopRight);
        QTest::newRow("the bottom-right mark") << QPoint(285, 285) << CanvasHit::onHandle(CanvasHit::BottomRight);
        // The top-left mark's box starts 8 pixels out, at (142, 142). The point (150, 150) is the
        // picture's own first pixel and must still hit the picture.
        QTest::newRow("a mark's corner inside the item") << QPoint(150, 150) << CanvasHit::onItem(12);
    }
    void aHitIsAnItemAHandleOrNothing()
    {
        QFETCH(QPoint, at);
        QFETCH(CanvasHit, hit);
        Canvas canvas;
        // Selects 12 first, so that the handles lie round its rectangle, (150, 150) to (280, 280).
        // The handle points in the rows are measured from there.
        canvas.click(QPoint(215, 215));
        QCOMPARE(canvas.hitAt(at), hit);
        // A handle is never an item: pressing one selects no item of its number.
        if (hit.isHandle()) {
            QCOMPARE(hit.item(), 0);
            canvas.pressAt(at);
            QCOMPARE(canvas.manipulation.selectedItems(), QList<int>{12});
            canvas.releaseAt(at);
        }
    }

    // In the plain numbering 0 is nothing, 1 to 8 are handles and items start at 9. The rows take
    // both ends of the handle range and the first item number.
    void theOlderNumbersReadAsHits_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<CanvasHit>("hit");
        QTest::newRow("nothing") << 0 << CanvasHit::nothing();
        QTest::newRow("the first mark") << 1 << CanvasHit::onHandle(CanvasHit::TopLeft);
        QTest::newRow("the knob") << 2 << CanvasHit::onHandle(CanvasHit::Rotate);
        QTest::newRow("the last mark") << 8 << CanvasHit::onHandle(CanvasHit::Right);
        QTest::newRow("caption 1") << 9 << CanvasHit::onItem(9);
        QTest::newRow("a picture") << 12 << CanvasHit::onItem(12);
        QTest::newRow("held on nothing") << -1 << CanvasHit::nothing();
    }
    void theOlderNumbersReadAsHits()
    {
        QFETCH(int, number);
        QFETCH(CanvasHit, hit);
        QCOMPARE(CanvasHit::fromNumber(number), hit);
        // A negative number reads as nothing, and nothing is written back as 0, so -1 cannot make
        // the round trip.
        if (number >= 0)
            QCOMPARE(hit.number(), number);
    }

    void shiftClickAddsAnItemAndTakesItOut()
    {
        Canvas canvas;
        canvas.click(QPoint(215, 215));
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>{12});
        canvas.click(QPoint(60, 60), Qt::ShiftModifier);
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>({12, 13}));
        QVERIFY(canvas.handlesShown());
        // The handles lie round both.
        const QRect bounds(20, 20, 260, 260);
        // Both pictures together start at (20, 20), which puts this mark at (12, 12).
        QCOMPARE(canvas.handles.handleRect(CanvasHit::TopLeft).topLeft(), bounds.topLeft() - QPoint(8, 8));
        // Uses left plus width, 20 + 260 = 280, because QRect's right() and bottom() would give
        // 279.
        QCOMPARE(canvas.handles.handleRect(CanvasHit::BottomRight).topLeft(),
                 QPoint(bounds.left() + bounds.width(), bounds.top() + bounds.height()));
        // Shift+click on a selected item takes it out.
        canvas.click(QPoint(215, 215), Qt::ShiftModifier);
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>{13});
        QCOMPARE(canvas.handles.handleRect(CanvasHit::TopLeft).topLeft(), QPoint(12, 12));
        canvas.click(QPoint(60, 60), Qt::ShiftModifier);
        QVERIFY(canvas.manipulation.selectedItems().isEmpty());
        QVERIFY(canvas.handlesHidden());
        // Shift+click changes nothing in the composition.
        QCOMPARE(canvas.history.count(), 3);
    }

    void draggingSeveralMovesThemAllAsOneStep()
    {
        Canvas canvas;
        canvas.selectBoth();
        const QList<Composition::Item> before = canvas.items();
        const int steps = canvas.history.count();
        canvas.drag(QPoint(60, 60), QPoint(90, 100));
        // The pointer moves by (30, 40), so 13 goes from (20, 20) to (50, 60). Picture 12, which
        // was not under the pointer, goes from (150, 150) to (180, 190).
        QCOMPARE(canvas.model.itemRect(13).topLeft(), QPoint(50, 60));
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(180, 190));
        QCOMPARE(canvas.history.count(), steps + 1);
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>({12, 13}));
        const QList<Composition::Item> after = canvas.items();
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
        canvas.history.redo();
        QVERIFY(Canvas::same(canvas.items(), after));
    }

    void aClickOnOneOfSeveralKeepsThemAndAnotherSelectsIt()
    {
        Canvas canvas;
        canvas.selectBoth();
        // A plain press on a selected item has to leave the others selected, since the same press
        // may start a drag that moves them all.
        canvas.click(QPoint(60, 60));
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>({12, 13}));
        // A caption outside the selection: it alone, as ever.
        canvas.click(canvas.model.itemRect(9).center());
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>{9});
    }

    void aRubberBandSelectsWhatItTouches_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("over 13's corner") << QPoint(5, 5) << QPoint(30, 30) << false << QList<int>{13};
        // The x of the end point is smaller than that of the start, so the band's corners must be
        // put in order before it is compared with the items.
        QTest::newRow("dragged up and left") << QPoint(35, 5) << QPoint(5, 35) << false << QList<int>{13};
        QTest::newRow("over both") << QPoint(5, 5) << QPoint(160, 160) << false << QList<int>({12, 13});
        // The band covers 279 to 330 on both axes, and the last pixel of picture 12 is (279, 279).
        // Sharing that one corner is enough to select it.
        QTest::newRow("meets an edge only") << QPoint(330, 279) << QPoint(279, 330) << false << QList<int>{12};
        QTest::newRow("over nothing") << QPoint(300, 20) << QPoint(390, 100) << false << QList<int>();
        // The pointer moves 2 pixels each way, which still counts as a click on empty canvas, so
        // 12 is deselected.
        QTest::newRow("a click, no band") << QPoint(5, 5) << QPoint(7, 7) << false << QList<int>();
        QTest::newRow("with Shift, added to 12") << QPoint(5, 5) << QPoint(30, 30) << true << QList<int>({12, 13});
        // An empty band with Shift adds nothing and takes nothing away, whereas the same band
        // without Shift clears the selection.
        QTest::newRow("with Shift over nothing") << QPoint(300, 20) << QPoint(390, 100) << true << QList<int>{12};
    }
    void aRubberBandSelectsWhatItTouches()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, adding);
        QFETCH(QList<int>, selected);
        Canvas canvas;
        // Every row starts with 12 selected, so a row without 12 in its result also shows that a
        // plain band replaces the old selection.
        canvas.click(QPoint(215, 215));
        const Qt::KeyboardModifiers modifiers = adding ? Qt::ShiftModifier : Qt::NoModifier;
        canvas.pressAt(from, modifiers);
        canvas.moveTo(to, modifiers);
        // The band is shown while dragged, past a click's slop.
        const bool band = std::abs(to.x() - from.x()) > CanvasManipulation::kClickSlop;
        // Looking at x alone is enough for these rows: they move either 2 pixels on both axes or
        // at least 25 on both.
        QCOMPARE(canvas.handles.band(), band ? CanvasSelection::band(from, to) : QRect());
        canvas.releaseAt(to);
        QCOMPARE(canvas.handles.band(), QRect());
        if (!selected.isEmpty()) {
            QCOMPARE(canvas.manipulation.selectedItems(), selected);
            QVERIFY(canvas.handlesShown());
        } else {
            // As a click on empty canvas always did: the handles go.
            QVERIFY(canvas.handlesHidden());
        }
    }

    void escapeTakesTheBandAway()
    {
        Canvas canvas;
        canvas.pressAt(QPoint(5, 5));
        canvas.moveTo(QPoint(160, 160));
        QVERIFY(!canvas.handles.band().isEmpty());
        canvas.manipulation.escape();
        QCOMPARE(canvas.handles.band(), QRect());
        // The button was still down when Escape came. The release is over picture 12, inside the
        // dropped band, and must neither select it nor bring the handles back.
        canvas.releaseAt(QPoint(160, 160));
        QVERIFY(canvas.handlesHidden());
    }

    void theWheelZoomsSeveralAboutTheirCentre()
    {
        Canvas canvas;
        canvas.selectBoth();
        const QList<Composition::Item> before = canvas.items();
        // Taken before the wheel turns, because the bounds grow with the items. It is (150, 150)
        // here.
        const QPointF centre = Canvas::centre(CanvasSelection::bounds(canvas.model, {12, 13}));
        const int steps = canvas.history.count();
        canvas.manipulation.wheel(1);
        QCOMPARE(canvas.history.count(), steps + 1);
        for (const int id : {12, 13}) {
            QCOMPARE(canvas.model.itemZoomH(id), 715);  // 650 x 1.1
            QCOMPARE(canvas.model.itemZoomV(id), 715);
        }
        const QPointF now = Canvas::centre(CanvasSelection::bounds(canvas.model, {12, 13}));
        // Items lie on whole pixels, so rounding may shift the centre a little; one pixel either
        // way is accepted.
        QVERIFY2(std::abs(now.x() - centre.x()) <= 1 && std::abs(now.y() - centre.y()) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(now.x()).arg(now.y())));
        // The two keep their places relative to each other, grown by the factor.
        const QPointF apart = Canvas::centre(canvas.model.itemRect(12)) - Canvas::centre(canvas.model.itemRect(13));
        // The centres were 215 - 85 = 130 apart on each axis, and 130 x 1.1 = 143. Scaling each
        // picture about its own centre would have left them at 130.
        QVERIFY(std::abs(apart.x() - 143) <= 1 && std::abs(apart.y() - 143) <= 1);
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
    }

    void theKnobTurnsSeveralAboutTheirCentre()
    {
        Canvas canvas;
        canvas.selectBoth();
        const QList<Composition::Item> before = canvas.items();
        const int steps = canvas.history.count();
        const QPoint knob = canvas.handles.handleRect(CanvasHit::Rotate).center();
        QCOMPARE(canvas.hitAt(knob), CanvasHit::onHandle(CanvasHit::Rotate));
        // Dragged round to the right of the centre (150, 150): a quarter turn.
        canvas.pressAt(knob);
        // A point on the way round, up and to the right of the centre. The turn is then finished
        // at (300, 150), level with the centre.
        canvas.moveTo(QPoint(250, 60));
        canvas.moveTo(QPoint(300, 150));
        canvas.releaseAt(QPoint(300, 150));
        QCOMPARE(canvas.history.count(), steps + 1);
        QCOMPARE(canvas.model.itemAngle(12), 90);
        QCOMPARE(canvas.model.itemAngle(13), 90);
        // 13's centre (85, 85) goes round (150, 150) to (215, 85); 12's to (85, 215).
        QCOMPARE(canvas.model.itemRect(13).center(), QRect(150, 20, 130, 130).center());
        // With y pointing down, a clockwise quarter turn takes an offset (x, y) from the centre to
        // (-y, x). For 12, (65, 65) becomes (-65, 65), which gives (85, 215). The rectangles'
        // sizes do not matter here, as only centres are compared.
        QCOMPARE(canvas.model.itemRect(12).center(), QRect(20, 150, 130, 130).center());
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
    }

    void aCornerResizesSeveralAndEscapePutsThemBack()
    {
        Canvas canvas;
        canvas.selectBoth();
        const QList<Composition::Item> before = canvas.items();
        const int steps = canvas.history.count();
        // The bottom-right mark, dragged from the bounds' corner (280, 280) to (540, 540): twice the size.
        const QPoint mark = canvas.handles.handleRect(CanvasHit::BottomRight).center();
        QCOMPARE(canvas.hitAt(mark), CanvasHit::onHandle(CanvasHit::BottomRight));
        canvas.pressAt(mark);
        // The drag is measured from where the mark was taken hold of, so moving by 260 takes the
        // 260 pixel bounds to 520 and the zoom from 650 to 1300.
        canvas.moveTo(mark + QPoint(260, 260));
        for (const int id : {12, 13})
            QCOMPARE(canvas.model.itemZoomH(id), 1300);
        QCOMPARE(canvas.model.itemRect(13).topLeft(), QPoint(20, 20));  // the opposite corner stays
        canvas.manipulation.escape();
        QVERIFY(Canvas::same(canvas.items(), before));
        // The gesture ended with Escape, so the late release must not record a step.
        canvas.releaseAt(mark);
        QCOMPARE(canvas.history.count(), steps);

        // Selects both again, so the second drag does not depend on what Escape leaves selected.
        // The mark's position still holds, because the items are back where they were.
        canvas.manipulation.selectItems({12, 13});
        canvas.pressAt(mark);
        canvas.moveTo(mark + QPoint(130, 130));
        canvas.releaseAt(mark + QPoint(130, 130));
        QCOMPARE(canvas.history.count(), steps + 1);
        // The bounds grow from 260 to 390, which is the factor 1.5.
        QCOMPARE(canvas.model.itemZoomH(12), 975);  // 650 x 1.5
        QCOMPARE(CanvasSelection::bounds(canvas.model, {12, 13}).topLeft(), QPoint(20, 20));
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
    }

    void anArrowNudgesSeveralAsOneStep()
    {
        Canvas canvas;
        canvas.selectBoth();
        const QList<Composition::Item> before = canvas.items();
        const int steps = canvas.history.count();
        // Both get the same offset of 5 right and 3 up, so 13 goes to (25, 17) and 12 to (155,
        // 147).
        canvas.manipulation.nudge(5, -3);
        QCOMPARE(canvas.model.itemRect(13).topLeft(), QPoint(25, 17));
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(155, 147));
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
    }

    void aFlipMirrorsSeveralAsAWhole()
    {
        Canvas canvas;
        canvas.selectBoth();
        const QList<Composition::Item> before = canvas.items();
        canvas.commands.run(LayerMenuCommands::FlipHorizontal);
        QVERIFY(canvas.model.itemFlippedH(12));
        QVERIFY(canvas.model.itemFlippedH(13));
        QVERIFY(!canvas.model.itemFlippedV(12));
        // Mirrored about x = 150: 13 goes right, 12 left, their heights as they were.
        QCOMPARE(canvas.model.itemRect(13).topLeft(), QPoint(150, 20));
        // A left edge x becomes 300 - x - 130, so 150 turns into 20 and 20 into 150. Flipping each
        // picture in place would set the flags but leave the positions alone.
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(20, 150));
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
    }

    void deletingSeveralKeepsTheCaptions()
    {
        Canvas canvas;
        canvas.selectBoth();
        canvas.click(canvas.model.itemRect(9).center(), Qt::ShiftModifier);
        // The selection keeps the order of the clicks, so caption 9 comes last although its id is
        // the lowest.
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>({12, 13, 9}));
        const QList<Composition::Item> before = canvas.items();
        const int steps = canvas.history.count();
        // One selected item that can be deleted is enough for the command to act; the caption is
        // then passed over.
        QVERIFY(canvas.commands.actions().named(QStringLiteral("delete"))->canAct());
        canvas.commands.run(LayerMenuCommands::Delete);
        QVERIFY(!canvas.model.contains(12));
        QVERIFY(!canvas.model.contains(13));
        QVERIFY(canvas.model.contains(9));
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));

        // The two captions alone: 删除 and 复制一份 cannot act.
        Canvas captions;
        captions.click(captions.model.itemRect(9).center());
        captions.click(captions.model.itemRect(10).center(), Qt::ShiftModifier);
        QCOMPARE(captions.manipulation.selectedItems(), QList<int>({9, 10}));
        QVERIFY(!captions.commands.actions().named(QStringLiteral("delete"))->canAct());
        QVERIFY(!captions.commands.actions().named(QStringLiteral("duplicate"))->canAct());
        const QList<Composition::Item> kept = captions.items();
        // Run in spite of canAct() being false, to show that the command itself leaves captions
        // alone and does not rely on its callers to ask first.
        captions.commands.run(LayerMenuCommands::Delete);
        QVERIFY(Canvas::same(captions.items(), kept));
    }

    void duplicatingSeveralCopiesThePictures()
    {
        Canvas canvas;
        canvas.selectBoth();
        canvas.click(canvas.model.itemRect(9).center(), Qt::ShiftModifier);
        const QList<Composition::Item> before = canvas.items();
        const int steps = canvas.history.count();
        canvas.commands.run(LayerMenuCommands::Duplicate);
        QCOMPARE(canvas.history.count(), steps + 1);
        QCOMPARE(canvas.model.itemCount(), before.size() + 2);  // no copy of the caption
        const QList<int> copies = canvas.manipulation.selectedItems();
        // The copies become the selection in place of the originals and the caption, so a
        // following drag would move the copies.
        QCOMPARE(copies, QList<int>({14, 15}));
        // In drawing order: 14 is 12's copy, 15 13's, both on top.
        QCOMPARE(canvas.model.itemRect(14).topLeft(), canvas.model.itemRect(12).topLeft() + QPoint(20, 20));
        QCOMPARE(canvas.model.itemRect(15).topLeft(), canvas.model.itemRect(13).topLeft() + QPoint(20, 20));
        // The last two entries of the drawing order are the topmost items. The copies lie there in
        // the same order as their originals.
        QCOMPARE(canvas.model.drawingOrder().mid(canvas.model.itemCount() - 2), QList<int>({14, 15}));
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
    }

    void aMotionGoesToEverySelectedItem()
    {
        Canvas canvas;
        canvas.selectBoth();
        const QList<Composition::Item> before = canvas.items();
        const int steps = canvas.history.count();
        canvas.commands.runMotion(LayerMenuCommands::Bounce);
        QCOMPARE(canvas.history.count(), steps + 1);
        // The motion is set on each item by itself, so both are checked; one step in the history
        // still covers the two.
        for (const int id : {12, 13})
            QCOMPARE(canvas.model.itemMotion(id).kind, Composition::Motion::Kind::Bounce);
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
    }

    void anUndoLeavesTheSelectionOnWhatIsThere()
    {
        Canvas canvas;
        canvas.selectBoth();
        canvas.commands.run(LayerMenuCommands::Duplicate);
        canvas.history.undo();
        // The copies are gone: nothing of them stays selected.
        QVERIFY(canvas.manipulation.selectedItems().isEmpty() || canvas.manipulation.selectedItems().size() == 1);
        // Undo removes 14 and 15, which were the selection. What is selected instead is left open
        // above, but an id that is no longer in the model must not remain.
        QVERIFY(!canvas.manipulation.selectedItems().contains(14));
        QVERIFY(!canvas.manipulation.selectedItems().contains(15));
    }
};

// QTEST_MAIN supplies the main function with an application object. The moc output is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCanvasSeveral)
#include "test_canvas_several.moc"
