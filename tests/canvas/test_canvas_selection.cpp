// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_selection.h"
#include "document/composition_model.h"
#include "support/test_pictures.h"

#include <QTest>

namespace {

// A 40 x 20 picture at the place, in group `group`.
Composition::Item picture(int left, int top, int group = 0)
{
    Composition::Item item;
    // The picture is held ready for drawing while the bytes hold the same pixels as a PNG, so the
    // two describe one image.
    item.picture = TestPictures::filled(40, 20, Qt::blue).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    item.bytes = TestPictures::png(TestPictures::filled(40, 20, Qt::blue));
    item.left = left;
    item.top = top;
    item.group = group;
    return item;
}

// Pictures 9 (0, 0), 10 (100, 0) and 11 (0, 100); 10 and 11 in group 1.
struct Three
{
    Three()
    {
        // The tests write ids 9, 10 and 11 as plain numbers, and a new model hands them out in the
        // order items are added, so these three calls must keep their order.
        model.addItem(picture(0, 0));
        model.addItem(picture(100, 0, 1));
        model.addItem(picture(0, 100, 1));
    }
    CompositionModel model;
};

}  // namespace

// Checks how a selection is built and then changed as one: clicks and bands give lists of ids, and
// a Start built from such a list turns or scales the items together. Each test that needs a model
// builds its own, so ids begin at 9 again for every row. A slot ending in _data fills the table
// for the slot of the same name, and QFETCH finds a column by its variable's name and type, so the
// two must be changed together.
class TestCanvasSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toggled_data()
    {
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QList<int>>("unit");
        QTest::addColumn<QList<int>>("result");
        QTest::newRow("added at the end") << QList<int>{12} << QList<int>{13} << QList<int>({12, 13});
        QTest::newRow("taken out") << QList<int>({12, 13}) << QList<int>{12} << QList<int>{13};
        QTest::newRow("the last taken out") << QList<int>{12} << QList<int>{12} << QList<int>();
        QTest::newRow("a group added whole") << QList<int>{12} << QList<int>({13, 14}) << QList<int>({12, 13, 14});
        // Only 14 is there, so the unit counts as not selected and 13 is added. It goes to the
        // end, not into sorted place, and comparing the lists checks that order.
        QTest::newRow("a group partly there gets the rest")
            << QList<int>({12, 14}) << QList<int>({13, 14}) << QList<int>({12, 14, 13});
        // The group's members stand on either side of 12, so taking them out must not rely on
        // their being neighbours.
        QTest::newRow("a group wholly there taken out")
            << QList<int>({13, 12, 14}) << QList<int>({13, 14}) << QList<int>{12};
        QTest::newRow("nothing to add") << QList<int>{12} << QList<int>() << QList<int>{12};
    }
    void toggled()
    {
        QFETCH(QList<int>, selection);
        QFETCH(QList<int>, unit);
        QFETCH(QList<int>, result);
        QCOMPARE(CanvasSelection::toggled(selection, unit), result);
    }

    void aClickTakesTheWholeGroup_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<int>>("unit");
        QTest::newRow("an item of no group") << 9 << QList<int>{9};
        QTest::newRow("the group's lower item") << 10 << QList<int>({10, 11});
        QTest::newRow("the group's upper item") << 11 << QList<int>({10, 11});
        // An unknown id gives an empty unit, which toggled() leaves without effect, as its row
        // "nothing to add" shows.
        QTest::newRow("no such item") << 40 << QList<int>();
    }
    void aClickTakesTheWholeGroup()
    {
        QFETCH(int, id);
        QFETCH(QList<int>, unit);
        Three three;
        QCOMPARE(CanvasSelection::unitOf(three.model.composition(), id), unit);
    }

    void aBandTakesTheGroupsOfWhatItTouches_data()
    {
        QTest::addColumn<QRect>("band");
        QTest::addColumn<QList<int>>("touched");
        QTest::newRow("9 alone") << QRect(0, 0, 10, 10) << QList<int>{9};
        // The band covers x 120 to 129 and y 5 to 14, inside 10 and far above 11, which starts at
        // y 100. 11 is taken through group 1 alone.
        QTest::newRow("10 brings 11") << QRect(120, 5, 10, 10) << QList<int>({10, 11});
        QTest::newRow("everything") << QRect(-5, -5, 200, 200) << QList<int>({9, 10, 11});
        QTest::newRow("between them") << QRect(50, 40, 20, 20) << QList<int>();
        // 9 covers x 0 to 39 and y 0 to 19, so the band shares the single pixel (39, 19) with it,
        // and that is enough.
        QTest::newRow("the last column of 9") << QRect(39, 19, 5, 5) << QList<int>{9};
        QTest::newRow("just past it") << QRect(40, 20, 5, 5) << QList<int>();
    }
    void aBandTakesTheGroupsOfWhatItTouches()
    {
        QFETCH(QRect, band);
        QFETCH(QList<int>, touched);
        Three three;
        QCOMPARE(CanvasSelection::touchedBy(three.model, band), touched);
    }

    void aBandCoversBothEndsWhicheverWayItIsDragged_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("down and right") << QPoint(10, 20) << QPoint(30, 50);
        QTest::newRow("up and left") << QPoint(30, 50) << QPoint(10, 20);
        QTest::newRow("down and left") << QPoint(30, 20) << QPoint(10, 50);
        QTest::newRow("up and right") << QPoint(10, 50) << QPoint(30, 20);
    }
    void aBandCoversBothEndsWhicheverWayItIsDragged()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        // Both end pixels belong to the band: 30 - 10 + 1 = 21 wide and 50 - 20 + 1 = 31 high.
        QCOMPARE(CanvasSelection::band(from, to), QRect(10, 20, 21, 31));
    }

    void severalTurnAboutTheirCentre_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QPoint>("centre9");
        QTest::addColumn<QPoint>("centre10");
        QTest::addColumn<int>("angle");
        // 9 and 10 span (0, 0)-(140, 20): centre (70, 10); theirs (20, 10) and (120, 10).
        QTest::newRow("a quarter turn") << 90 << QPoint(70, -40) << QPoint(70, 60) << 90;
        QTest::newRow("a half turn") << 180 << QPoint(120, 10) << QPoint(20, 10) << 180;
        // The angle is read back as a positive one, so -90 becomes 270. With y growing downwards,
        // 9 swings from the left of the shared centre to below it.
        QTest::newRow("back a quarter") << -90 << QPoint(70, 60) << QPoint(70, -40) << 270;
        QTest::newRow("no turn") << 0 << QPoint(20, 10) << QPoint(120, 10) << 0;
    }
    void severalTurnAboutTheirCentre()
    {
        QFETCH(int, degrees);
        QFETCH(QPoint, centre9);
        QFETCH(QPoint, centre10);
        QFETCH(int, angle);
        CompositionModel model;
        model.addItem(picture(0, 0));
        model.addItem(picture(100, 0));
        const CanvasSelection::Start start(model, {9, 10});
        QCOMPARE(start.bounds(), QRect(0, 0, 140, 20));
        start.turn(model, degrees);
        // QRect::center() would round down for an even width, giving 19 for a 40 wide item at 0.
        // Half the width added to the left edge gives the 20 the table uses.
        const auto centre = [&model](int id) {
            const QRect r = model.itemRect(id);
            return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
        };
        QCOMPARE(centre(9), centre9);
        QCOMPARE(centre(10), centre10);
        QCOMPARE(model.itemAngle(9), angle);
        QCOMPARE(model.itemAngle(10), angle);
        // Worked out from the start each time: turning again lands the same.
        start.turn(model, degrees);
        // Had the second quarter turn been added to the first, 9 would now be at (120, 10) instead
        // of (70, -40).
        QCOMPARE(centre(9), centre9);
    }

    void aCaptionGoesRoundAndTurns()
    {
        CompositionModel model;
        model.addItem(picture(0, 0));
        Composition::Item caption;
        caption.kind = Composition::ItemKind::Caption;
        caption.text = QStringLiteral("字");
        caption.left = 100;
        caption.top = 0;
        const int id = model.addItem(caption);
        const QRect before = model.itemRect(id);
        CanvasSelection::Start(model, {9, id}).turn(model, 180);
        QCOMPARE(model.itemAngle(id), 180);
        QCOMPARE(model.itemAngle(9), 180);
        // The caption's size depends on the font, so no exact place is expected. Half a turn swaps
        // the two sides, which must bring the caption's centre to the left.
        QVERIFY(model.itemRect(id).center().x() < before.center().x());
    }

    void severalScaleAboutAPoint_data()
    {
        QTest::addColumn<double>("factorH");
        QTest::addColumn<double>("factorV");
        QTest::addColumn<QRect>("rect10");
        QTest::addColumn<QSize>("zoom");
        // About (0, 0): 10's centre (120, 10) goes to (240, 20) when doubled.
        QTest::newRow("doubled") << 2.0 << 2.0 << QRect(200, 0, 80, 40) << QSize(2000, 2000);
        // 10's centre (120, 10) goes to (60, 5), and a 20 x 10 picture around it starts at (50,
        // 0).
        QTest::newRow("halved") << 0.5 << 0.5 << QRect(50, 0, 20, 10) << QSize(500, 500);
        QTest::newRow("wider only") << 2.0 << 1.0 << QRect(200, 0, 80, 20) << QSize(2000, 1000);
        // A zoom of 1000 times 0.01 would be 10, so it is held at 100 and the picture is 4 x 2.
        // The centre still follows the factor as given, to (1.2, 0.1), which puts the corner at
        // (-0.8, -0.9), rounded to (-1, -1). A factor held at 0.1 would have put the centre at
        // (12, 1).
        QTest::newRow("held at the least zoom") << 0.01 << 0.01 << QRect(-1, -1, 4, 2) << QSize(100, 100);
    }
    void severalScaleAboutAPoint()
    {
        QFETCH(double, factorH);
        QFETCH(double, factorV);
        QFETCH(QRect, rect10);
        QFETCH(QSize, zoom);
        CompositionModel model;
        model.addItem(picture(0, 0));
        model.addItem(picture(100, 0));
        // The last two numbers are the least and the greatest zoom an item may get, where 1000 is
        // the picture's own size.
        CanvasSelection::Start(model, {9, 10}).scale(model, QPointF(0, 0), factorH, factorV, 100, 5000);
        QCOMPARE(QSize(model.itemZoomH(10), model.itemZoomV(10)), zoom);
        QCOMPARE(QSize(model.itemZoomH(9), model.itemZoomV(9)), zoom);
        QCOMPARE(model.itemRect(10), rect10);
    }

    void theZoomFactorIsHeldForEveryItem_data()
    {
        QTest::addColumn<int>("zoom9");
        QTest::addColumn<int>("zoom10");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("held");
        QTest::newRow("within the range") << 1000 << 2000 << 1.1 << 1.1;
        // 4800 x 1.1 is 5280, past 5000, so both items get about 1.042 and keep their sizes
        // relative to each other.
        QTest::newRow("the larger one stops it") << 1000 << 4800 << 1.1 << 5000.0 / 4800;
        // 110 / 1.1 is exactly 100, so the smaller item just reaches the least zoom.
        QTest::newRow("the smaller one stops it") << 110 << 2000 << 1 / 1.1 << 100.0 / 110;
        // 9 cannot shrink further, so the factor becomes 1 and 10 stays as it is too, though it
        // has room.
        QTest::newRow("one at the end already") << 100 << 2000 << 0.5 << 1.0;
    }
    void theZoomFactorIsHeldForEveryItem()
    {
        QFETCH(int, zoom9);
        QFETCH(int, zoom10);
        QFETCH(double, factor);
        QFETCH(double, held);
        CompositionModel model;
        model.addItem(picture(0, 0));
        model.addItem(picture(100, 0));
        // heldFactor() is not handed the model, so the zooms have to be set before the Start is
        // built.
        model.setItemZoom(9, zoom9, zoom9);
        model.setItemZoom(10, zoom10, zoom10);
        // QCOMPARE allows doubles a tiny relative difference, so 1 / 1.1 and 100.0 / 110 need not
        // match to the last bit.
        QCOMPARE(CanvasSelection::Start(model, {9, 10}).heldFactor(factor, 100, 5000), held);
    }
};

// Q_OBJECT is used in a source file here, so the moc output has to be included after the class is
// defined.
QTEST_MAIN(TestCanvasSelection)
#include "test_canvas_selection.moc"
