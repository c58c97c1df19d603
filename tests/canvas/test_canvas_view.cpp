// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_handles.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_view.h"
#include "document/composition_model.h"
#include "document/renderer.h"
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
    // Each connection has the recorder as its context, so all of them end when a test's local
    // recorder goes out of scope, before cleanup() destroys the box.
    explicit Recorder(CanvasView &box)
    {
        connect(&box, &CanvasView::leftPressed, this,
                [this](int x, int y) { events << QStringLiteral("press %1 %2").arg(x).arg(y); });
        connect(&box, &CanvasView::objectLeftPressed, this,
                [this](int id) { events << QStringLiteral("object press %1").arg(id); });
        // The third value is the object held by the left button: its id, -1 if the press was on
        // empty canvas, or 0 if no button is down.
        connect(&box, &CanvasView::mousePositionChanged, this, [this](int x, int y, int pressed) {
            events << QStringLiteral("move %1 %2 %3").arg(x).arg(y).arg(pressed);
        });
        connect(&box, &CanvasView::objectLeftReleased, this,
                [this](int id) { events << QStringLiteral("object release %1").arg(id); });
        connect(&box, &CanvasView::objectRightPressed, this,
                [this](int id) { events << QStringLiteral("right press %1").arg(id); });
        connect(&box, &CanvasView::objectRightReleased, this,
                [this](int id) { events << QStringLiteral("right release %1").arg(id); });
        connect(&box, &CanvasView::wheelTurned, this,
                [this](int notches) { events << QStringLiteral("wheel %1").arg(notches); });
    }
    // Empties the list as it hands it over, so each comparison sees only what has arrived since
    // the one before.
    QStringList take()
    {
        const QStringList taken = events;
        events.clear();
        return taken;
    }
    QStringList events;
};

void sendWheel(QWidget &widget, QPoint at, int delta)
{
    // Only the vertical angle delta is filled in, in Qt's eighths of a degree, where 120 is one
    // notch of a common wheel. The pixel delta stays empty.
    QWheelEvent event(QPointF(at), QPointF(widget.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// Fills in both forms of the same image, the pixels to draw and the PNG bytes. Layer, angle and
// slot keep their defaults.
Composition::Item picture(const QImage &image, int x, int y)
{
    Composition::Item item;
    item.picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    item.bytes = png(image);
    item.left = x;
    item.top = y;
    return item;
}

}  // namespace

// Sends real Qt events to a shown canvas widget and checks the signals that come out, the object
// found at a point and the pixels painted. Every test starts from a fresh model holding one red
// picture, which gets id 9.
class TestCanvasView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_model = std::make_unique<CompositionModel>();
        // The knob's picture is a plain dark cyan square of 25 pixels, a colour used nowhere else
        // here, so a single pixel tells whether the knob was drawn.
        m_handles = std::make_unique<CanvasHandles>(png(filled(25, 25, Qt::darkCyan)), QFont());
        // Built last, since the view is given the model and the handles by reference and needs
        // both to exist.
        m_box = std::make_unique<CanvasView>(*m_model, *m_handles);
        m_box->resize(397, 397);
        // Covers 100 to 149 on both axes. The points in the tests are chosen against these edges.
        m_picture = m_model->addItem(picture(filled(50, 50, Qt::red), 100, 100));
        m_box->show();
        // The window must be on screen before the tests send it mouse events.
        QVERIFY(QTest::qWaitForWindowExposed(m_box.get()));
    }

    void cleanup()
    {
        // The reverse of the order in init(): the view goes first because it refers to the other
        // two.
        m_box.reset();
        m_handles.reset();
        m_model.reset();
    }

    void leftClickEventsComeInOrder()
    {
        Recorder recorder(*m_box);
        QTest::mousePress(m_box.get(), Qt::LeftButton, {}, QPoint(120, 130));
        QTest::mouseMove(m_box.get(), QPoint(140, 149));
        QTest::mouseRelease(m_box.get(), Qt::LeftButton, {}, QPoint(140, 149));
        // The press at a position comes before the press on an object, and the move still names
        // the object that was pressed.
        QCOMPARE(recorder.take(),
                 QStringList({"press 120 130", "object press 9", "move 140 149 9", "object release 9"}));
    }

    void pressOnEmptyCanvas()
    {
        Recorder recorder(*m_box);
        QTest::mousePress(m_box.get(), Qt::LeftButton, {}, QPoint(20, 30));
        QTest::mouseMove(m_box.get(), QPoint(120, 130));  // over the picture now, still -1
        QTest::mouseRelease(m_box.get(), Qt::LeftButton, {}, QPoint(120, 130));
        QTest::mouseMove(m_box.get(), QPoint(10, 10));  // no button held
        // The release names what is under the mouse at that moment, picture 9, although the press
        // was on nothing. The -1 keeps a drag from empty canvas apart from a move with no button
        // down, which gives 0.
        QCOMPARE(recorder.take(),
                 QStringList({"press 20 30", "object press 0", "move 120 130 -1", "object release 9", "move 10 10 0"}));
    }

    void objectUnderThePressIsFoundBeforeEitherEvent()
    {
        // A press handler that takes away what was pressed (as the canvas hides
        // its handles) must not change what the object press reports.
        Recorder recorder(*m_box);
        // The recorder was connected first, so it notes the press before this handler removes the
        // picture.
        connect(m_box.get(), &CanvasView::leftPressed, this, [this](int, int) { m_model->removeItem(m_picture); });
        QTest::mousePress(m_box.get(), Qt::LeftButton, {}, QPoint(110, 110));
        QCOMPARE(recorder.take(), QStringList({"press 110 110", "object press 9"}));
        QTest::mouseMove(m_box.get(), QPoint(111, 111));
        QCOMPARE(recorder.take(), QStringList({"move 111 111 9"}));
        // The move still reported 9 from the press, but a release looks again, and with the
        // picture removed it finds nothing.
        QTest::mouseRelease(m_box.get(), Qt::LeftButton, {}, QPoint(111, 111));
        QCOMPARE(recorder.take(), QStringList({"object release 0"}));
    }

    void rightReleaseReportsTheObjectUnderTheMouse()
    {
        Recorder recorder(*m_box);
        QTest::mouseClick(m_box.get(), Qt::RightButton, {}, QPoint(149, 149));
        // The picture starts at 100 and is 50 wide, so 149 is its last pixel and 150 is already
        // outside.
        QTest::mouseClick(m_box.get(), Qt::RightButton, {}, QPoint(150, 150));
        QCOMPARE(recorder.take(), QStringList({"right press 9", "right release 9", "right press 0", "right release 0"}));
    }

    void secondPressOfADoubleClickIsAPress()
    {
        // What X11 delivers for a double click: press, release, double click, release.
        Recorder recorder(*m_box);
        const QPointF at(110, 120);
        const QPointF global(m_box->mapToGlobal(QPoint(110, 120)));
        // The buttons are those still down after the event, so a release carries none. The second
        // press arrives as a double click event and not as another press.
        const QList<QPair<QEvent::Type, Qt::MouseButtons>> sequence{{QEvent::MouseButtonPress, Qt::LeftButton},
                                                                    {QEvent::MouseButtonRelease, Qt::NoButton},
                                                                    {QEvent::MouseButtonDblClick, Qt::LeftButton},
                                                                    {QEvent::MouseButtonRelease, Qt::NoButton}};
        for (const auto &[type, buttons] : sequence) {
            QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(m_box.get(), &event);
        }
        QCOMPARE(recorder.take(),
                 QStringList({"press 110 120", "object press 9", "object release 9", "press 110 120", "object press 9",
                              "object release 9"}));
    }

    void wheelNotches_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("one notch away") << QList<int>{120} << QStringList{"wheel 1"};
        QTest::newRow("one notch toward") << QList<int>{-120} << QStringList{"wheel -1"};
        QTest::newRow("two notches in one event") << QList<int>{240} << QStringList{"wheel 2"};
        // -300 is two and a half notches: -2 is reported, where rounding down would give -3.
        QTest::newRow("truncated toward zero") << QList<int>{-300} << QStringList{"wheel -2"};
        // 60 and 30 make 90, which is short of a notch; the last 30 brings the sum to 120 and
        // sends the one event.
        QTest::newRow("parts of a notch gather") << QList<int>{60, 30, 30} << QStringList{"wheel 1"};
        // 180 sends one notch and leaves 60 over. The next 60 makes that 120, a second notch.
        QTest::newRow("part left over counts later") << QList<int>{180, 60} << QStringList{"wheel 1", "wheel 1"};
        // If the 60 were kept, 60 - 120 would leave -60 and nothing would be sent. Dropping it on
        // the change of direction lets the full notch back count.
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

    void paintsTheCompositionOnWhite()
    {
        const int bar = m_model->addItem(picture(filled(60, 10, Qt::blue), 200, 300));
        // The bar is 60 by 10 with its centre at (230, 305). Turned by 90 degrees it covers about
        // 225 to 235 across and 275 to 335 down.
        m_model->setItemAngle(bar, 90);
        const QImage shot = m_box->grab().toImage();
        QCOMPARE(shot.size(), QSize(397, 397));
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(125, 125), QColor(Qt::red));
        // This point is above the unturned bar, so blue here shows the turn. The next one, (250,
        // 305), lies inside the unturned bar and must now be white.
        QCOMPARE(shot.pixelColor(230, 280), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(250, 305), QColor(Qt::white));
        // A change shows at the next paint.
        m_model->moveItem(m_picture, 0, 0);
        const QImage moved = m_box->grab().toImage();
        QCOMPARE(moved.pixelColor(125, 125), QColor(Qt::white));
        QCOMPARE(moved.pixelColor(25, 25), QColor(Qt::red));
    }

    // A slot's tag is the editor's, like the handles: on the canvas, never in a sticker.
    void aSlotShowsItsTagOnTheCanvasOnly()
    {
        const QRect rect = m_model->itemRect(m_picture);
        // A point just inside the picture's top-left corner, (102, 107), where the tag is drawn.
        // It is checked before, during and after the slot is set.
        const QPoint inTag = rect.topLeft() + QPoint(2, 7);
        QCOMPARE(m_box->grab().toImage().pixelColor(inTag), QColor(Qt::red));
        m_model->setItemSlot(m_picture, TemplateSlot{QStringLiteral("头像"), QString(), TemplateSlot::Crop::None});
        const QColor tag = m_box->grab().toImage().pixelColor(inTag);
        // Checks for an orange within a range and not for one exact colour. The picture's pure red
        // has no green, so it cannot pass.
        QVERIFY2(tag.red() > 200 && tag.green() > 60 && tag.green() < 120 && tag.blue() < 60,
                 qPrintable(tag.name()));
        // Far from the corner the picture shows as ever.
        QCOMPARE(m_box->grab().toImage().pixelColor(rect.bottomRight() - QPoint(3, 3)), QColor(Qt::red));
        const QImage sticker = Renderer::render(m_model->composition(), QSize(397, 397), Qt::white);
        // The sticker's origin is the corner of the composition's area, so that corner is taken
        // off to turn a canvas point into a sticker point.
        QCOMPARE(sticker.pixelColor(inTag - m_model->composition().area.topLeft()), QColor(Qt::red));
        m_model->setItemSlot(m_picture, std::nullopt);
        QCOMPARE(m_box->grab().toImage().pixelColor(inTag), QColor(Qt::red));
    }

    void handlesAreDrawnOverTheSelectionAndTheKnobTakesPresses()
    {
        m_handles->moveHandle(CanvasIds::kFirstHandle, QPoint(92, 92));
        // The knob covers (125, 65) to (149, 89), so (127, 67) is near its corner. This spot lies
        // above the picture, so white means that the knob is not drawn.
        m_handles->moveHandle(CanvasIds::kRotateHandle, QPoint(125, 65));
        m_handles->setLayer(1);
        QImage shot = m_box->grab().toImage();
        QCOMPARE(shot.pixelColor(127, 67), QColor(Qt::white));  // hidden: not drawn
        // Hidden handles must not take presses either, or an unseen knob would catch a click meant
        // for the canvas.
        QCOMPARE(m_box->objectAt(QPoint(127, 67)), 0);
        m_handles->setShown(true);
        shot = m_box->grab().toImage();
        QCOMPARE(shot.pixelColor(127, 67), QColor(Qt::darkCyan));
        QVERIFY(shot.pixelColor(95, 98).blue() > 200 && shot.pixelColor(95, 98).red() < 60);  // the blue mark
        QCOMPARE(m_box->objectAt(QPoint(127, 67)), CanvasIds::kRotateHandle);
        // A mark takes presses on its drawn square; beside it, in its glyph's box,
        // the picture beneath does.
        QCOMPARE(m_box->objectAt(QPoint(95, 98)), CanvasIds::kFirstHandle);
        QCOMPARE(m_box->objectAt(m_handles->handleRect(CanvasIds::kFirstHandle).bottomRight()), m_picture);
        Recorder recorder(*m_box);
        QTest::mouseClick(m_box.get(), Qt::LeftButton, {}, QPoint(127, 67));
        // Through the signals a handle is reported by its number in the place of an item id; the
        // knob is 2.
        QCOMPARE(recorder.take(), QStringList({"press 127 67", "object press 2", "object release 2"}));
        // An item above the handles' layer covers them.
        const int cover = m_model->addItem(picture(filled(40, 40, Qt::green), 110, 55));
        // The cover spans (110, 55) to (149, 94), right over the knob, and layer 2 is above the
        // handles' 1. Drawing and hit testing must agree on which is on top.
        m_model->setItemLayer(cover, 2);
        shot = m_box->grab().toImage();
        QCOMPARE(shot.pixelColor(127, 67), QColor(Qt::green));
        QCOMPARE(m_box->objectAt(QPoint(127, 67)), cover);
    }

    // Without tracking, Qt sends a widget mouse moves only while a button is down, and moves such
    // as the (10, 10) one in pressOnEmptyCanvas() would never arrive.
    void tracksTheMouseWithoutButtons() { QVERIFY(m_box->hasMouseTracking()); }

private:
    // Declared before the view that refers to it, so that destruction in reverse order also takes
    // the view away first.
    std::unique_ptr<CompositionModel> m_model;
    std::unique_ptr<CanvasHandles> m_handles;
    std::unique_ptr<CanvasView> m_box;
    int m_picture = 0;
};

QTEST_MAIN(TestCanvasView)
#include "test_canvas_view.moc"
