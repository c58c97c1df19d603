// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_ids.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "document/composition_model.h"
#include "kit/popup_menu.h"
#include "runtime/own_picture.h"
#include "support/test_animations.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QKeySequence>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

using TestPictures::filledPng;

// The canvas driven through its widgets, the way the user's mouse drives it.
class TestCanvasWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so each case starts from a new window
    // holding four items, ids 9 to 12. The two picks are not interchangeable: the first one brings
    // the notice card, so it is the second that becomes picture 12, the item most tests act on. At
    // zoom 650 its 200 px side is drawn as 200 x 0.650 = 130 px, so 12 covers box points 150 to
    // 279 both ways and turns and zooms about (215, 215).
    void init()
    {
        m_owner = std::make_unique<QWidget>();
        m_canvas = new CanvasWindow(m_owner.get());
        m_canvas->bodyPick(filledPng(200, 200, Qt::red));  // the notice card
        m_canvas->bodyPick(filledPng(200, 200, Qt::red));  // 12, 130 x 130 at (150, 150)
        m_canvas->show();
        // The tests send mouse events and grab pixels, so the window has to be on screen first. A
        // failure here makes Qt Test skip the test body and not run it against a window that never
        // appeared.
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
    }

    // Runs after every test and data row, also when the test stopped early at a failed check.
    void cleanup()
    {
        // Several tests end with the layer menu still open, so the popup is closed while the
        // canvas and its menu object still exist. window() gives null when no menu is open, and
        // then there is nothing to hide.
        if (QWidget *menu = m_canvas ? m_canvas->layerMenuCommands().menu().window() : nullptr)
            menu->hide();
        // The canvas is a child of the owner widget, so this deletes it too. m_canvas is left
        // pointing at the deleted window until the next init() assigns it.
        m_owner.reset();
    }

    // Fixes the coordinate relation the other tests count on: the box starts one pixel up and left
    // of the window, so a box point is the window point plus (1, 1).
    void windowAndBoxGeometry()
    {
        QCOMPARE(m_canvas->size(), QSize(400, 400));
        QVERIFY(m_canvas->windowFlags().testFlag(Qt::Tool));
        QVERIFY(m_canvas->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(m_canvas->parentWidget(), m_owner.get());
        // The box is looked up by its object name, which must stay as it is for this lookup to
        // give the same widget as view().
        CanvasView *box = m_canvas->findChild<CanvasView *>(QStringLiteral("动画框1"));
        QCOMPARE(box, m_canvas->view());
        // From -1 with a width of 397 the box ends at window pixel 395, so a strip four pixels
        // wide, 396 to 399, stays uncovered along the right and bottom edges.
        QCOMPARE(box->geometry(), QRect(-1, -1, 397, 397));
        const QImage shot = m_canvas->grab().toImage();
        QCOMPARE(shot.size(), QSize(400, 400));
        // This pixel lies in the uncovered strip, so its colour comes from the window itself and
        // not from the box.
        QCOMPARE(shot.pixelColor(398, 398), QColor(Qt::white));
        // Box point (200, 200) is window point (199, 199).
        QCOMPARE(shot.pixelColor(199, 199), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::white));
    }

    // Follows one drag from press to release: the press selects, the moves shift the picture by
    // the distance from the press point, and the release ends the drag and puts the handles round
    // the new place.
    void pressDragAndReleaseMoveAPicture()
    {
        CanvasView *box = m_canvas->view();
        // A reference and not a copy, so the later checks read the model as it stands after the
        // events.
        const CompositionModel &model = m_canvas->model();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(m_canvas->state().selection.selectedId, 12);
        QVERIFY(m_canvas->handles().shown());
        QTest::mouseMove(box, QPoint(250, 230));
        QTest::mouseMove(box, QPoint(300, 260));
        // The mouse went from (200, 200) to (300, 260), which is (100, 60), so the corner goes
        // from (150, 150) to (250, 210). Two moves are sent, and the result must be the total
        // distance and not the sum of distances that were each taken from the press point.
        QCOMPARE(model.itemRect(12).topLeft(), QPoint(250, 210));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(300, 260));
        QCOMPARE(m_canvas->state().dragState.dragging, 0);
        // Handle 1 sits 8 px up and left of the picture's corner: (250 - 8, 210 - 8).
        QCOMPARE(m_canvas->handles().handleRect(1).topLeft(), QPoint(242, 202));
        // Window point (299, 259) is box point (300, 260), inside the picture at its new place, so
        // this shows that the move was painted as well as stored.
        QCOMPARE(m_canvas->grab().toImage().pixelColor(299, 259), QColor(Qt::red));
    }

    // Walks rotateMode through its values: a click on the rotate handle sets 1, in which plain
    // mouse moves turn the picture, and the next press sets 2, after which moves leave the angle
    // alone.
    void pressOnTheVisibleRotateHandleStartsRotateMode()
    {
        CanvasView *box = m_canvas->view();
        const CompositionModel &model = m_canvas->model();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(m_canvas->handles().shown());
        // The handle's place is read while the handles are shown, because the click on it hides
        // them.
        const QPoint handle = m_canvas->handles().handleRect(CanvasIds::kRotateHandle).center();
        QCOMPARE(box->objectAt(handle), CanvasIds::kRotateHandle);
        // The press hides the handles before the object press runs; the click
        // still counts as one on the rotate handle.
        QTest::mouseClick(box, Qt::LeftButton, {}, handle);
        QCOMPARE(m_canvas->state().dragState.rotateMode, 1);
        QVERIFY(!m_canvas->handles().shown());
        QCOMPARE(m_canvas->state().selection.selectedId, 12);
        // Moving with no button turns the picture so its top points at the mouse.
        QTest::mouseMove(box, QPoint(315, 215));
        // Angles run clockwise from straight up, seen from the picture's centre (215, 215). The
        // mouse at (315, 215) is directly to the right, hence 90; (215, 315) is below, hence 180;
        // (115, 115) is up and left, hence 315.
        QCOMPARE(model.itemAngle(12), 90);
        QTest::mouseMove(box, QPoint(215, 315));
        QCOMPARE(model.itemAngle(12), 180);
        QTest::mouseMove(box, QPoint(115, 115));
        QCOMPARE(model.itemAngle(12), 315);
        // The next press ends it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(m_canvas->state().dragState.rotateMode, 2);
        QTest::mouseMove(box, QPoint(315, 215));
        // The mouse is back where it gave 90 before, so an angle still at 315 proves that the
        // press really ended the mode.
        QCOMPARE(model.itemAngle(12), 315);
    }

    // Sends wheel events straight to the box and checks that rounding at each notch does not make
    // zoom, position and handles drift apart.
    void wheelZoomsTheSelection()
    {
        CanvasView *box = m_canvas->view();
        const CompositionModel &model = m_canvas->model();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        // From the picture's own 650: 715, 787, then back to 715 (143 px).
        for (const int delta : {120, 120, -120}) {
            // A delta of 120 is one notch of an ordinary wheel, and the sign gives the direction.
            // The event needs both the local and the global position, so the global one is worked
            // out from the same box point.
            QWheelEvent event(QPointF(200, 200), QPointF(box->mapToGlobal(QPoint(200, 200))), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &event);
        }
        // Each notch multiplies or divides by 1.1 and rounds: 650 to 715, 786.5 to 787, and 787 /
        // 1.1 = 715.45 back to 715. At 715 the 200 px side is drawn 143 px wide.
        QCOMPARE(model.itemZoomH(12), 715);
        QCOMPARE(model.itemZoomV(12), 715);
        QCOMPARE(model.itemRect(12), QRect(144, 144, 143, 143));  // centre kept at (215, 215)
        // The handles follow the zoom without another click: 8 px out from the new corner (144,
        // 144).
        QCOMPARE(m_canvas->handles().handleRect(1).topLeft(), QPoint(136, 136));
    }

    // Covers the part of the window that the box does not reach, where the window gets the mouse
    // itself.
    void releaseOnTheUncoveredStripHidesTheHandles()
    {
        CanvasView *box = m_canvas->view();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(m_canvas->handles().shown());
        // x = 398 is past the box's last column at window pixel 395, so the click is sent to the
        // window and not to the box. The handles go, but the selection stays.
        QTest::mouseClick(m_canvas, Qt::LeftButton, {}, QPoint(398, 100));
        QVERIFY(!m_canvas->handles().shown());
        QCOMPARE(m_canvas->state().selection.selectedId, 12);
    }

    // Opens the menu over empty canvas while 12 is selected, then deletes through it, to show that
    // the menu works on the selection.
    void rightReleaseOpensTheLayerMenu()
    {
        CanvasView *box = m_canvas->view();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseClick(box, Qt::RightButton, {}, QPoint(20, 390));  // empty canvas
        // window() gives the popup widget only while the menu is open, so it must be fetched after
        // the right click.
        QWidget *menu = m_canvas->layerMenuCommands().menu().window();
        QVERIFY(menu);
        // The entry is clicked by its position in the popup, so the popup has to be on screen
        // before the click is sent.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Right-clicking changes neither the selection nor the handles.
        QCOMPARE(m_canvas->state().selection.selectedId, 12);
        QVERIFY(m_canvas->handles().shown());
        // 删除 acts on the selection, not on what was under the cursor.
        QTest::mouseClick(menu, Qt::LeftButton, {}, m_canvas->layerMenuCommands().menu().entryRect(4).center());
        QVERIFY(!m_canvas->model().contains(12));
        QVERIFY(!m_canvas->handles().shown());
    }

    // The counterpart of the empty-canvas case: a right click on a picture that is not selected
    // moves the selection to it first, so that the menu acts on the picture under the cursor.
    void rightClickOnAnItemSelectsItBeforeTheMenuOpens()
    {
        CanvasView *box = m_canvas->view();
        // A second picture, 13, apart from 12 (130 x 130 at (150, 150)).
        m_canvas->bodyPick(filledPng(200, 200, Qt::red));
        // After the move 13 covers box points 10 to 139, clear of 12, which starts at 150. So
        // (200, 200) can hit 12 and (60, 60) can hit 13 without one lying over the other.
        m_canvas->model().moveItem(13, 10, 10);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(m_canvas->state().selection.selectedId, 12);
        QTest::mouseClick(box, Qt::RightButton, {}, QPoint(60, 60));
        QCOMPARE(m_canvas->state().selection.selectedId, 13);
        QVERIFY(m_canvas->handles().shown());
        QWidget *menu = m_canvas->layerMenuCommands().menu().window();
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, m_canvas->layerMenuCommands().menu().entryRect(4).center());
        QVERIFY(!m_canvas->model().contains(13));
        // 12 was selected before the right click, so its survival shows that the deletion used the
        // new selection and not the earlier one.
        QVERIFY(m_canvas->model().contains(12));
    }

    // Runs the entry through choose() without opening a popup, so this checks the wiring from
    // entry 6 to the callback and not the mouse handling.
    void layerMenuSaveAndCopyRunsTheCallback()
    {
        int saves = 0;
        m_canvas->setSaveAndCopy([&saves] { ++saves; });
        m_canvas->layerMenuCommands().menu().choose(6);
        QCOMPARE(saves, 1);
    }

    // Each row gives the keys to press with 12 selected and the full state expected afterwards, so
    // a key that changes something besides its own effect also fails. Where the picture is gone,
    // the position, zoom, layer and flip columns are fillers that keys() does not read.
    void keys_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("exists");  // picture 12 after the keys
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("layer");
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<bool>("flipV");
        // Counts all items on the canvas, not just pictures: 4 from init(), 3 after a deletion and
        // 5 after Ctrl+D.
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("handles");
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("copies");
        using K = QKeySequence;
        const QPoint at(150, 150);
        // Builds a one- or two-key sequence. Key_unknown stands for "no second key", so a single
        // key does not become a sequence with an empty second step. Rows with three keys build the
        // QKeySequence directly.
        const auto keys = [](QKeyCombination a, QKeyCombination b = QKeyCombination(Qt::Key_unknown)) {
            return b.key() == Qt::Key_unknown ? QKeySequence(a) : QKeySequence(a, b);
        };
        QTest::newRow("Delete") << keys(Qt::Key_Delete) << false << QPoint() << 0 << 0 << false << false << 3 << false
                                << 0 << 0;
        QTest::newRow("Backspace") << keys(Qt::Key_Backspace) << false << QPoint() << 0 << 0 << false << false << 3
                                   << false << 0 << 0;
        // A plain arrow moves the picture by 1 px, and with Shift by 10 px, as the four arrow rows
        // show.
        QTest::newRow("Left") << keys(Qt::Key_Left) << true << QPoint(149, 150) << 650 << 0 << false << false << 4
                              << true << 0 << 0;
        QTest::newRow("Shift+Right") << keys(Qt::ShiftModifier | Qt::Key_Right) << true << QPoint(160, 150) << 650 << 0
                                     << false << false << 4 << true << 0 << 0;
        QTest::newRow("Up") << keys(Qt::Key_Up) << true << QPoint(150, 149) << 650 << 0 << false << false << 4 << true
                            << 0 << 0;
        QTest::newRow("Shift+Down") << keys(Qt::ShiftModifier | Qt::Key_Down) << true << QPoint(150, 160) << 650 << 0
                                    << false << false << 4 << true << 0 << 0;
        // PageUp and PageDown change the layer number by one from 0, and the layer may go below
        // zero.
        QTest::newRow("PageUp") << keys(Qt::Key_PageUp) << true << at << 650 << 1 << false << false << 4 << true << 0
                                << 0;
        QTest::newRow("PageDown") << keys(Qt::Key_PageDown) << true << at << 650 << -1 << false << false << 4 << true
                                  << 0 << 0;
        // One notch of the wheel: 650 x 1.1 = 715 (143 px), 650 / 1.1 = 591 (118 px), about the centre.
        QTest::newRow("+") << keys(Qt::ShiftModifier | Qt::Key_Plus) << true << QPoint(144, 144) << 715 << 0 << false
                           << false << 4 << true << 0 << 0;
        QTest::newRow("=") << keys(Qt::Key_Equal) << true << QPoint(144, 144) << 715 << 0 << false << false << 4 << true
                           << 0 << 0;
        QTest::newRow("keypad +") << keys(Qt::KeypadModifier | Qt::Key_Plus) << true << QPoint(144, 144) << 715 << 0
                                  << false << false << 4 << true << 0 << 0;
        // At 591 the side is 118 px, half of which is 59, so the corner lies at 215 - 59 = 156.
        QTest::newRow("-") << keys(Qt::Key_Minus) << true << QPoint(156, 156) << 591 << 0 << false << false << 4 << true
                           << 0 << 0;
        // Zooming about the centre changes both the zoom and the corner, and a single undo must
        // restore the two together: 650 and (150, 150).
        QTest::newRow("+, Ctrl+Z") << keys(Qt::Key_Equal, Qt::ControlModifier | Qt::Key_Z) << true << at << 650 << 0
                                   << false << false << 4 << true << 0 << 0;
        QTest::newRow("H") << keys(Qt::Key_H) << true << at << 650 << 0 << true << false << 4 << true << 0 << 0;
        QTest::newRow("V") << keys(Qt::Key_V) << true << at << 650 << 0 << false << true << 4 << true << 0 << 0;
        // The copy is one more item, while 12 itself must keep its place, zoom and layer.
        QTest::newRow("Ctrl+D") << keys(Qt::ControlModifier | Qt::Key_D) << true << at << 650 << 0 << false << false
                                << 5 << true << 0 << 0;
        // Escape hides the handles but leaves the picture and its settings untouched.
        QTest::newRow("Escape") << keys(Qt::Key_Escape) << true << at << 650 << 0 << false << false << 4 << false << 0
                                << 0;
        QTest::newRow("Ctrl+S") << keys(Qt::ControlModifier | Qt::Key_S) << true << at << 650 << 0 << false << false
                                << 4 << true << 1 << 0;
        QTest::newRow("Ctrl+C") << keys(Qt::ControlModifier | Qt::Key_C) << true << at << 650 << 0 << false << false
                                << 4 << true << 0 << 1;
        QTest::newRow("Left, Ctrl+Z") << keys(Qt::Key_Left, Qt::ControlModifier | Qt::Key_Z) << true << at << 650 << 0
                                      << false << false << 4 << true << 0 << 0;
        QTest::newRow("H, Ctrl+Z") << keys(Qt::Key_H, Qt::ControlModifier | Qt::Key_Z) << true << at << 650 << 0
                                   << false << false << 4 << true << 0 << 0;
        // Undo brings the picture back, but not its handles, which is why the handles column is
        // false here although the item exists.
        QTest::newRow("Delete, Ctrl+Z") << keys(Qt::Key_Delete, Qt::ControlModifier | Qt::Key_Z) << true << at << 650
                                        << 0 << false << false << 4 << false << 0 << 0;
        // The flip is undone and then done again, so the final state is flipped. This row and the
        // next expect the same result from the two redo shortcuts.
        QTest::newRow("V, Ctrl+Z, Ctrl+Y")
            << K(QKeyCombination(Qt::Key_V), QKeyCombination(Qt::ControlModifier | Qt::Key_Z),
                 QKeyCombination(Qt::ControlModifier | Qt::Key_Y))
            << true << at << 650 << 0 << false << true << 4 << true << 0 << 0;
        QTest::newRow("V, Ctrl+Z, Ctrl+Shift+Z")
            << K(QKeyCombination(Qt::Key_V), QKeyCombination(Qt::ControlModifier | Qt::Key_Z),
                 QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z))
            << true << at << 650 << 0 << false << true << 4 << true << 0 << 0;
        // H without Alt flips the picture, so this row shows that the shortcut looks at the
        // modifiers and not just at the key.
        QTest::newRow("Alt+H does nothing")
            << keys(Qt::AltModifier | Qt::Key_H) << true << at << 650 << 0 << false << false << 4 << true << 0 << 0;
    }

    // Selects 12, plays the row's keys one at a time and compares the whole state once at the end,
    // so for sequences with undo the steps in between are not checked.
    void keys()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, exists);
        QFETCH(QPoint, topLeft);
        QFETCH(int, zoom);
        QFETCH(int, layer);
        QFETCH(bool, flipH);
        QFETCH(bool, flipV);
        QFETCH(int, items);
        QFETCH(bool, handles);
        QFETCH(int, saves);
        QFETCH(int, copies);
        int saved = 0;
        int copied = 0;
        // Save and copy get separate counters, so a shortcut that ran the wrong callback would
        // show up in both the saves and the copies checks.
        m_canvas->setSaveAndCopy([&saved] { ++saved; });
        m_canvas->setCopyToClipboard([&copied] { ++copied; });
        CanvasView *box = m_canvas->view();
        const CompositionModel &model = m_canvas->model();
        // Selects 12 and shows its handles, the starting point that each row's expected values
        // assume.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        // The keys go to the window although the click went to the box, because the shortcuts are
        // handled for the whole window.
        for (int i = 0; i < keys.count(); ++i)
            QTest::keyClick(m_canvas, keys[i].key(), keys[i].keyboardModifiers());
        QCOMPARE(model.contains(12), exists);
        // Once 12 is deleted there is nothing to read these values from, and the row's fillers
        // would not match anyway.
        if (exists) {
            QCOMPARE(model.itemRect(12).topLeft(), topLeft);
            QCOMPARE(model.itemZoomH(12), zoom);
            QCOMPARE(model.itemLayer(12), layer);
            QCOMPARE(model.itemFlippedH(12), flipH);
            QCOMPARE(model.itemFlippedV(12), flipV);
        }
        QCOMPARE(model.itemCount(), items);
        QCOMPARE(m_canvas->handles().shown(), handles);
        QCOMPARE(saved, saves);
        QCOMPARE(copied, copies);
    }

    // Menu and Shift+F10 open the layer menu with a corner at the selection's
    // centre (the part of it on the canvas), or the canvas's centre.
    void menuKeysOpenTheLayerMenu_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        // The selected column doubles as a flag: 12 makes the test click the picture, and 0 makes
        // it clear the selection.
        QTest::addColumn<int>("selected");   // 0: none
        QTest::addColumn<QPoint>("moveTo");  // picture 12's top-left before the key
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QPoint>("at");  // box coordinates
        // QRect's centre rounds down: the picture covers 150 to 279, and (150 + 279) / 2 gives
        // 214, not 215.
        QTest::newRow("Menu at the selection")
            << QKeyCombination(Qt::Key_Menu) << 12 << QPoint(150, 150) << true << QPoint(214, 214);
        QTest::newRow("Shift+F10 at the selection")
            << QKeyCombination(Qt::ShiftModifier | Qt::Key_F10) << 12 << QPoint(20, 40) << true << QPoint(84, 104);
        // Only the part inside the 397 px box counts. Across, 0 to 64 remain visible, with their
        // middle at 32; down, 300 to 396 remain, with their middle at 348.
        QTest::newRow("selection partly off the canvas")
            << QKeyCombination(Qt::Key_Menu) << 12 << QPoint(-65, 300) << true << QPoint(32, 348);
        // With nothing selected the whole box, 0 to 396, is used, which gives 198 both ways.
        QTest::newRow("Menu without a selection")
            << QKeyCombination(Qt::Key_Menu) << 0 << QPoint(150, 150) << true << QPoint(198, 198);
        // F10 needs Shift to open the menu. The last column is a filler, since the test returns
        // before reading it.
        QTest::newRow("F10 alone") << QKeyCombination(Qt::Key_F10) << 12 << QPoint(150, 150) << false << QPoint();
    }

    // Places and selects the picture, presses the key, then checks the chosen point and where the
    // popup really ended up on the screen.
    void menuKeysOpenTheLayerMenu()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(int, selected);
        QFETCH(QPoint, moveTo);
        QFETCH(bool, opens);
        QFETCH(QPoint, at);
        // The picture is moved before it is clicked, because the click point is worked out from
        // the new corner. For the partly hidden row that gives (-65 + 70, 300 + 70) = (5, 370),
        // still inside the box.
        m_canvas->model().moveItem(12, moveTo.x(), moveTo.y());
        if (selected)
            QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, moveTo + QPoint(70, 70));
        else
            m_canvas->state().selection.selectedId = 0;
        // Confirms the starting state, so a click that missed the picture is not mistaken for a
        // wrong menu position.
        QCOMPARE(m_canvas->manipulation().selectedObject(), selected);
        QTest::keyClick(m_canvas, key.key(), key.keyboardModifiers());
        QWidget *menu = m_canvas->layerMenuCommands().menu().window();
        QCOMPARE(menu != nullptr, opens);
        if (!opens)
            return;
        QCOMPARE(m_canvas->layerMenuPoint(), at);
        // The menu opens from that point toward the side with room; a menu
        // taller than the room on either side is held whole on the screen,
        // its top at the screen's.
        const QPoint global = m_canvas->view()->mapToGlobal(at);
        const QRect frame = menu->geometry();
        const QRect screen = menu->screen()->availableGeometry();
        // Either the menu's left edge is at the point, or the menu ends just before it.
        // QRect::right() is the last column inside the rectangle, hence the + 1; the same goes for
        // bottom() below.
        QVERIFY(frame.left() == global.x() || frame.right() + 1 == global.x());
        QVERIFY(frame.top() == global.y() || frame.bottom() + 1 == global.y()
                || (frame.top() == screen.top() && frame.contains(global)));
        QVERIFY(screen.contains(frame));
    }

    // Every entry is reached from the keyboard: the menu, then the submenu.
    void keyboardGivesTheSelectionAMotion()
    {
        // The selection comes first: the motion entry acts on it, and picture 12 is the one
        // checked at the end.
        QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, QPoint(200, 200));
        QTest::keyClick(m_canvas, Qt::Key_Menu);
        QVERIFY(m_canvas->layerMenuCommands().menu().window());
        // Up from nothing marks the last entry that can act, 设为模板槽… (取消模板槽 is greyed, and so are
        // 组合 and 取消组合), then 添加文字, 描边, 裁剪, 抠图, and once more 动作; Right opens it at 不动.
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Right,
                                  Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) {
            // Fetched again for each key, because Right opens the submenu, which then becomes the
            // active popup and must get the keys that follow.
            QWidget *top = QApplication::activePopupWidget();
            QVERIFY(top);
            QTest::keyClick(top, key);
        }
        // Three Downs from 不动 reach the fourth entry of the submenu, and Return gives its motion
        // to picture 12.
        QCOMPARE(m_canvas->model().itemMotion(12).kind, Composition::Motion::Kind::Bounce);
        // Choosing in the submenu must close the parent menu too, and the new motion starts
        // playing at once.
        QVERIFY(!m_canvas->layerMenuCommands().menu().window());
        QVERIFY(m_canvas->view()->playback().playing());
    }

    void hideHandlesFromOutside()
    {
        QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(m_canvas->handles().shown());
        m_canvas->hideHandles();
        QVERIFY(!m_canvas->handles().shown());
    }

    // A face pick of the same 200 px picture is drawn 60 px wide, where a body pick gives 130.
    void facePickPlacesThroughTheWindow()
    {
        m_canvas->facePick(filledPng(200, 200, Qt::blue));
        QCOMPARE(m_canvas->model().itemRect(13), QRect(150, 150, 60, 60));
        // Both counters include the two picks made in init(), so this third pick brings each to 3.
        QCOMPARE(m_canvas->state().placedCount, 3);
        QCOMPARE(m_canvas->state().pickCount, 3);
    }

    // Pastes a picture, undoes it, then pastes plain text, and follows what is placed and what the
    // user is told.
    void ctrlVPastesTheClipboardPicture()
    {
        QStringList toasts;
        m_canvas->setToast([&](int, const QString &, const QString &, const QString &m) { toasts.append(m); });
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), TestPictures::png(TestPictures::filled(520, 260, Qt::green)));
        // The clipboard takes ownership of the data, so it is allocated with new and not deleted
        // here.
        QGuiApplication::clipboard()->setMimeData(data);
        const int before = m_canvas->state().placedCount;
        QTest::keyClick(m_canvas, Qt::Key_V, Qt::ControlModifier);

        const CompositionModel &model = m_canvas->model();
        const int id = model.lastIssuedId();
        QCOMPARE(m_canvas->state().placedCount, before + 1);
        // 520 x 260 is halved to fit a 260 px limit, giving 260 x 130, and is centred in the 400
        // px window: (400 - 260) / 2 = 70 and (400 - 130) / 2 = 135.
        QCOMPARE(model.itemRect(id), QRect(70, 135, 260, 130));
        QCOMPARE(m_canvas->state().selection.selectedId, id);
        QVERIFY(m_canvas->handles().shown());  // handles shown
        // On top of every item.
        QCOMPARE(model.drawingOrder().constLast(), id);
        // Undo removes it again.
        QTest::keyClick(m_canvas, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!model.contains(id));

        // A clipboard without a picture places nothing and says so.
        QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
        QTest::keyClick(m_canvas, Qt::Key_V, Qt::ControlModifier);
        // Still one more than before: the undo did not lower the count, and the text paste did not
        // raise it.
        QCOMPARE(m_canvas->state().placedCount, before + 1);
        // Waits while events are processed, so a toast that is shown shortly after the key press
        // still counts.
        QTRY_COMPARE(toasts.size(), 1);
        QVERIFY(toasts.first().contains(QStringLiteral("剪贴板")));
    }

    // Drops two pictures with a text file between them, to show that one refused file neither
    // stops the rest nor uses up a step or an id.
    void droppedFilesArePlacedSteppedAndRefusalsExplained()
    {
        QTemporaryDir dir;
        // Writes a file and gives its URL. The file is closed when the lambda returns, so its
        // bytes are on disk before the drop reads them.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
            return QUrl::fromLocalFile(dir.filePath(name));
        };
        QMimeData data;
        data.setUrls({write(QStringLiteral("a.png"), filledPng(40, 40, Qt::blue)),
                      write(QStringLiteral("notes.txt"), "words"),
                      write(QStringLiteral("b.png"), filledPng(20, 60, Qt::green))});
        QStringList toasts;
        m_canvas->setToast([&](int ms, const QString &first, const QString &, const QString &m) {
            QCOMPARE(ms, CanvasWindow::kRefusalToastMs);
            QCOMPARE(first, QStringLiteral("确认"));
            toasts.append(m);
        });
        const int before = m_canvas->state().placedCount;
        // Dragged in and dropped at window point (99, 119): box point (100, 120).
        QDragEnterEvent enter(QPoint(99, 119), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_canvas, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(99, 119), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_canvas, &drop);
        QVERIFY(drop.isAccepted());

        const CompositionModel &model = m_canvas->model();
        QCOMPARE(m_canvas->state().placedCount, before + 2);
        const int second = model.lastIssuedId();
        // The two pictures got consecutive ids, since the refused text file between them took
        // none.
        const int first = second - 1;
        // A 40 px picture centred on (100, 120) covers 80 to 119 across, and QRect's centre rounds
        // down to 99, so one pixel is added to compare with the drop point.
        QCOMPARE(model.itemRect(first).center() + QPoint(1, 1), QPoint(100, 120));
        // The second centre is (120, 140), so a 20 x 60 picture starts at (120 - 10, 140 - 30).
        QCOMPARE(model.itemRect(second), QRect(110, 110, 20, 60));  // centred 20 px right and down
        // Each keeps the file it came from, and its bytes give its picture back.
        QCOMPARE(model.item(first)->source, dir.filePath(QStringLiteral("a.png")));
        QCOMPARE(Composition::decodePicture(model.item(second)->bytes, model.item(second)->picture.size()),
                 model.item(second)->picture);
        QCOMPARE(m_canvas->state().selection.selectedId, second);
        // One toast covers the whole drop, and it names the refused file but not the placed ones.
        QTRY_COMPARE(toasts.size(), 1);
        QVERIFY(toasts.first().contains(QStringLiteral("notes.txt")));
        QVERIFY(!toasts.first().contains(QStringLiteral("a.png")));

        // Dragged words are not taken.
        QMimeData words;
        words.setText(QStringLiteral("hello"));
        QDragEnterEvent wordsEnter(QPoint(99, 119), Qt::CopyAction, &words, Qt::LeftButton, {});
        // Cleared before sending, so that an accepted event could only be the window's doing.
        wordsEnter.setAccepted(false);
        QApplication::sendEvent(m_canvas, &wordsEnter);
        QVERIFY(!wordsEnter.isAccepted());
    }

    // A pasted or dropped animation keeps its own bytes in the item, and the
    // item's picture is its first frame at the size it is drawn (fitted to the
    // canvas); a still is placed as before: its picture fitted, and kept as
    // that picture's PNG.
    void placedAnimationsKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");  // empty: dropped as a file
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QSize>("drawn");
        const QList<QColor> frames{Qt::red, Qt::blue, Qt::green};
        // Red comes first, so the colour check in the test can tell the first frame from the later
        // ones.
        const QByteArray gif = TestAnimations::gif(QSize(40, 30), frames);
        QTest::newRow("gif, dropped") << gif << QString() << true << QSize(40, 30);
        QTest::newRow("gif, pasted") << gif << QStringLiteral("image/gif") << true << QSize(40, 30);
        // Sizes above 260 px are scaled down with their proportions kept: 520 x 260 to 260 x 130,
        // and the 300 x 600 APNG further down to 130 x 260. Smaller pictures keep their size.
        QTest::newRow("large gif, dropped")
            << TestAnimations::gif(QSize(520, 260), frames) << QString() << true << QSize(260, 130);
        QTest::newRow("webp, dropped") << TestAnimations::webp(QSize(30, 40), frames) << QString() << true
                                       << QSize(30, 40);
        QTest::newRow("webp, pasted") << TestAnimations::webp(QSize(30, 40), frames) << QStringLiteral("image/webp")
                                      << true << QSize(30, 40);
        // An animated PNG is pasted under the same type as a still one, so the type alone cannot
        // tell them apart.
        QTest::newRow("apng, pasted") << TestAnimations::apng(QSize(300, 600), frames) << QStringLiteral("image/png")
                                      << true << QSize(130, 260);
        QTest::newRow("still gif, dropped")
            << TestAnimations::still(QSize(600, 300), Qt::red, "gif") << QString() << false << QSize(260, 130);
        QTest::newRow("still webp, pasted") << TestAnimations::still(QSize(40, 30), Qt::red, "webp")
                                            << QStringLiteral("image/webp") << false << QSize(40, 30);
        QTest::newRow("png, dropped") << filledPng(40, 30, Qt::red) << QString() << false << QSize(40, 30);
    }
    // Places the bytes by drop or by paste, then checks the item in the same way for both routes.
    void placedAnimationsKeepTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QFETCH(bool, animated);
        QFETCH(QSize, drawn);
        // A helper that produced no bytes fails here and not later as a confusing placement error.
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        // The name has no extension, so nothing in it tells which format the file holds.
        const QString path = dir.filePath(QStringLiteral("picture"));
        if (type.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            // Closed before the drop, so that all the bytes are written when the file is read.
            file.close();
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            m_canvas->openDropped(data, QPoint(200, 200));
        } else {
            auto *data = new QMimeData;
            data->setData(type, bytes);
            QGuiApplication::clipboard()->setMimeData(data);
            QTest::keyClick(m_canvas, Qt::Key_V, Qt::ControlModifier);
        }

        const CompositionModel &model = m_canvas->model();
        const int id = model.lastIssuedId();
        const Composition::Item *item = model.item(id);
        QVERIFY(item != nullptr);
        // A dropped picture remembers its path, while a pasted one has no file and keeps an empty
        // source.
        QCOMPARE(item->source, type.isEmpty() ? path : QString());
        QCOMPARE(item->picture.size(), drawn);
        QCOMPARE(model.itemRect(id).size(), drawn);
        const QColor first = item->picture.pixelColor(drawn.width() / 2, drawn.height() / 2);
        // Nearly red is enough, which leaves room for small colour changes in encoding and
        // scaling. Blue or green, the later frames, would fail clearly.
        QVERIFY2(first.red() >= 250 && first.green() <= 5 && first.blue() <= 5, qPrintable(first.name()));
        // As the composition is read back: the bytes and the drawn size give the picture.
        QCOMPARE(Composition::decodePicture(item->bytes, drawn).size(), drawn);
        if (animated) {
            QCOMPARE(item->bytes, bytes);
        } else {
            // The still as placed before: fitted, and its PNG kept.
            const OwnPicture still = OwnPicture::fromBytes(bytes, QString(), QSize(260, 260));
            // QImage treats pictures of different formats as different, so the expected one is
            // converted to the item's format before comparing.
            QCOMPARE(item->picture, still.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            QVERIFY(item->bytes.startsWith("\x89PNG\r\n\x1a\n"));
            QCOMPARE(Composition::decodePicture(item->bytes), item->picture);
        }
    }

    // Swaps in a whole new composition and checks that it counts as a single undo step, can be
    // undone and redone, and does not disturb later ids.
    void replacingTheCompositionIsOneStep()
    {
        QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(m_canvas->handles().shown());
        const Composition before = m_canvas->composition();
        const int steps = m_canvas->history().count();

        Composition other;
        // Copied from the present caption, so that just its text differs from what was there.
        Composition::Item caption = *before.item(CanvasIds::kFirstCaption);
        caption.text = QStringLiteral("打开的字");
        Composition::Item picture;
        // Well above the ids in use, so the last check can tell whether new ids go on from the
        // replaced composition.
        picture.id = 40;
        picture.bytes = filledPng(50, 50, Qt::green);
        picture.picture = Composition::decodePicture(picture.bytes);
        picture.left = 11;
        picture.top = 11;
        other.items << caption << picture;
        other.outputSize = {300, 200};

        QSignalSpy changed(m_canvas, &CanvasWindow::compositionChanged);
        m_canvas->replaceComposition(other);
        // At least one signal is asked for, not an exact number, since one replacement may
        // announce itself more than once.
        QVERIFY(changed.count() >= 1);
        QVERIFY(!m_canvas->handles().shown());
        // Just the two new items are left: the old ones are replaced, not merged with the new.
        QCOMPARE(m_canvas->model().drawingOrder(), QList<int>({CanvasIds::kFirstCaption, 40}));
        QCOMPARE(m_canvas->composition().outputSize, other.outputSize);
        QCOMPARE(m_canvas->history().count(), steps + 1);
        QImage shot = m_canvas->grab().toImage();
        // The picture's corner is at box point (11, 11), which is window point (10, 10), so this
        // is its first pixel.
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::green));
        QCOMPARE(shot.pixelColor(199, 199), QColor(Qt::white));
        // No card and no change to the first-pick rule.
        QCOMPARE(m_canvas->state().pickCount, 2);

        // Ctrl+Z brings back the canvas that was there, Ctrl+Y the opened one.
        QTest::keyClick(m_canvas, Qt::Key_Z, Qt::ControlModifier);
        // The undo restores the item list, the positions and the output size together, not just
        // the pictures.
        QCOMPARE(m_canvas->model().drawingOrder(), QList<int>({9, 10, 11, 12}));
        QCOMPARE(m_canvas->composition().item(12)->left, before.item(12)->left);
        QCOMPARE(m_canvas->composition().outputSize, before.outputSize);
        shot = m_canvas->grab().toImage();
        QCOMPARE(shot.pixelColor(199, 199), QColor(Qt::red));
        QTest::keyClick(m_canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m_canvas->model().drawingOrder(), QList<int>({CanvasIds::kFirstCaption, 40}));
        QCOMPARE(m_canvas->composition().item(CanvasIds::kFirstCaption)->text, QStringLiteral("打开的字"));

        // The next placement takes an id above every id seen.
        m_canvas->facePick(filledPng(20, 20, Qt::blue));
        QCOMPARE(m_canvas->model().lastIssuedId(), 41);
        QVERIFY(m_canvas->model().contains(41));
    }

    // Gives the first caption a text, colour, outline and place of its own, so that clearing has
    // something to reset and undo has something to bring back.
    void clearingTheCanvasIsOneStep()
    {
        QFont font;
        font.setPixelSize(30);
        // Sets the text and font that the captions return to when the canvas is cleared.
        m_canvas->setBlankCaptions(QStringLiteral("空白"), font);
        m_canvas->model().setCaption(CanvasIds::kFirstCaption, QStringLiteral("你好"), QFont(), Qt::red,
                                     Composition::Outline{Qt::white, 3});
        m_canvas->model().moveItem(CanvasIds::kFirstCaption, 10, 10);
        m_canvas->model().setOutputSize({120, 120});
        const Composition before = m_canvas->composition();

        m_canvas->clearComposition();
        QCOMPARE(m_canvas->model().drawingOrder(), QList<int>({CanvasIds::kFirstCaption, CanvasIds::kSecondCaption}));
        for (const int id : {CanvasIds::kFirstCaption, CanvasIds::kSecondCaption}) {
            const Composition::Item *caption = m_canvas->composition().item(id);
            QCOMPARE(caption->text, QStringLiteral("空白"));
            QCOMPARE(caption->font, font);
            QCOMPARE(caption->colour, QColor(Qt::black));
            QVERIFY(!caption->outline);
        }
        QCOMPARE(m_canvas->model().itemRect(CanvasIds::kFirstCaption).topLeft(), QPoint(170, 350));
        QCOMPARE(m_canvas->model().itemRect(CanvasIds::kSecondCaption).topLeft(), QPoint(80, 350));
        // Clearing resets the items but keeps the output size chosen earlier.
        QCOMPARE(m_canvas->composition().outputSize, (Composition::OutputSize{120, 120}));
        QCOMPARE(m_canvas->grab().toImage().pixelColor(199, 199), QColor(Qt::white));

        // Undone through the history itself, so this does not depend on the keyboard shortcut.
        m_canvas->history().undo();
        QCOMPARE(m_canvas->model().drawingOrder(), QList<int>({9, 10, 11, 12}));
        const Composition::Item *caption = m_canvas->composition().item(CanvasIds::kFirstCaption);
        QCOMPARE(caption->text, QStringLiteral("你好"));
        QCOMPARE(caption->left, 10);
        QVERIFY(caption->outline.has_value());
        QCOMPARE(m_canvas->grab().toImage().pixelColor(199, 199), QColor(Qt::red));
        // Ids go on from where they were.
        m_canvas->facePick(filledPng(20, 20, Qt::blue));
        // Clearing and undoing do not restart the numbering: 12 was the last id given, so the next
        // is 13.
        QVERIFY(m_canvas->model().contains(13));
    }

    // Checks that compositionChanged follows each kind of change: dragging, undo, a new caption
    // and a new output size.
    void everyChangeIsAnnounced()
    {
        QSignalSpy changed(m_canvas, &CanvasWindow::compositionChanged);
        QTest::mousePress(m_canvas->view(), Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(m_canvas->view(), QPoint(210, 200));
        // Checked before the release, so the signal must come during the drag and not just at its
        // end.
        QVERIFY(changed.count() >= 1);
        QTest::mouseRelease(m_canvas->view(), Qt::LeftButton, {}, QPoint(210, 200));
        int seen = static_cast<int>(changed.count());
        QTest::keyClick(m_canvas, Qt::Key_Z, Qt::ControlModifier);
        // Compared with the count noted just before, because one change may send several signals.
        // The count is noted again after each step, so an earlier signal cannot pass for a later
        // one.
        QVERIFY(changed.count() > seen);
        seen = static_cast<int>(changed.count());
        m_canvas->model().setCaption(CanvasIds::kSecondCaption, QStringLiteral("字"), QFont(), Qt::black, std::nullopt);
        QVERIFY(changed.count() > seen);
        seen = static_cast<int>(changed.count());
        m_canvas->model().setOutputSize({10, 10});
        QVERIFY(changed.count() > seen);
    }

private:
    // Owns the canvas through the parent link, so m_canvas must not be deleted separately.
    std::unique_ptr<QWidget> m_owner;
    CanvasWindow *m_canvas = nullptr;
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests. The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCanvasWindow)
#include "test_canvas_window.moc"
