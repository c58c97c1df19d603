#include "core/app_state.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_window.h"
#include "kit/animation_box.h"
#include "kit/popup_menu.h"
#include "kit/test_pictures.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

using TestPictures::filledPng;

// The canvas driven through its widgets, the way the user's mouse drives it.
class TestCanvasWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_state = std::make_unique<AppState>();
        m_owner = std::make_unique<QWidget>();
        m_canvas = new CanvasWindow(*m_state, m_owner.get());
        m_canvas->bodyPick(filledPng(200, 200, Qt::red)); // the notice card
        m_canvas->bodyPick(filledPng(200, 200, Qt::red)); // 12, 130 x 130 at (150, 150)
        m_canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
    }

    void cleanup()
    {
        if (QWidget *menu = m_state->layerMenu ? m_state->layerMenu->window() : nullptr)
            menu->hide();
        m_owner.reset();
        m_state.reset();
    }

    void windowAndBoxGeometry()
    {
        QCOMPARE(m_canvas->size(), QSize(400, 400));
        QVERIFY(m_canvas->windowFlags().testFlag(Qt::Tool));
        QVERIFY(m_canvas->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(m_canvas->parentWidget(), m_owner.get());
        AnimationBox *box = m_canvas->findChild<AnimationBox *>(QStringLiteral("动画框1"));
        QCOMPARE(box, m_canvas->box());
        QCOMPARE(box->geometry(), QRect(-1, -1, 397, 397));
        const QImage shot = m_canvas->grab().toImage();
        QCOMPARE(shot.size(), QSize(400, 400));
        QCOMPARE(shot.pixelColor(398, 398), QColor(Qt::white));
        // Box point (200, 200) is window point (199, 199).
        QCOMPARE(shot.pixelColor(199, 199), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::white));
    }

    void pressDragAndReleaseMoveAPicture()
    {
        AnimationBox *box = m_canvas->box();
        const AnimationScene &scene = box->scene();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(m_state->selection.selectedId, 12);
        QVERIFY(scene.objectVisible(1));
        QTest::mouseMove(box, QPoint(250, 230));
        QTest::mouseMove(box, QPoint(300, 260));
        QCOMPARE(scene.objectRect(12).topLeft(), QPoint(250, 210));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(300, 260));
        QCOMPARE(m_state->dragState.dragging, 0);
        QCOMPARE(scene.objectRect(1).topLeft(), QPoint(242, 202));
        QCOMPARE(m_canvas->grab().toImage().pixelColor(299, 259), QColor(Qt::red));
    }

    void pressOnTheVisibleRotateHandleStartsRotateMode()
    {
        AnimationBox *box = m_canvas->box();
        AnimationScene &scene = box->scene();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(scene.objectVisible(CanvasIds::kRotateHandle));
        const QPoint handle = scene.objectRect(CanvasIds::kRotateHandle).center();
        QCOMPARE(scene.objectAt(handle), CanvasIds::kRotateHandle);
        // The press hides the handles before the object press runs; the click
        // still counts as one on the rotate handle.
        QTest::mouseClick(box, Qt::LeftButton, {}, handle);
        QCOMPARE(m_state->dragState.rotateMode, 1);
        QVERIFY(!scene.objectVisible(CanvasIds::kRotateHandle));
        QCOMPARE(m_state->selection.selectedId, 12);
        // Moving with no button turns the picture so its top points at the mouse.
        QTest::mouseMove(box, QPoint(315, 215));
        QCOMPARE(scene.objectAngle(12), 90);
        QTest::mouseMove(box, QPoint(215, 315));
        QCOMPARE(scene.objectAngle(12), 180);
        QTest::mouseMove(box, QPoint(115, 115));
        QCOMPARE(scene.objectAngle(12), 315);
        // The next press ends it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(m_state->dragState.rotateMode, 2);
        QTest::mouseMove(box, QPoint(315, 215));
        QCOMPARE(scene.objectAngle(12), 315);
    }

    void wheelZoomsTheSelection()
    {
        AnimationBox *box = m_canvas->box();
        const AnimationScene &scene = box->scene();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        m_state->zoomSize = 1000;
        for (const int delta : {120, 120, -120}) {
            QWheelEvent event(QPointF(200, 200), QPointF(box->mapToGlobal(QPoint(200, 200))), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &event);
        }
        QCOMPARE(m_state->zoomSize, 1000);
        QCOMPARE(scene.objectZoomH(12), 1000);
        QCOMPARE(scene.objectRect(12), QRect(115, 115, 200, 200)); // centre kept at (215, 215)
        QCOMPARE(scene.objectRect(1).topLeft(), QPoint(107, 107));
    }

    void releaseOnTheUncoveredStripHidesTheHandles()
    {
        AnimationBox *box = m_canvas->box();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(box->scene().objectVisible(1));
        QTest::mouseClick(m_canvas, Qt::LeftButton, {}, QPoint(398, 100));
        QVERIFY(!box->scene().objectVisible(1));
        QCOMPARE(m_state->selection.selectedId, 12);
    }

    void rightReleaseOpensTheLayerMenu()
    {
        AnimationBox *box = m_canvas->box();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseClick(box, Qt::RightButton, {}, QPoint(20, 390)); // empty canvas
        QWidget *menu = m_state->layerMenu->window();
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Right-clicking changes neither the selection nor the handles.
        QCOMPARE(m_state->selection.selectedId, 12);
        QVERIFY(box->scene().objectVisible(1));
        // 删除 acts on the selection, not on what was under the cursor.
        QTest::mouseClick(menu, Qt::LeftButton, {}, m_state->layerMenu->entryRect(4).center());
        QVERIFY(!box->scene().contains(12));
        QVERIFY(!box->scene().objectVisible(1));
    }

    void layerMenuSaveAndCopyRunsTheCallback()
    {
        int saves = 0;
        m_canvas->setSaveAndCopy([&saves] { ++saves; });
        m_state->layerMenu->choose(6);
        QCOMPARE(saves, 1);
    }

    void hideHandlesFromOutside()
    {
        QTest::mouseClick(m_canvas->box(), Qt::LeftButton, {}, QPoint(200, 200));
        m_canvas->hideHandles();
        for (int i = 1; i <= 8; ++i)
            QVERIFY(!m_canvas->box()->scene().objectVisible(i));
    }

    void facePickPlacesThroughTheWindow()
    {
        m_canvas->facePick(filledPng(200, 200, Qt::blue));
        QCOMPARE(m_canvas->box()->scene().objectRect(13), QRect(150, 150, 60, 60));
        QCOMPARE(m_state->placedCount, 3);
        QCOMPARE(m_state->pickCount, 3);
    }

private:
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QWidget> m_owner;
    CanvasWindow *m_canvas = nullptr;
};

QTEST_MAIN(TestCanvasWindow)
#include "test_canvas_window.moc"
