// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_handles.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_playback.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "document/composition_model.h"
#include "document/item_shape.h"
#include "document/renderer.h"
#include "export/encoder.h"
#include "kit/popup_menu.h"
#include "support/test_pictures.h"

#include <QDateTime>
#include <QTest>

using TestPictures::filled;
using TestPictures::filledPng;
using TestPictures::png;
using Kind = Composition::Motion::Kind;

namespace {

// Keeps two forms of one image in step: the decoded picture, in premultiplied ARGB, and its PNG
// bytes. The id, angle and motion stay at their defaults, and a test that needs others sets them
// afterwards.
Composition::Item picture(const QImage &image, int x, int y)
{
    Composition::Item item;
    item.picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    item.bytes = png(image);
    item.left = x;
    item.top = y;
    return item;
}

// The frames' areas as the view is asked to draw them.
struct FrameRecorder
{
    // The context object is the receiver, so Qt cuts the connection when the recorder goes, even
    // if the playback lives on.
    explicit FrameRecorder(CanvasPlayback &playback)
    {
        QObject::connect(&playback, &CanvasPlayback::frameDue, &context,
                         [this](const QRegion &area) { frames << area; });
    }
    // Unites what came since the last call and empties the list, so calling it and dropping the
    // result discards earlier frames. The number of frames is lost in the union; a test that
    // counts them reads the list itself.
    QRegion take()
    {
        QRegion all;
        for (const QRegion &frame : std::as_const(frames))
            all += frame;
        frames.clear();
        return all;
    }
    QObject context;
    QList<QRegion> frames;
};

}  // namespace

// The canvas plays motions on its own clock: a timer only while something
// moves, the reaches of the moving items drawn again, the handles and the
// mouse kept on the items' places at rest.
class TestCanvasPlayback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. The second picture, item 12, is the one
    // the tests move; it covers (150, 150) to (279, 279), which is why clicks at (200, 200) hit
    // it.
    void init()
    {
        m_owner = std::make_unique<QWidget>();
        m_canvas = new CanvasWindow(m_owner.get());
        m_canvas->bodyPick(filledPng(200, 200, Qt::red));  // the notice card
        m_canvas->bodyPick(filledPng(200, 200, Qt::red));  // 12, 130 x 130 at (150, 150)
        m_canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
        m_time = 0;
        // From here time stands still until a test changes m_time: the lambda reads the member at
        // each call, so setting it and then calling advance() puts the playback at that moment.
        playback().setClock([this] { return m_time; });
    }

    // The menu is closed while the canvas still exists. Deleting the owner takes its child canvas
    // along, so m_canvas points at nothing valid until the next init().
    void cleanup()
    {
        m_canvas->layerMenuCommands().menu().close();
        m_owner.reset();
    }

    // Checks playing() after menu commands, undo and redo, duplicating, deleting and swapping the
    // whole composition. Commands act on the selected item, so each step builds on the ones
    // before.
    void timerRunsOnlyWhileSomethingMoves()
    {
        LayerMenuCommands &commands = m_canvas->layerMenuCommands();
        QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(m_canvas->manipulation().selectedObject(), 12);
        QVERIFY(!playback().playing());
        m_canvas->view()->update();
        QVERIFY(!playback().playing());
        // A speed alone does not move anything.
        commands.runMotion(LayerMenuCommands::Fast);
        QVERIFY(!playback().playing());
        commands.runMotion(LayerMenuCommands::Bounce);
        QVERIFY(playback().playing());
        QCOMPARE(m_canvas->view()->playback().timeMs(), m_time);
        commands.run(LayerMenuCommands::Undo);
        QVERIFY(!playback().playing());
        commands.run(LayerMenuCommands::Redo);
        QVERIFY(playback().playing());
        // A second moving picture; the timer runs until the last motion goes.
        commands.run(LayerMenuCommands::Duplicate);
        // Duplicating selects the copy, so this id is the copy's, and the Still command below
        // stops the copy while 12 goes on bouncing.
        const int copy = m_canvas->state().selection.selectedId;
        QCOMPARE(m_canvas->model().itemMotion(copy).kind, Kind::Bounce);
        commands.runMotion(LayerMenuCommands::Still);
        QVERIFY(playback().playing());
        m_canvas->state().selection.selectedId = 12;
        commands.run(LayerMenuCommands::Delete);
        QVERIFY(!playback().playing());
        // A composition put in place, and the blank one after it.
        Composition moving = m_canvas->composition();
        moving.items.last().motion = {Kind::Spin, 500};
        m_canvas->replaceComposition(moving);
        QVERIFY(playback().playing());
        m_canvas->clearComposition();
        QVERIFY(!playback().playing());
    }

    // Hiding sets paused() and stops the timer while the items keep their motions. Showing clears
    // it, and whether anything moves then is judged by the motions as they are now.
    void canvasOutOfSightPlaysNothing()
    {
        m_canvas->model().setItemMotion(12, {Kind::Sway, 1000});
        QVERIFY(playback().playing());
        m_canvas->hide();
        QVERIFY(playback().paused());
        QVERIFY(!playback().playing());
        // Edits while out of sight start nothing.
        m_canvas->model().setItemMotion(12, {Kind::Spin, 500});
        QVERIFY(!playback().playing());
        m_canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
        QVERIFY(!playback().paused());
        QVERIFY(playback().playing());
        // Back in sight with nothing moving, the timer stays off.
        m_canvas->hide();
        m_canvas->model().setItemMotion(12, {Kind::None, 500});
        m_canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
        QVERIFY(!playback().playing());
    }

    void timerTicksAtTwentyFiveFramesASecond()
    {
        QCOMPARE(CanvasPlayback::kFrameMs, 40);
        m_canvas->model().setItemMotion(12, {Kind::Shake, 1000});
        // Connected after the motion is set, so a frame sent by that change itself does not count
        // toward the three.
        FrameRecorder recorder(playback());
        // The clock from init() would stay at 0, and the playback's moment could then not come
        // near the real time.
        playback().setClock([] { return QDateTime::currentMSecsSinceEpoch(); });
        // Three frames come by themselves, at the clock's moments.
        QTRY_VERIFY(recorder.frames.size() >= 3);
        QVERIFY(qAbs(playback().timeMs() - QDateTime::currentMSecsSinceEpoch()) < 1000);
    }

    // Uses a bare view that is not shown, yet plays. The event loop does not run here, so the
    // timer cannot fire and the frames come from model changes and direct calls of advance().
    void framesDrawTheMovingReachesOnly()
    {
        CompositionModel model;
        CanvasHandles handles(filledPng(25, 25, Qt::darkCyan), QFont());
        CanvasView view(model, handles);
        view.resize(397, 397);
        const int moving = model.addItem(picture(filled(50, 50, Qt::red), 20, 20));
        const int still = model.addItem(picture(filled(50, 50, Qt::blue), 300, 300));
        FrameRecorder recorder(view.playback());
        qint64 time = 0;
        view.playback().setClock([&time] { return time; });
        QVERIFY(!view.playback().playing());
        model.setItemMotion(moving, {Kind::Spin, 1000});
        QVERIFY(view.playback().playing());
        const QRect reach = CanvasPlayback::reach({Kind::Spin, 1000}, model.shape(moving));
        QVERIFY(reach.contains(model.itemRect(moving)));
        recorder.take();
        time = 250;
        view.playback().advance();
        QCOMPARE(view.playback().timeMs(), 250);
        // An exact match: a larger area would repaint standing items for nothing, a smaller one
        // could leave traces of the moving one.
        QCOMPARE(recorder.take(), QRegion(reach));
        QVERIFY(!QRegion(reach).intersects(model.itemRect(still)));
        // Moved away, the next frame clears its old reach too.
        model.moveItem(moving, 200, 20);
        // Drops what the move itself asked to draw, so the check below sees just the tick at 290,
        // one 40 ms frame after 250.
        recorder.take();
        time = 290;
        view.playback().advance();
        const QRect moved = CanvasPlayback::reach({Kind::Spin, 1000}, model.shape(moving));
        // The old reach still shows the item's last pixels, so both places belong to this one
        // frame.
        QCOMPARE(recorder.take(), QRegion(reach).united(moved));
        // Standing still again: the last frame's area is drawn at rest once more.
        model.setItemMotion(moving, {Kind::None, 1000});
        QVERIFY(!view.playback().playing());
        QVERIFY(recorder.take().contains(moved));
        view.playback().advance();
        QVERIFY(recorder.take().isEmpty());
    }

    // Whatever a motion does, the item stays inside its reach: the pixels a
    // render at any moment of the period changes lie there.
    void reachHoldsTheItemThroughItsMotion_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("angle");
        QTest::newRow("抖动") << int(Kind::Shake) << 0;
        QTest::newRow("旋转") << int(Kind::Spin) << 0;
        QTest::newRow("弹跳") << int(Kind::Bounce) << 0;
        QTest::newRow("呼吸") << int(Kind::Breathe) << 0;
        QTest::newRow("摇摆") << int(Kind::Sway) << 0;
        QTest::newRow("闪烁") << int(Kind::Blink) << 0;
        QTest::newRow("摇摆, turned") << int(Kind::Sway) << 30;
        QTest::newRow("弹跳, turned") << int(Kind::Bounce) << 75;
    }

    // Renders the item through one period and compares each frame, pixel by pixel, with the frame
    // at 0. A pixel that differs was touched by the motion, so it has to lie in the reach. The
    // step is 1000 / 24 = 41 in whole numbers, giving 0, 41, 82 and on to 984: 25 frames.
    void reachHoldsTheItemThroughItsMotion()
    {
        QFETCH(int, kind);
        QFETCH(int, angle);
        Composition composition;
        Composition::Item item = picture(filled(120, 60, Qt::red), 140, 170);
        item.id = Composition::kFirstPlacementId;
        item.angle = angle;
        item.motion = {Kind(kind), 1000};
        composition.items << item;
        const ItemShape shape(item);
        const QRect reach = CanvasPlayback::reach(item.motion, shape);
        const QImage rest = Renderer::render(composition, composition.canvasSize, Qt::white, 0);
        for (int time = 0; time < 1000; time += 1000 / 24) {
            const QImage frame = Renderer::render(composition, composition.canvasSize, Qt::white, time);
            // A null image has no pixels, so the loops below would pass without checking anything.
            QVERIFY(!frame.isNull());
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    if (frame.pixel(x, y) != rest.pixel(x, y)) {
                        // Canvas pixels to area pixels: the area starts at (-1, -1).
                        const QPoint at = QPoint(x, y) - composition.area.topLeft();
                        // By that shift canvas pixel (139, 169) is (140, 170) in the area, the
                        // unturned item's top left corner, and can be held against the reach.
                        QVERIFY2(reach.contains(at), qPrintable(QStringLiteral("t %1: (%2, %3) outside")
                                                                    .arg(time)
                                                                    .arg(at.x())
                                                                    .arg(at.y())));
                    }
        }
    }

    void handlesAndTheMouseStayAtRest()
    {
        CanvasView *box = m_canvas->view();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(m_canvas->handles().shown());
        QList<QRect> atRest;
        for (int handle = CanvasIds::kFirstHandle; handle <= CanvasIds::kLastHandle; ++handle)
            atRest << m_canvas->handles().handleRect(handle);
        m_canvas->layerMenuCommands().runMotion(LayerMenuCommands::Sway);
        for (const qint64 time : {0, 130, 250, 610, 990}) {
            m_time = time;
            playback().advance();
            QList<QRect> now;
            for (int handle = CanvasIds::kFirstHandle; handle <= CanvasIds::kLastHandle; ++handle)
                now << m_canvas->handles().handleRect(handle);
            QCOMPARE(now, atRest);
            QCOMPARE(box->objectAt(QPoint(215, 215)), 12);
        }
        // Dragged while it moves, it goes where a still one would.
        m_time = 250;
        playback().advance();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(box, QPoint(230, 210));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(230, 210));
        QCOMPARE(m_canvas->model().itemRect(12), QRect(180, 160, 130, 130));
        QCOMPARE(m_canvas->model().itemMotion(12).kind, Kind::Sway);
        QCOMPARE(m_canvas->handles().handleRect(CanvasIds::kFirstHandle), atRest.first().translated(30, 10));
        // So does the wheel.
        m_canvas->manipulation().wheel(1);
        QVERIFY(m_canvas->model().itemWidth(12) > 130);
        QCOMPARE(m_canvas->model().itemMotion(12).kind, Kind::Sway);
    }

    // The differs column also says whether the playback reports playing; a GIF counts as moving
    // with no motion set.
    void paintingAtTwoMomentsDiffersOnlyForAMovingItem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("animated");  // a GIF of a red and a blue frame, 100 ms each
        QTest::addColumn<bool>("differs");
        QTest::newRow("still") << int(Kind::None) << false << false;
        QTest::newRow("抖动") << int(Kind::Shake) << false << true;
        QTest::newRow("旋转") << int(Kind::Spin) << false << true;
        QTest::newRow("弹跳") << int(Kind::Bounce) << false << true;
        QTest::newRow("呼吸") << int(Kind::Breathe) << false << true;
        QTest::newRow("摇摆") << int(Kind::Sway) << false << true;
        QTest::newRow("闪烁") << int(Kind::Blink) << false << true;
        QTest::newRow("animated GIF") << int(Kind::None) << true << true;
        QTest::newRow("animated GIF, 弹跳") << int(Kind::Bounce) << true << true;
    }

    void paintingAtTwoMomentsDiffersOnlyForAMovingItem()
    {
        QFETCH(int, kind);
        QFETCH(bool, animated);
        QFETCH(bool, differs);
        CompositionModel model;
        CanvasHandles handles(filledPng(25, 25, Qt::darkCyan), QFont());
        CanvasView view(model, handles);
        view.resize(397, 397);
        qint64 time = 0;
        view.playback().setClock([&time] { return time; });
        Composition::Item item = picture(filled(120, 80, Qt::red), 130, 150);
        // The picture stays red while the bytes become the two-frame GIF, so the blue can come
        // from nowhere but the bytes.
        if (animated)
            item.bytes = Encoder::encode(Encoder::Format::Gif,
                                         {{filled(120, 80, Qt::red), 100}, {filled(120, 80, Qt::blue), 100}});
        const int id = model.addItem(item);
        model.setItemMotion(id, {Kind(kind), 1000});
        QCOMPARE(view.playback().playing(), differs);
        // The order matters: the clock is set, advance() takes up its moment, and then grab()
        // paints the view without a window on screen.
        const auto shotAt = [&](qint64 moment) {
            time = moment;
            view.playback().advance();
            return view.grab().toImage();
        };
        const QImage rest = shotAt(0);
        QCOMPARE(rest.pixelColor(190, 190), QColor(Qt::red));
        // Within a period some moment shows the item off its rest; a whole period later it is back.
        bool moved = false;
        // Several moments, as a motion may pass through its rest place at one of them. The GIF's
        // two frames make 200 ms, so 100 falls on blue while 400 and 600 fall on red. Once a
        // difference is found the remaining shots are skipped.
        for (const qint64 moment : {100, 250, 400, 600, 750})
            moved = moved || shotAt(moment) != rest;
        QCOMPARE(moved, differs);
        // 3000 is three periods of 1000 and fifteen rounds of the 200 ms GIF, so both are back at
        // their start together.
        QCOMPARE(shotAt(3000), rest);
    }

    // A paint far ahead of the frames decoded (a canvas shown again after a
    // while, a paint late) shows the frame at hand at once, and the frame of
    // its moment once decoded apart: the canvas never waits while a GIF is
    // decoded up to it. On time, the next frame shows at once.
    void aPaintFarAheadShowsTheFrameAtHand()
    {
        CompositionModel model;
        CanvasHandles handles(filledPng(25, 25, Qt::darkCyan), QFont());
        CanvasView view(model, handles);
        view.resize(397, 397);
        qint64 time = 0;
        view.playback().setClock([&time] { return time; });
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan};
        QList<AnimationFrame> frames;
        for (const QColor &colour : colours)
            frames.append({filled(120, 80, colour), 200});
        Composition::Item item = picture(filled(120, 80, Qt::red), 130, 150);
        item.bytes = Encoder::encode(Encoder::Format::Gif, frames);
        model.addItem(item);
        QVERIFY(view.playback().playing());
        const auto shotAt = [&](qint64 moment) {
            time = moment;
            view.playback().advance();
            return view.grab().toImage().pixelColor(190, 190);
        };
        QCOMPARE(shotAt(0), QColor(Qt::red));
        QCOMPARE(shotAt(250), QColor(Qt::green));  // frame 1, the decoder's next
        // Frame 5, the last: four frames ahead.
        QCOMPARE(shotAt(1050), QColor(Qt::green));
        QTRY_COMPARE_WITH_TIMEOUT(shotAt(1050), QColor(Qt::cyan), 30000);
    }

private:
    CanvasPlayback &playback() { return m_canvas->view()->playback(); }

    std::unique_ptr<QWidget> m_owner;
    CanvasWindow *m_canvas = nullptr;
    qint64 m_time = 0;
};

QTEST_MAIN(TestCanvasPlayback)
#include "test_canvas_playback.moc"
