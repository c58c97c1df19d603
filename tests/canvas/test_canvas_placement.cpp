#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_pictures.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "kit/animation_scene.h"
#include "kit/popup_menu.h"
#include "support/test_pictures.h"

#include <QTest>

using TestPictures::filled;
using TestPictures::filledPng;

namespace {

CanvasPictures testPictures()
{
    return {filledPng(400, 400, QColor(250, 240, 200)), filledPng(25, 25, Qt::darkCyan)};
}

struct Canvas
{
    explicit Canvas(const CanvasPictures &pictures = testPictures())
        : history(state, scene)
        , placement(state, scene, history, pictures)
    {
        placement.setUp();
    }
    // Picks item `item` (1-based) of the pictures below, as the pickers hand it over.
    void bodyPick(int item) { placement.bodyPick(bodyPictures.at(item - 1)); }
    void facePick(int item) { placement.facePick(facePictures.at(item - 1)); }
    CanvasState state;
    AnimationScene scene;
    CanvasHistory history;
    CanvasPlacement placement;
    QList<QByteArray> bodyPictures{filledPng(200, 200, Qt::red), filledPng(100, 60, Qt::green)};
    QList<QByteArray> facePictures{filledPng(200, 200, Qt::blue)};
};

} // namespace

class TestCanvasPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setUpMakesHandlesAndCaptions()
    {
        Canvas canvas;
        const AnimationScene &scene = canvas.scene;
        QCOMPARE(scene.objectCount(), 10);
        for (int id = CanvasIds::kFirstHandle; id <= CanvasIds::kLastHandle; ++id) {
            QVERIFY(!scene.objectVisible(id));
            QCOMPARE(scene.objectRect(id).topLeft(), QPoint(0, 0));
        }
        QCOMPARE(scene.objectText(1), QStringLiteral("■"));
        QCOMPARE(scene.objectTextColour(1), QColor(Qt::blue));
        QVERIFY(scene.objectWidth(1) > 0);
        // The rotate handle shows the stored icon instead of the square.
        QVERIFY(scene.objectHasPicture(CanvasIds::kRotateHandle));
        QCOMPARE(scene.objectRect(CanvasIds::kRotateHandle).size(), QSize(25, 25));

        QCOMPARE(canvas.state.captionObjectIds, QList<int>({9, 10}));
        QCOMPARE(scene.objectRect(9).topLeft(), QPoint(170, 350));
        QCOMPARE(scene.objectRect(10).topLeft(), QPoint(80, 350));
        for (const int id : {9, 10}) {
            QVERIFY(scene.objectVisible(id));
            QCOMPARE(scene.objectText(id), QStringLiteral("请输入文字"));
            QCOMPARE(scene.objectTextColour(id), QColor(Qt::black));
            QCOMPARE(scene.objectZoomH(id), 1000);
            QVERIFY(scene.objectWidth(id) > 0);
        }
        QCOMPARE(canvas.state.pickCount, 0);
        QCOMPARE(canvas.state.placedCount, 0);
    }

    void storedPicturesAreCompiledIn()
    {
        const CanvasPictures stored = CanvasPictures::stored();
        QCOMPARE(AnimationScene::decodePicture(stored.noticeCard).size(), QSize(400, 400));
        QCOMPARE(AnimationScene::decodePicture(stored.rotateHandle).size(), QSize(25, 25));
        QVERIFY(AnimationScene::decodePicture(stored.rotateHandle).hasAlphaChannel());
    }

    // The captions lie beneath the card; not one of its pixels may let them show.
    void noticeCardIsOpaqueToItsEdge()
    {
        const QImage card = AnimationScene::decodePicture(CanvasPictures::stored().noticeCard);
        QVERIFY(!card.isNull());
        int seeThrough = 0;
        for (int y = 0; y < card.height(); ++y)
            for (int x = 0; x < card.width(); ++x)
                seeThrough += qAlpha(card.pixel(x, y)) != 255;
        QCOMPARE(seeThrough, 0);
    }

    void firstPickLaysTheNoticeCard_data()
    {
        QTest::addColumn<bool>("body");
        QTest::newRow("body picker") << true;
        QTest::newRow("face picker") << false;
    }

    void firstPickLaysTheNoticeCard()
    {
        QFETCH(bool, body);
        Canvas canvas;
        body ? canvas.bodyPick(1) : canvas.facePick(1);
        QCOMPARE(canvas.scene.objectCount(), 11);
        QCOMPARE(canvas.scene.objectRect(CanvasIds::kNoticeCard), QRect(20, 20, 360, 360));
        QCOMPARE(canvas.state.pictureObjectIds.at(0), CanvasIds::kNoticeCard);
        QCOMPARE(canvas.state.pickCount, 1);
        QCOMPARE(canvas.state.placedCount, 1);
        QVERIFY(canvas.state.selectedBodyBytes.isEmpty());
        QVERIFY(canvas.state.selectedFaceBytes.isEmpty());
        // The card lies over both captions.
        QCOMPARE(canvas.scene.objectAt(175, 355), CanvasIds::kNoticeCard);
        QCOMPARE(canvas.scene.objectAt(85, 355), CanvasIds::kNoticeCard);

        // Picking the same item again places it.
        body ? canvas.bodyPick(1) : canvas.facePick(1);
        QCOMPARE(canvas.scene.objectCount(), 12);
        QVERIFY(canvas.scene.contains(CanvasIds::kFirstPicture));
        QCOMPARE(canvas.state.pictureObjectIds.at(1), CanvasIds::kFirstPicture);
        QCOMPARE(canvas.scene.objectAt(200, 200), CanvasIds::kFirstPicture);
    }

    void picturesArePlacedAtTheirZoom_data()
    {
        QTest::addColumn<bool>("body");
        QTest::addColumn<int>("item");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("body 200 x 200") << true << 1 << QRect(150, 150, 130, 130);
        QTest::newRow("body 100 x 60") << true << 2 << QRect(150, 150, 65, 39);
        QTest::newRow("face 200 x 200") << false << 1 << QRect(150, 150, 60, 60);
    }

    void picturesArePlacedAtTheirZoom()
    {
        QFETCH(bool, body);
        QFETCH(int, item);
        QFETCH(QRect, drawn);
        Canvas canvas;
        canvas.bodyPick(1); // the notice card
        body ? canvas.bodyPick(item) : canvas.facePick(item);
        QCOMPARE(canvas.scene.objectRect(12), drawn);
        QCOMPARE(canvas.scene.objectAngle(12), 0);
        // Placed pictures turn with their angle (the picture prototype).
        canvas.scene.setObjectAngle(12, 90);
        QCOMPARE(canvas.scene.objectWidth(12), drawn.height());
    }

    void newPictureGoesAboveLayerZeroAndBelowRaised()
    {
        Canvas canvas;
        canvas.bodyPick(1); // card, 11
        canvas.bodyPick(1); // 12
        canvas.scene.setObjectLayer(12, 1);
        canvas.facePick(1); // 13
        const QList<int> order = canvas.scene.drawingOrder();
        QVERIFY(order.indexOf(13) > order.indexOf(11));
        QVERIFY(order.indexOf(13) > order.indexOf(10));
        QVERIFY(order.indexOf(13) < order.indexOf(12));
    }

    void pictureIdenticalToTheCardIsLaidAsTheCard()
    {
        Canvas canvas;
        canvas.facePictures.append(testPictures().noticeCard);
        canvas.bodyPick(1); // the card
        canvas.bodyPick(1); // 12
        canvas.facePick(2);
        QCOMPARE(canvas.scene.objectRect(13), QRect(20, 20, 360, 360));
        QVERIFY(canvas.state.selectedBodyBytes.isEmpty());
        QVERIFY(canvas.state.selectedFaceBytes.isEmpty());
        // The next face pick is an ordinary face again.
        canvas.facePick(1);
        QCOMPARE(canvas.scene.objectRect(14), QRect(150, 150, 60, 60));
    }

    void damagedPictureStillTakesAnId()
    {
        Canvas canvas;
        canvas.bodyPictures.append(QByteArray("broken"));
        canvas.bodyPick(1);
        canvas.bodyPick(3);
        QVERIFY(canvas.scene.contains(12));
        QCOMPARE(canvas.scene.objectWidth(12), 0);
        QCOMPARE(canvas.state.placedCount, 2);
        canvas.bodyPick(1);
        QCOMPARE(canvas.state.pictureObjectIds.at(2), 13);
    }

    void placementGoesOnPastTheTable()
    {
        Canvas canvas;
        for (int i = 0; i < 105; ++i)
            canvas.facePick(1);
        QCOMPARE(canvas.state.placedCount, 105);
        QCOMPARE(canvas.state.pictureObjectIds.size(), CanvasState::kPictureSlots);
        QCOMPARE(canvas.state.pictureObjectIds.at(99), 110);
        QCOMPARE(canvas.scene.objectCount(), 115);
        QVERIFY(canvas.scene.contains(115));
    }

    void withoutAStoredCardPicksArePlacedAsUsual()
    {
        Canvas canvas(CanvasPictures{QByteArray(), QByteArray()});
        canvas.bodyPick(1);
        canvas.facePick(1);
        QCOMPARE(canvas.scene.objectCount(), 12);
        QCOMPARE(canvas.scene.objectRect(12), QRect(150, 150, 60, 60));
        QCOMPARE(canvas.scene.objectWidth(CanvasIds::kRotateHandle), 0);
    }
    void ownPictureIsFittedAndCentred_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("wide, shrunk") << QSize(1000, 500) << QPoint(200, 200) << QRect(70, 135, 260, 130);
        QTest::newRow("tall, shrunk") << QSize(300, 600) << QPoint(200, 200) << QRect(135, 70, 130, 260);
        QTest::newRow("small, never enlarged") << QSize(100, 60) << QPoint(200, 200) << QRect(150, 170, 100, 60);
        QTest::newRow("at a drop point") << QSize(40, 40) << QPoint(30, 350) << QRect(10, 330, 40, 40);
    }
    void ownPictureIsFittedAndCentred()
    {
        QFETCH(QSize, source);
        QFETCH(QPoint, centre);
        QFETCH(QRect, placed);
        Canvas canvas;
        const int id = canvas.placement.placeOwnPicture(filled(source.width(), source.height(), Qt::red), centre);
        QCOMPARE(canvas.scene.objectRect(id), placed);
        QCOMPARE(canvas.scene.objectZoomH(id), 1000);
        QCOMPARE(canvas.scene.objectZoomV(id), 1000);
    }

    void ownPictureIsAPlacementButNotAPick()
    {
        Canvas canvas;
        const int id = canvas.placement.placeOwnPicture(filled(50, 50, Qt::green), CanvasPlacement::kCanvasCentre);
        // The next id, counted and recorded, but no notice card and no pick.
        QCOMPARE(id, CanvasIds::kNoticeCard);
        QCOMPARE(canvas.state.placedCount, 1);
        QCOMPARE(canvas.state.pictureObjectIds.at(0), id);
        QCOMPARE(canvas.state.pickCount, 0);
        QCOMPARE(canvas.scene.objectRect(id), QRect(175, 175, 50, 50));
        // The first pick of the run still lays the card.
        canvas.bodyPick(1);
        QCOMPARE(canvas.scene.objectRect(id + 1), QRect(20, 20, 360, 360));

        // Undo takes the picture away; redo brings it back under its id; ids move on.
        canvas.history.undo();
        canvas.history.undo();
        QVERIFY(!canvas.scene.contains(id));
        canvas.history.redo();
        QVERIFY(canvas.scene.contains(id));
        QCOMPARE(canvas.scene.objectRect(id), QRect(175, 175, 50, 50));
        const int next = canvas.placement.placeOwnPicture(filled(50, 50, Qt::green), CanvasPlacement::kCanvasCentre);
        QCOMPARE(next, id + 2);
        QCOMPARE(canvas.state.placedCount, 3);
    }

    void ownPictureGoesOnTopOfEverything()
    {
        Canvas canvas;
        canvas.bodyPick(1); // card, 11
        canvas.bodyPick(1); // 12
        canvas.scene.setObjectLayer(12, 3);
        canvas.scene.setObjectLayer(CanvasIds::kFirstCaption, 2);
        const int id = canvas.placement.placeOwnPicture(filled(20, 20, Qt::blue), CanvasPlacement::kCanvasCentre);
        QCOMPARE(canvas.scene.drawingOrder().constLast(), id);
        // And it keeps its transparency.
        const int half =
            canvas.placement.placeOwnPicture(TestPictures::halfTransparent(20, 20, Qt::blue), QPoint(100, 100));
        QVERIFY(canvas.scene.objectAt(92, 100) != half);  // through to the card beneath
        QCOMPARE(canvas.scene.objectAt(108, 100), half);
    }
};

QTEST_MAIN(TestCanvasPlacement)
#include "test_canvas_placement.moc"
