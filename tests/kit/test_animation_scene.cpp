/*
 * Checks the scene that holds picture and text objects: their ids, drawing order, zoom, angle,
 * flip, colour, hit testing and painting. Tests build a scene through its public calls, then read
 * the geometry back, ask which object lies at a point, or paint onto a white image and sample
 * pixels. Drawing and hit testing are often checked at the same points, since both must follow the
 * same turn, flip and transparency. Objects are addressed by id throughout, and 0 stands for no
 * object.
 */
#include "kit/animation_scene.h"
#include "support/test_pictures.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using TestPictures::filled;
using TestPictures::filledPng;
using TestPictures::png;

namespace {

// Zoom is in thousandths, so 1000 draws a picture at its own size. rotateFollow decides whether a
// later angle changes what is drawn or is merely stored.
AnimationScene::Prototype picturePrototype(int zoom = 1000, bool rotateFollow = true)
{
    AnimationScene::Prototype prototype;
    prototype.zoomH = zoom;
    prototype.zoomV = zoom;
    prototype.rotateFollow = rotateFollow;
    return prototype;
}

// Leaves rotateFollow at its default, under which an angle set on text does not change its
// rectangle.
AnimationScene::Prototype textPrototype(const QColor &colour = Qt::black)
{
    AnimationScene::Prototype prototype;
    prototype.font = AnimationScene::defaultFont();
    prototype.textColour = colour;
    return prototype;
}

// Creates the object empty and then hands it PNG bytes, because the scene takes encoded data and
// not an image. The zoom is part of the prototype and applies as soon as the picture arrives.
int addPicture(AnimationScene &scene, const QImage &image, int x, int y, int zoom = 1000)
{
    const int id = scene.createObject(picturePrototype(zoom), x, y, true);
    scene.setObjectPicture(id, png(image));
    return id;
}

// The white ground is part of the checks: a white pixel in the result means that nothing was drawn
// there.
QImage render(const AnimationScene &scene, QSize size = QSize(400, 400))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.paint(painter, image.rect());
    painter.end();
    return image;
}

} // namespace

class TestAnimationScene : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A 100 x 50 picture, opaque red on its left half and see-through on its
    // right half, flipped and turned: where the red is drawn and where it is hit.
    void flipMirrorsInTheObjectsOwnFrame_data()
    {
        // Unturned, the picture covers x 100 to 199 and the halves meet at 150. Turned by 90 it
        // covers x 125 to 174 and y 75 to 174, and the halves meet at y = 125, so y = 110 lies in
        // the upper one.
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<bool>("flipV");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPoint>("red");   // a point drawn red and hit
        QTest::addColumn<QPoint>("clear"); // a point neither drawn nor hit
        QTest::newRow("plain") << false << false << 0 << QPoint(125, 125) << QPoint(175, 125);
        QTest::newRow("horizontal") << true << false << 0 << QPoint(175, 125) << QPoint(125, 125);
        QTest::newRow("vertical keeps the halves") << false << true << 0 << QPoint(125, 125) << QPoint(175, 125);
        QTest::newRow("both") << true << true << 0 << QPoint(175, 125) << QPoint(125, 125);
        // Turned 90 degrees clockwise, the left half lies on top; flipping along
        // the picture's own width axis puts it at the bottom.
        QTest::newRow("turned") << false << false << 90 << QPoint(150, 110) << QPoint(150, 140);
        QTest::newRow("turned, horizontal") << true << false << 90 << QPoint(150, 140) << QPoint(150, 110);
        // A vertical flip runs across the picture's width axis. It leaves the red half on top even
        // when turned, which would fail if the flip were applied to the screen axes after the
        // turn.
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
        // The painter is a temporary that ends with this statement, so the image is complete when
        // it is encoded below.
        QPainter(&half).fillRect(0, 0, 50, 50, Qt::red);
        AnimationScene scene;
        AnimationScene::Prototype prototype;
        prototype.rotateFollow = true;
        const int id = scene.createObject(prototype, 100, 100, true);
        scene.setObjectPicture(id, png(half));
        scene.setObjectAngle(id, angle);
        // Taken after the turn and before the flip, to show that the flip alone changes neither
        // place nor size.
        const QRect box = scene.objectRect(id);
        scene.setObjectFlip(id, flipH, flipV);
        QCOMPARE(scene.objectRect(id), box); // a flip keeps the size and the place
        QCOMPARE(scene.objectFlippedH(id), flipH);
        QCOMPARE(scene.objectFlippedV(id), flipV);
        const QImage image = render(scene);
        QCOMPARE(image.pixelColor(red), QColor(Qt::red));
        QCOMPARE(image.pixelColor(clear), QColor(Qt::white));
        QCOMPARE(scene.objectAt(red), id);
        // The see-through half lies inside the rectangle and still gives 0, so the hit test must
        // undo flip and turn before it looks at the source pixel.
        QCOMPARE(scene.objectAt(clear), 0);
    }

    void flippedTextIsDrawnMirrored()
    {
        AnimationScene scene;
        const int id = scene.createObject(textPrototype(), 10, 10, true);
        QFont font = AnimationScene::defaultFont();
        font.setPixelSize(40);
        scene.setObjectText(id, QStringLiteral("L"), font);
        // Cutting out the object's own rectangle lets the two renderings be compared half by half,
        // as a flip keeps that rectangle.
        const QImage plain = render(scene).copy(scene.objectRect(id));
        scene.setObjectFlip(id, true, false);
        const QImage mirrored = render(scene).copy(scene.objectRect(id));
        // "L" carries its ink on its left; mirrored, on its right.
        const auto ink = [](const QImage &image, bool left) {
            int count = 0;
            // With an odd width the middle column belongs to neither half: a width of 25 gives
            // columns 0 to 11 and 13 to 24.
            const int half = image.width() / 2;
            for (int y = 0; y < image.height(); ++y)
                for (int x = left ? 0 : image.width() - half; x < (left ? half : image.width()); ++x)
                    count += image.pixelColor(x, y).lightness() < 128;
            return count;
        };
        QVERIFY(ink(plain, true) > 2 * ink(plain, false));
        QVERIFY(ink(mirrored, false) > 2 * ink(mirrored, true));
        // Smoothing may differ slightly between the plain and the mirrored drawing, so a tenth of
        // the ink is allowed as difference.
        QVERIFY(qAbs(ink(mirrored, false) - ink(plain, true)) <= ink(plain, true) / 10);
    }

    void restoreObjectBringsAnObjectBackUnderItsId()
    {
        AnimationScene scene;
        const int a = addPicture(scene, filled(20, 20, Qt::red), 0, 0);
        const int b = addPicture(scene, filled(20, 20, Qt::green), 0, 0);
        const int c = addPicture(scene, filled(20, 20, Qt::blue), 0, 0);
        scene.setObjectZoom(b, 1500);
        scene.setObjectFlip(b, true, false);
        // The state is copied while the object exists; after destroyObject() there is none to
        // read.
        const AnimationScene::ObjectState state = *scene.objectState(b);
        scene.destroyObject(b);
        QVERIFY(!scene.objectState(b));
        // The second argument names the object the restored one goes directly below. With c given,
        // b returns to its old place between a and c.
        scene.restoreObject(state, c);
        QCOMPARE(scene.drawingOrder(), QList<int>({a, b, c}));
        QCOMPARE(scene.objectRect(b), QRect(0, 0, 30, 30));
        QVERIFY(scene.objectFlippedH(b));
        // An object still there takes the state's place and order, not its source.
        scene.moveObject(b, 50, 50);
        scene.setObjectLayer(b, 3);
        scene.setObjectPicture(b, png(filled(10, 10, Qt::black)));
        scene.restoreObject(state, c);
        QCOMPARE(scene.drawingOrder(), QList<int>({a, b, c}));
        QCOMPARE(scene.objectLayer(b), 0);
        // The object keeps its new 10 x 10 picture but takes back the state's position and zoom:
        // 10 x 1500 / 1000 = 15.
        QCOMPARE(scene.objectRect(b), QRect(0, 0, 15, 15));
        // Ids are never issued twice: an id the scene never issued is refused.
        AnimationScene::ObjectState unknown = state;
        unknown.id = 99;
        scene.restoreObject(unknown, 0);
        QVERIFY(!scene.contains(99));
        // The next id is still c + 1, so neither the restored id nor the refused 99 moved the
        // counter.
        QCOMPARE(scene.createObject(AnimationScene::Prototype(), 0, 0, true), c + 1);
    }

    void idsRiseFromOneAndAreNeverReused()
    {
        AnimationScene scene;
        QCOMPARE(scene.createObject(textPrototype(), 0, 0, true), 1);
        QCOMPARE(scene.createObject(textPrototype(), 0, 0, true), 2);
        QCOMPARE(scene.createObject(textPrototype(), 0, 0, true), 3);
        scene.destroyObject(3);
        scene.destroyObject(2);
        scene.destroyObject(42); // not in the scene: ignored
        QCOMPARE(scene.objectCount(), 1);
        // Objects 2 and 3 are gone, yet the next id is 4. An id held from before a deletion can
        // thus never come to mean another object.
        QCOMPARE(scene.createObject(textPrototype(), 0, 0, true), 4);
        QCOMPARE(scene.drawingOrder(), QList<int>({1, 4}));
        scene.destroyObject(3); // already gone
        QCOMPARE(scene.objectCount(), 2);
    }

    void missingIdsReadZero()
    {
        AnimationScene scene;
        const int id = addPicture(scene, filled(10, 10, Qt::red), 5, 6);
        // Position, size and layer are all non-zero before the object is destroyed, so the zeros
        // read below come from its absence and not from defaults.
        scene.setObjectLayer(id, 3);
        scene.destroyObject(id);
        QCOMPARE(scene.objectLeft(id), 0);
        QCOMPARE(scene.objectTop(id), 0);
        QCOMPARE(scene.objectWidth(id), 0);
        QCOMPARE(scene.objectHeight(id), 0);
        QCOMPARE(scene.objectLayer(id), 0);
        QCOMPARE(scene.objectLayer(0), 0);
        // Operations on it are silent.
        scene.moveObject(id, 1, 1);
        scene.setObjectZoom(id, 500);
        scene.setObjectAngle(id, 90);
        scene.setObjectText(id, QStringLiteral("x"));
        QCOMPARE(scene.objectCount(), 0);
    }

    void drawingOrderFollowsLayerThenEntry_data()
    {
        // Each step: "new L" creates an object on layer L, "layer ID L" sets a layer.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("order");
        // The rows follow one rule: an object enters its layer above everything on the same or a
        // lower layer and below everything higher. Lists run from the bottom to the top.
        QTest::newRow("creation order on one layer")
            << QStringList{"new 0", "new 0", "new 0"} << QList<int>{1, 2, 3};
        QTest::newRow("new object stays below raised ones")
            << QStringList{"new 0", "layer 1 1", "new 0"} << QList<int>{2, 1};
        QTest::newRow("raising puts it above its new layer")
            << QStringList{"new 0", "new 0", "new 0", "layer 1 1"} << QList<int>{2, 3, 1};
        QTest::newRow("second raised object goes above the first")
            << QStringList{"new 0", "new 0", "new 0", "layer 1 1", "layer 2 1"} << QList<int>{3, 1, 2};
        // Object 3 enters layer -1, which is empty, and so ends up below both objects on layer 0.
        QTest::newRow("lowering below zero goes under everything")
            << QStringList{"new 0", "new 0", "new 0", "layer 3 -1"} << QList<int>{3, 1, 2};
        // Object 2 sinks to -1 and then to -2. The new object 3 on -1 enters above it but below
        // object 1 on layer 0, giving 2, 3, 1.
        QTest::newRow("lowering twice")
            << QStringList{"new 0", "new 0", "layer 2 -1", "layer 2 -2", "new -1"} << QList<int>{2, 3, 1};
        // The last step sets the layer object 1 already has. That must do nothing; entering again
        // would put it above object 2.
        QTest::newRow("its own layer keeps the place")
            << QStringList{"new 0", "new 0", "layer 1 1", "layer 2 1", "layer 1 1"} << QList<int>{1, 2};
        QTest::newRow("prototype layer decides the entry")
            << QStringList{"new 2", "new 0", "new 1", "new 2"} << QList<int>{2, 3, 1, 4};
        // Object 1 started below object 2, but on its return from layer 5 it enters above it.
        // Going up and back down therefore does not restore the old order.
        QTest::newRow("lowering from a higher layer re-enters above equal layers")
            << QStringList{"new 0", "new 0", "layer 1 5", "layer 1 0"} << QList<int>{2, 1};
    }

    void drawingOrderFollowsLayerThenEntry()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, order);
        AnimationScene scene;
        for (const QString &step : std::as_const(steps)) {
            const QStringList parts = step.split(QLatin1Char(' '));
            if (parts.at(0) == QLatin1String("new")) {
                AnimationScene::Prototype prototype = textPrototype();
                // The layer is set in the prototype, so the object enters at its place on creation
                // and not by a later move.
                prototype.layer = parts.at(1).toInt();
                scene.createObject(prototype, 0, 0, true);
            } else {
                scene.setObjectLayer(parts.at(1).toInt(), parts.at(2).toInt());
            }
        }
        QCOMPARE(scene.drawingOrder(), order);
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
        // 105 x 500 / 1000 is 52.5 and 33 gives 16.5; halves go up, to 53 and 17.
        QTest::newRow("halves round") << QSize(105, 33) << 500 << 500 << QSize(53, 17);
        QTest::newRow("own size") << QSize(37, 19) << 1000 << 1000 << QSize(37, 19);
        QTest::newRow("horizontal and vertical apart") << QSize(100, 100) << 2000 << 500 << QSize(200, 50);
        QTest::newRow("zero ignored") << QSize(200, 200) << 0 << 0 << QSize(130, 130);
        // Each direction is judged by itself: -5 is ignored and the width stays at 200 x 650 /
        // 1000 = 130, while the height takes 500 and becomes 100.
        QTest::newRow("negative ignored, other kept") << QSize(200, 200) << -5 << 500 << QSize(130, 100);
        // 3 x 100 / 1000 is 0.3, which rounds to nothing. The object then reads as 0 x 0.
        QTest::newRow("too small to draw") << QSize(3, 3) << 100 << 100 << QSize(0, 0);
    }

    void zoomSetsTheDrawnSize()
    {
        QFETCH(QSize, source);
        QFETCH(int, zoomH);
        QFETCH(int, zoomV);
        QFETCH(QSize, drawn);
        AnimationScene scene;
        // Starting at 650 instead of 1000 separates an ignored zoom, which keeps 650, from one
        // that falls back to the picture's own size.
        const int id = addPicture(scene, filled(source.width(), source.height(), Qt::blue), 150, 150, 650);
        scene.setObjectZoom(id, zoomH, zoomV);
        QCOMPARE(QSize(scene.objectWidth(id), scene.objectHeight(id)), drawn);
        // Zooming alone never moves the object.
        QCOMPARE(scene.objectLeft(id), 150);
        QCOMPARE(scene.objectTop(id), 150);
    }

    void angleIsStoredModulo360_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("stored");
        QTest::newRow("in range") << 45 << 45;
        QTest::newRow("full turn") << 360 << 0;
        QTest::newRow("past a turn") << 370 << 10;
        QTest::newRow("negative") << -90 << 270;
        // In C++ -765 % 360 is -45, so a further 360 is needed to reach 315. The remainder alone
        // would store a negative angle.
        QTest::newRow("two turns back") << -765 << 315;
    }

    void angleIsStoredModulo360()
    {
        QFETCH(int, angle);
        QFETCH(int, stored);
        AnimationScene scene;
        const int id = addPicture(scene, filled(20, 20, Qt::red), 0, 0);
        scene.setObjectAngle(id, angle);
        QCOMPARE(scene.objectAngle(id), stored);
    }

    void turningKeepsTheCentre_data()
    {
        // A 130 x 130 picture at (150, 150), or a 100 x 20 bar at (100, 100).
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("square, 90") << QSize(130, 130) << 90 << QRect(150, 150, 130, 130);
        // A square of 130 turned by 45 needs 130 x 1.414 = 183.8, rounded to 184. The left edge is
        // then 150 + 65 - 92 = 123.
        QTest::newRow("square, 45") << QSize(130, 130) << 45 << QRect(123, 123, 184, 184);
        QTest::newRow("square, 315") << QSize(130, 130) << 315 << QRect(123, 123, 184, 184);
        QTest::newRow("bar, 90") << QSize(100, 20) << 90 << QRect(140, 60, 20, 100);
        QTest::newRow("bar, 180") << QSize(100, 20) << 180 << QRect(100, 100, 100, 20);
        // The width is 100 x 0.866 + 20 x 0.5 = 96.6, so 97, and the height is 100 x 0.5 + 20 x
        // 0.866 = 67.3, so 67. Halves are cut to whole pixels: left 100 + 50 - 48 = 102, top 100 +
        // 10 - 33 = 77.
        QTest::newRow("bar, 30") << QSize(100, 20) << 30 << QRect(102, 77, 97, 67);
    }

    void turningKeepsTheCentre()
    {
        QFETCH(QSize, size);
        QFETCH(int, angle);
        QFETCH(QRect, drawn);
        AnimationScene scene;
        const QPoint at = size.width() == 130 ? QPoint(150, 150) : QPoint(100, 100);
        const int id = addPicture(scene, filled(size.width(), size.height(), Qt::red), at.x(), at.y());
        scene.setObjectAngle(id, angle);
        QCOMPARE(scene.objectRect(id), drawn);
        // new left = old left + trunc(old width / 2) - trunc(new width / 2)
        QCOMPARE(scene.objectLeft(id), at.x() + size.width() / 2 - drawn.width() / 2);
        // The size must be worked out from the source again, not from the turned box, or it would
        // grow with every turn.
        scene.setObjectAngle(id, 0);
        QCOMPARE(QSize(scene.objectWidth(id), scene.objectHeight(id)), size);
    }

    void turningWithoutRotateFollowChangesNothingDrawn()
    {
        AnimationScene scene;
        const int picture = scene.createObject(picturePrototype(1000, false), 10, 10, true);
        scene.setObjectPicture(picture, filledPng(100, 20, Qt::red));
        const int text = scene.createObject(textPrototype(), 10, 50, true);
        scene.setObjectText(text, QStringLiteral("请输入文字"));
        const QRect textRect = scene.objectRect(text);
        scene.setObjectAngle(picture, 90);
        scene.setObjectAngle(text, 45);
        // The angle is still remembered and can be read back, although the rectangle stays as it
        // was.
        QCOMPARE(scene.objectAngle(text), 45);
        QCOMPARE(scene.objectRect(picture), QRect(10, 10, 100, 20));
        QCOMPARE(scene.objectRect(text), textRect);
    }

    void objectUnderAPoint_data()
    {
        // Object 1: an opaque 200 x 200 ground at (0, 0).
        // Object 2: 100 x 100 at (0, 0), left half transparent, right half opaque.
        // Object 3: a 100 x 20 bar at (200, 200) turned by `angle`.
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("id");
        QTest::newRow("opaque half") << 0 << QPoint(75, 50) << 2;
        QTest::newRow("through the transparent half") << 0 << QPoint(25, 50) << 1;
        QTest::newRow("ground only") << 0 << QPoint(150, 150) << 1;
        QTest::newRow("nothing") << 0 << QPoint(350, 50) << 0;
        QTest::newRow("edge pixels of the ground") << 0 << QPoint(199, 199) << 1;
        QTest::newRow("just past the ground") << 0 << QPoint(200, 199) << 0;
        QTest::newRow("unturned bar") << 0 << QPoint(290, 210) << 3;
        // The bar turns about (250, 210) and then covers x 240 to 259 and y 160 to 259. The next
        // row's point is on the flat bar and must no longer hit.
        QTest::newRow("turned bar, upright part") << 90 << QPoint(250, 165) << 3;
        QTest::newRow("turned bar, where it used to lie") << 90 << QPoint(290, 210) << 0;
        QTest::newRow("turned 45, centre") << 45 << QPoint(250, 210) << 3;
        // This point is 25 right of and 25 below the centre, about 35 px along the turned bar,
        // whose half length is 50.
        QTest::newRow("turned 45, on the diagonal") << 45 << QPoint(275, 235) << 3;
        // The enclosing box reaches from about (208, 168) to (292, 252) and contains this point,
        // but the bar does not. Testing the box alone would wrongly report 3.
        QTest::newRow("turned 45, corner of its box") << 45 << QPoint(212, 250) << 0;
        QTest::newRow("turned 45, other diagonal") << 45 << QPoint(225, 235) << 0;
    }

    void objectUnderAPoint()
    {
        QFETCH(int, angle);
        QFETCH(QPoint, point);
        QFETCH(int, id);
        AnimationScene scene;
        // Creation order is also the stacking order here, so the ids in the data rows are 1 for
        // the ground, 2 for the half-transparent picture and 3 for the bar.
        addPicture(scene, filled(200, 200, Qt::green), 0, 0);
        addPicture(scene, TestPictures::halfTransparent(100, 100, Qt::blue), 0, 0);
        const int bar = addPicture(scene, filled(100, 20, Qt::red), 200, 200);
        scene.setObjectAngle(bar, angle);
        QCOMPARE(scene.objectAt(point), id);
    }

    void hitTestFollowsZoom()
    {
        AnimationScene scene;
        const int id = addPicture(scene, TestPictures::halfTransparent(100, 100, Qt::blue), 0, 0);
        scene.setObjectZoom(id, 2000);
        // The drawn position is divided by the zoom before the alpha is read: 90 / 2 = 45 is left
        // of the source's middle at 50, and 110 / 2 = 55 is right of it.
        QCOMPARE(scene.objectAt(90, 100), 0);   // source pixel 45: transparent
        QCOMPARE(scene.objectAt(110, 100), id); // source pixel 55: opaque
        QCOMPARE(scene.objectAt(199, 199), id);
        QCOMPARE(scene.objectAt(200, 199), 0);
    }

    void hiddenAndEmptyObjectsAreNotHit()
    {
        AnimationScene scene;
        const int ground = addPicture(scene, filled(100, 100, Qt::green), 0, 0);
        const int hidden = addPicture(scene, filled(100, 100, Qt::red), 0, 0);
        scene.setObjectVisible(hidden, false);
        const int emptyText = scene.createObject(textPrototype(), 0, 0, true);
        scene.setObjectText(emptyText, QString());
        const int damaged = scene.createObject(picturePrototype(), 0, 0, true);
        // A valid PNG signature followed by junk, 18 bytes in all, passes a glance at the header
        // but fails to decode. The object stays in the scene above the ground and must let the hit
        // through.
        scene.setObjectPicture(damaged, QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
        QCOMPARE(scene.objectAt(50, 50), ground);
        scene.setObjectVisible(hidden, true);
        QCOMPARE(scene.objectAt(50, 50), hidden);
    }

    void textObjectIsHitAnywhereInItsBox()
    {
        AnimationScene scene;
        const int id = scene.createObject(textPrototype(), 80, 350, true);
        scene.setObjectText(id, QStringLiteral("请输入文字"));
        const QRect box = scene.objectRect(id);
        QVERIFY(box.width() > 30 && box.height() > 8);
        // Text counts as hit over its whole box, gaps between strokes included, whereas a picture
        // is hit only where it is not transparent.
        QCOMPARE(scene.objectAt(box.topLeft()), id);
        QCOMPARE(scene.objectAt(box.bottomRight()), id);
        QCOMPARE(scene.objectAt(box.bottomRight() + QPoint(1, 0)), 0);
        // Zoom applies to text as well.
        scene.setObjectZoom(id, 2000);
        QCOMPARE(scene.objectWidth(id), qRound(box.width() * 2.0));
    }

    void undecodableBytesLeaveAnEmptyObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The first 60 bytes hold the signature and header but not the whole file, so decoding
        // starts and then fails.
        QTest::newRow("cut PNG") << filledPng(40, 40, Qt::red).left(60);
        QTest::newRow("text") << QByteArray("hello, world");
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        filled(40, 40, Qt::red).save(&buffer, "JPEG");
        // A good picture in another format must be refused too, which shows that the scene does
        // not guess the format from the bytes.
        QTest::newRow("not PNG") << jpeg;
    }

    void undecodableBytesLeaveAnEmptyObject()
    {
        QFETCH(QByteArray, bytes);
        AnimationScene scene;
        // A good picture comes first, so the test shows that bad bytes remove it instead of
        // leaving the old one on display.
        const int id = addPicture(scene, filled(40, 40, Qt::red), 10, 10);
        QCOMPARE(scene.objectWidth(id), 40);
        scene.setObjectPicture(id, bytes);
        QVERIFY(scene.contains(id));
        QCOMPARE(scene.objectWidth(id), 0);
        QCOMPARE(scene.objectHeight(id), 0);
        QCOMPARE(scene.objectAt(20, 20), 0);
        QCOMPARE(render(scene).pixelColor(20, 20), QColor(Qt::white));
    }

    void setObjectTextColour_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("stored");
        QTest::newRow("no colour keeps") << false << QColor() << QColor(0, 0, 255);
        QTest::newRow("red") << true << QColor(255, 0, 0) << QColor(255, 0, 0);
        QTest::newRow("black") << true << QColor(0, 0, 0) << QColor(0, 0, 0);
        // The alpha of 40 is dropped and the colour stored opaque, so a text colour cannot make
        // text translucent.
        QTest::newRow("stored opaque") << true << QColor(0, 255, 0, 40) << QColor(0, 255, 0);
    }

    void setObjectTextColour()
    {
        QFETCH(bool, given);
        QFETCH(QColor, colour);
        QFETCH(QColor, stored);
        AnimationScene scene;
        const int id = scene.createObject(textPrototype(QColor(0, 0, 255)), 0, 0, true);
        // Leaving the argument out is a case of its own: the prototype's blue must survive a
        // change of text.
        if (given)
            scene.setObjectText(id, QStringLiteral("■"), std::nullopt, colour);
        else
            scene.setObjectText(id, QStringLiteral("■"));
        QCOMPARE(scene.objectTextColour(id), stored);
        QCOMPARE(scene.objectText(id), QStringLiteral("■"));
    }

    // The caption boxes send COLORREF values; 0xFF000000 among them means "keep".
    void captionColour_data()
    {
        QTest::addColumn<quint32>("colorRef");
        QTest::addColumn<bool>("keeps");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0xFF000000 keeps") << 0xFF000000u << true << QColor();
        QTest::newRow("red") << 0x000000FFu << false << QColor(255, 0, 0);
        QTest::newRow("black") << 0u << false << QColor(0, 0, 0);
        QTest::newRow("top byte ignored") << 0x1200FF00u << false << QColor(0, 255, 0);
        // The lowest byte is red and the third is blue, the reverse of the usual RGB order.
        // 0x00FF8000 therefore reads as red 0, green 0x80, blue 0xFF.
        QTest::newRow("blue, green, red bytes") << 0x00FF8000u << false << QColor(0, 0x80, 0xFF);
    }

    void captionColour()
    {
        QFETCH(quint32, colorRef);
        QFETCH(bool, keeps);
        QFETCH(QColor, colour);
        const std::optional<QColor> converted = AnimationScene::captionColour(colorRef);
        QCOMPARE(!converted.has_value(), keeps);
        if (converted)
            QCOMPARE(*converted, colour);
        AnimationScene scene;
        const int id = scene.createObject(textPrototype(QColor(0, 0, 255)), 0, 0, true);
        // The optional goes straight on to setObjectText(), where an empty one keeps the present
        // blue. This checks that the two functions agree on what "keep" means.
        scene.setObjectText(id, QStringLiteral("■"), std::nullopt, converted);
        QCOMPARE(scene.objectTextColour(id), keeps ? QColor(0, 0, 255) : colour);
    }

    void textIsDrawnInItsColour()
    {
        AnimationScene scene;
        const int id = scene.createObject(textPrototype(), 10, 10, true);
        QFont font = AnimationScene::defaultFont();
        font.setPixelSize(40);
        scene.setObjectText(id, QStringLiteral("■■"), font, QColor(0, 0x80, 0xFF));
        const QImage image = render(scene);
        const QRect box = scene.objectRect(id);
        // Smoothed edges mix the text colour with white and come out lighter, so the darkest pixel
        // is one the glyph covers fully. The solid square glyph makes sure there are such pixels.
        QColor darkest(Qt::white);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (image.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = image.pixelColor(x, y);
        QCOMPARE(darkest, QColor(0, 0x80, 0xFF));
        QCOMPARE(scene.objectFont(id).pixelSize(), 40);
    }

    void emptyTextLeavesAnEmptyObject()
    {
        AnimationScene scene;
        const int id = scene.createObject(textPrototype(), 170, 350, true);
        scene.setObjectText(id, QStringLiteral("请输入文字"));
        QVERIFY(scene.objectWidth(id) > 0);
        scene.setObjectText(id, QString());
        QCOMPARE(scene.objectWidth(id), 0);
        QCOMPARE(scene.objectHeight(id), 0);
        // The object shrinks to nothing but keeps its position.
        QCOMPARE(scene.objectLeft(id), 170);
    }

    void textAndPictureReplaceEachOther()
    {
        AnimationScene scene;
        const int id = scene.createObject(textPrototype(0x00FF0000), 0, 0, true);
        scene.setObjectText(id, QStringLiteral("■"));
        scene.setObjectPicture(id, filledPng(25, 25, Qt::red));
        QCOMPARE(scene.objectRect(id), QRect(0, 0, 25, 25));
        QVERIFY(scene.objectHasPicture(id));
        // An object shows either text or a picture. Setting one drops the other, and even an empty
        // text removes the picture.
        QCOMPARE(scene.objectText(id), QString());
        scene.setObjectText(id, QString());
        QVERIFY(!scene.objectHasPicture(id));
        QCOMPARE(scene.objectWidth(id), 0);
    }

    void paintingDrawsVisibleObjectsInOrderWithAlpha()
    {
        AnimationScene scene;
        const int below = addPicture(scene, filled(100, 100, Qt::red), 0, 0);
        QImage translucent = filled(100, 100, QColor(0, 0, 255, 128));
        addPicture(scene, translucent, 50, 0);
        const int hidden = addPicture(scene, filled(20, 20, Qt::green), 300, 300);
        scene.setObjectVisible(hidden, false);
        const QImage image = render(scene);
        QCOMPARE(image.pixelColor(25, 50), QColor(Qt::red));
        // Half-transparent blue over red, and over the white ground.
        const QColor overRed = image.pixelColor(75, 50);
        // At alpha 128 the blue adds 128 and leaves 127 / 255 of the red below, which is 127. Over
        // white the blue stays at 255 and the red again falls to 127. Small tolerances cover
        // rounding.
        QVERIFY(qAbs(overRed.red() - 127) <= 2 && overRed.green() == 0 && qAbs(overRed.blue() - 128) <= 2);
        const QColor overWhite = image.pixelColor(125, 50);
        QVERIFY(qAbs(overWhite.red() - 127) <= 2 && qAbs(overWhite.blue() - 255) <= 1);
        QCOMPARE(image.pixelColor(310, 310), QColor(Qt::white));
        // Layer 1 lifts the opaque red above the blue, so the overlap at (75, 50) turns pure red
        // with no blend left.
        scene.setObjectLayer(below, 1);
        QCOMPARE(render(scene).pixelColor(75, 50), QColor(Qt::red));
    }

    void paintingTurnsAndZoomsPictures()
    {
        AnimationScene scene;
        // A 100 x 20 bar zoomed to 200 x 40 at (100, 100), then turned upright.
        const int id = addPicture(scene, filled(100, 20, Qt::red), 100, 100);
        scene.setObjectZoom(id, 2000);
        scene.setObjectAngle(id, 90);
        // The 200 x 40 bar keeps its centre (200, 120): left 100 + 100 - 20 = 180 and top 100 + 20
        // - 100 = 20. The zoom must take effect before the turn for these numbers to hold.
        QCOMPARE(scene.objectRect(id), QRect(180, 20, 40, 200));
        const QImage image = render(scene);
        QCOMPARE(image.pixelColor(200, 30), QColor(Qt::red));
        QCOMPARE(image.pixelColor(200, 210), QColor(Qt::red));
        QCOMPARE(image.pixelColor(110, 120), QColor(Qt::white));
        QCOMPARE(image.pixelColor(250, 120), QColor(Qt::white));
    }

    void hugeZoomIsDrawnWithoutCaching()
    {
        AnimationScene scene;
        const int id = addPicture(scene, TestPictures::halfTransparent(1000, 1000, Qt::blue), -2000, -2000);
        scene.setObjectZoom(id, 5000); // 5000 x 5000 drawn: not kept as a picture
        scene.setObjectAngle(id, 180);  // the opaque half now lies on the left
        QCOMPARE(scene.objectRect(id), QRect(-2000, -2000, 5000, 5000));
        const QImage image = render(scene);
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::blue));
        QCOMPARE(scene.objectAt(100, 100), id);
        // The object now starts at -4700, so its opaque left half ends at -2201 and the clear half
        // runs from -2200 to 299. Point (100, 100) lies in the clear half, and both drawing and
        // hit test must see that without a cached picture.
        scene.moveObject(id, -4700, -2000); // the transparent half covers the view
        QCOMPARE(render(scene).pixelColor(100, 100), QColor(Qt::white));
        QCOMPARE(scene.objectAt(100, 100), 0);
    }

    void changesReportTheAreaToRedraw()
    {
        AnimationScene scene;
        const int id = addPicture(scene, filled(50, 50, Qt::red), 10, 10);
        // Attached after the picture was set up, so the signals from creation are not counted.
        QSignalSpy spy(&scene, &AnimationScene::changed);
        scene.moveObject(id, 100, 10);
        QCOMPARE(spy.count(), 1);
        const QRect area = spy.at(0).at(0).toRect();
        // One rectangle has to cover both the old and the new place; without the old one, the
        // picture's former image would stay on screen.
        QVERIFY(area.contains(QRect(10, 10, 50, 50)));
        QVERIFY(area.contains(QRect(100, 10, 50, 50)));
        scene.setObjectVisible(id, false);
        scene.moveObject(id, 0, 0); // hidden: nothing to draw again
        // The two signals come from the first move and from hiding. The move of the hidden object
        // adds none.
        QCOMPARE(spy.count(), 2);
    }
};

QTEST_MAIN(TestAnimationScene)
#include "test_animation_scene.moc"
