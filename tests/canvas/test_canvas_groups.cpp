// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/aggregate_fields.h"
#include "canvas/canvas_fixture.h"
#include "canvas/canvas_hit.h"
#include "canvas/canvas_playback.h"
#include "kit/popup_menu.h"

#include <QTest>

namespace {

// Captions 9 and 10, the body 12 (130 x 130 at (150, 150)) and the face 13
// (the same size at (20, 20)); the notice card taken away.
struct Canvas : CanvasFixture
{
    // The face is moved off the body so that a click can tell them apart: it then covers 20 to 149
    // each way and the body 150 to 279. The card goes so that it cannot take a click.
    Canvas()
        : CanvasFixture(3)
    {
        model.removeItem(CanvasIds::kNoticeCard);
        model.moveItem(13, 20, 20);
    }
    // The hit is taken before the press, as the canvas stands when the button goes down, and taken
    // again for the release, since the press may have changed the selection and its handles.
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        const CanvasHit hit = CanvasView::hitAt(model, handles, at);
        manipulation.press(at.x(), at.y());
        manipulation.objectPress(hit, modifiers);
        manipulation.objectRelease(CanvasView::hitAt(model, handles, at));
    }
    // The move carries the hit of the first point, not of the point it reaches, so what was
    // pressed stays what is dragged.
    void drag(QPoint from, QPoint to)
    {
        const CanvasHit hit = CanvasView::hitAt(model, handles, from);
        manipulation.press(from.x(), from.y());
        manipulation.objectPress(hit);
        manipulation.mouseMove(to.x(), to.y(), std::optional<CanvasHit>(hit));
        manipulation.objectRelease(CanvasView::hitAt(model, handles, to));
    }
    // Needs both pictures at their starting places. A failed check returns from this helper alone,
    // so Group is then not run and the calling test goes on.
    void groupBoth()
    {
        click(QPoint(215, 215));
        click(QPoint(60, 60), Qt::ShiftModifier);
        QVERIFY(commands.actions().named(QStringLiteral("group"))->canAct());
        commands.run(LayerMenuCommands::Group);
    }
    bool canAct(const char *name) const { return commands.actions().named(QString::fromLatin1(name))->canAct(); }
    // Returned by value, so a list taken before an operation keeps its old items while the model
    // changes.
    QList<Composition::Item> items() const { return model.composition().items; }
    // Compares by position, so a changed order counts as a difference even when the same items are
    // there.
    static bool same(const QList<Composition::Item> &a, const QList<Composition::Item> &b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!AggregateFields::equal(a.at(i), b.at(i)))
                return false;
        return true;
    }
};

}  // namespace

// Each test starts from a fresh Canvas, so ids 12 and 13 and the points (215, 215) in the body and
// (60, 60) in the face hold at its start.
class TestCanvasGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theEntriesActWhenTheyCan_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("ungroup");
        // A template slot is one item: 设为模板槽… acts on one picture, never on several.
        QTest::addColumn<bool>("slot");
        QTest::newRow("nothing") << QString() << false << false << false;
        QTest::newRow("one picture") << QStringLiteral("body") << false << false << true;
        QTest::newRow("two pictures") << QStringLiteral("both") << true << false << false;
        QTest::newRow("a group") << QStringLiteral("group") << false << true << false;
        // With a caption added, the selection holds a group to take apart and more than one thing
        // to join, so both entries act.
        QTest::newRow("a group and a caption") << QStringLiteral("group+caption") << true << true << false;
    }
    // The row's word is read in parts: "body" and "both" must match whole, while "group+caption"
    // starts with "group" and ends with "caption" and so runs both steps. The empty word matches
    // none, leaving nothing selected.
    void theEntriesActWhenTheyCan()
    {
        QFETCH(QString, selection);
        QFETCH(bool, group);
        QFETCH(bool, ungroup);
        QFETCH(bool, slot);
        Canvas canvas;
        if (selection == QStringLiteral("body"))
            canvas.click(QPoint(215, 215));
        if (selection == QStringLiteral("both")) {
            canvas.click(QPoint(215, 215));
            canvas.click(QPoint(60, 60), Qt::ShiftModifier);
        }
        if (selection.startsWith(QStringLiteral("group")))
            canvas.groupBoth();
        if (selection.endsWith(QStringLiteral("caption")))
            canvas.click(canvas.model.itemRect(9).center(), Qt::ShiftModifier);
        QCOMPARE(canvas.canAct("group"), group);
        QCOMPARE(canvas.canAct("ungroup"), ungroup);
        QCOMPARE(canvas.canAct("mark-slot"), slot);
        // The menu is not popped up here, so its entries are brought up to date by hand before
        // they are read.
        canvas.commands.updateEntryStates();
        QCOMPARE(canvas.commands.menu().entryEnabled(LayerMenuCommands::Group), group);
        QCOMPARE(canvas.commands.menu().entryEnabled(LayerMenuCommands::Ungroup), ungroup);
    }

    void theKeysGroupAndUngroup()
    {
        Canvas canvas;
        canvas.click(QPoint(215, 215));
        canvas.click(QPoint(60, 60), Qt::ShiftModifier);
        const CanvasActions::Action *group =
            canvas.commands.actions().forKey(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(group != nullptr);
        QCOMPARE(group->name, QStringLiteral("group"));
        group->run();
        // Group 0 means no group, so a shared number counts only once it is known not to be 0.
        QVERIFY(canvas.model.itemGroup(12) != 0);
        QCOMPARE(canvas.model.itemGroup(12), canvas.model.itemGroup(13));
        const CanvasActions::Action *ungroup =
            canvas.commands.actions().forKey(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(ungroup != nullptr);
        ungroup->run();
        QCOMPARE(canvas.model.itemGroup(12), 0);
        QCOMPARE(canvas.model.itemGroup(13), 0);
        // The animation saves keep their own key.
        QVERIFY(canvas.commands.actions().forKey(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier) == nullptr);
    }

    void aClickOnOneItemTakesTheGroupAndADragMovesIt()
    {
        Canvas canvas;
        canvas.groupBoth();
        // The point lies outside both pictures, so the selection made by groupBoth is dropped and
        // the next click has to find the group itself.
        canvas.click(QPoint(330, 60));  // away
        canvas.click(QPoint(215, 215));
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>({12, 13}));
        const QList<Composition::Item> before = canvas.items();
        // Dragging the face by (10, 30) takes it from (20, 20) to (30, 50), and the body, not
        // pressed in this drag, from (150, 150) to (160, 180).
        canvas.drag(QPoint(60, 60), QPoint(70, 90));
        QCOMPARE(canvas.model.itemRect(13).topLeft(), QPoint(30, 50));
        QCOMPARE(canvas.model.itemRect(12).topLeft(), QPoint(160, 180));
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), before));
        // A rubber band touching one item takes its group.
        const CanvasHit nothing = CanvasHit::nothing();
        // The band from (5, 5) to (30, 30) crosses only the face's corner at (20, 20); the body
        // begins at 150.
        canvas.manipulation.press(5, 5);
        canvas.manipulation.objectPress(nothing);
        canvas.manipulation.mouseMove(30, 30, std::optional<CanvasHit>(nothing));
        canvas.manipulation.objectRelease(nothing);
        QCOMPARE(canvas.manipulation.selectedItems(), QList<int>({12, 13}));
    }

    void groupingAndUngroupingAreStepsUndoneExactly()
    {
        Canvas canvas;
        const QList<Composition::Item> apart = canvas.items();
        const int steps = canvas.history.count();
        canvas.groupBoth();
        QCOMPARE(canvas.history.count(), steps + 1);
        const QList<Composition::Item> grouped = canvas.items();
        canvas.commands.run(LayerMenuCommands::Ungroup);
        // Ungrouping adds a step of its own rather than taking back the grouping, so two undos are
        // needed to return to the start.
        QCOMPARE(canvas.history.count(), steps + 2);
        QVERIFY(Canvas::same(canvas.items(), apart));
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), grouped));
        canvas.history.undo();
        QVERIFY(Canvas::same(canvas.items(), apart));
        canvas.history.redo();
        QVERIFY(Canvas::same(canvas.items(), grouped));
    }

    void aGroupTakesTheMotionOfTheOneItemThatMoves()
    {
        Canvas canvas;
        // Set on the model directly, this makes no step, so the undo below takes back the grouping
        // and the motion it spread, and item 12 keeps its bounce.
        canvas.model.setItemMotion(12, {Composition::Motion::Kind::Bounce, Composition::Motion::kFastMs});
        canvas.groupBoth();
        QCOMPARE(canvas.model.itemMotion(13), canvas.model.itemMotion(12));
        canvas.history.undo();
        QCOMPARE(canvas.model.itemMotion(13), Composition::Motion());
        // Two different motions are left as they are.
        canvas.model.setItemMotion(13, {Composition::Motion::Kind::Shake, Composition::Motion::kFastMs});
        canvas.manipulation.selectItems({12, 13});
        canvas.commands.run(LayerMenuCommands::Group);
        QVERIFY(canvas.model.itemGroup(13) != 0);
        QCOMPARE(canvas.model.itemMotion(13).kind, Composition::Motion::Kind::Shake);
        QCOMPARE(canvas.model.itemMotion(12).kind, Composition::Motion::Kind::Bounce);
    }

    void aMotionGivenToAGroupPlaysAboutItsBounds()
    {
        Canvas canvas;
        canvas.groupBoth();
        canvas.click(QPoint(215, 215));
        canvas.commands.runMotion(LayerMenuCommands::Bounce);
        QCOMPARE(canvas.model.itemMotion(12).kind, Composition::Motion::Kind::Bounce);
        QCOMPARE(canvas.model.itemMotion(13).kind, Composition::Motion::Kind::Bounce);
        // The canvas draws again what the group's bounce reaches: the face,
        // high above its own height's bounce.
        CanvasPlayback playback(canvas.model);
        const QRect reach = playback.movingArea().boundingRect();
        const QRect own = CanvasPlayback::reach(canvas.model.itemMotion(13), canvas.model.shape(13));
        // Canvas y grows downward, so a smaller top is higher. The group spans 20 to 280, 260
        // pixels against the face's own 130, and its bounce reaches further up.
        QVERIFY(reach.top() < own.top());
    }

    void duplicatingAGroupMakesAGroupOfTheCopies()
    {
        Canvas canvas;
        canvas.groupBoth();
        canvas.commands.run(LayerMenuCommands::Duplicate);
        const QList<int> copies = canvas.manipulation.selectedItems();
        QCOMPARE(copies.size(), 2);
        const int group = canvas.model.itemGroup(copies.first());
        QVERIFY(group != 0);
        // The copies must not join the group they came from, or a click on one would take all
        // four.
        QVERIFY(group != canvas.model.itemGroup(12));
        QCOMPARE(canvas.model.itemGroup(copies.last()), group);
    }
};

QTEST_MAIN(TestCanvasGroups)
#include "test_canvas_groups.moc"
