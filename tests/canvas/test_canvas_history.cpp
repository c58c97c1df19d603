// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/aggregate_fields.h"
#include "canvas/canvas_fixture.h"
#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "canvas/layer_menu_commands.h"
#include "canvas/canvas_handles.h"
#include "document/composition_model.h"
#include "kit/popup_menu.h"
#include "support/test_pictures.h"

#include <QTest>

using TestPictures::filledPng;

namespace {

// A set-up canvas with the notice card (11) and pictures 12 and 13 (both drawn
// 130 x 130 at (150, 150), 13 on top), on a clock the test moves by hand.
struct Canvas : CanvasFixture
{
    // The clock and the callback both hold this Canvas by its address, so it must stay where it
    // was built. The three picks make 11, 12 and 13, in that order.
    Canvas()
    {
        history.setClock([this] { return now; });
        history.setOnApplied([this] { manipulation.followSelection(); });
        for (int i = 0; i < 3; ++i)
            bodyPick(1);
    }
    // Picks body picture `item` (1-based) of the two below, as the pickers hand it over.
    void bodyPick(int item) { placement.bodyPick(bodyPictures.at(item - 1)); }
    // The id is passed straight to the manipulation without a hit test, so item 12 can be dragged
    // though 13 covers it. The moves go half way and then the whole way, (20, -15) and then (40,
    // -30) for a drag by (40, -30), and together must still make one step.
    void drag(int id, QPoint by)
    {
        const QPoint at = model.itemRect(id).topLeft() + QPoint(5, 5);
        manipulation.press(at.x(), at.y());
        manipulation.objectPress(id);
        manipulation.mouseMove(at.x() + by.x() / 2, at.y() + by.y() / 2, id);
        manipulation.mouseMove(at.x() + by.x(), at.y() + by.y(), id);
        manipulation.objectRelease(id);
    }
    // Everything a step may change: the drawing order of the user's objects and
    // each one's place, layer, zoom, angle and flip.
    QString picture() const
    {
        QString text;
        for (const int id : model.drawingOrder()) {
            // Ids up to kLastUnselectable are not the user's objects, so their places in the order
            // must not show as a difference.
            if (id <= CanvasIds::kLastUnselectable)
                continue;
            const QRect r = model.itemRect(id);
            // Each arg fills the lowest marker still open, so the calls must keep the order of the
            // numbers. %10 and %11 are markers ten and eleven, not %1 with a digit after it. An
            // item mirrored only left to right ends in "H-".
            text += QStringLiteral("%1: %2,%3 %4x%5 layer %6 zoom %7/%8 angle %9 flip %10%11\n")
                        .arg(id)
                        .arg(r.x())
                        .arg(r.y())
                        .arg(r.width())
                        .arg(r.height())
                        .arg(model.itemLayer(id))
                        .arg(model.itemZoomH(id))
                        .arg(model.itemZoomV(id))
                        .arg(model.itemAngle(id))
                        .arg(model.itemFlippedH(id) ? QLatin1Char('H') : QLatin1Char('-'))
                        .arg(model.itemFlippedV(id) ? QLatin1Char('V') : QLatin1Char('-'));
        }
        return text;
    }

    // bodyPick counts from 1, so bodyPick(2) takes the 100 x 60 green one.
    QList<QByteArray> bodyPictures{filledPng(200, 200, Qt::red), filledPng(100, 60, Qt::green)};
    // Milliseconds. Time passes only when a test adds to it, so whether two steps merge does not
    // depend on how fast the test runs.
    qint64 now = 0;
};

// The rows carry these as int, and the test casts back to the enum; the enum's type then picks
// which of the two run functions is called.
enum Operation { Place, Drag, Rotate, Zoom, Nudge, Raise, Lower, Delete, DeleteAll, FlipH, FlipV, Duplicate };

// The caller selects item 12 first: turning, zooming, nudging, layering, flipping, deleting and
// duplicating work on the selection, while the drag names its item.
void run(Canvas &canvas, Operation operation)
{
    switch (operation) {
    case Place:
        canvas.bodyPick(2);
        break;
    case Drag:
        canvas.drag(12, QPoint(40, -30));
        break;
    case Rotate: {
        // Press the rotate handle, move right of the centre, end with a press elsewhere.
        const QPoint handle = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        // Releasing the handle does not end the turning: the moves that follow, with no button
        // held, go on turning the item. The last press, away from it, ends the session, so that
        // the whole turn can be counted as one step.
        canvas.manipulation.press(handle.x(), handle.y());
        canvas.manipulation.objectPress(CanvasIds::kRotateHandle);
        canvas.manipulation.objectRelease(CanvasIds::kRotateHandle);
        canvas.manipulation.mouseMove(300, 215, 0);
        canvas.manipulation.mouseMove(330, 260, 0);
        canvas.manipulation.press(390, 390);
        canvas.manipulation.objectPress(0);
        break;
    }
    case Zoom:
        canvas.manipulation.wheel(1);
        break;
    case Nudge:
        canvas.manipulation.nudge(10, 0);
        break;
    case Raise:
        canvas.commands.run(LayerMenuCommands::Raise);
        break;
    case Lower:
        canvas.commands.run(LayerMenuCommands::Lower);
        break;
    case Delete:
        canvas.commands.run(LayerMenuCommands::Delete);
        break;
    case DeleteAll:
        canvas.commands.run(LayerMenuCommands::DeleteAll);
        break;
    case FlipH:
        canvas.commands.run(LayerMenuCommands::FlipHorizontal);
        break;
    case FlipV:
        canvas.commands.run(LayerMenuCommands::FlipVertical);
        break;
    case Duplicate:
        canvas.commands.run(LayerMenuCommands::Duplicate);
        break;
    }
}

// Operations whose steps are checked item by item, every field included.
enum WholeOperation {
    WholeDrag,
    WholeRotate,
    WholeZoom,
    WholeResize,
    WholeFlip,
    WholeRaise,
    WholeDelete,
    WholeDeleteAll,
    WholeDuplicate,
    WholePaste,
    WholeMotion,
    WholeCaptionDrag,
};

// Shared operations are handed to the other run function; the resize, paste, motion and caption
// drag are played here.
void run(Canvas &canvas, WholeOperation operation)
{
    switch (operation) {
    case WholeDrag:
        run(canvas, Drag);
        break;
    case WholeRotate:
        run(canvas, Rotate);
        break;
    case WholeZoom:
        run(canvas, Zoom);
        break;
    case WholeResize: {
        // The bottom-right mark dragged out by 40 x 10.
        const QPoint at = canvas.handles.handleRect(6).center();
        const int mark = canvas.objectAt(at);  // before the press hides the handles
        canvas.manipulation.press(at.x(), at.y());
        canvas.manipulation.objectPress(mark);
        // The mark goes out in two moves, half of (40, 10) and then all of it, and the release
        // closes them into one step.
        canvas.manipulation.mouseMove(at.x() + 20, at.y() + 5, 6);
        canvas.manipulation.mouseMove(at.x() + 40, at.y() + 10, 6);
        canvas.manipulation.objectRelease(mark);
        break;
    }
    case WholeFlip:
        run(canvas, FlipH);
        break;
    case WholeRaise:
        run(canvas, Lower);
        break;
    case WholeDelete:
        run(canvas, Delete);
        break;
    case WholeDeleteAll:
        run(canvas, DeleteAll);
        break;
    case WholeDuplicate:
        run(canvas, Duplicate);
        break;
    case WholePaste: {
        QImage picture(90, 40, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::blue);
        // The image and the PNG bytes show the same 90 x 40 blue picture, so the two forms handed
        // over agree with each other.
        canvas.placement.placeOwnPicture(picture, QPoint(100, 120), filledPng(90, 40, Qt::blue),
                                         QStringLiteral("/tmp/own.png"));
        break;
    }
    case WholeMotion:
        canvas.commands.runMotion(LayerMenuCommands::Bounce);
        break;
    case WholeCaptionDrag:
        canvas.drag(CanvasIds::kFirstCaption, QPoint(-60, -90));
        break;
    }
}

// The first difference between two lists of items, field by field; empty when
// they are the same in every field.
QString difference(const QList<Composition::Item> &a, const QList<Composition::Item> &b)
{
    // A differing count is reported at once, which also keeps a.at(i) and b.at(i) in range below.
    if (a.size() != b.size())
        return QStringLiteral("%1 items, not %2").arg(a.size()).arg(b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AggregateFields::equal(a.at(i), b.at(i)))
            continue;
        int field = 0;
        int first = -1;
        // forEach takes a writable item first; the copy serves for it, so the two lists stay as
        // they are. The callback ignores that argument.
        Composition::Item scratch = a.at(i);
        // The callback runs once per field, so the count goes on after a difference is found, and
        // first keeps the earliest, counted from 0. With fields 3 and 5 differing it ends as 3.
        AggregateFields::forEach(scratch, a.at(i), b.at(i), [&](auto &, const auto &x, const auto &y) {
            if (first < 0 && !(x == y))
                first = field;
            ++field;
        });
        // Both ids are named because the same items in another order differ here too. The report
        // stops at the first such item.
        return QStringLiteral("item %1 (id %2 against %3): field %4 differs").arg(i).arg(a.at(i).id).arg(b.at(i).id).arg(first);
    }
    return QString();
}

} // namespace

// The tests compare the canvas in two ways: picture() gives a readable text of place, layer, zoom,
// angle and flip, and difference() covers every field. Each test builds its own Canvas, so ids and
// the clock start afresh.
class TestCanvasHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyOperationIsOneStepThatUndoesAndRedoes_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("placement") << int(Place);
        QTest::newRow("drag") << int(Drag);
        QTest::newRow("rotate-mode session") << int(Rotate);
        QTest::newRow("zoom step") << int(Zoom);
        QTest::newRow("nudge") << int(Nudge);
        QTest::newRow("raise") << int(Raise);
        QTest::newRow("lower") << int(Lower);
        QTest::newRow("delete") << int(Delete);
        QTest::newRow("delete all") << int(DeleteAll);
        QTest::newRow("flip horizontally") << int(FlipH);
        QTest::newRow("flip vertically") << int(FlipV);
        QTest::newRow("duplicate") << int(Duplicate);
    }

    void everyOperationIsOneStepThatUndoesAndRedoes()
    {
        QFETCH(int, operation);
        Canvas canvas;
        canvas.select(12);
        canvas.manipulation.wheel(-1); // a zoom different from the prototype's, on the selection
        // The pause keeps the zoom row apart from the wheel step just made; within a second the
        // two would merge and the count would not rise.
        canvas.now += 5000;
        canvas.select(12);
        const int steps = canvas.history.count();
        const QString before = canvas.picture();

        run(canvas, static_cast<Operation>(operation));
        const QString after = canvas.picture();
        // Without a visible change, the undo checks below would pass while proving nothing.
        QVERIFY2(after != before, qPrintable(after));
        QCOMPARE(canvas.history.count(), steps + 1);

        canvas.history.undo();
        QCOMPARE(canvas.picture(), before);
        canvas.history.redo();
        QCOMPARE(canvas.picture(), after);
        // The second undo shows that a redone step can be taken back again.
        canvas.history.undo();
        QCOMPARE(canvas.picture(), before);
    }

    void everyOperationUndoesAndRedoesToTheExactItems_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("move") << int(WholeDrag);
        QTest::newRow("turn") << int(WholeRotate);
        QTest::newRow("zoom") << int(WholeZoom);
        QTest::newRow("resize") << int(WholeResize);
        QTest::newRow("flip") << int(WholeFlip);
        QTest::newRow("layer") << int(WholeRaise);
        QTest::newRow("delete") << int(WholeDelete);
        QTest::newRow("delete all") << int(WholeDeleteAll);
        QTest::newRow("duplicate") << int(WholeDuplicate);
        QTest::newRow("paste") << int(WholePaste);
        QTest::newRow("motion") << int(WholeMotion);
        QTest::newRow("caption move") << int(WholeCaptionDrag);
    }

    // Undo and redo give back the items exactly, every field of every item
    // (words, bytes, source, motion and all) and the drawing order.
    void everyOperationUndoesAndRedoesToTheExactItems()
    {
        QFETCH(int, operation);
        Canvas canvas;
        canvas.select(12);
        canvas.manipulation.wheel(-1);
        // The shake gives item 12 a motion to lose, so undo must bring it back after a delete, and
        // after the bounce that the motion row puts in its place.
        canvas.commands.runMotion(LayerMenuCommands::Shake);
        canvas.now += 5000;
        canvas.select(12);
        const int steps = canvas.history.count();
        // A copy, not a reference: the model's own list goes on changing.
        const QList<Composition::Item> before = canvas.model.composition().items;

        run(canvas, static_cast<WholeOperation>(operation));
        const QList<Composition::Item> after = canvas.model.composition().items;
        QVERIFY(!difference(before, after).isEmpty());
        QCOMPARE(canvas.history.count(), steps + 1);

        canvas.history.undo();
        // An empty text means no difference; comparing with it rather than testing for it puts the
        // differing item and field in the failure message.
        QCOMPARE(difference(canvas.model.composition().items, before), QString());
        canvas.history.redo();
        QCOMPARE(difference(canvas.model.composition().items, after), QString());
        canvas.history.undo();
        QCOMPARE(difference(canvas.model.composition().items, before), QString());
    }

    // A step made of fields no operation of the canvas changes (the picture,
    // its bytes and source, a caption's colour) is undone and redone like any
    // other: the command takes whatever fields differ.
    void undoTakesBackAnyFieldOfAnItem()
    {
        Canvas canvas;
        // Both items are copied out, because putItem below changes what the model holds under
        // these ids.
        const Composition::Item picture = *canvas.model.item(12);
        const Composition::Item caption = *canvas.model.item(CanvasIds::kSecondCaption);
        // Taken before the changes. record() is given only this side, so the other side has to
        // come from the model as it stands when it is called.
        const CanvasCommand::Side before = canvas.history.capture({12, CanvasIds::kSecondCaption});

        Composition::Item otherPicture = picture;
        otherPicture.bytes = filledPng(60, 30, Qt::black);
        otherPicture.source = QStringLiteral("/tmp/other.png");
        otherPicture.picture = ItemPicture(Composition::decodePicture(otherPicture.bytes));
        Composition::Item otherCaption = caption;
        otherCaption.colour = Qt::darkGreen;
        otherCaption.outline = Composition::Outline{Qt::yellow, 2};
        canvas.model.putItem(otherPicture, 0);
        canvas.model.putItem(otherCaption, 0);
        const QList<Composition::Item> changed = canvas.model.composition().items;
        // The step is labelled a flip although nothing was flipped: what it undoes comes from the
        // fields that differ. Recording it leaves the canvas as it already was.
        canvas.history.record(CanvasCommand::Flip, before);
        QCOMPARE(difference(canvas.model.composition().items, changed), QString());
        // At 650 per mille, 60 x 30 gives 39 x 19.5, and QSize rounds the height to 20.
        QCOMPARE(canvas.model.itemRect(12).size(), QSize(60, 30) * 0.65);

        canvas.history.undo();
        QVERIFY(AggregateFields::equal(*canvas.model.item(12), picture));
        QVERIFY(AggregateFields::equal(*canvas.model.item(CanvasIds::kSecondCaption), caption));
        QCOMPARE(canvas.model.itemRect(12).size(), QSize(130, 130));
        canvas.history.redo();
        QCOMPARE(difference(canvas.model.composition().items, changed), QString());
    }

    // The command makes its operation when pushed: a step built by hand and
    // pushed changes the composition, with nothing done to it beforehand.
    void aStepMakesItsOperationWhenPushed()
    {
        Canvas canvas;
        const CanvasCommand::Side before = canvas.history.capture(12);
        // Only this side is edited, so left and motion are the only fields in which the two sides
        // differ.
        CanvasCommand::Side after = before;
        after.records.first().state->left = 20;
        after.records.first().state->motion = {Composition::Motion::Kind::Spin, Composition::Motion::kFastMs};
        // A bare stack, apart from the history; pushing makes it own the command and calls redo()
        // once, which is what moves the item. Declared after the canvas, it is destroyed first,
        // while the model the command uses still lives.
        QUndoStack stack;
        stack.push(new CanvasCommand(CanvasCommand::Drag, canvas.model, before, after, 0, {}));
        QCOMPARE(canvas.model.item(12)->left, 20);
        QCOMPARE(canvas.model.itemMotion(12).kind, Composition::Motion::Kind::Spin);
        stack.undo();
        QVERIFY(AggregateFields::equal(*canvas.model.item(12), *before.records.first().state));
    }

    void undoingADeleteBringsTheSameObjectBack_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("删除") << false;
        QTest::newRow("全部删除") << true;
    }

    void undoingADeleteBringsTheSameObjectBack()
    {
        QFETCH(bool, all);
        Canvas canvas;
        canvas.bodyPick(2); // 14, on top
        // 12: zoomed, turned, flipped and raised above 13 and 14, between them in layers.
        canvas.model.setItemZoom(12, 800, 800);
        // These calls change the model without making steps, so the one undo below takes back the
        // deletion alone.
        canvas.model.setItemAngle(12, 30);
        canvas.model.setItemFlip(12, true, true);
        canvas.model.setItemLayer(12, 1);
        canvas.model.setItemLayer(14, 2);
        canvas.select(13);
        canvas.select(12); // handles now lie above 12
        const QList<int> order = canvas.model.drawingOrder();
        const QString before = canvas.picture();

        canvas.commands.run(all ? LayerMenuCommands::DeleteAll : LayerMenuCommands::Delete);
        QVERIFY(!canvas.model.contains(12));
        canvas.select(CanvasIds::kFirstCaption); // the handles move to another layer meanwhile
        canvas.history.undo();

        QCOMPARE(canvas.picture(), before);
        QVERIFY(canvas.model.contains(12));
        QCOMPARE(canvas.model.itemAngle(12), 30);
        QVERIFY(canvas.model.itemFlippedH(12));
        QCOMPARE(canvas.model.itemLayer(12), 1);
        // The two orders are compared without the ids that are not the user's, since the selection
        // has moved in between.
        QList<int> userOrder;
        QList<int> expectedOrder;
        for (const int id : canvas.model.drawingOrder())
            if (id > CanvasIds::kLastUnselectable)
                userOrder << id;
        for (const int id : order)
            if (id > CanvasIds::kLastUnselectable)
                expectedOrder << id;
        QCOMPARE(userOrder, expectedOrder);
        // Captions 9 and 10 and pictures 11 to 14 make six.
        QCOMPARE(canvas.model.itemCount(), 6);
        // The restored picture draws and is hit like before.
        QCOMPARE(canvas.model.itemAt(canvas.model.itemRect(12).center()), 12);
    }

    void idsAreNeverHandedOutTwice()
    {
        Canvas canvas;
        QCOMPARE(canvas.state.placedCount, 3);
        canvas.bodyPick(1); // 14
        QVERIFY(canvas.model.contains(14));
        canvas.history.undo();
        QVERIFY(!canvas.model.contains(14));
        // Undoing takes nothing back from the counters.
        QCOMPARE(canvas.state.placedCount, 4);
        canvas.bodyPick(1);
        QVERIFY(!canvas.model.contains(14));
        // Number 14 was used by the undone placement and is not issued again, so the next pick
        // becomes 15.
        QVERIFY(canvas.model.contains(15));
        QCOMPARE(canvas.state.placedCount, 5);
        QCOMPARE(canvas.model.lastIssuedId(), 15);
        // The new pick drops the undone one from the history, so 14 cannot come back beside 15.
        QVERIFY(!canvas.history.canRedo());
    }

    void duplicateIsAPlacementThatDeleteAllReaches()
    {
        Canvas canvas;
        canvas.select(12);
        canvas.model.setItemAngle(12, 90);
        canvas.model.setItemFlip(12, false, true);
        canvas.commands.run(LayerMenuCommands::Duplicate);
        QVERIFY(canvas.model.contains(14));
        QCOMPARE(canvas.state.selection.selectedId, 14);
        QCOMPARE(canvas.state.placedCount, 4);
        // Item 12 sits at (150, 150), so its copy starts at (170, 170).
        QCOMPARE(canvas.model.itemRect(14).topLeft(), canvas.model.itemRect(12).topLeft() + QPoint(20, 20));
        QCOMPARE(canvas.model.itemAngle(14), 90);
        QVERIFY(canvas.model.itemFlippedV(14));
        QCOMPARE(canvas.model.itemZoomH(14), canvas.model.itemZoomH(12));
        // Drawn above every other picture, under its own handles.
        QList<int> pictures;
        for (const int id : canvas.model.drawingOrder())
            if (id > CanvasIds::kLastUnselectable)
                pictures << id;
        QCOMPARE(pictures.last(), 14);
        // Many duplicates after many deletions are still reached by 全部删除.
        for (int i = 0; i < 6; ++i)
            canvas.commands.run(LayerMenuCommands::Duplicate);
        // The copies are 14 to 20; with 11 to 16 deleted, 17 to 20 remain for the last command,
        // and only the two captions outlive it.
        for (const int id : {11, 12, 13, 14, 15, 16}) {
            canvas.select(id);
            canvas.commands.run(LayerMenuCommands::Delete);
        }
        canvas.commands.run(LayerMenuCommands::DeleteAll);
        QCOMPARE(canvas.model.itemCount(), 2);
    }

    void zoomStepsAndNudgesMergeWithinASecond_data()
    {
        QTest::addColumn<bool>("zoom");
        QTest::newRow("zoom steps") << true;
        QTest::newRow("nudges") << false;
    }

    void zoomStepsAndNudgesMergeWithinASecond()
    {
        QFETCH(bool, zoom);
        Canvas canvas;
        canvas.select(12);
        const int steps = canvas.history.count();
        const QString before = canvas.picture();
        const auto step = [&] {
            if (zoom)
                canvas.manipulation.wheel(1);
            else
                canvas.manipulation.nudge(0, 1);
        };
        // Three steps 0.5 s apart merge; one 1.5 s later starts a new step.
        step();
        // The third step comes a full 1000 ms after the first and still joins it.
        canvas.now += 500;
        step();
        canvas.now += 500;
        step();
        QCOMPARE(canvas.history.count(), steps + 1);
        const QString merged = canvas.picture();
        canvas.now += 1500;
        step();
        QCOMPARE(canvas.history.count(), steps + 2);
        canvas.history.undo();
        QCOMPARE(canvas.picture(), merged);
        canvas.history.undo();
        QCOMPARE(canvas.picture(), before);

        // A step on another object does not merge.
        canvas.history.redo();
        canvas.select(13);
        // The clock has not moved, so only the other object keeps this step apart. It replaces the
        // undone second step, giving steps + 2 again; merged, it would leave steps + 1.
        step();
        QCOMPARE(canvas.history.count(), steps + 2);
    }

    void noStepWithoutAChange()
    {
        Canvas canvas;
        const int steps = canvas.history.count();
        canvas.select(12); // a press without a move
        canvas.select(12);
        // Rotate mode begun and ended without a move of the mouse.
        canvas.manipulation.press(0, 0);
        canvas.manipulation.objectPress(CanvasIds::kRotateHandle);
        // This second press ends the turning; as the angle is unchanged, nothing is recorded.
        canvas.manipulation.press(390, 390);
        canvas.manipulation.objectPress(0);
        QCOMPARE(canvas.history.count(), steps);
        // Commands on a selection that is gone.
        canvas.model.removeItem(12);
        canvas.commands.run(LayerMenuCommands::Delete);
        canvas.commands.run(LayerMenuCommands::Raise);
        canvas.commands.run(LayerMenuCommands::FlipHorizontal);
        canvas.select(CanvasIds::kFirstCaption);
        canvas.commands.run(LayerMenuCommands::Delete);   // captions are refused
        canvas.commands.run(LayerMenuCommands::Duplicate); // and not duplicated
        QCOMPARE(canvas.history.count(), steps);
    }

    void atLeastTwoHundredStepsAreKept()
    {
        Canvas canvas;
        canvas.select(12);
        const QString start = canvas.picture();
        for (int i = 0; i < 250; ++i) {
            // Two seconds between nudges keep each a step of its own; closer together they would
            // merge and far fewer than 250 would be there to undo.
            canvas.now += 2000;
            canvas.manipulation.nudge(1, 0);
        }
        QCOMPARE(canvas.model.itemLeft(12), 400);
        int undone = 0;
        // Stopping at the starting place, 150, leaves the placement steps alone. If old steps had
        // been dropped, canUndo would end the loop early and the count would fall short of 250.
        while (canvas.history.canUndo() && canvas.model.itemLeft(12) > 150) {
            canvas.history.undo();
            ++undone;
        }
        QCOMPARE(undone, 250);
        QCOMPARE(canvas.model.itemLeft(12), 150);
        QCOMPARE(canvas.picture(), start);
    }

    void undoKeepsCaptionTexts()
    {
        Canvas canvas;
        canvas.drag(CanvasIds::kFirstCaption, QPoint(-50, -100));
        // The words change after the drag was recorded and outside the history. The drag's step
        // holds a change of place only, so undoing it moves the caption back and leaves the new
        // words, colour and outline.
        canvas.model.setCaption(CanvasIds::kFirstCaption, QStringLiteral("新的字"), QFont(), QColor(Qt::red),
                                Composition::Outline{Qt::white, 3});
        canvas.history.undo();
        QCOMPARE(canvas.model.itemRect(CanvasIds::kFirstCaption).topLeft(), QPoint(170, 350));
        const Composition::Item *caption = canvas.model.item(CanvasIds::kFirstCaption);
        QCOMPARE(caption->text, QStringLiteral("新的字"));
        QCOMPARE(caption->colour, QColor(Qt::red));
        QVERIFY(caption->outline.has_value());
    }

    void handlesFollowTheSelectionThroughUndo()
    {
        Canvas canvas;
        canvas.drag(13, QPoint(60, 60));
        canvas.select(13);
        canvas.history.undo();
        // The first handle begins 8 pixels above and left of the item, at (142, 142) once 13 is
        // back at (150, 150); left behind, it would be at (202, 202).
        QCOMPARE(canvas.handles.handleRect(CanvasIds::kFirstHandle).topLeft(),
                 canvas.model.itemRect(13).topLeft() - QPoint(8, 8));
        canvas.commands.run(LayerMenuCommands::Duplicate); // 14, selected
        QVERIFY(canvas.handles.shown());
        canvas.history.undo();
        QVERIFY(!canvas.handles.shown());
    }

    void undoInsideARotateSessionFirstEndsIt()
    {
        Canvas canvas;
        canvas.select(12);
        const QString before = canvas.picture();
        const QPoint handle = canvas.handles.handleRect(CanvasIds::kRotateHandle).center();
        canvas.manipulation.press(handle.x(), handle.y());
        canvas.manipulation.objectPress(CanvasIds::kRotateHandle);
        canvas.manipulation.mouseMove(330, 215, 0);
        const QString turned = canvas.picture();
        QVERIFY(turned != before);
        // The command ends the turning first, which makes the turn a step, and then undoes that
        // step. The redo below can bring the turn back only because of this.
        canvas.commands.run(LayerMenuCommands::Undo); // Ctrl+Z while still turning
        QCOMPARE(canvas.picture(), before);
        QCOMPARE(canvas.state.dragState.rotateMode, 2);
        canvas.manipulation.mouseMove(215, 330, 0); // no longer turns
        QCOMPARE(canvas.picture(), before);
        canvas.commands.run(LayerMenuCommands::Redo);
        QCOMPARE(canvas.picture(), turned);
    }

    void menuOffersUndoAndRedoOnlyWhenThereIsAStep()
    {
        Canvas canvas;
        // Even the placements are undone, so nothing is left to undo while everything can be
        // redone.
        while (canvas.history.canUndo())
            canvas.history.undo();
        canvas.commands.popUp(QPoint(0, 0));
        QVERIFY(!canvas.commands.menu().entryEnabled(LayerMenuCommands::Undo));
        QVERIFY(canvas.commands.menu().entryEnabled(LayerMenuCommands::Redo));
        // A disabled entry does nothing when chosen.
        const QString before = canvas.picture();
        canvas.commands.menu().choose(LayerMenuCommands::Undo);
        QCOMPARE(canvas.picture(), before);
        canvas.commands.menu().choose(LayerMenuCommands::Redo);
        QVERIFY(canvas.picture() != before);
        while (canvas.history.canRedo())
            canvas.history.redo();
        // Popping up again brings the entries up to date with the history, which was moved on
        // without the menu.
        canvas.commands.popUp(QPoint(0, 0));
        QVERIFY(canvas.commands.menu().entryEnabled(LayerMenuCommands::Undo));
        QVERIFY(!canvas.commands.menu().entryEnabled(LayerMenuCommands::Redo));
        // The popped-up menu would otherwise stay open after the test. window() may give none,
        // hence the check.
        if (QWidget *menu = canvas.commands.menu().window())
            menu->hide();
    }
};

QTEST_MAIN(TestCanvasHistory)
#include "test_canvas_history.moc"
