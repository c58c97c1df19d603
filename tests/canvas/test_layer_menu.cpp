// SPDX-License-Identifier: GPL-3.0-or-later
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
// 130 x 130 at (150, 150), 13 on top).
struct Canvas : CanvasFixture
{
    Canvas()
        : CanvasFixture(3)
    {
        commands.setSaveAndCopy([this] { ++saves; });
    }
    QList<int> ids() const
    {
        QList<int> ids = model.drawingOrder();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    int saves = 0;
};

} // namespace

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
        // transparent sticker last after its separator.
        QCOMPARE(texts, QStringList({"上移一层", "下移一层", "分割线", "删除", "全部删除", "保存并复制", "分割线",
                                     "水平翻转", "垂直翻转", "复制一份", "分割线", "撤销", "重做", "分割线",
                                     "保存透明贴纸并复制"}));
        QCOMPARE(separators, QList<bool>({false, false, true, false, false, false, true, false, false, false, true,
                                          false, false, true, false}));
    }

    void menuChoiceRunsTheCommand()
    {
        Canvas canvas;
        canvas.commands.menu().choose(6);
        QCOMPARE(canvas.saves, 1);
        canvas.select(12);
        canvas.commands.menu().choose(4);
        QVERIFY(!canvas.model.contains(12));
    }

    void lastEntrySavesTheTransparentSticker()
    {
        Canvas canvas;
        int stickers = 0;
        canvas.commands.setSaveTransparentSticker([&stickers] { ++stickers; });
        const int last = static_cast<int>(canvas.commands.menu().entries().size());
        QCOMPARE(last, static_cast<int>(LayerMenuCommands::SaveTransparentSticker));
        canvas.select(12);
        const QList<int> before = canvas.ids();
        canvas.commands.menu().choose(last - 1); // its separator: nothing
        QCOMPARE(stickers, 0);
        canvas.commands.menu().choose(last);
        QCOMPARE(stickers, 1);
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
        QTest::newRow("raise brings the lower picture in front") << QList<int>{1} << 1 << 12;
        QTest::newRow("lower twice goes behind the captions") << QList<int>{2, 2} << -2 << 13;
        QTest::newRow("raise then lower") << QList<int>{1, 2} << 0 << 12;
    }

    void raiseAndLower()
    {
        QFETCH(QList<int>, entries);
        QFETCH(int, layer);
        QFETCH(int, topAtThePicture);
        Canvas canvas;
        canvas.select(13);
        canvas.manipulation.press(5, 5); // hides the handles
        canvas.manipulation.objectPress(0);
        canvas.state.selection.selectedId = 12;
        for (const int entry : std::as_const(entries))
            canvas.commands.run(entry);
        QCOMPARE(canvas.model.itemLayer(12), layer);
        QCOMPARE(canvas.model.itemAt(200, 200), topAtThePicture);
        if (layer < 0) {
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
        QTest::newRow("caption 1") << 9 << true;
        QTest::newRow("caption 2") << 10 << true;
    }

    void deleteTheSelection()
    {
        QFETCH(int, selected);
        QFETCH(bool, kept);
        Canvas canvas;
        canvas.state.selection.selectedId = selected;
        canvas.manipulation.showHandles();
        canvas.commands.run(LayerMenuCommands::Delete);
        QVERIFY(canvas.handlesHidden());
        QCOMPARE(canvas.model.contains(selected), kept);
        QCOMPARE(canvas.model.itemCount(), kept ? 5 : 4);
    }

    void deletingTheCardUncoversTheCaptions()
    {
        Canvas canvas;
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
        QCOMPARE(canvas.ids().last(), 14);
        QCOMPARE(canvas.state.placedCount, 4);
    }

    void deleteAllReachesTheHighestIdAfterEarlierDeletes()
    {
        Canvas canvas;
        for (int i = 0; i < 6; ++i)
            canvas.placement.bodyPick(canvas.body); // 14 to 19
        for (int id = 12; id <= 18; ++id) {
            canvas.state.selection.selectedId = id;
            canvas.commands.run(LayerMenuCommands::Delete);
        }
        QCOMPARE(canvas.model.itemCount(), 4); // 9-11 and 19
        canvas.commands.run(LayerMenuCommands::DeleteAll);
        QVERIFY(!canvas.model.contains(19));
        QCOMPARE(canvas.model.itemCount(), 3);
    }

    void beforeAnySelection()
    {
        Canvas canvas;
        const QList<int> order = canvas.model.drawingOrder();
        canvas.commands.run(LayerMenuCommands::Raise);
        canvas.commands.run(LayerMenuCommands::Lower);
        canvas.manipulation.showHandles();
        canvas.commands.run(LayerMenuCommands::Delete);
        QVERIFY(canvas.handlesHidden());
        QCOMPARE(canvas.model.drawingOrder(), order);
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
        const QList<int> order = canvas.model.drawingOrder();
        canvas.commands.run(LayerMenuCommands::Raise);
        canvas.commands.run(LayerMenuCommands::Delete);
        QCOMPARE(canvas.model.drawingOrder(), order);
        QCOMPARE(canvas.state.selection.selectedId, 12);
    }

    void separatorAndUnknownEntriesDoNothing_data()
    {
        QTest::addColumn<int>("entry");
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
        QVERIFY(canvas.handles.shown());
        QCOMPARE(canvas.saves, 0);
    }

    void withoutSaveAndCopyWiredTheEntryIsSilent()
    {
        CanvasState state;
        CompositionModel model;
        CanvasHandles handles{QByteArray(), QFont()};
        CanvasHistory history(state, model);
        CanvasManipulation manipulation(state, model, handles, history);
        LayerMenuCommands commands(state, model, manipulation, history);
        commands.setUpMenu();
        commands.run(LayerMenuCommands::SaveAndCopy);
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
        commands.setSaveAndCopy([&saves] { ++saves; });
        // The menu belongs to the commands; a second set-up does not add the entries twice.
        commands.setUpMenu();
        QCOMPARE(commands.menu().entries().size(), LayerMenuCommands::menuEntries().size());
        commands.menu().choose(6);
        QCOMPARE(saves, 1);
    }
};

QTEST_MAIN(TestLayerMenu)
#include "test_layer_menu.moc"
