/*
 * Checks how the animation box turns mouse and wheel input into signals, and that it paints its
 * scene on a white ground. Each test gets a fresh, shown box holding one red picture. A Recorder
 * attached to the box writes incoming signals as lines of text, so a single list comparison covers
 * their order, coordinates and object ids together. Input is sent straight to the widget, and the
 * recorded lines are taken afterwards. The recorder must be attached before the input it is to
 * witness.
 */
#include "kit/animation_box.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

using TestPictures::filled;
using TestPictures::png;

namespace {

// Records the box's events as text, in the order they arrive.
class Recorder : public QObject
{
public:
    // The recorder is the context of every connection, so they end when it goes out of scope,
    // before cleanup() destroys the box. All signals feed one list, which is what makes their
    // relative order visible.
    explicit Recorder(AnimationBox &box)
    {
        connect(&box, &AnimationBox::leftPressed, this,
                [this](int x, int y) { events << QStringLiteral("press %1 %2").arg(x).arg(y); });
        connect(&box, &AnimationBox::objectLeftPressed, this,
                [this](int id) { events << QStringLiteral("object press %1").arg(id); });
        connect(&box, &AnimationBox::mousePositionChanged, this, [this](int x, int y, int pressed) {
            events << QStringLiteral("move %1 %2 %3").arg(x).arg(y).arg(pressed);
        });
        connect(&box, &AnimationBox::objectLeftReleased, this,
                [this](int id) { events << QStringLiteral("object release %1").arg(id); });
        connect(&box, &AnimationBox::objectRightReleased, this,
                [this](int id) { events << QStringLiteral("right release %1").arg(id); });
        connect(&box, &AnimationBox::wheelTurned, this,
                [this](int notches) { events << QStringLiteral("wheel %1").arg(notches); });
    }
    // Clears the list as well, so a test can check its steps one at a time without earlier events
    // in the way.
    QStringList take()
    {
        const QStringList taken = events;
        events.clear();
        return taken;
    }
    QStringList events;
};

// The turn goes into the vertical angle delta, where 120 is one notch of a common wheel.
// sendEvent() delivers before it returns, so the resulting signals are already recorded.
void sendWheel(QWidget &widget, QPoint at, int delta)
{
    QWheelEvent event(QPointF(at), QPointF(widget.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

class TestAnimationBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_box = std::make_unique<AnimationBox>();
        m_box->resize(397, 397);
        AnimationScene::Prototype prototype;
        // The first object of a fresh scene gets id 1, which the expected texts spell out. At 50 x
        // 50 it covers pixels 100 to 149 both ways, so 149 hits and 150 misses.
        m_picture = m_box->scene().createObject(prototype, 100, 100, true);
        m_box->scene().setObjectPicture(m_picture, png(filled(50, 50, Qt::red)));
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box.get()));
    }

    void cleanup() { m_box.reset(); }

    void leftClickEventsComeInOrder()
    {
        Recorder recorder(*m_box);
        QTest::mousePress(m_box.get(), Qt::LeftButton, {}, QPoint(120, 130));
        QTest::mouseMove(m_box.get(), QPoint(140, 149));
        QTest::mouseRelease(m_box.get(), Qt::LeftButton, {}, QPoint(140, 149));
        QCOMPARE(recorder.take(), QStringList({"press 120 130", "object press 1", "move 140 149 1",
                                               "object release 1"}));
    }

    // The third number of a move tells what the press began on: -1 after a press on empty canvas,
    // and 0 with no button held. The release looks again at its own position, so it reports
    // picture 1 although the press found nothing.
    void pressOnEmptyCanvas()
    {
        Recorder recorder(*m_box);
        QTest::mousePress(m_box.get(), Qt::LeftButton, {}, QPoint(20, 30));
        QTest::mouseMove(m_box.get(), QPoint(120, 130)); // over the picture now, still -1
        QTest::mouseRelease(m_box.get(), Qt::LeftButton, {}, QPoint(120, 130));
        QTest::mouseMove(m_box.get(), QPoint(10, 10)); // no button held
        QCOMPARE(recorder.take(), QStringList({"press 20 30", "object press 0", "move 120 130 -1",
                                               "object release 1", "move 10 10 0"}));
    }

    void objectUnderThePressIsFoundBeforeEitherEvent()
    {
        // A press handler that hides what was pressed (as the canvas hides its
        // handles) must not change what the object press reports.
        Recorder recorder(*m_box);
        // This handler runs between the two press signals. The object press must still say 1, and
        // so must the move after it, since what was pressed is settled beforehand; the release
        // looks afresh and finds 0, the picture being hidden by then.
        connect(m_box.get(), &AnimationBox::leftPressed, this,
                [this](int, int) { m_box->scene().setObjectVisible(m_picture, false); });
        QTest::mousePress(m_box.get(), Qt::LeftButton, {}, QPoint(110, 110));
        QCOMPARE(recorder.take(), QStringList({"press 110 110", "object press 1"}));
        QTest::mouseMove(m_box.get(), QPoint(111, 111));
        QCOMPARE(recorder.take(), QStringList({"move 111 111 1"}));
        QTest::mouseRelease(m_box.get(), Qt::LeftButton, {}, QPoint(111, 111));
        QCOMPARE(recorder.take(), QStringList({"object release 0"}));
    }

    void rightReleaseReportsTheObjectUnderTheMouse()
    {
        Recorder recorder(*m_box);
        QTest::mouseClick(m_box.get(), Qt::RightButton, {}, QPoint(149, 149));
        QTest::mouseClick(m_box.get(), Qt::RightButton, {}, QPoint(150, 150));
        QCOMPARE(recorder.take(), QStringList({"right release 1", "right release 0"}));
    }

    void secondPressOfADoubleClickIsAPress()
    {
        // What X11 delivers for a double click: press, release, double click, release.
        Recorder recorder(*m_box);
        const QPointF at(110, 120);
        const QPointF global(m_box->mapToGlobal(QPoint(110, 120)));
        const QList<QPair<QEvent::Type, Qt::MouseButtons>> sequence{
            {QEvent::MouseButtonPress, Qt::LeftButton},
            {QEvent::MouseButtonRelease, Qt::NoButton},
            {QEvent::MouseButtonDblClick, Qt::LeftButton},
            {QEvent::MouseButtonRelease, Qt::NoButton}};
        for (const auto &[type, buttons] : sequence) {
            // The button that caused the event is the left one throughout, while the buttons
            // argument gives the state after it, hence none on a release. The double click takes
            // the place of the second press and must give the same two signals.
            QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(m_box.get(), &event);
        }
        QCOMPARE(recorder.take(), QStringList({"press 110 120", "object press 1", "object release 1",
                                               "press 110 120", "object press 1", "object release 1"}));
    }

    void wheelNotches_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("one notch away") << QList<int>{120} << QStringList{"wheel 1"};
        QTest::newRow("one notch toward") << QList<int>{-120} << QStringList{"wheel -1"};
        QTest::newRow("two notches in one event") << QList<int>{240} << QStringList{"wheel 2"};
        // -300 / 120 is -2.5, which gives -2 and not -3.
        QTest::newRow("truncated toward zero") << QList<int>{-300} << QStringList{"wheel -2"};
        QTest::newRow("parts of a notch gather") << QList<int>{60, 30, 30} << QStringList{"wheel 1"};
        // 180 gives one notch and leaves 60; the next 60 completes a second notch.
        QTest::newRow("part left over counts later") << QList<int>{180, 60} << QStringList{"wheel 1", "wheel 1"};
        // If the 60 were kept, -120 would only bring the sum to -60 and no notch would be
        // reported. A change of direction has to discard it.
        QTest::newRow("turning back drops the part") << QList<int>{60, -120} << QStringList{"wheel -1"};
    }

    void wheelNotches()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(QStringList, events);
        Recorder recorder(*m_box);
        for (const int delta : std::as_const(deltas))
            sendWheel(*m_box, QPoint(50, 50), delta);
        QCOMPARE(recorder.take(), events);
    }

    void paintsTheSceneOnWhite()
    {
        AnimationScene &scene = m_box->scene();
        AnimationScene::Prototype turning;
        turning.rotateFollow = true;
        const int bar = scene.createObject(turning, 200, 300, true);
        scene.setObjectPicture(bar, png(filled(60, 10, Qt::blue)));
        // The 60 x 10 bar turns about its centre (230, 305) and then covers x 225 to 234 and y 275
        // to 334. Point (230, 280) is blue only if it turned, and (250, 305) is white only if the
        // flat bar is gone.
        scene.setObjectAngle(bar, 90);
        const QImage shot = m_box->grab().toImage();
        QCOMPARE(shot.size(), QSize(397, 397));
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(125, 125), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(230, 280), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(250, 305), QColor(Qt::white));
        // A change shows at the next paint.
        scene.moveObject(m_picture, 0, 0);
        const QImage moved = m_box->grab().toImage();
        QCOMPARE(moved.pixelColor(125, 125), QColor(Qt::white));
        QCOMPARE(moved.pixelColor(25, 25), QColor(Qt::red));
    }

    // Without tracking, Qt delivers moves only while a button is held, and the "move 10 10 0"
    // event above would not arrive.
    void tracksTheMouseWithoutButtons() { QVERIFY(m_box->hasMouseTracking()); }

private:
    std::unique_ptr<AnimationBox> m_box;
    int m_picture = 0;
};

QTEST_MAIN(TestAnimationBox)
#include "test_animation_box.moc"
