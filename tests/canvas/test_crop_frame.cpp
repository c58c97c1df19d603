// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of 自定义裁剪: where a press takes it, a drag of the whole frame,
// of an edge or a corner, free or held square, always inside the picture and
// never smaller than its least side, and the crop it gives in shares.

#include "canvas/crop_frame.h"

#include <QTest>

using Grip = CropFrame::Grip;
using Shape = PictureCrop::Shape;

// Checks the pure geometry of CropFrame with no window. Most tests pair a _data table with a
// function that builds a fresh frame on a 200 x 100 picture, sets its rectangle, applies one
// action and compares the result exactly, so no state passes between rows. Drags go through
// beginDrag, dragTo and endDrag in that order. Rectangles are in picture pixels; only the
// PictureCrop that goes in or comes out is in shares from 0 to 1. Declaring Grip as a metatype
// lets the tables carry it as a column.
Q_DECLARE_METATYPE(CropFrame::Grip)

class TestCropFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsFromTheCropOrTheWholePicture()
    {
        const CropFrame whole(QSize(200, 100));
        QCOMPARE(whole.rect(), QRectF(0, 0, 200, 100));
        QCOMPARE(whole.shape(), Shape::Rectangle);
        QVERIFY(!whole.crop());

        PictureCrop circle;
        circle.shape = Shape::Circle;
        // Shares are scaled by each side of the picture separately: x 0.25 * 200 = 50, width 0.5 *
        // 200 = 100 and height 1 * 100 = 100, so this crop is a square in pixels.
        circle.rect = QRectF(0.25, 0, 0.5, 1);
        const CropFrame given(QSize(200, 100), circle);
        QCOMPARE(given.rect(), QRectF(50, 0, 100, 100));
        QCOMPARE(given.shape(), Shape::Circle);
        QCOMPARE(*given.crop(), circle);

        // An invalid crop is no frame to start from.
        PictureCrop past;
        // Starting at 0.5 with a size of 1, it would end at 1.5, past the picture, so the frame
        // falls back to the whole picture.
        past.rect = QRectF(0.5, 0.5, 1, 1);
        QCOMPARE(CropFrame(QSize(200, 100), past).rect(), QRectF(0, 0, 200, 100));
    }

    void gripAt_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<Grip>("grip");
        // The frame is (50, 20, 100 x 60) in a 200 x 100 picture; reach 5.
        QTest::newRow("top-left corner") << QPointF(52, 18) << Grip::TopLeft;
        QTest::newRow("top-right corner") << QPointF(150, 20) << Grip::TopRight;
        // The corner is at (50, 80), so the point is 4 off on each axis but about 5.7 away in a
        // straight line. It still counts, so the reach of 5 is measured per axis. The bottom-right
        // row checks the same.
        QTest::newRow("bottom-left corner") << QPointF(46, 84) << Grip::BottomLeft;
        QTest::newRow("bottom-right corner") << QPointF(154, 76) << Grip::BottomRight;
        QTest::newRow("left edge") << QPointF(48, 50) << Grip::Left;
        QTest::newRow("right edge") << QPointF(152, 40) << Grip::Right;
        // This point lies 3 inside the frame, so an edge within reach wins over Move.
        QTest::newRow("top edge") << QPointF(100, 23) << Grip::Top;
        QTest::newRow("bottom edge") << QPointF(80, 80) << Grip::Bottom;
        QTest::newRow("inside") << QPointF(100, 50) << Grip::Move;
        QTest::newRow("outside") << QPointF(20, 50) << Grip::None;
        // It is 10 left of the frame and 15 below it, beyond reach of the left and bottom edges
        // even if those lines were extended.
        QTest::newRow("past an edge's end") << QPointF(40, 95) << Grip::None;
    }

    void gripAt()
    {
        QFETCH(QPointF, point);
        QFETCH(Grip, grip);
        CropFrame frame(QSize(200, 100));
        frame.setRect(QRectF(50, 20, 100, 60));
        QCOMPARE(frame.gripAt(point, 5), grip);
    }

    // Every drag starts from the frame (50, 20, 100 x 60) in a 200 x 100 picture.
    void drag_data()
    {
        QTest::addColumn<Grip>("grip");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<bool>("square");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("move") << Grip::Move << QPointF(10, -5) << false << QRectF(60, 15, 100, 60);
        // A move keeps the size, so the position stops at 200 - 100 = 100 across and at 0 on top.
        QTest::newRow("move held at the right and top")
            << Grip::Move << QPointF(500, -500) << false << QRectF(100, 0, 100, 60);
        // Across, 50 - 60 = -10 is held at 0; down, 20 + 30 = 50 is held at 100 - 60 = 40.
        QTest::newRow("move held at the left and bottom")
            << Grip::Move << QPointF(-60, 30) << false << QRectF(0, 40, 100, 60);
        // An edge follows only its own axis: the 7 downwards is ignored.
        QTest::newRow("right edge") << Grip::Right << QPointF(20, 7) << false << QRectF(50, 20, 120, 60);
        QTest::newRow("right edge to the picture's end")
            << Grip::Right << QPointF(90, 0) << false << QRectF(50, 20, 150, 60);
        // The dragged edge never crosses the opposite one. It stops kSmallest away, and the left
        // edge stays at 50.
        QTest::newRow("right edge past the left one")
            << Grip::Right << QPointF(-300, 0) << false << QRectF(50, 20, CropFrame::kSmallest, 60);
        QTest::newRow("left edge") << Grip::Left << QPointF(-20, 0) << false << QRectF(30, 20, 120, 60);
        QTest::newRow("left edge past the picture") << Grip::Left << QPointF(-90, 0) << false << QRectF(0, 20, 150, 60);
        // The bottom edge stays at 80, so the top can come down no further than 80 - kSmallest.
        QTest::newRow("top edge past the bottom one")
            << Grip::Top << QPointF(0, 200) << false
            << QRectF(50, 80 - CropFrame::kSmallest, 100, CropFrame::kSmallest);
        QTest::newRow("bottom edge") << Grip::Bottom << QPointF(0, 10) << false << QRectF(50, 20, 100, 70);
        QTest::newRow("top-left corner") << Grip::TopLeft << QPointF(-10, -10) << false << QRectF(40, 10, 110, 70);
        QTest::newRow("bottom-right corner held")
            << Grip::BottomRight << QPointF(100, 100) << false << QRectF(50, 20, 150, 80);
        // Held square: the frame is made square (60 x 60 about its middle) when locked.
        QTest::newRow("square: bottom-right takes the longer way")
            << Grip::BottomRight << QPointF(10, 4) << true << QRectF(70, 20, 70, 70);
        // The 50 across asks for a side of 110, but from the fixed top at 20 only 80 is left
        // below, and that limits both sides.
        QTest::newRow("square: bottom-right stops at the bottom")
            << Grip::BottomRight << QPointF(50, 0) << true << QRectF(70, 20, 80, 80);
        // The fixed corner is (130, 80). The longer way, 30, asks for a side of 90, but only 80 is
        // free above that corner.
        QTest::newRow("square: top-left keeps the bottom-right")
            << Grip::TopLeft << QPointF(-30, -5) << true << QRectF(50, 0, 80, 80);
        // An edge has no say over the other axis, so the height grows evenly about y = 50: a side
        // of 80 runs from 10 to 90.
        QTest::newRow("square: right edge grows about the middle")
            << Grip::Right << QPointF(20, 0) << true << QRectF(70, 10, 80, 80);
        // A side of 160 would fit neither the width left from x = 70 nor the height; the full
        // height of 100 is the tighter limit.
        QTest::newRow("square: right edge held by the height")
            << Grip::Right << QPointF(100, 0) << true << QRectF(70, 0, 100, 100);
        // The side shrinks to 60 - 40 = 20 with the top fixed, and the width closes in about x =
        // 100, giving x = 90.
        QTest::newRow("square: bottom edge shrinks about the middle")
            << Grip::Bottom << QPointF(0, -40) << true << QRectF(90, 20, 20, 20);
        QTest::newRow("square: least side")
            << Grip::Bottom << QPointF(0, -400) << true
            << QRectF(100 - CropFrame::kSmallest / 2, 20, CropFrame::kSmallest, CropFrame::kSmallest);
    }

    void drag()
    {
        QFETCH(Grip, grip);
        QFETCH(QPointF, by);
        QFETCH(bool, square);
        QFETCH(QRectF, rect);
        CropFrame frame(QSize(200, 100));
        frame.setRect(QRectF(50, 20, 100, 60));
        // The lock comes after setRect, so it reshapes the 100 x 60 frame about its middle (100,
        // 50) before the drag starts.
        frame.setSquareLocked(square);
        if (square)
            QCOMPARE(frame.rect(), QRectF(70, 20, 60, 60));
        // The grip is passed in, not found from the point, so the press need not lie on it; only
        // the distance moved counts.
        const QPointF from(75, 45);
        frame.beginDrag(grip, from);
        // Through a point on the way: the drag counts from the press, not from the last move.
        frame.dragTo(from + QPointF(3, 3));
        frame.dragTo(from + by);
        frame.endDrag();
        QCOMPARE(frame.rect(), rect);
        QVERIFY(QRectF(0, 0, 200, 100).contains(frame.rect()));
        QCOMPARE(frame.dragging(), Grip::None);
        frame.dragTo(from);  // no drag: nothing moves
        QCOMPARE(frame.rect(), rect);
    }

    void lockingMakesItSquareInsideThePicture_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("square");
        QTest::newRow("wide") << QRectF(0, 0, 200, 100) << QRectF(50, 0, 100, 100);
        // The shorter side, 20, becomes the square's side, and the middle (20, 50) is kept.
        QTest::newRow("tall") << QRectF(10, 10, 20, 80) << QRectF(10, 40, 20, 20);
        QTest::newRow("already") << QRectF(5, 5, 30, 30) << QRectF(5, 5, 30, 30);
    }

    void lockingMakesItSquareInsideThePicture()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, square);
        CropFrame frame(QSize(200, 100));
        frame.setRect(rect);
        frame.setSquareLocked(true);
        QCOMPARE(frame.rect(), square);
        // The lock also applies to later setRect calls. The rectangle first shifts to (100, 0, 100
        // x 40), whose middle (150, 20) then gives a 40 square at x = 130.
        frame.setRect(QRectF(150, 0, 100, 40));  // held inside, then square about its middle
        QCOMPARE(frame.rect(), QRectF(130, 0, 40, 40));
    }

    void setRectHoldsItInsideThePicture_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("held");
        // A rectangle that fits is shifted, not cut: it keeps its width of 100 and moves left to x
        // = 100.
        QTest::newRow("past the right") << QRectF(150, 10, 100, 20) << QRectF(100, 10, 100, 20);
        QTest::newRow("larger than the picture") << QRectF(-10, -10, 400, 300) << QRectF(0, 0, 200, 100);
        QTest::newRow("too small") << QRectF(10, 10, 1, 2)
                                   << QRectF(10, 10, CropFrame::kSmallest, CropFrame::kSmallest);
        // Negative sizes are normalised first: the corners (60, 60) and (40, 40) are the same area
        // written from its top left.
        QTest::newRow("turned inside out") << QRectF(60, 60, -20, -20) << QRectF(40, 40, 20, 20);
    }

    void setRectHoldsItInsideThePicture()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, held);
        CropFrame frame(QSize(200, 100));
        frame.setRect(rect);
        QCOMPARE(frame.rect(), held);
    }

    // The least side cannot exceed the picture's shorter side, here 3, and that one limit serves
    // both axes: the width also shrinks to 3, not 5. Squared, the 5 x 3 frame leaves 2 spare
    // pixels across, one on each side.
    void aTinyPictureHoldsTheLeastSideToItself()
    {
        CropFrame frame(QSize(5, 3));
        frame.beginDrag(Grip::BottomRight, QPointF(5, 3));
        frame.dragTo(QPointF(-100, -100));
        QCOMPARE(frame.rect(), QRectF(0, 0, 3, 3));
        frame.setRect(QRectF(0, 0, 5, 3));
        frame.setSquareLocked(true);
        QCOMPARE(frame.rect(), QRectF(1, 0, 3, 3));
    }

    void cropInShares_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("none");
        QTest::addColumn<QRectF>("shares");
        QTest::newRow("whole rectangle is no crop")
            << QRectF(0, 0, 200, 100) << int(Shape::Rectangle) << true << QRectF();
        // Covering everything is still a crop when the shape is not a rectangle, because the
        // circle cuts off the corners.
        QTest::newRow("whole circle") << QRectF(0, 0, 200, 100) << int(Shape::Circle) << false << QRectF(0, 0, 1, 1);
        QTest::newRow("part") << QRectF(50, 25, 100, 50) << int(Shape::Rounded) << false
                              << QRectF(0.25, 0.25, 0.5, 0.5);
        QTest::newRow("at the far corner")
            << QRectF(150, 50, 50, 50) << int(Shape::Rectangle) << false << QRectF(0.75, 0.5, 0.25, 0.5);
    }

    void cropInShares()
    {
        QFETCH(QRectF, rect);
        QFETCH(int, shape);
        QFETCH(bool, none);
        QFETCH(QRectF, shares);
        CropFrame frame(QSize(200, 100));
        frame.setRect(rect);
        frame.setShape(Shape(shape));
        const std::optional<PictureCrop> crop = frame.crop();
        QCOMPARE(!crop.has_value(), none);
        // There is no value to read below when no crop is expected.
        if (none)
            return;
        QCOMPARE(crop->shape, Shape(shape));
        QCOMPARE(crop->rect, shares);
        QVERIFY(crop->valid());
        // Read back, the frame is where it was.
        QCOMPARE(CropFrame(QSize(200, 100), crop).rect(), rect);
    }
};

QTEST_GUILESS_MAIN(TestCropFrame)
#include "test_crop_frame.moc"
