// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "canvas/text_editor.h"
#include "canvas/text_panel.h"
#include "canvas_fixture.h"
#include "document/composition_model.h"
#include "document/renderer.h"
#include "kit/skin_check_box.h"
#include "kit/skin_combo_box.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

// Pixels of the overflow mark's red in the image.
int markRed(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only strong, nearly pure red counts, so black words on white add nothing and neither
            // do pale blends at a red edge: (255, 128, 128) fails on green and blue.
            count += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
    return count;
}

// The fixture with a text item of `words` placed in the middle (id 12 after the card).
struct TextCanvas : CanvasFixture
{
    // The base is built first, since placement belongs to it, and the text goes in only in the
    // body. id then names that item for all later calls.
    explicit TextCanvas(const QString &words = QStringLiteral("你好"))
        : CanvasFixture(1)
    {
        id = placement.placeText(words);
    }

    void pressAt(QPoint at)
    {
        // The hit test comes before the press, so the object handed to objectPress is the one that
        // lay under the pointer before the manipulation reacted.
        const int under = objectAt(at);
        manipulation.press(at.x(), at.y());
        manipulation.objectPress(under);
    }

    int id = 0;
};

}  // namespace

// Text items on the canvas: placed by 添加文字 and T, typed where they stand,
// resized by their box, each change one step.
class TestTextItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts on a fresh window. The canvas has to be exposed, active and focused before
    // keys are sent, because the tests ask the editor for hasFocus, which Qt grants only in the
    // active window.
    void init()
    {
        m_owner = std::make_unique<QWidget>();
        m_canvas = new CanvasWindow(m_owner.get());
        m_canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
        m_canvas->activateWindow();
        m_canvas->setFocus();
    }

    // Deleting the owner deletes the canvas with it as its child; m_canvas dangles until the next
    // init sets it again.
    void cleanup() { m_owner.reset(); }

    void theKeyTPlacesATextReadyToType()
    {
        const int steps = m_canvas->history().count();
        QTest::keyClick(m_canvas, Qt::Key_T);
        const CompositionModel &model = m_canvas->model();
        const int id = m_canvas->editedText();
        // A placement's id, above the captions', which keep 9 and 10.
        QVERIFY(id >= Composition::kFirstPlacementId);
        QCOMPARE(model.item(id)->kind, Composition::ItemKind::Text);
        QVERIFY(model.item(id)->can().text);
        QCOMPARE(model.item(Composition::kFirstCaptionId)->kind, Composition::ItemKind::Caption);
        QCOMPARE(model.item(id)->text, CanvasPlacement::textPlaceholder());
        QCOMPARE(m_canvas->state().selection.selectedId, id);
        // In the middle of the canvas.
        QVERIFY((model.itemRect(id).center() - QPoint(200, 200)).manhattanLength() <= 2);
        TextEditor *editor = m_canvas->textEditor();
        QVERIFY(editor->isVisible());
        QVERIFY(editor->hasFocus());
        // The placeholder is selected as a whole, which is why the first key typed below replaces
        // it instead of adding to it.
        QCOMPARE(editor->textCursor().selectedText(), CanvasPlacement::textPlaceholder());
        QCOMPARE(m_canvas->history().count(), steps + 1);

        // Typed over, a line after Enter; each key draws the item anew.
        QTest::keyClicks(editor, QStringLiteral("abc"));
        QCOMPARE(model.item(id)->text, QStringLiteral("abc"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("de"));
        QCOMPARE(model.item(id)->text, QStringLiteral("abc\nde"));
        QVERIFY(editor->isVisible());
        // Typing changes the model at once but records nothing while the editor is open: the count
        // still shows only the placement.
        QCOMPARE(m_canvas->history().count(), steps + 1);
        // Ctrl+Enter: the words are one step, the canvas has the keys again.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!editor->isVisible());
        QCOMPARE(m_canvas->editedText(), 0);
        QCOMPARE(m_canvas->history().count(), steps + 2);
        QCOMPARE(model.item(id)->text, QStringLiteral("abc\nde"));
        // One undo takes back the whole typing session, from abc and de on two lines to the
        // placeholder; the second takes back the placement. The two redos must bring the item back
        // under the same id, since the last check looks it up by it.
        QTest::keyClick(m_canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(model.item(id)->text, CanvasPlacement::textPlaceholder());
        QTest::keyClick(m_canvas, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!model.contains(id));
        QTest::keyClick(m_canvas, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(m_canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(model.item(id)->text, QStringLiteral("abc\nde"));
    }

    void escapePutsTheWordsBack()
    {
        QTest::keyClick(m_canvas, Qt::Key_T);
        const int id = m_canvas->editedText();
        QTest::keyClick(m_canvas->textEditor(), Qt::Key_Return, Qt::ControlModifier);
        // Counted after the commit of the untouched placeholder, so it makes no difference whether
        // that commit recorded a step.
        const int steps = m_canvas->history().count();
        // Enter on the selected text opens it again.
        QTest::keyClick(m_canvas, Qt::Key_Return);
        QCOMPARE(m_canvas->editedText(), id);
        QTest::keyClicks(m_canvas->textEditor(), QStringLiteral("nope"));
        // The edit has already reached the model here, so Escape has to restore the words from
        // before the opening, not merely close the editor.
        QCOMPARE(m_canvas->model().item(id)->text, QStringLiteral("nope"));
        QTest::keyClick(m_canvas->textEditor(), Qt::Key_Escape);
        QCOMPARE(m_canvas->model().item(id)->text, CanvasPlacement::textPlaceholder());
        QCOMPARE(m_canvas->history().count(), steps);
        QVERIFY(!m_canvas->textEditor()->isVisible());
    }

    void aClickElsewhereCommitsAndADoubleClickEdits()
    {
        QTest::keyClick(m_canvas, Qt::Key_T);
        const int id = m_canvas->editedText();
        QTest::keyClicks(m_canvas->textEditor(), QStringLiteral("away"));
        // Read while the editor is still open: the placement is counted, the typed word is not
        // yet, so the click adds exactly one.
        const int steps = m_canvas->history().count();
        // The text stands around (200, 200), so (20, 380) is well clear of it.
        QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, QPoint(20, 380));
        QVERIFY(!m_canvas->textEditor()->isVisible());
        QCOMPARE(m_canvas->history().count(), steps + 1);
        QCOMPARE(m_canvas->model().item(id)->text, QStringLiteral("away"));
        const QPoint centre = m_canvas->model().itemRect(id).center();
        // A double click as the window system sends it: press, release, the
        // second press as a double click, release.
        CanvasView *view = m_canvas->view();
        QTest::mousePress(view, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(view, Qt::LeftButton, {}, centre);
        // Built by hand because the second press must arrive as MouseButtonDblClick, not as
        // another plain press. sendEvent handles it before returning, so the check that nothing
        // has opened yet sees its full effect.
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(centre), view->mapToGlobal(QPointF(centre)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &twice);
        QCOMPARE(m_canvas->editedText(), 0);  // opened on the release
        QTest::mouseRelease(view, Qt::LeftButton, {}, centre);
        QCOMPARE(m_canvas->editedText(), id);
        QVERIFY(m_canvas->textEditor()->isVisible());
    }

    void theMenuEntryAddsAText()
    {
        LayerMenuCommands &commands = m_canvas->layerMenuCommands();
        // Commands are numbered from 1 and the entry list from 0, hence the minus one.
        QCOMPARE(LayerMenuCommands::menuEntries().at(LayerMenuCommands::AddText - 1).text, QStringLiteral("添加文字"));
        const int before = m_canvas->model().itemCount();
        commands.run(LayerMenuCommands::AddText);
        QCOMPARE(m_canvas->model().itemCount(), before + 1);
        QVERIFY(m_canvas->model().item(m_canvas->editedText())->isTextItem());
    }

    // The handles resize a text's box; its words shrink into it, the zoom stays.
    void aCornerResizesTheBox()
    {
        TextCanvas canvas(QStringLiteral("一二三四五六"));
        canvas.select(canvas.id);
        const QRect start = canvas.model.itemRect(canvas.id);
        const int steps = canvas.history.count();
        const QPoint at = canvas.handles.handleRect(6).center();  // the lower right corner
        canvas.pressAt(at);
        QVERIFY(canvas.manipulation.resizing());
        // Up and left by half the start size, so the lower right corner ends near the middle: a
        // text 200 by 40 would be left about 100 by 20.
        const QPoint to = at - QPoint(start.width() / 2, start.height() / 2);
        canvas.manipulation.mouseMove(to.x(), to.y(), 6, Qt::NoModifier);
        canvas.manipulation.objectRelease(canvas.objectAt(to));
        const Composition::Item *item = canvas.model.item(canvas.id);
        QCOMPARE(item->zoomH, 1000);
        QVERIFY(!item->textStyle.box.isEmpty());
        QVERIFY(std::abs(item->textStyle.box.width() - start.width() / 2) <= 2);
        QCOMPARE(canvas.model.itemRect(canvas.id).topLeft(), start.topLeft());
        QCOMPARE(canvas.model.itemRect(canvas.id).size(), item->textStyle.box);
        // 36 is the size the panel shows for a new text; with half the room the layout has to
        // choose a smaller one to fit, while the zoom above is untouched.
        QVERIFY(canvas.model.shape(canvas.id).textLayout()->pixelSize < 36);
        QCOMPARE(canvas.history.count(), steps + 1);
        canvas.history.undo();
        // An empty box means the item takes its size from its words, so undoing the drag must
        // bring back both the empty box and the old rectangle.
        QVERIFY(canvas.model.item(canvas.id)->textStyle.box.isEmpty());
        QCOMPARE(canvas.model.itemRect(canvas.id), start);
    }

    void theWheelZoomsAndTheKnobTurnsAText()
    {
        TextCanvas canvas;
        canvas.select(canvas.id);
        canvas.manipulation.wheel(1);
        QVERIFY(canvas.model.item(canvas.id)->zoomH > 1000);
        canvas.model.setItemAngle(canvas.id, 90);
        const QRect turned = canvas.model.itemRect(canvas.id);
        // Two characters across are wider than tall; turned by 90 degrees, the enclosing rectangle
        // swaps its sides.
        QVERIFY(turned.height() > turned.width());
    }

    void aTextIsDuplicatedAsAText()
    {
        TextCanvas canvas(QStringLiteral("两份"));
        canvas.select(canvas.id);
        QVERIFY(canvas.commands.actions().named(QStringLiteral("duplicate"))->canAct());
        QVERIFY(canvas.commands.actions().named(QStringLiteral("delete"))->canAct());
        canvas.commands.run(LayerMenuCommands::Duplicate);
        // Duplicating moves the selection to the copy, so the delete further down removes the copy
        // and not the original.
        const int copy = canvas.manipulation.selectedObject();
        QVERIFY(copy != canvas.id);
        QCOMPARE(canvas.model.item(copy)->kind, Composition::ItemKind::Text);
        QCOMPARE(canvas.model.item(copy)->text, QStringLiteral("两份"));
        canvas.commands.run(LayerMenuCommands::Delete);
        QVERIFY(!canvas.model.contains(copy));
    }

    // Words that do not fit their box even at the floor show a red mark on the
    // canvas, never in the sticker.
    void theOverflowMarkIsOnTheCanvasOnly()
    {
        CompositionModel &model = m_canvas->model();
        // Three characters repeated 40 times make 120 for a box of 60 by 30, more than fits even
        // at the smallest size.
        Composition::Item text = CanvasPlacement::newText(QStringLiteral("放不下").repeated(40));
        // Black words without an outline leave the overflow mark as the only possible source of
        // red on the item.
        text.colour = Qt::black;
        text.outline.reset();
        text.textStyle.box = QSize(60, 30);
        text.left = 100;
        text.top = 100;
        const int id = model.addItem(text);
        QVERIFY(model.itemOverflows(id));
        // The box runs from (100, 100) to (160, 130), so the 10 by 10 probe at (150, 120) is
        // exactly its lower right corner, where the mark is drawn; more than 20 of its 100 pixels
        // must be red.
        const QImage shown = m_canvas->view()->grab().toImage();
        const QRect corner = QRect(QPoint(150, 120), QSize(10, 10));
        QVERIFY(markRed(shown.copy(corner)) > 20);
        QCOMPARE(markRed(Renderer::render(model.composition(), QSize(400, 400), Qt::white)), 0);
        // Given room, the mark goes.
        Composition::Item roomy = *model.item(id);
        roomy.textStyle.box = QSize(380, 380);
        // The item is changed as a copy and handed back whole, so everything but the box stays as
        // it was.
        model.setTextItem(id, roomy);
        QVERIFY(!model.itemOverflows(id));
        QCOMPARE(markRed(m_canvas->view()->grab().toImage()), 0);
    }

    // The 文字 panel shows the selected text item's look, and each choice in
    // it is one step.
    void thePanelFollowsTheSelectionAndEachChoiceIsAStep()
    {
        CompositionModel &model = m_canvas->model();
        TextPanel *panel = m_canvas->textPanel();
        QVERIFY(!panel->isVisible());
        QTest::keyClick(m_canvas, Qt::Key_T);
        const int id = m_canvas->editedText();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->itemId(), id);
        QCOMPARE(panel->families()->text(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(panel->sizes()->text(), QStringLiteral("36 像素"));
        QVERIFY(panel->bold()->isChecked());
        QCOMPARE(panel->writing()->text(), QStringLiteral("横排"));
        QCOMPARE(panel->outline()->text(), QStringLiteral("白色"));
        QTest::keyClick(m_canvas->textEditor(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(panel->isVisible());

        // Taken after the words are committed, so the five choices below account for every step
        // added.
        const int steps = m_canvas->history().count();
        const QSize across = model.itemRect(id).size();
        panel->writing()->setFocus();
        QTest::keyClick(panel->writing(), Qt::Key_Down);
        QCOMPARE(model.item(id)->textStyle.writing, Composition::TextStyle::Writing::Vertical);
        QVERIFY(model.itemRect(id).height() > model.itemRect(id).width());
        QCOMPARE(m_canvas->history().count(), steps + 1);
        panel->swatch(2)->click();  // red
        QCOMPARE(model.item(id)->colour, TextPanel::colours().at(2));
        QVERIFY(panel->swatch(2)->isChecked());
        QVERIFY(!panel->swatch(0)->isChecked());
        panel->italic()->click();
        QVERIFY(model.item(id)->font.italic());
        panel->backdrop()->setFocus();
        QTest::keyClick(panel->backdrop(), Qt::Key_Down);  // 白色
        QVERIFY(model.item(id)->textStyle.backdrop.has_value());
        panel->box()->click();
        // Switching the box on takes the item's present size before turning, so the item does not
        // jump.
        QCOMPARE(model.item(id)->textStyle.box, model.shape(id).unturned());
        // Five steps: writing direction, colour, italic, backdrop and box, each on its own.
        QCOMPARE(m_canvas->history().count(), steps + 5);
        // Undone one by one, back to the words across.
        for (int i = 0; i < 5; ++i)
            m_canvas->history().undo();
        QCOMPARE(model.item(id)->textStyle, Composition::TextStyle());
        QCOMPARE(model.item(id)->colour, QColor(Qt::black));
        QVERIFY(!model.item(id)->font.italic());
        QCOMPARE(model.itemRect(id).size(), across);
        // Undo changes the model without going through the panel, so this checks that the panel
        // reads the item again.
        QCOMPARE(panel->writing()->text(), QStringLiteral("横排"));

        // A click on empty canvas hides the handles and the panel with them.
        QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!panel->isVisible());
        QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, model.itemRect(id).center());
        QVERIFY(panel->isVisible());
    }

    void theSizeAndFamilyComeFromThePanel()
    {
        QTest::keyClick(m_canvas, Qt::Key_T);
        const int id = m_canvas->editedText();
        QTest::keyClick(m_canvas->textEditor(), Qt::Key_Escape);
        TextPanel *panel = m_canvas->textPanel();
        const QSize before = m_canvas->model().itemRect(id).size();
        panel->sizes()->setFocus();
        QTest::keyClick(panel->sizes(), Qt::Key_Down);  // 42 px
        QCOMPARE(m_canvas->model().item(id)->font.pixelSize(), 42);
        QVERIFY(m_canvas->model().itemRect(id).width() > before.width());
        panel->families()->setFocus();
        // Worked out before the key moves the choice. currentIndex counts from 0 and itemTextAt
        // from 1, so plus one would be the present entry and plus two is the next: index 4 is text
        // 5, and the entry after it is text 6.
        const QString next = panel->families()->itemTextAt(panel->families()->currentIndex() + 2);
        QTest::keyClick(panel->families(), Qt::Key_Down);
        QCOMPARE(m_canvas->model().item(id)->font.family(), next);
        // Choosing a family changes that part of the font alone and must not reset the size picked
        // before.
        QCOMPARE(m_canvas->model().item(id)->font.pixelSize(), 42);
    }

private:
    std::unique_ptr<QWidget> m_owner;
    CanvasWindow *m_canvas = nullptr;
};

QTEST_MAIN(TestTextItems)
#include "test_text_items.moc"
