// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_actions.h"
#include "canvas/canvas_fixture.h"
#include "canvas/canvas_keyboard.h"
#include "canvas/layer_menu_commands.h"
#include "kit/popup_menu.h"

#include <QTest>

namespace {

// The wired canvas (notice card 11, pictures 12 and 13) with its keyboard.
struct Canvas : CanvasFixture
{
    // Three picks leave the card and two pictures. The keyboard is built last, since it takes the
    // manipulation and commands that the base class has already constructed.
    Canvas()
        : CanvasFixture(3)
        , keyboard(manipulation, commands)
    {
    }
    CanvasKeyboard keyboard;
};

}  // namespace

// Checks the action registry first alone, then through the wired canvas, where keys, menu rows and
// direct runs must all lead to the same actions. Each test builds its own canvas, so no state
// passes between tests or data rows. Qt Test runs a slot once per row of the slot with the same
// name plus "_data".
class TestCanvasActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actionsAreFoundByNameEntryAndExactKey()
    {
        CanvasActions actions;
        // "one" adds 1 and "two" adds 10, so the total shows which callbacks ran and how often.
        int runs = 0;
        // The condition is left empty here, and an action without one must count as able to act.
        actions.add({QStringLiteral("one"),
                     4,
                     QStringLiteral("一"),
                     QStringLiteral("Ctrl+1"),
                     {Qt::ControlModifier | Qt::Key_1},
                     {},
                     [&runs] { ++runs; }});
        // Captured by reference, so changing it later changes what canAct() answers without adding
        // the action again.
        bool able = false;
        actions.add({QStringLiteral("two"),
                     0,
                     QString(),
                     QString(),
                     {Qt::Key_2, Qt::ShiftModifier | Qt::Key_2},
                     [&able] { return able; },
                     [&runs] { runs += 10; }});
        QCOMPARE(actions.named(QStringLiteral("one"))->entry, 4);
        QCOMPARE(actions.atEntry(4)->name, QStringLiteral("one"));
        QCOMPARE(actions.atEntry(0), nullptr);  // 0 is no entry, though "two" has it
        QCOMPARE(actions.named(QStringLiteral("three")), nullptr);
        QCOMPARE(actions.forKey(Qt::Key_1, Qt::ControlModifier)->name, QStringLiteral("one"));
        // The keypad modifier is ignored in the match. Other modifiers must agree exactly: the
        // next two lines expect nothing with Ctrl missing or with Shift added.
        QCOMPARE(actions.forKey(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier)->name, QStringLiteral("one"));
        QCOMPARE(actions.forKey(Qt::Key_1, Qt::NoModifier), nullptr);
        QCOMPARE(actions.forKey(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier), nullptr);
        QCOMPARE(actions.forKey(Qt::Key_2, Qt::ShiftModifier)->name, QStringLiteral("two"));
        QVERIFY(actions.named(QStringLiteral("one"))->canAct());
        QVERIFY(!actions.named(QStringLiteral("two"))->canAct());
        able = true;
        QVERIFY(actions.named(QStringLiteral("two"))->canAct());
        // Each successful run returns true and calls its callback once: 1 for entry 4, then 10 for
        // "two". The unknown name and unknown entry return false and add nothing, which leaves 11.
        QVERIFY(actions.runEntry(4));
        QVERIFY(actions.run(QStringLiteral("two")));
        QVERIFY(!actions.run(QStringLiteral("three")));
        QVERIFY(!actions.runEntry(5));
        QCOMPARE(runs, 11);
    }

    // Each canvas key reaches its command through the registry.
    void keysReachTheirActions_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("action");  // empty: the canvas does not use the key
        // An empty action name marks a key that must find nothing.
        const auto row = [](const char *name, QKeyCombination key, const char *action) {
            QTest::newRow(name) << key << QString::fromLatin1(action);
        };
        row("Delete", QKeyCombination(Qt::Key_Delete), "delete");
        row("Shift+Backspace", QKeyCombination(Qt::ShiftModifier | Qt::Key_Backspace), "delete");
        row("PageUp", QKeyCombination(Qt::Key_PageUp), "raise");
        row("Shift+PageDown", QKeyCombination(Qt::ShiftModifier | Qt::Key_PageDown), "lower");
        row("H", QKeyCombination(Qt::Key_H), "flip-horizontally");
        // Shift is not dropped in general: Shift+Backspace deletes, but Shift+H must not flip. A
        // shifted key works only where it is held as a key of its own.
        row("Shift+H", QKeyCombination(Qt::ShiftModifier | Qt::Key_H), "");
        row("K", QKeyCombination(Qt::Key_K), "cut-out");
        row("Shift+K", QKeyCombination(Qt::ShiftModifier | Qt::Key_K), "");
        row("V", QKeyCombination(Qt::Key_V), "flip-vertically");
        row("Ctrl+D", QKeyCombination(Qt::ControlModifier | Qt::Key_D), "duplicate");
        row("Ctrl+Shift+D", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_D), "");
        row("Ctrl+S", QKeyCombination(Qt::ControlModifier | Qt::Key_S), "save-and-copy");
        row("Ctrl+C", QKeyCombination(Qt::ControlModifier | Qt::Key_C), "copy");
        row("Ctrl+Z", QKeyCombination(Qt::ControlModifier | Qt::Key_Z), "undo");
        row("Ctrl+Y", QKeyCombination(Qt::ControlModifier | Qt::Key_Y), "redo");
        row("Ctrl+Shift+Z", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z), "redo");
        row("Ctrl+Shift+Y", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Y), "");
        row("Left", QKeyCombination(Qt::Key_Left), "nudge-left");
        row("Shift+Down", QKeyCombination(Qt::ShiftModifier | Qt::Key_Down), "nudge-down-far");
        row("Shift+= (+)", QKeyCombination(Qt::ShiftModifier | Qt::Key_Equal), "zoom-in");
        row("keypad +", QKeyCombination(Qt::KeypadModifier | Qt::Key_Plus), "zoom-in");
        row("-", QKeyCombination(Qt::Key_Minus), "zoom-out");
        row("Ctrl+-", QKeyCombination(Qt::ControlModifier | Qt::Key_Minus), "");
        row("Escape", QKeyCombination(Qt::Key_Escape), "escape");
        row("Menu", QKeyCombination(Qt::Key_Menu), "open-menu");
        row("Shift+F10", QKeyCombination(Qt::ShiftModifier | Qt::Key_F10), "open-menu");
        row("F10", QKeyCombination(Qt::Key_F10), "");
        row("Alt+H", QKeyCombination(Qt::AltModifier | Qt::Key_H), "");
        row("Ctrl+G (the windows above)", QKeyCombination(Qt::ControlModifier | Qt::Key_G), "");
    }

    void keysReachTheirActions()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(QString, action);
        Canvas canvas;
        const CanvasActions::Action *found = canvas.commands.actions().forKey(key.key(), key.keyboardModifiers());
        // A key that finds nothing gives a null action, turned here into an empty string. QString
        // compares null and empty as equal, so this matches the rows with no action.
        QCOMPARE(found ? found->name : QString(), action);
        // The keyboard answers for exactly the keys the registry holds.
        Canvas pressed;
        // Unlike the lookup above, this really runs the command, hence the second canvas. The
        // result tells whether the key is known, not whether the command could act: Ctrl+Y must
        // return true although a new canvas has nothing to redo.
        QCOMPARE(pressed.keyboard.press(key.key(), key.keyboardModifiers()), !action.isEmpty());
    }

    // The layer menu's rows show their actions' texts and shortcuts, and are
    // greyed as the actions say, in each state of the canvas.
    void theMenuShowsItsActions_data()
    {
        QTest::addColumn<int>("selected");  // 0: none
        QTest::newRow("nothing selected") << 0;
        QTest::newRow("a picture") << 12;
        QTest::newRow("a caption") << 9;
        QTest::newRow("the card") << 11;
    }

    void theMenuShowsItsActions()
    {
        QFETCH(int, selected);
        Canvas canvas;
        if (selected != 0)
            canvas.select(selected);
        // Must follow the selection, because the rows hold a stored enabled flag while canAct() is
        // worked out when asked. Without this call the two could disagree below.
        canvas.commands.updateEntryStates();
        const QList<PopupMenu::Entry> &rows = canvas.commands.menu().entries();
        const QList<LayerMenuCommands::MenuEntry> entries = LayerMenuCommands::menuEntries();
        int commands = 0;
        for (const LayerMenuCommands::MenuEntry &entry : entries) {
            const CanvasActions::Action *action = canvas.commands.actions().atEntry(entry.number);
            // Separators and submenu openers have no action, and each other entry must have one.
            QCOMPARE(action == nullptr, entry.separator || entry.submenu);
            if (action == nullptr)
                continue;
            ++commands;
            // Entry numbers start at 1 and row indexes at 0, so entry 4 is row 3.
            const PopupMenu::Entry &row = rows.at(entry.number - 1);
            QCOMPARE(row.text, action->text);
            QCOMPARE(row.text, entry.text);
            QCOMPARE(row.keys, action->keysText);
            QCOMPARE(row.enabled, action->canAct());
        }
        // Keeps the loop from passing by skipping entries. Adding or removing a menu command means
        // changing this count.
        QCOMPARE(commands, 19);
        // What the state greys: 删除 for a caption and with nothing selected.
        QCOMPARE(canvas.commands.actions().named(QStringLiteral("delete"))->canAct(), selected != 0 && selected != 9);
        // Duplicating works for the picture and the card, but not for a caption or an empty
        // selection.
        QCOMPARE(canvas.commands.actions().named(QStringLiteral("duplicate"))->canAct(),
                 selected == 12 || selected == 11);
        // The placements can be undone; nothing undone, nothing to redo.
        QVERIFY(canvas.commands.actions().named(QStringLiteral("undo"))->canAct());
        QVERIFY(!canvas.commands.actions().named(QStringLiteral("redo"))->canAct());
    }

    // An entry chosen and its key run the same command.
    void anEntryAndItsKeyRunTheSameCommand()
    {
        // Both canvases start alike and receive the same steps, so their object ids match and the
        // drawing orders can be compared directly.
        Canvas byEntry;
        Canvas byKey;
        byEntry.select(12);
        byKey.select(12);
        byEntry.commands.run(LayerMenuCommands::FlipVertical);
        QVERIFY(byKey.keyboard.press(Qt::Key_V, Qt::NoModifier));
        // Checked by itself, since the comparison below would also hold if neither picture had
        // been flipped.
        QVERIFY(byEntry.model.itemFlippedV(12));
        QCOMPARE(byKey.model.itemFlippedV(12), byEntry.model.itemFlippedV(12));
        byEntry.commands.run(LayerMenuCommands::Duplicate);
        QVERIFY(byKey.keyboard.press(Qt::Key_D, Qt::ControlModifier));
        QCOMPARE(byKey.model.drawingOrder(), byEntry.model.drawingOrder());
        byEntry.commands.run(LayerMenuCommands::Undo);
        QVERIFY(byKey.keyboard.press(Qt::Key_Z, Qt::ControlModifier));
        QCOMPARE(byKey.model.drawingOrder(), byEntry.model.drawingOrder());
        // The copy would take 14, the next id after 13. Equal orders alone would also pass if undo
        // had done nothing on either canvas.
        QVERIFY(!byKey.model.contains(14));
    }
};

// Supplies main() and creates the application object before any test runs. The moc include must
// stay below, because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCanvasActions)
#include "test_canvas_actions.moc"
