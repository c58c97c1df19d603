// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_fixture.h"
#include "canvas/canvas_handles.h"
#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "canvas/layer_menu_commands.h"
#include "document/composition_model.h"
#include "kit/popup_menu.h"
#include "support/test_pictures.h"

#include <QTest>

using TestPictures::filledPng;

// Drives the layer menu's commands against a small in-memory canvas and checks what they leave in
// the model, the undo history, the handles and the save callbacks. A check sets a selection, then
// either chooses a row through the popup menu, which covers the wiring and the greying, or calls
// the command object directly. The commands find their target through the selected id in the
// shared canvas state, so some checks write that id themselves to reach cases such as no selection
// or a deleted item. Entries and submenu rows are numbered from 1 with separators counted, and
// those numbers are what the checks pass around. Enabled and checked flags have to be refreshed
// before they are read, either by updateEntryStates() or by popUp().
Q_DECLARE_METATYPE(TemplateSlot)

namespace {

// A set-up canvas with the notice card (11) and pictures 12 and 13 (both drawn
// 130 x 130 at (150, 150), 13 on top).
struct Canvas : CanvasFixture
{
    Canvas()
        : CanvasFixture(3)
    {
        // A counter stands in for saving, so a check can tell how often the entry ran. The lambda
        // holds this, so a Canvas has to stay where it was built and must not be copied.
        commands.setSaveAndCopy([this] { ++saves; });
    }
    QList<int> ids() const
    {
        // The drawing order changes with layers and raising, so it is sorted here. Callers can
        // then compare which items exist without caring how they are stacked, and last() of the
        // result is the highest id.
        QList<int> ids = model.drawingOrder();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    int saves = 0;
};

}  // namespace

// Qt Test calls a slot named with _data first and then runs its partner once for each row. Each
// slot builds its own canvas on the stack, so no selection, history or counter carries over from
// one row or test to the next.
class TestLayerMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuIsStyledAndFilled()
    {
        Canvas canvas;
        const PopupMenu &menu = canvas.commands.menu();
        QCOMPARE(menu.style().firstColour, QColor(0x00, 0x00, 0x00));
        QCOMPARE(menu.style().secondColour, QColor(0x60, 0x60, 0x60));
        QCOMPARE(menu.style().entryHeight, 25);
        QStringList texts;
        QList<bool> separators;
        for (const PopupMenu::Entry &entry : menu.entries()) {
            texts << entry.text;
            separators << entry.separator;
        }
        // The first six keep their numbers; the later ones come after them, the
        // transparent sticker after its separator, then the animation's entries, 动作, 抠图, 裁剪, 描边 and 添加文字.
        QCOMPARE(texts, QStringList({"上移一层", "下移一层",       "分割线",
                                     "删除",     "全部删除",       "保存并复制",
                                     "分割线",   "水平翻转",       "垂直翻转",
                                     "复制一份", "分割线",         "撤销",
                                     "重做",     "分割线",         "保存透明贴纸并复制",
                                     "分割线",   "保存动图并复制", "保存透明动图并复制",
                                     "动作",     "抠图",           "裁剪",
                                     "描边",     "添加文字",       "组合",
                                     "取消组合", "设为模板槽…",    "取消模板槽"}));
        // Separators carry a text of their own, so the texts alone do not prove that an entry is
        // one. The flags are true for entries 3, 7, 11, 14 and 16 out of 27. Inserting an entry
        // anywhere but at the end shifts the numbers that other tests use as plain digits, such as
        // 4 and 6.
        QCOMPARE(separators, QList<bool>({false, false, true,  false, false, false, true,  false, false,
                                          false, true,  false, false, true,  false, true,  false, false,
                                          false, false, false, false, false, false, false, false, false}));
        // The enumerators count from 1 and entries() from 0, hence the - 1 wherever an entry is
        // looked up by its command. submenu() and entryEnabled() take the command's own number.
        QCOMPARE(menu.entries().at(LayerMenuCommands::AddText - 1).keys, QStringLiteral("T"));
        QCOMPARE(menu.entries().at(LayerMenuCommands::Group - 1).keys, QStringLiteral("Ctrl+Alt+G"));
        QCOMPARE(menu.entries().at(LayerMenuCommands::Ungroup - 1).keys, QStringLiteral("Ctrl+Alt+Shift+G"));
        QCOMPARE(menu.entries().at(LayerMenuCommands::SaveAnimation - 1).keys, QStringLiteral("Ctrl+G"));
        QCOMPARE(menu.entries().at(LayerMenuCommands::SaveTransparentAnimation - 1).keys,
                 QStringLiteral("Ctrl+Shift+G"));
        // Only 动作, 裁剪 and 描边 open a submenu, styled as the menu itself.
        for (int entry = 1; entry <= menu.entries().size(); ++entry)
            QCOMPARE(menu.submenu(entry) != nullptr,
                     entry == LayerMenuCommands::Motion || entry == LayerMenuCommands::Crop
                         || entry == LayerMenuCommands::Outline);
        QCOMPARE(menu.submenu(LayerMenuCommands::Outline)->style().entryHeight, menu.style().entryHeight);
        QStringList outlines;
        for (const PopupMenu::Entry &entry : menu.submenu(LayerMenuCommands::Outline)->entries())
            outlines << entry.text;
        // Separators take a row number here as well: the widths are rows 1 to 3, the colours 5 and
        // 6, the removal 8 and the shadow 10.
        QCOMPARE(outlines,
                 QStringList({"细", "中", "粗", "分割线", "白色", "黑色", "分割线", "去掉", "分割线", "阴影", "自定义…"}));
        QCOMPARE(menu.submenu(LayerMenuCommands::Crop)->style().entryHeight, menu.style().entryHeight);
        QStringList crops;
        for (const PopupMenu::Entry &entry : menu.submenu(LayerMenuCommands::Crop)->entries())
            crops << entry.text;
        QCOMPARE(crops, QStringList({"圆形", "圆角", "分割线", "还原", "自定义裁剪…"}));
        const PopupMenu &motions = *menu.submenu(LayerMenuCommands::Motion);
        QCOMPARE(motions.style().firstColour, menu.style().firstColour);
        QCOMPARE(motions.style().secondColour, menu.style().secondColour);
        QCOMPARE(motions.style().entryHeight, menu.style().entryHeight);
        // Both lists still hold the main menu's entries and the loop below only appends, so
        // without clearing them the comparison would see 27 entries too many.
        texts.clear();
        separators.clear();
        for (const PopupMenu::Entry &entry : motions.entries()) {
            texts << entry.text;
            separators << entry.separator;
        }
        // The motion tests pass row numbers that rest on this order: 1 to 7 are the motions,
        // starting with standing still, 8 is the separator, and 9, 10 and 11 are slow, medium and
        // fast.
        QCOMPARE(texts,
                 QStringList({"不动", "抖动", "旋转", "弹跳", "呼吸", "摇摆", "闪烁", "分割线", "慢", "中", "快"}));
        QCOMPARE(separators, QList<bool>({false, false, false, false, false, false, false, true, false, false, false}));
    }

    // Goes through choose() instead of run(), so it also covers the connection from the popup to
    // the commands. Entry 6 is chosen before anything is selected, because saving needs no
    // selection, while entry 4 deletes the selected picture.
    void menuChoiceRunsTheCommand()
    {
        Canvas canvas;
        canvas.commands.menu().choose(6);
        QCOMPARE(canvas.saves, 1);
        canvas.select(12);
        canvas.commands.menu().choose(4);
        QVERIFY(!canvas.model.contains(12));
    }

    void transparentStickerEntrySavesIt()
    {
        Canvas canvas;
        int stickers = 0;
        canvas.commands.setSaveTransparentSticker([&stickers] { ++stickers; });
        // Despite the variable's name more entries follow this one. It is entry 15, so last - 1
        // below is the separator at 14.
        const int last = LayerMenuCommands::SaveTransparentSticker;
        QCOMPARE(canvas.commands.menu().entries().at(last - 1).text, QStringLiteral("保存透明贴纸并复制"));
        canvas.select(12);
        const QList<int> before = canvas.ids();
        canvas.commands.menu().choose(last - 1);  // its separator: nothing
        QCOMPARE(stickers, 0);
        canvas.commands.menu().choose(last);
        QCOMPARE(stickers, 1);
        // The two save entries must not share a callback. The sticker entry leaves the plain save
        // counter at 0, and entry 6 further down leaves the sticker counter at 1.
        QCOMPARE(canvas.saves, 0);
        QCOMPARE(canvas.ids(), before);
        canvas.commands.menu().choose(6);
        QCOMPARE(stickers, 1);
        QCOMPARE(canvas.saves, 1);
    }

    void raiseAndLower_data()
    {
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("topAtThePicture");
        // Both pictures start on layer 0 with 13 on top. One raise puts 12 on layer 1, above 13.
        QTest::newRow("raise brings the lower picture in front") << QList<int>{1} << 1 << 12;
        QTest::newRow("lower twice goes behind the captions") << QList<int>{2, 2} << -2 << 13;
        // Raising and lowering is not a round trip. The layer number is back at 0, but 12 is now
        // found above 13 on that same layer, although it started below it.
        QTest::newRow("raise then lower") << QList<int>{1, 2} << 0 << 12;
    }

    void raiseAndLower()
    {
        QFETCH(QList<int>, entries);
        QFETCH(int, layer);
        QFETCH(int, topAtThePicture);
        Canvas canvas;
        canvas.select(13);
        canvas.manipulation.press(5, 5);  // hides the handles
        canvas.manipulation.objectPress(0);
        // Written straight into the state after 13 was the item selected, which shows that the
        // commands follow selectedId and not the item that was handled last.
        canvas.state.selection.selectedId = 12;
        for (const int entry : std::as_const(entries))
            canvas.commands.run(entry);
        QCOMPARE(canvas.model.itemLayer(12), layer);
        // The point (200, 200) lies inside both pictures, which cover 150 to 279 in each
        // direction, so the answer depends only on which of them is drawn on top.
        QCOMPARE(canvas.model.itemAt(200, 200), topAtThePicture);
        if (layer < 0) {
            // The drawing order runs from back to front, so the first id is the rearmost item.
            // Being first puts 12 behind the captions as well as behind 13.
            const QList<int> order = canvas.model.drawingOrder();
            QCOMPARE(order.first(), 12);
        }
    }

    void deleteTheSelection_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("kept");
        QTest::newRow("picture") << 12 << false;
        QTest::newRow("notice card") << 11 << false;
        // Captions belong to the canvas for good: deleting one leaves all five items in place,
        // whereas the card goes as a picture does.
        QTest::newRow("caption 1") << 9 << true;
        QTest::newRow("caption 2") << 10 << true;
    }

    void deleteTheSelection()
    {
        QFETCH(int, selected);
        QFETCH(bool, kept);
        Canvas canvas;
        canvas.state.selection.selectedId = selected;
        // The handles have to be visible first, or finding them hidden afterwards would prove
        // nothing. Delete hides them even when it refuses the selected item, as the caption rows
        // show.
        canvas.manipulation.showHandles();
        canvas.commands.run(LayerMenuCommands::Delete);
        QVERIFY(canvas.handlesHidden());
        QCOMPARE(canvas.model.contains(selected), kept);
        QCOMPARE(canvas.model.itemCount(), kept ? 5 : 4);
    }

    // A right press selects what it lands on, so the menu that opens on the
    // release acts on it; on empty canvas the selection stays.
    void theMenuActsOnWhatWasRightPressed_data()
    {
        QTest::addColumn<QPoint>("rightPress");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("on the other picture") << QPoint(20, 20) << QList<int>{9, 10, 12};
        QTest::newRow("on the selected picture") << QPoint(200, 200) << QList<int>{9, 10, 13};
        QTest::newRow("on empty canvas") << QPoint(390, 20) << QList<int>{9, 10, 13};
        // A null point marks the row whose position is worked out from the caption's place in the
        // model. A row can therefore not use (0, 0) as a real press position.
        QTest::newRow("on a caption: kept") << QPoint() << QList<int>{9, 10, 12, 13};
    }

    void theMenuActsOnWhatWasRightPressed()
    {
        QFETCH(QPoint, rightPress);
        QFETCH(QList<int>, left);
        Canvas canvas;
        // The card lies over the captions, so it is removed to let a press at caption 9 land on
        // the caption and not on the card.
        canvas.model.removeItem(CanvasIds::kNoticeCard);
        canvas.model.moveItem(13, 0, 0);  // 13 at (0, 0), 12 at (150, 150)
        // Selecting 12 beforehand makes the rows tell the cases apart. A press at (20, 20) must
        // move the selection to 13 and so delete 13, while a press at (390, 20) hits nothing and
        // 12 is still the one deleted.
        canvas.select(12);
        const QPoint at = rightPress.isNull() ? canvas.model.itemRect(9).topLeft() + QPoint(2, 2) : rightPress;
        // The press takes an object, not a point, so the hit test is done first by objectAt(), on
        // the stacking as it is after the move above.
        canvas.manipulation.rightPress(canvas.objectAt(at));
        canvas.commands.menu().choose(LayerMenuCommands::Delete);
        QCOMPARE(canvas.ids(), left);
    }

    void deletingTheCardUncoversTheCaptions()
    {
        Canvas canvas;
        // Taken before the delete, so that the same point is tested with the card in place and
        // again without it.
        const QPoint caption = canvas.model.itemRect(9).center();
        QCOMPARE(canvas.model.itemAt(caption), CanvasIds::kNoticeCard);
        canvas.select(CanvasIds::kNoticeCard);
        canvas.commands.run(LayerMenuCommands::Delete);
        QCOMPARE(canvas.model.itemAt(caption), 9);
    }

    void deleteAllKeepsCaptionsAndCard()
    {
        Canvas canvas;
        canvas.select(13);
        canvas.commands.run(LayerMenuCommands::DeleteAll);
        QVERIFY(canvas.handlesHidden());
        QCOMPARE(canvas.ids(), QList<int>({9, 10, 11}));
        // Ids are never handed out again.
        canvas.placement.bodyPick(canvas.body);
        // Pictures 12 and 13 are gone, yet the new one becomes 14 and not 12. Undo steps and an
        // old selection can hold the id of a deleted item, so a reused id would make them point at
        // the wrong one.
        QCOMPARE(canvas.ids().last(), 14);
        QCOMPARE(canvas.state.placedCount, 4);
    }

    // Leaves a gap in the ids so that the highest one is far above the number of items. A loop
    // that used the item count as its upper bound would stop long before 19.
    void deleteAllReachesTheHighestIdAfterEarlierDeletes()
    {
        Canvas canvas;
        for (int i = 0; i < 6; ++i)
            canvas.placement.bodyPick(canvas.body);  // 14 to 19
        // Eleven items exist here, 9 to 19. Deleting the seven from 12 to 18 leaves four.
        for (int id = 12; id <= 18; ++id) {
            canvas.state.selection.selectedId = id;
            canvas.commands.run(LayerMenuCommands::Delete);
        }
        QCOMPARE(canvas.model.itemCount(), 4);  // 9-11 and 19
        canvas.commands.run(LayerMenuCommands::DeleteAll);
        QVERIFY(!canvas.model.contains(19));
        QCOMPARE(canvas.model.itemCount(), 3);
    }

    // The commands ask an item's kind, not its id: in a composition opened
    // with a picture under id 11 and the card under 12 (as a file may hold
    // them), 全部删除 takes the picture of 11 and keeps the card.
    void commandsFollowTheKindNotTheId_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("left");
        // A 0 in the selected column means that nothing is selected. Deleting all needs no
        // selection, so this row still removes items 11 and 13.
        QTest::newRow("全部删除") << int(LayerMenuCommands::DeleteAll) << 0 << QList<int>({9, 10, 12});
        QTest::newRow("删除 the picture of 11") << int(LayerMenuCommands::Delete) << 11 << QList<int>({9, 10, 12, 13});
        QTest::newRow("删除 the card") << int(LayerMenuCommands::Delete) << 12 << QList<int>({9, 10, 11, 13});
        QTest::newRow("删除 a caption") << int(LayerMenuCommands::Delete) << 10 << QList<int>({9, 10, 11, 12, 13});
        // The card can be copied and a caption cannot, which is why this row ends with a sixth
        // item, 14, and the caption row stays at five.
        QTest::newRow("复制一份 the card")
            << int(LayerMenuCommands::Duplicate) << 12 << QList<int>({9, 10, 11, 12, 13, 14});
        QTest::newRow("复制一份 a caption")
            << int(LayerMenuCommands::Duplicate) << 9 << QList<int>({9, 10, 11, 12, 13});
    }

    void commandsFollowTheKindNotTheId()
    {
        QFETCH(int, entry);
        QFETCH(int, selected);
        QFETCH(QList<int>, left);
        Canvas canvas;
        // The kinds are exchanged in a local copy and handed over in one go, so the model is never
        // seen with two cards or with none.
        Composition composition = canvas.model.composition();
        composition.item(11)->kind = Composition::ItemKind::Picture;
        composition.item(12)->kind = Composition::ItemKind::NoticeCard;
        canvas.model.setComposition(composition);
        if (selected != 0)
            canvas.select(selected);
        // The flags are only as fresh as the last update, so this has to come after the selection
        // and before the flag is read.
        canvas.commands.updateEntryStates();
        // Read before the command runs, because the command changes the items and the flag is
        // meant to describe the state in which the user would see the menu.
        const bool enabled = canvas.commands.menu().entries().at(entry - 1).enabled;
        // Called directly, also in the rows whose entry is greyed, so the result shown is that of
        // the command and not of the popup filtering the choice.
        canvas.commands.run(entry);
        QCOMPARE(canvas.ids(), left);
        // The menu greys what changes nothing.
        QCOMPARE(enabled, left != QList<int>({9, 10, 11, 12, 13}));
        // A copy of the card is an ordinary picture, so duplicating does not give the composition
        // a second card.
        if (entry == LayerMenuCommands::Duplicate && left.size() == 6)
            QCOMPARE(canvas.model.item(14)->kind, Composition::ItemKind::Picture);
    }

    void beforeAnySelection()
    {
        Canvas canvas;
        const QList<int> order = canvas.model.drawingOrder();
        canvas.commands.run(LayerMenuCommands::Raise);
        canvas.commands.run(LayerMenuCommands::Lower);
        // Shown again right before the delete, so that the check after it sees Delete hide the
        // handles even though nothing is selected.
        canvas.manipulation.showHandles();
        canvas.commands.run(LayerMenuCommands::Delete);
        QVERIFY(canvas.handlesHidden());
        QCOMPARE(canvas.model.drawingOrder(), order);
        // Saving and deleting all act on the whole canvas, so unlike the commands above they work
        // without a selection. Of the five items the captions and the card remain.
        canvas.commands.run(LayerMenuCommands::SaveAndCopy);
        QCOMPARE(canvas.saves, 1);
        canvas.commands.run(LayerMenuCommands::DeleteAll);
        QCOMPARE(canvas.model.itemCount(), 3);
    }

    void deletedSelectionMakesCommandsSilent()
    {
        Canvas canvas;
        canvas.select(12);
        canvas.commands.run(LayerMenuCommands::Delete);
        // Taken after the delete, as the reference for the commands that now run on an id with no
        // item behind it.
        const QList<int> order = canvas.model.drawingOrder();
        canvas.commands.run(LayerMenuCommands::Raise);
        canvas.commands.run(LayerMenuCommands::Delete);
        QCOMPARE(canvas.model.drawingOrder(), order);
        // Deleting does not clear the selection. The id stays behind, so a command has to check
        // that the item still exists and cannot rely on a selected id being non-zero.
        QCOMPARE(canvas.state.selection.selectedId, 12);
    }

    void separatorAndUnknownEntriesDoNothing_data()
    {
        QTest::addColumn<int>("entry");
        // Entries count from 1, so 0 is no entry, while 3 and 7 both stand at separators.
        QTest::newRow("separator") << 3;
        QTest::newRow("zero") << 0;
        QTest::newRow("past the end") << 7;
    }

    void separatorAndUnknownEntriesDoNothing()
    {
        QFETCH(int, entry);
        Canvas canvas;
        canvas.select(12);
        const QList<int> order = canvas.model.drawingOrder();
        canvas.commands.run(entry);
        QCOMPARE(canvas.model.drawingOrder(), order);
        // Delete hides the handles even when it removes nothing. A number that stands for no
        // command must not get that far, so the handles are still on show.
        QVERIFY(canvas.handles.shown());
        QCOMPARE(canvas.saves, 0);
    }

    void withoutSaveAndCopyWiredTheEntryIsSilent()
    {
        // Built by hand because the fixture wires the save callback in its constructor. The order
        // matters: history needs the state and the model, manipulation needs those plus the
        // handles and the history, and the commands come last.
        CanvasState state;
        CompositionModel model;
        CanvasHandles handles{QByteArray(), QFont()};
        CanvasHistory history(state, model);
        CanvasManipulation manipulation(state, model, handles, history);
        LayerMenuCommands commands(state, model, manipulation, history);
        commands.setUpMenu();
        commands.run(LayerMenuCommands::SaveAndCopy);
        // The shortcut into the same action has to cope with the unset callback too, not just the
        // menu entry.
        commands.copyToClipboard();
        QCOMPARE(model.itemCount(), 0);
    }

    void settingUpAgainKeepsTheEntriesAndRunsTheCommands()
    {
        CanvasState state;
        CompositionModel model;
        CanvasHandles handles{QByteArray(), QFont()};
        CanvasHistory history(state, model);
        CanvasManipulation manipulation(state, model, handles, history);
        int saves = 0;
        LayerMenuCommands commands(state, model, manipulation, history);
        commands.setUpMenu();
        // Set between the two set-ups on purpose: the second one must keep the callback as well as
        // the entries.
        commands.setSaveAndCopy([&saves] { ++saves; });
        // The menu belongs to the commands; a second set-up does not add the entries twice.
        commands.setUpMenu();
        QCOMPARE(commands.menu().entries().size(), LayerMenuCommands::menuEntries().size());
        commands.menu().choose(6);
        // Exactly 1 rules out two mistakes at once: 0 would mean that the second set-up lost the
        // callback, 2 that the menu was connected to the commands twice.
        QCOMPARE(saves, 1);
    }

    void animationEntriesRunTheirOwnCallbacks_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("opaque");
        QTest::addColumn<int>("transparent");
        // The enumerators are cast because the column is declared as int, and Qt Test requires the
        // type streamed into a row to match its column.
        QTest::newRow("保存动图并复制") << int(LayerMenuCommands::SaveAnimation) << 1 << 0;
        QTest::newRow("保存透明动图并复制") << int(LayerMenuCommands::SaveTransparentAnimation) << 0 << 1;
        QTest::newRow("their separator") << int(LayerMenuCommands::AnimationSeparator) << 0 << 0;
        // This entry only leads to its submenu, so choosing it runs no callback and changes no
        // motion.
        QTest::newRow("动作 itself") << int(LayerMenuCommands::Motion) << 0 << 0;
    }

    void animationEntriesRunTheirOwnCallbacks()
    {
        QFETCH(int, entry);
        QFETCH(int, opaque);
        QFETCH(int, transparent);
        Canvas canvas;
        int opaqueSaves = 0;
        int transparentSaves = 0;
        int stickers = 0;
        canvas.commands.setSaveAnimation([&opaqueSaves] { ++opaqueSaves; });
        canvas.commands.setSaveTransparentAnimation([&transparentSaves] { ++transparentSaves; });
        canvas.commands.setSaveTransparentSticker([&stickers] { ++stickers; });
        canvas.select(12);
        // Saving reads the canvas without changing it, so the number of undo steps has to be the
        // same afterwards.
        const int steps = canvas.history.count();
        canvas.commands.menu().choose(entry);
        QCOMPARE(opaqueSaves, opaque);
        QCOMPARE(transparentSaves, transparent);
        QCOMPARE(stickers, 0);
        QCOMPARE(canvas.saves, 0);
        QCOMPARE(canvas.history.count(), steps);
        // A default Motion stands still at 1000 ms, the state in which a picture starts.
        QCOMPARE(canvas.model.itemMotion(12), Composition::Motion());
    }

    void animationEntriesWithoutCallbacksAreSilent()
    {
        Canvas canvas;
        // The fixture wires only the plain save, so both animation callbacks are unset here and
        // the entries must pass over them.
        canvas.commands.run(LayerMenuCommands::SaveAnimation);
        canvas.commands.run(LayerMenuCommands::SaveTransparentAnimation);
        QCOMPARE(canvas.saves, 0);
        QCOMPARE(canvas.model.itemCount(), 5);
    }

    // Submenu rows chosen one after the other on picture 12, which stands still
    // at the medium speed at first; each change is one step that undo takes
    // back in turn and redo makes again.
    void motionChoicesAreUndoSteps_data()
    {
        using Kind = Composition::Motion::Kind;
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<int>("steps");
        QTest::newRow("弹跳") << QList<int>{4} << int(Kind::Bounce) << 1000 << 1;
        // Motion and speed are stored together but chosen apart. Row 3 gives spin at 1000 ms, then
        // row 9 changes only the period to 2000 ms, which makes two steps.
        QTest::newRow("旋转 then 慢 keeps the motion") << QList<int>{3, 9} << int(Kind::Spin) << 2000 << 2;
        // Picking a speed for a still picture already counts as a step: the motion becomes none at
        // 500 ms, and the sway chosen next takes over that period.
        QTest::newRow("快 while still, then 摇摆 runs fast") << QList<int>{11, 6} << int(Kind::Sway) << 500 << 2;
        QTest::newRow("抖动 快 then 闪烁 keeps the speed") << QList<int>{2, 11, 7} << int(Kind::Blink) << 500 << 3;
        QTest::newRow("呼吸 then 不动") << QList<int>{5, 1} << int(Kind::None) << 1000 << 2;
        // The second 4 repeats the motion and 10 asks for the medium speed that is already set.
        // Neither changes anything, so only the first choice is recorded.
        QTest::newRow("the same motion twice is one step") << QList<int>{4, 4, 10} << int(Kind::Bounce) << 1000 << 1;
        QTest::newRow("不动 on a still picture is no step") << QList<int>{1} << int(Kind::None) << 1000 << 0;
        QTest::newRow("separator and numbers outside") << QList<int>{8, 0, 12} << int(Kind::None) << 1000 << 0;
    }

    void motionChoicesAreUndoSteps()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, kind);
        QFETCH(int, periodMs);
        QFETCH(int, steps);
        Canvas canvas;
        canvas.select(12);
        PopupMenu &motions = *canvas.commands.menu().submenu(LayerMenuCommands::Motion);
        const int before = canvas.history.count();
        // Holds the starting motion and then each different one in turn, so it has one element
        // more than there are steps. For rows 3 and 9 it ends as none at 1000, spin at 1000, spin
        // at 2000.
        QList<Composition::Motion> seen{canvas.model.itemMotion(12)};
        for (const int row : std::as_const(rows)) {
            motions.choose(row);
            if (canvas.model.itemMotion(12) != seen.last())
                seen << canvas.model.itemMotion(12);
        }
        const Composition::Motion last{Composition::Motion::Kind(kind), periodMs};
        QCOMPARE(canvas.model.itemMotion(12), last);
        QCOMPARE(canvas.history.count() - before, steps);
        // Compared with the history count above, this shows that changes and steps match: no step
        // without a visible change and no change without a step.
        QCOMPARE(seen.size() - 1, steps);
        // The other pictures keep standing still.
        QCOMPARE(canvas.model.itemMotion(13), Composition::Motion());
        // Walks back from the last but one motion to the starting one. With two steps i is 1 and
        // then 0, and the loop after it climbs through 1 and 2 again.
        for (int i = steps - 1; i >= 0; --i) {
            canvas.commands.run(LayerMenuCommands::Undo);
            QCOMPARE(canvas.model.itemMotion(12), seen.at(i));
        }
        for (int i = 1; i <= steps; ++i) {
            canvas.commands.run(LayerMenuCommands::Redo);
            QCOMPARE(canvas.model.itemMotion(12), seen.at(i));
        }
        // Only the motion changed: the place is where it was.
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));
    }

    // Deleting has to keep the whole item for undo, not just its picture and place, otherwise it
    // would come back standing still.
    void motionUndoBringsBackADeletedMovingPicture()
    {
        Canvas canvas;
        canvas.select(12);
        canvas.commands.runMotion(LayerMenuCommands::Spin);
        canvas.commands.run(LayerMenuCommands::Delete);
        QVERIFY(!canvas.model.contains(12));
        canvas.commands.run(LayerMenuCommands::Undo);
        QCOMPARE(canvas.model.itemMotion(12).kind, Composition::Motion::Kind::Spin);
    }

    // Entries whose command cannot act are greyed when the menu opens.
    void entriesThatCannotActAreGreyed_data()
    {
        using E = LayerMenuCommands;
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<QList<int>>("greyed");
        // One item or none: nothing to group, no group to take apart. None of
        // them is a template slot: 取消模板槽 is greyed throughout; the card is no
        // picture a slot can be, nor is nothing.
        const QList<int> animations{E::SaveAnimation, E::SaveTransparentAnimation, E::Group, E::Ungroup};
        QTest::newRow("a picture, nothing moving") << 12 << false << (animations + QList<int>{E::UnmarkSlot});
        // The moving item is 13 while 12 is the one selected, which shows that motion on another
        // item is enough to enable the animation entries.
        QTest::newRow("a moving picture") << 12 << true << QList<int>{E::Group, E::Ungroup, E::UnmarkSlot};
        // Raising, deleting, flipping and duplicating do work on the card, so those entries are
        // absent from the list and must be enabled.
        QTest::newRow("the notice card") << 11 << false
                                         << (QList<int>{E::CutOut, E::Crop, E::Outline, E::MarkSlot, E::UnmarkSlot}
                                             + animations);
        // Compared with the card, a caption can have an outline and be a template slot, but it can
        // be neither deleted nor duplicated.
        QTest::newRow("a caption") << 9 << false
                                   << (QList<int>{E::Delete, E::Duplicate, E::CutOut, E::Crop, E::UnmarkSlot}
                                       + animations);
        QTest::newRow("nothing selected")
            << 0 << false
            << (QList<int>{E::Raise, E::Lower, E::Delete, E::FlipHorizontal, E::FlipVertical, E::Duplicate, E::CutOut,
                           E::Crop, E::Outline, E::MarkSlot, E::UnmarkSlot}
                + animations);
        // A negative number means that the item is selected and then removed, which leaves its id
        // behind in the selection. The greyed entries are those of an empty selection, except that
        // the animation entries stay enabled because 13 moves.
        QTest::newRow("a deleted selection, another item moving")
            << -12 << true << QList<int>{E::Raise,      E::Lower,  E::Delete, E::FlipHorizontal, E::FlipVertical,
                                         E::Duplicate,  E::CutOut, E::Crop,   E::Outline,        E::MarkSlot,
                                         E::UnmarkSlot, E::Group,  E::Ungroup};
    }

    void entriesThatCannotActAreGreyed()
    {
        QFETCH(int, selected);
        QFETCH(bool, moving);
        QFETCH(QList<int>, greyed);
        Canvas canvas;
        int animationSaves = 0;
        canvas.commands.setSaveAnimation([&animationSaves] { ++animationSaves; });
        if (moving)
            canvas.model.setItemMotion(13, {Composition::Motion::Kind::Shake, 1000});
        if (selected != 0)
            canvas.manipulation.select(std::abs(selected));
        // Removed through the model and not by the Delete command, so nothing in between gets a
        // chance to tidy up the selection.
        if (selected < 0)
            canvas.model.removeItem(-selected);
        // selectedObject() reports 0 for an id whose item is gone. For -12 the expected value is
        // max(-12, 0), which is 0, and for 12 it is 12.
        QCOMPARE(canvas.manipulation.selectedObject(), std::max(selected, 0));
        canvas.commands.updateEntryStates();
        const PopupMenu &menu = canvas.commands.menu();
        for (int entry = 1; entry <= menu.entries().size(); ++entry) {
            if (menu.entries().at(entry - 1).separator)
                continue;
            // Undo and redo depend on the history, which the rows do not describe, and the motion
            // entry has its own check together with its submenu. These three are therefore left
            // out of the comparison.
            const bool history = entry == LayerMenuCommands::Undo || entry == LayerMenuCommands::Redo;
            if (history || entry == LayerMenuCommands::Motion)
                continue;
            // Works in both directions: an entry listed as greyed must be disabled, and any other
            // one compared here must be enabled. A new entry that can be greyed has to be added to
            // the rows above.
            QVERIFY2(menu.entryEnabled(entry) == !greyed.contains(entry),
                     qPrintable(QStringLiteral("entry %1 (%2)").arg(entry).arg(menu.entries().at(entry - 1).text)));
        }
        // A greyed entry chosen does nothing.
        canvas.commands.menu().choose(LayerMenuCommands::SaveAnimation);
        // The same choice is made in all rows, and the counter shows that choose() respects the
        // flag: it reaches the callback only where something moves.
        QCOMPARE(animationSaves, moving ? 1 : 0);
        const int items = canvas.model.itemCount();
        canvas.commands.menu().choose(LayerMenuCommands::Duplicate);
        QCOMPARE(canvas.model.itemCount(), items + (greyed.contains(LayerMenuCommands::Duplicate) ? 0 : 1));
    }

    void submenuChecksTheSelectionsMotionAndSpeed_data()
    {
        using Kind = Composition::Motion::Kind;
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<bool>("enabled");
        // Two rows are checked together, one for the motion and one for the speed: sway is row 6
        // and 500 ms is row 11.
        QTest::newRow("摇摆 快") << 12 << int(Kind::Sway) << 500 << QList<int>{6, 11} << true;
        QTest::newRow("闪烁 慢") << 12 << int(Kind::Blink) << 2000 << QList<int>{7, 9} << true;
        // The motion is given to 12 while 13 is selected, so the submenu has to show 13 standing
        // still at the medium speed.
        QTest::newRow("still picture") << 13 << int(Kind::None) << 1000 << QList<int>{1, 10} << true;
        // 750 ms matches none of the three speeds, so only the motion row is checked and no
        // nearest speed is marked.
        QTest::newRow("a speed of no row") << 12 << int(Kind::Shake) << 750 << QList<int>{2} << true;
        QTest::newRow("caption") << 9 << int(Kind::Bounce) << 1000 << QList<int>{4, 10} << true;
        QTest::newRow("nothing selected") << 0 << int(Kind::Spin) << 1000 << QList<int>{} << false;
    }

    void submenuChecksTheSelectionsMotionAndSpeed()
    {
        QFETCH(int, selected);
        QFETCH(int, kind);
        QFETCH(int, periodMs);
        QFETCH(QList<int>, checked);
        QFETCH(bool, enabled);
        Canvas canvas;
        // The motion is given to picture 12 (or the caption), the selection is the row's.
        canvas.model.setItemMotion(selected == 9 ? 9 : 12, {Composition::Motion::Kind(kind), periodMs});
        canvas.state.selection.selectedId = selected;
        // Opening the menu refreshes the flags by itself. There is no updateEntryStates() call
        // here because that link is part of what is checked.
        canvas.commands.popUp(QPoint(100, 100));
        QCOMPARE(canvas.commands.menu().entryEnabled(LayerMenuCommands::Motion), enabled);
        const PopupMenu &motions = *canvas.commands.menu().submenu(LayerMenuCommands::Motion);
        QList<int> shown;
        for (int row = 1; row <= motions.entries().size(); ++row)
            if (motions.entryChecked(row))
                shown << row;
        QCOMPARE(shown, checked);
        // popUp() returns with the menu still open, so it is closed before the canvas goes out of
        // scope.
        canvas.commands.menu().close();
    }

    // 裁剪's submenu crops to the picture's centred largest circle or rounded
    // square, or gives the whole picture back; each change is one undo step.
    void cropChoicesAreUndoSteps()
    {
        using Shape = PictureCrop::Shape;
        Canvas canvas;
        canvas.select(12);
        PopupMenu &crops = *canvas.commands.menu().submenu(LayerMenuCommands::Crop);
        QCOMPARE(crops.entries().size(), 5);
        const int before = canvas.history.count();
        // One pixel inside the picture's top left corner. The circle has its centre near (215,
        // 215) and a radius of 65, and the corner is about 90 away from it, so a circular crop has
        // to stop answering hits there.
        const QPoint corner(151, 151);
        QVERIFY(canvas.model.shape(12).hits(corner));
        crops.choose(LayerMenuCommands::CropCircle);
        QCOMPARE(canvas.model.itemCrop(12)->shape, Shape::Circle);
        // The rectangle is given as fractions of the picture. The picture is square, so the
        // largest centred square is all of it: (0, 0, 1, 1).
        QCOMPARE(canvas.model.itemCrop(12)->rect, QRectF(0, 0, 1, 1));
        QVERIFY(!canvas.model.shape(12).hits(corner));
        crops.choose(LayerMenuCommands::CropCircle);  // the same crop again: no step
        crops.choose(LayerMenuCommands::CropRounded);
        QCOMPARE(canvas.model.itemCrop(12)->shape, Shape::Rounded);
        crops.choose(LayerMenuCommands::CropSeparator);
        crops.choose(LayerMenuCommands::CropWhole);
        QVERIFY(!canvas.model.itemCrop(12));
        // The steps are circle, rounded and whole. The repeated circle and the separator add none.
        QCOMPARE(canvas.history.count() - before, 3);
        QVERIFY(!canvas.model.itemCrop(13));

        // The first undo takes back the return to the whole picture, so the rounded crop
        // reappears. The next two lead to the circle and then to no crop.
        canvas.commands.run(LayerMenuCommands::Undo);
        QCOMPARE(canvas.model.itemCrop(12)->shape, Shape::Rounded);
        canvas.commands.run(LayerMenuCommands::Undo);
        QCOMPARE(canvas.model.itemCrop(12)->shape, Shape::Circle);
        canvas.commands.run(LayerMenuCommands::Undo);
        QVERIFY(!canvas.model.itemCrop(12));
        // The hit area follows the crop back and forth: with the circle gone the corner belongs to
        // the picture again.
        QVERIFY(canvas.model.shape(12).hits(corner));
        canvas.commands.run(LayerMenuCommands::Redo);
        QCOMPARE(canvas.model.itemCrop(12)->shape, Shape::Circle);
        // Only the crop changed: the place is where it was.
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 130, 130));

        // A deleted cropped picture comes back cropped.
        canvas.commands.run(LayerMenuCommands::Delete);
        canvas.commands.run(LayerMenuCommands::Undo);
        QCOMPARE(canvas.model.itemCrop(12)->shape, Shape::Circle);
    }

    // 描边's widths keep the colour and its colours the width, white and 中
    // for an item without an outline; 去掉 is greyed without one. Each change
    // is one undo step, and only the outline changes.
    void outlineChoicesAreUndoSteps_data()
    {
        QTest::addColumn<int>("selected");
        QTest::newRow("a picture") << 12;
        QTest::newRow("a caption") << 9;
    }

    void outlineChoicesAreUndoSteps()
    {
        using E = LayerMenuCommands;
        using Outline = Composition::ItemOutline;
        QFETCH(int, selected);
        Canvas canvas;
        canvas.select(selected);
        // Refreshes the flags before reading them, so each call reports the rows for the outline
        // as it is at that moment.
        const auto checked = [&canvas] {
            canvas.commands.updateEntryStates();
            const PopupMenu &rows = *canvas.commands.menu().submenu(E::Outline);
            QList<int> shown;
            for (int row = 1; row <= rows.entries().size(); ++row)
                if (rows.entryChecked(row))
                    shown << row;
            return shown;
        };
        const auto noneEnabled = [&canvas] {
            canvas.commands.updateEntryStates();
            return canvas.commands.menu().submenu(E::Outline)->entryEnabled(E::OutlineNone);
        };
        PopupMenu &rows = *canvas.commands.menu().submenu(E::Outline);
        canvas.commands.updateEntryStates();
        QVERIFY(canvas.commands.menu().entryEnabled(E::Outline));
        QCOMPARE(checked(), QList<int>{});
        QVERIFY(!noneEnabled());
        // Kept to show at the end that an outline is drawn around the item without altering its
        // own rectangle.
        const QRect place = canvas.model.itemRect(selected);
        const int before = canvas.history.count();

        // With no outline yet, a colour needs a width to go with it and takes the medium one, 6.
        // That is why both the medium and the black rows are checked below.
        rows.choose(E::OutlineBlack);
        QCOMPARE(canvas.model.itemOutline(selected), (Outline{6, QColor(Qt::black)}));
        QCOMPARE(checked(), (QList<int>{E::OutlineMedium, E::OutlineBlack}));
        QVERIFY(noneEnabled());
        rows.choose(E::OutlineThick);
        // Only the width goes from 6 to 10, the black is carried over. Choosing white further down
        // does the reverse and keeps the 10.
        QCOMPARE(canvas.model.itemOutline(selected), (Outline{10, QColor(Qt::black)}));
        rows.choose(E::OutlineThick);  // the same again: no step
        rows.choose(E::OutlineWidthSeparator);
        rows.choose(E::OutlineWhite);
        QCOMPARE(canvas.model.itemOutline(selected), (Outline{10, QColor(Qt::white)}));
        QCOMPARE(checked(), (QList<int>{E::OutlineThick, E::OutlineWhite}));
        rows.choose(E::OutlineThin);
        QCOMPARE(canvas.model.itemOutline(selected), (Outline{3, QColor(Qt::white)}));
        rows.choose(E::OutlineNone);
        QVERIFY(!canvas.model.itemOutline(selected));
        // Black, thick, white, thin and none make five steps. The repeated thick and the separator
        // are not recorded.
        QCOMPARE(canvas.history.count() - before, 5);
        for (const int id : canvas.ids())
            if (id != selected)
                QVERIFY(!canvas.model.itemOutline(id));

        canvas.commands.run(E::Undo);
        QCOMPARE(canvas.model.itemOutline(selected), (Outline{3, QColor(Qt::white)}));
        canvas.commands.run(E::Undo);
        QCOMPARE(canvas.model.itemOutline(selected), (Outline{10, QColor(Qt::white)}));
        // Two undos have led back to white at 10. These three pass through black at 10 and black
        // at 6 to the item without an outline.
        canvas.commands.run(E::Undo);
        canvas.commands.run(E::Undo);
        canvas.commands.run(E::Undo);
        QVERIFY(!canvas.model.itemOutline(selected));
        canvas.commands.run(E::Redo);
        // Redo replays the first choice with the medium width it took at the time.
        QCOMPARE(canvas.model.itemOutline(selected), (Outline{6, QColor(Qt::black)}));
        QCOMPARE(canvas.model.itemRect(selected), place);
    }

    // 阴影 puts the soft shadow under a picture or a caption, checked while it
    // is there, and takes it away again; each is one undo step, and the
    // outline, the place and every other item stay as they were.
    void shadowIsOnOrOffAsOneStep_data()
    {
        QTest::addColumn<int>("selected");
        QTest::newRow("a picture") << 12;
        QTest::newRow("a caption") << 9;
    }

    void shadowIsOnOrOffAsOneStep()
    {
        using E = LayerMenuCommands;
        QFETCH(int, selected);
        Canvas canvas;
        canvas.select(selected);
        PopupMenu &rows = *canvas.commands.menu().submenu(E::Outline);
        // The outline is put on first so that there is something the shadow could disturb. The
        // step count and the painted area are taken after it and therefore belong to the outlined
        // item.
        rows.choose(E::OutlineWhite);
        const std::optional<Composition::ItemOutline> outline = canvas.model.itemOutline(selected);
        QVERIFY(outline);
        const QRect place = canvas.model.itemRect(selected);
        const QRect painted = canvas.model.shape(selected).paintedRect();
        const int before = canvas.history.count();
        canvas.commands.updateEntryStates();
        QVERIFY(!rows.entryChecked(E::OutlineShadow));

        rows.choose(E::OutlineShadow);
        // The menu offers a single shadow, the default one, so a default-built value is what the
        // item must hold.
        QCOMPARE(canvas.model.itemShadow(selected), Composition::ItemShadow{});
        canvas.commands.updateEntryStates();
        QVERIFY(rows.entryChecked(E::OutlineShadow));
        QCOMPARE(canvas.history.count(), before + 1);
        QCOMPARE(canvas.history.stack().undoText(), QStringLiteral("阴影"));
        QCOMPARE(canvas.model.itemOutline(selected), outline);
        // The item's rectangle stays put although the painted area grows, so moving and placing do
        // not notice the shadow.
        QCOMPARE(canvas.model.itemRect(selected), place);
        // The painted reach covers the shadow's offset and blur.
        const Composition::ItemShadow shadow;
        // The larger offset is used for all four sides, so the area grows evenly whichever way the
        // shadow falls. Offsets of 2 and 4 with a blur of 6, for example, would give 4 + 6 + 1 =
        // 11 on each side.
        const int grown = std::max(shadow.dx, shadow.dy) + shadow.blur + 1;
        QCOMPARE(canvas.model.shape(selected).paintedRect(), painted.adjusted(-grown, -grown, grown, grown));
        for (const int id : canvas.ids())
            if (id != selected)
                QVERIFY(!canvas.model.itemShadow(id));

        rows.choose(E::OutlineShadowSeparator);  // no step
        // The same row works as a switch: chosen again while the shadow is there, it removes it,
        // and that counts as a step of its own.
        rows.choose(E::OutlineShadow);
        QVERIFY(!canvas.model.itemShadow(selected));
        QCOMPARE(canvas.history.count(), before + 2);
        // Takes back the removal, so the shadow returns. The second undo takes back the adding and
        // leaves the outline from before untouched.
        canvas.commands.run(E::Undo);
        QCOMPARE(canvas.model.itemShadow(selected), Composition::ItemShadow{});
        canvas.commands.run(E::Undo);
        QVERIFY(!canvas.model.itemShadow(selected));
        QCOMPARE(canvas.model.itemOutline(selected), outline);
        canvas.commands.run(E::Redo);
        QCOMPARE(canvas.model.itemShadow(selected), Composition::ItemShadow{});

        // Out of range: no step.
        Composition::ItemShadow far;
        // One above the largest blur allowed, the smallest value that has to be refused. The menu
        // cannot produce it, so applyShadow() is called directly.
        far.blur = Composition::ItemShadow::kMaxBlur + 1;
        canvas.commands.applyShadow(selected, far);
        QCOMPARE(canvas.model.itemShadow(selected), Composition::ItemShadow{});
        // The count includes steps that have been undone, so it still reads before + 2 after two
        // undos and one redo.
        QCOMPARE(canvas.history.count(), before + 2);
    }

    void outlineOfTheCardOrNothingIsNoStep_data()
    {
        QTest::addColumn<int>("selected");
        QTest::newRow("nothing") << 0;
        QTest::newRow("the notice card") << 11;
    }

    void outlineOfTheCardOrNothingIsNoStep()
    {
        QFETCH(int, selected);
        Canvas canvas;
        canvas.state.selection.selectedId = selected;
        const int steps = canvas.history.count();
        // The rows are chosen on the submenu itself, past the parent entry that would be greyed
        // for these selections. The commands therefore have to refuse the card and the empty
        // selection on their own.
        canvas.commands.menu().submenu(LayerMenuCommands::Outline)->choose(LayerMenuCommands::OutlineThick);
        canvas.commands.menu().submenu(LayerMenuCommands::Outline)->choose(LayerMenuCommands::OutlineShadow);
        QCOMPARE(canvas.history.count(), steps);
        for (const int id : canvas.ids()) {
            QVERIFY(!canvas.model.itemOutline(id));
            QVERIFY(!canvas.model.itemShadow(id));
        }
    }

    void cropOfACaptionOrNothingIsNoStep_data()
    {
        QTest::addColumn<int>("selected");
        // Unlike an outline, a crop applies to pictures only, so a caption belongs to the refused
        // cases here.
        QTest::newRow("a caption") << 9;
        QTest::newRow("nothing") << 0;
        QTest::newRow("the notice card") << 11;
    }

    void cropOfACaptionOrNothingIsNoStep()
    {
        QFETCH(int, selected);
        Canvas canvas;
        canvas.state.selection.selectedId = selected;
        const int steps = canvas.history.count();
        canvas.commands.menu().submenu(LayerMenuCommands::Crop)->choose(LayerMenuCommands::CropCircle);
        QCOMPARE(canvas.history.count(), steps);
        // Looks at all items and not just the selected one, since a command with no valid target
        // must not fall back to some other item.
        for (const int id : canvas.ids())
            QVERIFY(!canvas.model.itemCrop(id));
    }

    void motionWithoutSelectionIsNoStep()
    {
        Canvas canvas;
        canvas.state.selection.selectedId = 0;
        const int steps = canvas.history.count();
        // One motion and one speed, because both kinds of row need the selected item and both must
        // give up without it.
        canvas.commands.runMotion(LayerMenuCommands::Bounce);
        canvas.commands.runMotion(LayerMenuCommands::Fast);
        QCOMPARE(canvas.history.count(), steps);
        for (const int id : canvas.ids())
            QCOMPARE(canvas.model.itemMotion(id), Composition::Motion());
    }
    // 设为模板槽… opens the naming window for the selection; what it gives
    // becomes the item's slot in one step, 取消模板槽 takes it away in
    // another, and undo and redo go through both.
    void markingAndUnmarkingASlotAreUndoSteps_data()
    {
        QTest::addColumn<int>("selected");
        // A custom type can be a test column only because it is declared as a metatype at the top.
        // QFETCH relies on that to get the value back out.
        QTest::addColumn<TemplateSlot>("slot");
        QTest::newRow("a picture, round")
            << 12 << TemplateSlot{QStringLiteral("头像"), QString(), TemplateSlot::Crop::Circle};
        QTest::newRow("a caption with default words")
            << 9 << TemplateSlot{QStringLiteral("上"), QStringLiteral("别催了"), TemplateSlot::Crop::None};
    }

    void markingAndUnmarkingASlotAreUndoSteps()
    {
        QFETCH(int, selected);
        QFETCH(TemplateSlot, slot);
        Canvas canvas;
        int opened = 0;
        // Stands in for the naming window and records the id it was asked to open for. Ids are
        // never 0 here, so 0 means that it was not opened.
        canvas.commands.setOpenSlotWindow([&opened](int id) { opened = id; });
        canvas.select(selected);
        canvas.commands.updateEntryStates();
        QVERIFY(canvas.commands.menu().entryEnabled(LayerMenuCommands::MarkSlot));
        QVERIFY(!canvas.commands.menu().entryEnabled(LayerMenuCommands::UnmarkSlot));
        canvas.commands.run(LayerMenuCommands::MarkSlot);
        QCOMPARE(opened, selected);
        QVERIFY(!canvas.model.itemSlot(selected));  // the window gives it, not the entry
        // Counted after the entry has run, so the steps below belong to applying and removing the
        // slot alone.
        const int steps = canvas.history.count();
        canvas.commands.applySlot(selected, slot);
        QCOMPARE(canvas.model.itemSlot(selected), slot);
        QCOMPARE(canvas.history.count(), steps + 1);
        // Given again, no step; a name another slot has, refused.
        canvas.commands.applySlot(selected, slot);
        QCOMPARE(canvas.history.count(), steps + 1);
        // Slot names have to be unique within a composition. The name already belongs to the
        // selected item, so 13 gets no slot and no step is recorded.
        canvas.commands.applySlot(13, slot);
        QVERIFY(!canvas.model.itemSlot(13));
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.commands.updateEntryStates();
        QVERIFY(canvas.commands.menu().entryEnabled(LayerMenuCommands::UnmarkSlot));
        canvas.commands.run(LayerMenuCommands::UnmarkSlot);
        QVERIFY(!canvas.model.itemSlot(selected));
        QCOMPARE(canvas.history.count(), steps + 2);
        canvas.history.undo();
        // Removing a slot has to remember all of it, so undo brings back the name, the default
        // words and the crop, not merely the mark.
        QCOMPARE(canvas.model.itemSlot(selected), slot);
        canvas.history.undo();
        QVERIFY(!canvas.model.itemSlot(selected));
        canvas.history.redo();
        // Redone once only, so the item is a slot again for the checks that follow.
        QCOMPARE(canvas.model.itemSlot(selected), slot);
        // A copy of a slot is no slot: two of one name would be no template.
        if (selected == 12) {
            const int items = canvas.model.itemCount();
            // Runs for the picture alone, since a caption cannot be duplicated.
            canvas.select(12);
            canvas.commands.run(LayerMenuCommands::Duplicate);
            QCOMPARE(canvas.model.itemCount(), items + 1);
            // A new item gets an id above all earlier ones, so the last id is the copy's. The
            // check after it makes sure that a copy was really made and 12 is not compared with
            // itself.
            const int copy = canvas.model.composition().lastId();
            QVERIFY(copy != 12);
            QVERIFY(!canvas.model.itemSlot(copy));
            QCOMPARE(canvas.model.itemSlot(12), slot);
        }
        // The notice card cannot be one: the entry is greyed and does nothing.
        canvas.select(11);
        canvas.commands.updateEntryStates();
        QVERIFY(!canvas.commands.menu().entryEnabled(LayerMenuCommands::MarkSlot));
        // Still holds the id from the first part, so it is reset to make an unwanted opening
        // visible.
        opened = 0;
        canvas.commands.run(LayerMenuCommands::MarkSlot);
        QCOMPARE(opened, 0);
        // Uses a name that no other slot has, so the refusal comes from the item being the card
        // and not from a clash of names.
        canvas.commands.applySlot(11, TemplateSlot{QStringLiteral("卡"), QString(), TemplateSlot::Crop::None});
        QVERIFY(!canvas.model.itemSlot(11));
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc file is
// included after it because a class with Q_OBJECT that is declared in a source file needs its
// generated code in the same translation unit.
QTEST_MAIN(TestLayerMenu)
#include "test_layer_menu.moc"
