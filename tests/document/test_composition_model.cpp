// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition_model.h"
#include "document/item_shape.h"
#include "document/text_layout.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using TestPictures::filled;
using TestPictures::filledPng;
using TestPictures::png;

namespace {

// Ids are issued from 9 up (1-8 are the editor's); `nth` is the n-th item made, from 1.
constexpr int nth(int n)
{
    // With the first id at 9, nth(1) is 9 and nth(3) is 11. nth(0) gives 8, which is no item made
    // here but the offset that turns an id back into its ordinal.
    return Composition::kFirstCaptionId - 1 + n;
}

// The size is set in pixels, not points, so the text's box does not vary with the screen's
// resolution.
QFont textFont(int pixels = 12)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

// The id is left unset in the item, since addItem issues it; the tests must use the returned id.
// Position is the top left corner of the caption's box.
int addCaption(CompositionModel &model, const QString &text, int x, int y, const QColor &colour = Qt::black,
               int layer = 0)
{
    Composition::Item item;
    item.kind = Composition::ItemKind::Caption;
    item.text = text;
    item.font = textFont();
    item.colour = colour;
    item.left = x;
    item.top = y;
    item.layer = layer;
    return model.addItem(item);
}

// The image goes through PNG bytes and back, so `bytes` and `picture` describe the same source, as
// they would for a picture read from a file. Zoom is in thousandths of the source size: 650 on a
// 200 pixel side draws 130 pixels, and 1000 is the picture's own size.
int addPicture(CompositionModel &model, const QImage &image, int x, int y, int zoom = 1000)
{
    Composition::Item item;
    item.kind = Composition::ItemKind::Picture;
    item.bytes = png(image);
    item.picture = Composition::decodePicture(item.bytes);
    item.zoomH = item.zoomV = zoom;
    item.left = x;
    item.top = y;
    return model.addItem(item);
}

// The view starts at (0, 0) without scaling, so a pixel of the result has the same coordinates as
// a point in the composition and can be compared with itemAt. The white fill makes white mean
// "nothing drawn here". Anything beyond `size` is cut off, so probe points must lie inside it.
QImage render(const CompositionModel &model, QSize size = QSize(400, 400))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    model.paint(painter, image.rect());
    // Painting has to end before the image is handed out, as a QImage must not be copied or
    // returned while a painter is still active on it.
    painter.end();
    return image;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data fills the rows for
// the slot of the same name. The tests build their own model each, so the ids start afresh and no
// test depends on the order in which they run.
class TestCompositionModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A 100 x 50 picture, opaque red on its left half and see-through on its
    // right half, flipped and turned: where the red is drawn and where it is hit.
    void flipMirrorsInTheObjectsOwnFrame_data()
    {
        // Unturned, the picture covers x 100 to 199 and y 100 to 149 with red up to x 149, so
        // (125, 125) is red and (175, 125) is clear. Turned by 90 degrees about its centre it
        // covers x 125 to 174 and y 75 to 174, and the halves meet at y 125.
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<bool>("flipV");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPoint>("red");    // a point drawn red and hit
        QTest::addColumn<QPoint>("clear");  // a point neither drawn nor hit
        QTest::newRow("plain") << false << false << 0 << QPoint(125, 125) << QPoint(175, 125);
        QTest::newRow("horizontal") << true << false << 0 << QPoint(175, 125) << QPoint(125, 125);
        QTest::newRow("vertical keeps the halves") << false << true << 0 << QPoint(125, 125) << QPoint(175, 125);
        QTest::newRow("both") << true << true << 0 << QPoint(175, 125) << QPoint(125, 125);
        // Turned 90 degrees clockwise, the left half lies on top; flipping along
        // the picture's own width axis puts it at the bottom.
        QTest::newRow("turned") << false << false << 90 << QPoint(150, 110) << QPoint(150, 140);
        QTest::newRow("turned, horizontal") << true << false << 90 << QPoint(150, 140) << QPoint(150, 110);
        // The vertical flip acts along the picture's 50 pixel height, which lies sideways after
        // the turn. Both ends of that axis look alike, so the red stays on top; a flip applied to
        // the screen's vertical axis would move it to the bottom.
        QTest::newRow("turned, vertical") << false << true << 90 << QPoint(150, 110) << QPoint(150, 140);
    }

    void flipMirrorsInTheObjectsOwnFrame()
    {
        QFETCH(bool, flipH);
        QFETCH(bool, flipV);
        QFETCH(int, angle);
        QFETCH(QPoint, red);
        QFETCH(QPoint, clear);
        QImage half(100, 50, QImage::Format_ARGB32);
        half.fill(Qt::transparent);
        // The unnamed painter is destroyed at the end of this statement, so the image is finished
        // before addPicture encodes it.
        QPainter(&half).fillRect(0, 0, 50, 50, Qt::red);
        CompositionModel scene;
        const int id = addPicture(scene, half, 100, 100);
        scene.setItemAngle(id, angle);
        // Measured after the turn and before the flip, so that the comparison below shows the
        // effect of the flip alone.
        const QRect box = scene.itemRect(id);
        scene.setItemFlip(id, flipH, flipV);
        QCOMPARE(scene.itemRect(id), box);  // a flip keeps the size and the place
        QCOMPARE(scene.itemFlippedH(id), flipH);
        QCOMPARE(scene.itemFlippedV(id), flipV);
        const QImage image = render(scene);
        QCOMPARE(image.pixelColor(red), QColor(Qt::red));
        QCOMPARE(image.pixelColor(clear), QColor(Qt::white));
        QCOMPARE(scene.itemAt(red), id);
        QCOMPARE(scene.itemAt(clear), 0);
    }

    void flippedTextIsDrawnMirrored()
    {
        CompositionModel scene;
        const int id = addCaption(scene, QStringLiteral("L"), 10, 10);
        // The larger font gives the strokes enough dark pixels for the ratios below to mean
        // something; at 12 pixels, smoothed edges would weigh too much.
        scene.setCaption(id, QStringLiteral("L"), textFont(40), Qt::black, std::nullopt);
        const QImage plain = render(scene).copy(scene.itemRect(id));
        scene.setItemFlip(id, true, false);
        const QImage mirrored = render(scene).copy(scene.itemRect(id));
        // "L" carries its ink on its left; mirrored, on its right.
        const auto ink = [](const QImage &image, bool left) {
            // Counts the dark pixels in one half of the image. For an odd width the middle column
            // belongs to neither half: 21 pixels give columns 0 to 9 on the left and 11 to 20 on
            // the right, so mirroring swaps the two counts without a bias.
            int count = 0;
            const int half = image.width() / 2;
            for (int y = 0; y < image.height(); ++y)
                for (int x = left ? 0 : image.width() - half; x < (left ? half : image.width()); ++x)
                    count += image.pixelColor(x, y).lightness() < 128;
            return count;
        };
        QVERIFY(ink(plain, true) > 2 * ink(plain, false));
        QVERIFY(ink(mirrored, false) > 2 * ink(mirrored, true));
        // Smoothing may shade a few edge pixels differently once mirrored, so the counts may
        // differ by a tenth: with 200 dark pixels before, 180 to 220 are accepted after.
        QVERIFY(qAbs(ink(mirrored, false) - ink(plain, true)) <= ink(plain, true) / 10);
    }

    void restoreObjectBringsAnObjectBackUnderItsId()
    {
        CompositionModel scene;
        const int a = addPicture(scene, filled(20, 20, Qt::red), 0, 0);
        const int b = addPicture(scene, filled(20, 20, Qt::green), 0, 0);
        const int c = addPicture(scene, filled(20, 20, Qt::blue), 0, 0);
        scene.setItemZoom(b, 1500, 1500);
        scene.setItemFlip(b, true, false);
        // Copied by value, because item() gives a pointer into the model and the item it points at
        // is removed on the next line.
        const Composition::Item state = *scene.item(b);
        scene.removeItem(b);
        QVERIFY(!scene.item(b));
        // The second argument names the item that the restored one goes directly below. Without it
        // b could only re-enter on top of its layer, giving a, c, b.
        scene.restoreItem(state, c);
        QCOMPARE(scene.drawingOrder(), QList<int>({a, b, c}));
        // The zoom comes back with the state: 20 pixels at 1500 thousandths are 30.
        QCOMPARE(scene.itemRect(b), QRect(0, 0, 30, 30));
        QVERIFY(scene.itemFlippedH(b));
        // An object still there takes the state's place and order, not its source.
        scene.moveItem(b, 50, 50);
        // Layer 3 lifts b above c, so the restore has to undo both the layer and the place in the
        // order, besides the move.
        scene.setItemLayer(b, 3);
        Composition::Item otherSource = state;
        otherSource.picture = filled(10, 10, Qt::black);
        scene.restoreItem(otherSource, c);
        QCOMPARE(scene.drawingOrder(), QList<int>({a, b, c}));
        QCOMPARE(scene.itemLayer(b), 0);
        QCOMPARE(scene.itemRect(b), QRect(0, 0, 30, 30));
        // The 20 x 20 source stays although the state carried a 10 x 10 one. The 30 x 30 box above
        // shows the same, as the other source would have given 15 x 15.
        QCOMPARE(scene.item(b)->picture.size(), QSize(20, 20));
        // Ids are never issued twice: an id the model never issued is refused.
        Composition::Item unknown = state;
        unknown.id = 99;
        scene.restoreItem(unknown, 0);
        QVERIFY(!scene.contains(99));
        // Neither bringing back b nor refusing 99 moves the counter on, so the next id follows c
        // directly.
        QCOMPARE(addCaption(scene, QStringLiteral("x"), 0, 0), c + 1);
    }

    void idsRiseFromNineAndAreNeverReused()
    {
        CompositionModel scene;
        QCOMPARE(addCaption(scene, QStringLiteral("a"), 0, 0), 9);
        QCOMPARE(addCaption(scene, QStringLiteral("b"), 0, 0), 10);
        QCOMPARE(addCaption(scene, QStringLiteral("c"), 0, 0), 11);
        // The two highest ids are removed, which tells a running counter from one that takes the
        // highest id present plus one: the latter would issue 10 again, where 12 is expected.
        scene.removeItem(11);
        scene.removeItem(10);
        scene.removeItem(42);  // not in the composition: ignored
        QCOMPARE(scene.itemCount(), 1);
        QCOMPARE(addCaption(scene, QStringLiteral("d"), 0, 0), 12);
        QCOMPARE(scene.drawingOrder(), QList<int>({9, 12}));
        scene.removeItem(11);  // already gone
        QCOMPARE(scene.itemCount(), 2);
    }

    void anotherCompositionKeepsIdsFromBeingIssuedTwice()
    {
        // A composition set from outside brings its own ids. The model has to raise its counter
        // past them, or a later addItem could give a new item the id of one already there.
        CompositionModel scene;
        addCaption(scene, QStringLiteral("a"), 0, 0);
        const int high = addPicture(scene, filled(10, 10, Qt::red), 0, 0);  // 10
        Composition other;
        Composition::Item item = *scene.item(high);
        item.id = 30;
        other.items << item;
        QSignalSpy edited(&scene, &CompositionModel::edited);
        scene.setComposition(other);
        // Replacing the whole composition counts as one edit, however many items go and come.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(scene.drawingOrder(), QList<int>({30}));
        QCOMPARE(scene.itemRect(30), QRect(0, 0, 10, 10));
        // The counter stood at 11 before; id 30 in the new composition raises it to 31.
        QCOMPARE(addCaption(scene, QStringLiteral("b"), 0, 0), 31);
        // What the model relies on holds for any composition given to it.
        Composition odd;
        Composition::Item raised = item;
        raised.id = 40;
        raised.layer = 2;
        Composition::Item low = item;
        low.id = 41;
        low.zoomH = 0;
        low.zoomV = -5;
        Composition::Item twice = item;  // id 30 again
        Composition::Item chrome = item;
        chrome.id = 3;
        // The list breaks several rules at once: a raised item stands before lower ones, a zoom is
        // zero and another negative, id 30 occurs twice, and id 3 lies below the first id an item
        // may have.
        odd.items << raised << item << low << twice << chrome;
        scene.setComposition(odd);
        // Items are sorted by layer and keep their given order within one: 30 and 41 on layer 0,
        // then 40 on layer 2. The second 30 and the item with id 3 are dropped.
        QCOMPARE(scene.drawingOrder(), QList<int>({30, 41, 40}));
        // A zoom that is not positive is replaced by the own size, here 10 x 10, so that no item
        // ends up with an empty or negative box through its zoom.
        QCOMPARE(scene.itemRect(41), QRect(0, 0, 10, 10));
        // The three items share the same box and are opaque, so the hit shows which one is on top.
        QCOMPARE(scene.itemAt(5, 5), 40);
        // Going back to a composition with lower ids issues none of them again.
        Composition empty;
        // The highest id seen was 41, and emptying the model does not forget it, so the next one
        // is 42.
        scene.setComposition(empty);
        QCOMPARE(addCaption(scene, QStringLiteral("c"), 0, 0), 42);
    }

    void missingIdsReadZero()
    {
        CompositionModel scene;
        const int id = addPicture(scene, filled(10, 10, Qt::red), 5, 6);
        // Position, size and layer are all other than zero before the removal, so a zero read
        // afterwards cannot be a value left over from the item.
        scene.setItemLayer(id, 3);
        scene.removeItem(id);
        QCOMPARE(scene.itemLeft(id), 0);
        QCOMPARE(scene.itemTop(id), 0);
        QCOMPARE(scene.itemWidth(id), 0);
        QCOMPARE(scene.itemHeight(id), 0);
        QCOMPARE(scene.itemLayer(id), 0);
        QCOMPARE(scene.itemLayer(0), 0);
        // Operations on it are silent.
        scene.moveItem(id, 1, 1);
        scene.setItemZoom(id, 500, 500);
        scene.setItemAngle(id, 90);
        scene.setCaption(id, QStringLiteral("x"), textFont(), Qt::black, std::nullopt);
        // A setter called for an id that is gone must not bring the item back or create a new one.
        QCOMPARE(scene.itemCount(), 0);
    }

    void drawingOrderFollowsLayerThenEntry_data()
    {
        // Each step: "new L" creates an object on layer L, "layer ID L" sets a layer.
        QTest::addColumn<QStringList>("steps");
        // Items are named by the order of their making, and the result lists them from the bottom
        // up. An item that enters a layer goes above those already on it.
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("creation order on one layer") << QStringList{"new 0", "new 0", "new 0"} << QList<int>{1, 2, 3};
        QTest::newRow("new object stays below raised ones")
            << QStringList{"new 0", "layer 1 1", "new 0"} << QList<int>{2, 1};
        QTest::newRow("raising puts it above its new layer")
            << QStringList{"new 0", "new 0", "new 0", "layer 1 1"} << QList<int>{2, 3, 1};
        QTest::newRow("second raised object goes above the first")
            << QStringList{"new 0", "new 0", "new 0", "layer 1 1", "layer 2 1"} << QList<int>{3, 1, 2};
        QTest::newRow("lowering below zero goes under everything")
            << QStringList{"new 0", "new 0", "new 0", "layer 3 -1"} << QList<int>{3, 1, 2};
        // Item 2 goes to -1 and then to -2, so the new item on -1 lands between it and item 1 on
        // layer 0.
        QTest::newRow("lowering twice") << QStringList{"new 0", "new 0", "layer 2 -1", "layer 2 -2", "new -1"}
                                        << QList<int>{2, 3, 1};
        // After two steps both items are on layer 1 in the order 1, 2. Setting item 1 to the layer
        // it already has must not make it enter again, which would put it above item 2.
        QTest::newRow("its own layer keeps the place")
            << QStringList{"new 0", "new 0", "layer 1 1", "layer 2 1", "layer 1 1"} << QList<int>{1, 2};
        QTest::newRow("prototype layer decides the entry")
            << QStringList{"new 2", "new 0", "new 1", "new 2"} << QList<int>{2, 3, 1, 4};
        // Item 1 returns to the layer it started on but not to its old place: it enters above item
        // 2, although it was made first.
        QTest::newRow("lowering from a higher layer re-enters above equal layers")
            << QStringList{"new 0", "new 0", "layer 1 5", "layer 1 0"} << QList<int>{2, 1};
    }

    void drawingOrderFollowsLayerThenEntry()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, order);
        CompositionModel scene;
        for (const QString &step : std::as_const(steps)) {
            const QStringList parts = step.split(QLatin1Char(' '));
            // In a "new" step the number is the layer; in a "layer" step the first number is the
            // item's ordinal, turned into an id by nth, and the second is the layer.
            if (parts.at(0) == QLatin1String("new"))
                addCaption(scene, QStringLiteral("x"), 0, 0, Qt::black, parts.at(1).toInt());
            else
                scene.setItemLayer(nth(parts.at(1).toInt()), parts.at(2).toInt());
        }
        QList<int> made;
        // Subtracting nth(0), which is 8, turns the ids back into ordinals: 9 becomes 1, so the
        // rows need not change if the first id does.
        for (const int id : scene.drawingOrder())
            made << id - nth(0);
        QCOMPARE(made, order);
    }

    void zoomSetsTheDrawnSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("zoomH");
        QTest::addColumn<int>("zoomV");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("body picture at 650") << QSize(200, 200) << 650 << 650 << QSize(130, 130);
        QTest::newRow("face picture at 300") << QSize(200, 200) << 300 << 300 << QSize(60, 60);
        QTest::newRow("notice card at 900") << QSize(400, 400) << 900 << 900 << QSize(360, 360);
        // Both sides end on a half, 52.5 and 16.5, and go up to 53 and 17; cutting off the
        // fraction would give 52 and 16.
        QTest::newRow("halves round") << QSize(105, 33) << 500 << 500 << QSize(53, 17);
        QTest::newRow("own size") << QSize(37, 19) << 1000 << 1000 << QSize(37, 19);
        QTest::newRow("horizontal and vertical apart") << QSize(100, 100) << 2000 << 500 << QSize(200, 50);
        QTest::newRow("zero ignored") << QSize(200, 200) << 0 << 0 << QSize(130, 130);
        // The two directions are judged separately: the width stays at the starting zoom of 650,
        // which is 130, while the height takes the 500 and becomes 100.
        QTest::newRow("negative ignored, other kept") << QSize(200, 200) << -5 << 500 << QSize(130, 100);
        // Three pixels at a tenth are 0.3, which rounds to nothing. The item then has no size but
        // remains in the model.
        QTest::newRow("too small to draw") << QSize(3, 3) << 100 << 100 << QSize(0, 0);
    }

    void zoomSetsTheDrawnSize()
    {
        QFETCH(QSize, source);
        QFETCH(int, zoomH);
        QFETCH(int, zoomV);
        QFETCH(QSize, drawn);
        CompositionModel scene;
        // The starting zoom of 650 differs from the own size, so an ignored value, which keeps 130
        // pixels, can be told from one that resets the zoom to 1000.
        const int id = addPicture(scene, filled(source.width(), source.height(), Qt::blue), 150, 150, 650);
        scene.setItemZoom(id, zoomH, zoomV);
        QCOMPARE(QSize(scene.itemWidth(id), scene.itemHeight(id)), drawn);
        // Zooming alone never moves the object.
        QCOMPARE(scene.itemLeft(id), 150);
        QCOMPARE(scene.itemTop(id), 150);
    }

    void angleIsStoredModulo360_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("stored");
        QTest::newRow("in range") << 45 << 45;
        QTest::newRow("full turn") << 360 << 0;
        QTest::newRow("past a turn") << 370 << 10;
        QTest::newRow("negative") << -90 << 270;
        // The remainder of -765 by 360 is -45 in C++, so a plain % is not enough; one more turn
        // has to be added to reach 315.
        QTest::newRow("two turns back") << -765 << 315;
    }

    void angleIsStoredModulo360()
    {
        QFETCH(int, angle);
        QFETCH(int, stored);
        CompositionModel scene;
        const int id = addPicture(scene, filled(20, 20, Qt::red), 0, 0);
        scene.setItemAngle(id, angle);
        QCOMPARE(scene.itemAngle(id), stored);
    }

    void turningKeepsTheCentre_data()
    {
        // A 130 x 130 picture at (150, 150), or a 100 x 20 bar at (100, 100).
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("square, 90") << QSize(130, 130) << 90 << QRect(150, 150, 130, 130);
        // The diagonal of 130 x 130 is 183.8, drawn as 184. The left edge is 150 + 65 - 92 = 123,
        // and the top follows in the same way.
        QTest::newRow("square, 45") << QSize(130, 130) << 45 << QRect(123, 123, 184, 184);
        QTest::newRow("square, 315") << QSize(130, 130) << 315 << QRect(123, 123, 184, 184);
        QTest::newRow("bar, 90") << QSize(100, 20) << 90 << QRect(140, 60, 20, 100);
        QTest::newRow("bar, 180") << QSize(100, 20) << 180 << QRect(100, 100, 100, 20);
        // The width is 100 cos 30 + 20 sin 30 = 96.6, so 97, and the height is 100 sin 30 + 20 cos
        // 30 = 67.3, so 67. The corner is 100 + 50 - 48 = 102 across and 100 + 10 - 33 = 77 down.
        QTest::newRow("bar, 30") << QSize(100, 20) << 30 << QRect(102, 77, 97, 67);
    }

    void turningKeepsTheCentre()
    {
        QFETCH(QSize, size);
        QFETCH(int, angle);
        QFETCH(QRect, drawn);
        CompositionModel scene;
        const QPoint at = size.width() == 130 ? QPoint(150, 150) : QPoint(100, 100);
        const int id = addPicture(scene, filled(size.width(), size.height(), Qt::red), at.x(), at.y());
        scene.setItemAngle(id, angle);
        QCOMPARE(scene.itemRect(id), drawn);
        // new left = old left + trunc(old width / 2) - trunc(new width / 2)
        QCOMPARE(scene.itemLeft(id), at.x() + size.width() / 2 - drawn.width() / 2);
        // The size at angle 0 must come from the source and zoom again. Worked out from the last
        // turned box, a bar that had been at 30 degrees would stay 97 x 67.
        scene.setItemAngle(id, 0);
        QCOMPARE(QSize(scene.itemWidth(id), scene.itemHeight(id)), size);
    }

    // A caption turns as a picture does: its bounds are its words' box
    // turned, and what is drawn changes; turned back it is drawn as before.
    void turningACaptionTurnsWhatIsDrawn()
    {
        CompositionModel scene;
        const int text = addCaption(scene, QStringLiteral("请输入文字"), 10, 50);
        const QRect textRect = scene.itemRect(text);
        const QImage before = render(scene);
        scene.setItemAngle(text, 45);
        QCOMPARE(scene.itemAngle(text), 45);
        QCOMPARE(scene.itemRect(text).size(), ItemShape::turnedBounds(textRect.size(), 45));
        // The box alone could change while the words were still painted upright, so the pixels are
        // compared as well.
        QVERIFY(render(scene) != before);
        scene.setItemAngle(text, 0);
        QCOMPARE(scene.itemRect(text), textRect);
        // An exact match also shows that turning there and back leaves no shift in position.
        QCOMPARE(render(scene), before);
    }

    void objectUnderAPoint_data()
    {
        // Item 1: an opaque 200 x 200 ground at (0, 0).
        // Item 2: 100 x 100 at (0, 0), left half transparent, right half opaque.
        // Item 3: a 100 x 20 bar at (200, 200) turned by `angle`.
        // (`id` counts the items made, from 1; 0 is none.)
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("id");
        QTest::newRow("opaque half") << 0 << QPoint(75, 50) << 2;
        // A see-through pixel of the upper item lets the search go on to the item below it, so the
        // ground is found here and not "none".
        QTest::newRow("through the transparent half") << 0 << QPoint(25, 50) << 1;
        QTest::newRow("ground only") << 0 << QPoint(150, 150) << 1;
        QTest::newRow("nothing") << 0 << QPoint(350, 50) << 0;
        QTest::newRow("edge pixels of the ground") << 0 << QPoint(199, 199) << 1;
        QTest::newRow("just past the ground") << 0 << QPoint(200, 199) << 0;
        QTest::newRow("unturned bar") << 0 << QPoint(290, 210) << 3;
        // Turned upright about its centre at (250, 210), the bar covers x 240 to 259 and y 160 to
        // 259.
        QTest::newRow("turned bar, upright part") << 90 << QPoint(250, 165) << 3;
        QTest::newRow("turned bar, where it used to lie") << 90 << QPoint(290, 210) << 0;
        QTest::newRow("turned 45, centre") << 45 << QPoint(250, 210) << 3;
        // This point lies 35 pixels from the centre along the bar, within its half length of 50.
        // The last row's point is as far away but across the bar, where the half thickness is only
        // 10.
        QTest::newRow("turned 45, on the diagonal") << 45 << QPoint(275, 235) << 3;
        // The box of the turned bar reaches from about (208, 168) to (292, 252), so this point is
        // inside the box yet off the bar: testing the box alone would report a hit.
        QTest::newRow("turned 45, corner of its box") << 45 << QPoint(212, 250) << 0;
        QTest::newRow("turned 45, other diagonal") << 45 << QPoint(225, 235) << 0;
    }

    void objectUnderAPoint()
    {
        QFETCH(int, angle);
        QFETCH(QPoint, point);
        QFETCH(int, id);
        CompositionModel scene;
        addPicture(scene, filled(200, 200, Qt::green), 0, 0);
        addPicture(scene, TestPictures::halfTransparent(100, 100, Qt::blue), 0, 0);
        const int bar = addPicture(scene, filled(100, 20, Qt::red), 200, 200);
        scene.setItemAngle(bar, angle);
        // Zero stands for no item and must not go through nth, which would turn it into 8.
        QCOMPARE(scene.itemAt(point), id == 0 ? 0 : nth(id));
    }

    void hitTestFollowsZoom()
    {
        CompositionModel scene;
        const int id = addPicture(scene, TestPictures::halfTransparent(100, 100, Qt::blue), 0, 0);
        scene.setItemZoom(id, 2000, 2000);
        QCOMPARE(scene.itemAt(90, 100), 0);    // source pixel 45: transparent
        QCOMPARE(scene.itemAt(110, 100), id);  // source pixel 55: opaque
        // Doubled, the picture covers 0 to 199, and this last pixel maps back to source pixel 99.
        // The next one to the right lies outside.
        QCOMPARE(scene.itemAt(199, 199), id);
        QCOMPARE(scene.itemAt(200, 199), 0);
    }

    void emptyItemsAreNotHit()
    {
        CompositionModel scene;
        const int ground = addPicture(scene, filled(100, 100, Qt::green), 0, 0);
        // This caption and the damaged picture below both lie above the ground at the same corner.
        // Having no size, they must be passed over and not stop the search.
        addCaption(scene, QString(), 0, 0);
        Composition::Item damaged;
        // The eight signature bytes of a PNG are followed by ten bytes of text, so the data looks
        // like a PNG at its start but cannot be decoded.
        damaged.bytes = QByteArray("\x89PNG\r\n\x1a\nnot really", 18);
        damaged.picture = Composition::decodePicture(damaged.bytes);
        QVERIFY(damaged.picture.isNull());
        scene.addItem(damaged);
        QCOMPARE(scene.itemAt(50, 50), ground);
    }

    void textObjectIsHitAnywhereInItsBox()
    {
        CompositionModel scene;
        const int id = addCaption(scene, QStringLiteral("请输入文字"), 80, 350);
        const QRect box = scene.itemRect(id);
        // Makes sure the box has a real extent first, since the corner checks below would say
        // little about an empty one.
        QVERIFY(box.width() > 30 && box.height() > 8);
        QCOMPARE(scene.itemAt(box.topLeft()), id);
        // QRect::bottomRight() is the last pixel inside the rectangle, so it must hit and the one
        // to its right must not. Unlike a picture, a text is hit between its strokes too.
        QCOMPARE(scene.itemAt(box.bottomRight()), id);
        QCOMPARE(scene.itemAt(box.bottomRight() + QPoint(1, 0)), 0);
        // Zoom applies to text as well.
        scene.setItemZoom(id, 2000, 2000);
        QCOMPARE(scene.itemWidth(id), qRound(box.width() * 2.0));
    }

    void undecodableBytesLeaveAnEmptyItem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The first 60 bytes keep the signature and header but not the whole image, so the size
        // could be read although the pixels cannot.
        QTest::newRow("cut PNG") << filledPng(40, 40, Qt::red).left(60);
        QTest::newRow("text") << QByteArray("hello, world");
    }

    void undecodableBytesLeaveAnEmptyItem()
    {
        QFETCH(QByteArray, bytes);
        CompositionModel scene;
        Composition::Item item;
        item.bytes = bytes;
        item.picture = Composition::decodePicture(bytes);
        item.left = 10;
        item.top = 10;
        const int id = scene.addItem(item);
        // Decoding failure does not refuse the item: it gets an id and keeps its place, but it has
        // no size, is not drawn and is not hit.
        QVERIFY(scene.contains(id));
        QCOMPARE(scene.itemWidth(id), 0);
        QCOMPARE(scene.itemHeight(id), 0);
        QCOMPARE(scene.itemAt(20, 20), 0);
        QCOMPARE(render(scene).pixelColor(20, 20), QColor(Qt::white));
    }

    void captionColourIsStoredOpaque_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("stored");
        QTest::newRow("red") << QColor(255, 0, 0) << QColor(255, 0, 0);
        QTest::newRow("black") << QColor(0, 0, 0) << QColor(0, 0, 0);
        // Only the alpha of 40 is dropped; the red, green and blue values stay as given and are
        // not blended with anything.
        QTest::newRow("stored opaque") << QColor(0, 255, 0, 40) << QColor(0, 255, 0);
    }

    void captionColourIsStoredOpaque()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, stored);
        CompositionModel scene;
        // The caption starts in blue, which no row expects, so a setCaption that ignored the
        // colour would fail.
        const int id = addCaption(scene, QStringLiteral("■"), 0, 0, QColor(0, 0, 255));
        scene.setCaption(id, QStringLiteral("■■"), textFont(), colour, std::nullopt);
        QCOMPARE(scene.item(id)->colour, stored);
        QCOMPARE(scene.item(id)->text, QStringLiteral("■■"));
        // Added items are stored opaque too.
        QCOMPARE(scene.item(addCaption(scene, QStringLiteral("■"), 0, 0, colour))->colour, stored);
    }

    void textIsDrawnInItsColour()
    {
        CompositionModel scene;
        const int id = addCaption(scene, QStringLiteral("■■"), 10, 10);
        scene.setCaption(id, QStringLiteral("■■"), textFont(40), QColor(0, 0x80, 0xFF), std::nullopt);
        const QImage image = render(scene);
        const QRect box = scene.itemRect(id);
        // Smoothed edge pixels are mixed with the white ground and so are lighter than the ink.
        // The darkest pixel in the box is therefore one that is fully covered, and it shows the
        // exact colour.
        QColor darkest(Qt::white);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (image.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = image.pixelColor(x, y);
        QCOMPARE(darkest, QColor(0, 0x80, 0xFF));
        QCOMPARE(scene.item(id)->font.pixelSize(), 40);
    }

    void emptyTextLeavesAnEmptyObject()
    {
        CompositionModel scene;
        const int id = addCaption(scene, QStringLiteral("请输入文字"), 170, 350);
        QVERIFY(scene.itemWidth(id) > 0);
        scene.setCaption(id, QString(), textFont(), Qt::black, std::nullopt);
        QCOMPARE(scene.itemWidth(id), 0);
        QCOMPARE(scene.itemHeight(id), 0);
        // The position is kept when the box collapses, so text entered later appears where the
        // caption was.
        QCOMPARE(scene.itemLeft(id), 170);
    }

    void paintingDrawsItemsInOrderWithAlpha()
    {
        CompositionModel scene;
        const int below = addPicture(scene, filled(100, 100, Qt::red), 0, 0);
        QImage translucent = filled(100, 100, QColor(0, 0, 255, 128));
        addPicture(scene, translucent, 50, 0);
        const QImage image = render(scene);
        QCOMPARE(image.pixelColor(25, 50), QColor(Qt::red));
        // Half-transparent blue over red, and over the white ground.
        const QColor overRed = image.pixelColor(75, 50);
        // Blue at alpha 128 leaves 127 of 255 of what lies below: red 127 and blue 128 over red.
        // Over white, the ground's blue adds up with it to 255. The small tolerance covers
        // rounding in the blend.
        QVERIFY(qAbs(overRed.red() - 127) <= 2 && overRed.green() == 0 && qAbs(overRed.blue() - 128) <= 2);
        const QColor overWhite = image.pixelColor(125, 50);
        QVERIFY(qAbs(overWhite.red() - 127) <= 2 && qAbs(overWhite.blue() - 255) <= 1);
        // Raised to layer 1, the opaque red is drawn last and hides the blue where they overlap.
        scene.setItemLayer(below, 1);
        QCOMPARE(render(scene).pixelColor(75, 50), QColor(Qt::red));
    }

    void paintingTurnsAndZoomsPictures()
    {
        CompositionModel scene;
        // A 100 x 20 bar zoomed to 200 x 40 at (100, 100), then turned upright.
        const int id = addPicture(scene, filled(100, 20, Qt::red), 100, 100);
        scene.setItemZoom(id, 2000, 2000);
        scene.setItemAngle(id, 90);
        // The zoomed bar has its centre at (200, 120). Turned, it is 40 x 200, so its corner is
        // 200 - 20 = 180 across and 120 - 100 = 20 down.
        QCOMPARE(scene.itemRect(id), QRect(180, 20, 40, 200));
        const QImage image = render(scene);
        // The first two points lie near the ends of the upright bar; the other two lie where the
        // bar was before the turn and must be white again.
        QCOMPARE(image.pixelColor(200, 30), QColor(Qt::red));
        QCOMPARE(image.pixelColor(200, 210), QColor(Qt::red));
        QCOMPARE(image.pixelColor(110, 120), QColor(Qt::white));
        QCOMPARE(image.pixelColor(250, 120), QColor(Qt::white));
    }

    void hugeZoomIsDrawnWithoutCaching()
    {
        CompositionModel scene;
        const int id = addPicture(scene, TestPictures::halfTransparent(1000, 1000, Qt::blue), -2000, -2000);
        scene.setItemZoom(id, 5000, 5000);  // 5000 x 5000 drawn: not kept as a picture
        scene.setItemAngle(id, 180);        // the opaque half now lies on the left
        QCOMPARE(scene.itemRect(id), QRect(-2000, -2000, 5000, 5000));
        const QImage image = render(scene);
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::blue));
        QCOMPARE(scene.itemAt(100, 100), id);
        // The item now spans x -4700 to 299, with its opaque half ending at -2201, so (100, 100)
        // falls in the transparent half.
        scene.moveItem(id, -4700, -2000);  // the transparent half covers the view
        QCOMPARE(render(scene).pixelColor(100, 100), QColor(Qt::white));
        QCOMPARE(scene.itemAt(100, 100), 0);
    }

    void changesReportTheAreaToRedraw()
    {
        CompositionModel scene;
        const int id = addPicture(scene, filled(50, 50, Qt::red), 10, 10);
        QSignalSpy spy(&scene, &CompositionModel::changed);
        scene.moveItem(id, 100, 10);
        QCOMPARE(spy.count(), 1);
        // One signal covers both the place left and the place taken; without the old one, the
        // picture would stay on screen where it was.
        const QRect area = spy.at(0).at(0).toRect();
        QVERIFY(area.contains(QRect(10, 10, 50, 50)));
        QVERIFY(area.contains(QRect(100, 10, 50, 50)));
        scene.moveItem(id, 100, 10);  // in place already: nothing to draw again
        QCOMPARE(spy.count(), 1);
        QSignalSpy edited(&scene, &CompositionModel::edited);
        scene.removeItem(id);
        QCOMPARE(spy.count(), 2);
        QVERIFY(spy.at(1).at(0).toRect().contains(QRect(100, 10, 50, 50)));
        QCOMPARE(edited.count(), 1);
        scene.setOutputSize({200, 200});
        scene.setOutputSize({200, 200});
        // One edit comes from the removal and one from the first size; setting the same size again
        // reports nothing.
        QCOMPARE(edited.count(), 2);
        QCOMPARE(scene.composition().outputSize, (Composition::OutputSize{200, 200}));
    }

    // A text item's look changes through setTextItem, which keeps its centre;
    // other kinds are left alone, and its ids come after the captions'.
    void aTextItemKeepsItsCentreAsItsWordsChange()
    {
        CompositionModel model;
        Composition::Item caption;
        caption.id = Composition::kFirstCaptionId;
        caption.kind = Composition::ItemKind::Caption;
        caption.text = QStringLiteral("字幕");
        model.setComposition(Composition{});
        Composition::Item text;
        text.kind = Composition::ItemKind::Text;
        text.text = QStringLiteral("短");
        text.font = TextLayout::textFont(QStringLiteral("Noto Sans CJK SC"), 30, false, false);
        text.left = 100;
        text.top = 100;
        const int id = model.addItem(text);
        // Texts and captions draw their ids from separate ranges, so the kind can be checked
        // against the id alone.
        QVERIFY(Composition::idFitsKind(Composition::ItemKind::Text, id));
        QVERIFY(!Composition::idFitsKind(Composition::ItemKind::Text, Composition::kFirstCaptionId));
        const QPoint centre = model.itemRect(id).center();
        QSignalSpy edited(&model, &CompositionModel::edited);
        // A changed copy is handed over, as setTextItem takes the look from a whole item while the
        // place is worked out by the model.
        Composition::Item longer = *model.item(id);
        longer.text = QStringLiteral("长一些的字");
        longer.colour = QColor(10, 20, 30, 40);
        model.setTextItem(id, longer);
        QCOMPARE(edited.count(), 1);
        QVERIFY(model.itemRect(id).width() > 100);
        // Halving odd widths and heights drops a fraction, so the centre may shift by one pixel in
        // total across and down.
        QVERIFY((model.itemRect(id).center() - centre).manhattanLength() <= 1);
        QCOMPARE(model.item(id)->colour, QColor(10, 20, 30));  // kept opaque
        model.setTextItem(id, *model.item(id));
        QCOMPARE(edited.count(), 1);  // the same look changes nothing
        const int other = model.addItem(caption);
        // The same look that changed the text item is given to a caption, whose words must stay as
        // they were.
        model.setTextItem(other, longer);
        QCOMPARE(model.item(other)->text, QStringLiteral("字幕"));
    }
};

// Creates the Qt application object before the tests run, which fonts and text drawing need. The
// moc file is included after it because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestCompositionModel)
#include "test_composition_model.moc"
