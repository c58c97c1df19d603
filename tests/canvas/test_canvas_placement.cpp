// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_handles.h"
#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_pictures.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "document/composition_model.h"
#include "kit/popup_menu.h"
#include "support/test_pictures.h"

#include <QTest>

using TestPictures::filled;
using TestPictures::filledPng;

namespace {

// The sizes match the stored pictures, which the expected card rectangle relies on. The card's
// bytes differ from those of the pictures picked below, so an ordinary pick is not taken for the
// card.
CanvasPictures testPictures()
{
    return {filledPng(400, 400, QColor(250, 240, 200)), filledPng(25, 25, Qt::darkCyan)};
}

struct Canvas
{
    // History and placement are built on the state and model, so those two must be declared first:
    // members are initialised in order of declaration, not in the order of this list.
    explicit Canvas(const CanvasPictures &pictures = testPictures())
        : history(state, model)
        , placement(state, model, history, pictures, QFont())
    {
        placement.setUp();
    }
    // Picks item `item` (1-based) of the pictures below, as the pickers hand it over.
    void bodyPick(int item) { placement.bodyPick(bodyPictures.at(item - 1)); }
    void facePick(int item) { placement.facePick(facePictures.at(item - 1)); }
    CanvasState state;
    CompositionModel model;
    CanvasHistory history;
    CanvasPlacement placement;
    // The lists can be changed per test: one appends broken bytes as body item 3, another a copy
    // of the card as face item 2. The 100 x 60 picture is there because a square cannot show width
    // and height being swapped.
    QList<QByteArray> bodyPictures{filledPng(200, 200, Qt::red), filledPng(100, 60, Qt::green)};
    QList<QByteArray> facePictures{filledPng(200, 200, Qt::blue)};
};

}  // namespace

// Checks what picks and own pictures do to the model, the counters and the undo history. Ids run
// in one sequence that placement never rewinds: captions take 9 and 10, and whatever is placed
// next takes 11, whether that is the card or an own picture. Many expected ids below rest on this.
class TestCanvasPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setUpMakesTheCaptions()
    {
        Canvas canvas;
        const CompositionModel &model = canvas.model;
        // The handles are the editor's, not the composition's: ids 1-8 stay free.
        QCOMPARE(model.itemCount(), 2);
        QCOMPARE(model.drawingOrder(), QList<int>({9, 10}));
        // The next placement therefore gets 11, which is the id expected for the notice card.
        QCOMPARE(model.lastIssuedId(), 10);

        QCOMPARE(model.itemRect(9).topLeft(), QPoint(170, 350));
        QCOMPARE(model.itemRect(10).topLeft(), QPoint(80, 350));
        for (const int id : {9, 10}) {
            QCOMPARE(model.item(id)->kind, Composition::ItemKind::Caption);
            QCOMPARE(model.item(id)->text, QStringLiteral("请输入文字"));
            QCOMPARE(model.item(id)->colour, QColor(Qt::black));
            QCOMPARE(model.itemZoomH(id), 1000);
            // The width depends on the font in use, so the only demand is that the text takes up
            // some room.
            QVERIFY(model.itemWidth(id) > 0);
        }
        QCOMPARE(canvas.state.pickCount, 0);
        QCOMPARE(canvas.state.placedCount, 0);
    }

    void storedPicturesAreCompiledIn()
    {
        const CanvasPictures stored = CanvasPictures::stored();
        QCOMPARE(Composition::decodePicture(stored.noticeCard).size(), QSize(400, 400));
        QCOMPARE(Composition::decodePicture(stored.rotateHandle).size(), QSize(25, 25));
        QVERIFY(Composition::decodePicture(stored.rotateHandle).hasAlphaChannel());
    }

    // The captions lie beneath the card; not one of its pixels may let them show.
    void noticeCardIsOpaqueToItsEdge()
    {
        const QImage card = Composition::decodePicture(CanvasPictures::stored().noticeCard);
        // An image that failed to decode has no pixels, so the count below would stay 0 and the
        // check would pass for nothing.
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

    // The first pick from either picker is used up by the card: the chosen picture is not placed
    // and its bytes are not remembered as selected.
    void firstPickLaysTheNoticeCard()
    {
        QFETCH(bool, body);
        Canvas canvas;
        body ? canvas.bodyPick(1) : canvas.facePick(1);
        QCOMPARE(canvas.model.itemCount(), 3);
        // The card is 400 px square but drawn at 360, which leaves a margin of 20 px on each side
        // of a canvas centred at (200, 200).
        QCOMPARE(canvas.model.itemRect(CanvasIds::kNoticeCard), QRect(20, 20, 360, 360));
        QCOMPARE(canvas.model.item(CanvasIds::kNoticeCard)->kind, Composition::ItemKind::NoticeCard);
        QCOMPARE(canvas.state.pickCount, 1);
        // The card counts as a placement as well as a pick.
        QCOMPARE(canvas.state.placedCount, 1);
        QVERIFY(canvas.state.selectedBodyBytes.isEmpty());
        QVERIFY(canvas.state.selectedFaceBytes.isEmpty());
        // The card lies over both captions.
        QCOMPARE(canvas.model.itemAt(175, 355), CanvasIds::kNoticeCard);
        QCOMPARE(canvas.model.itemAt(85, 355), CanvasIds::kNoticeCard);

        // Picking the same item again places it.
        body ? canvas.bodyPick(1) : canvas.facePick(1);
        QCOMPARE(canvas.model.itemCount(), 4);
        QVERIFY(canvas.model.contains(CanvasIds::kFirstPicture));
        QCOMPARE(canvas.model.item(CanvasIds::kFirstPicture)->kind, Composition::ItemKind::Picture);
        QCOMPARE(canvas.model.item(CanvasIds::kFirstPicture)->bytes,
                 body ? canvas.bodyPictures.at(0) : canvas.facePictures.at(0));
        // The picture covers 150 to 279, so at (200, 200) it lies over the card.
        QCOMPARE(canvas.model.itemAt(200, 200), CanvasIds::kFirstPicture);
    }

    void picksKeepTheirBytesAndWhereTheyCameFrom()
    {
        Canvas canvas;
        canvas.placement.bodyPick(canvas.bodyPictures.at(0), QStringLiteral("/m/body/a.png"));  // the card
        const Composition::Item *card = canvas.model.item(CanvasIds::kNoticeCard);
        // The item holds the card's own bytes, not those of the picture that was picked, and the
        // path handed over with that pick is dropped as well.
        QCOMPARE(card->bytes, testPictures().noticeCard);
        QVERIFY(card->source.isEmpty());
        canvas.placement.facePick(canvas.facePictures.at(0), QStringLiteral("/m/face/b.png"));
        const Composition::Item *face = canvas.model.item(CanvasIds::kFirstPicture);
        QCOMPARE(face->bytes, canvas.facePictures.at(0));
        QCOMPARE(face->source, QStringLiteral("/m/face/b.png"));
        QCOMPARE(face->picture.size(), QSize(200, 200));
        // Decoding the kept bytes at the picture's size gives the same picture again, so the bytes
        // alone are enough to rebuild it.
        QCOMPARE(Composition::decodePicture(face->bytes, face->picture.size()), face->picture);
    }

    // Body pictures are drawn at 650 thousandths and faces at 300: 200 becomes 130 or 60, and 100
    // x 60 becomes 65 x 39. The top-left corner is fixed at (150, 150) whatever the size, so
    // smaller pictures are not centred.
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
        canvas.bodyPick(1);  // the notice card
        body ? canvas.bodyPick(item) : canvas.facePick(item);
        QCOMPARE(canvas.model.itemRect(12), drawn);
        QCOMPARE(canvas.model.itemAngle(12), 0);
        // Placed pictures turn with their angle (the picture prototype).
        canvas.model.setItemAngle(12, 90);
        // A quarter turn swaps the sides, so the new width is the old height. Only the 65 x 39 row
        // can really tell, with a width of 39.
        QCOMPARE(canvas.model.itemWidth(12), drawn.height());
    }

    void newPictureGoesAboveLayerZeroAndBelowRaised()
    {
        Canvas canvas;
        canvas.bodyPick(1);  // card, 11
        canvas.bodyPick(1);  // 12
        canvas.model.setItemLayer(12, 1);
        canvas.facePick(1);  // 13
        const QList<int> order = canvas.model.drawingOrder();
        // Picture 13 comes after everything on layer 0, the card and the captions alike, but
        // before picture 12, which was raised to layer 1.
        QVERIFY(order.indexOf(13) > order.indexOf(11));
        QVERIFY(order.indexOf(13) > order.indexOf(10));
        QVERIFY(order.indexOf(13) < order.indexOf(12));
    }

    void pictureIdenticalToTheCardIsLaidAsTheCard()
    {
        Canvas canvas;
        canvas.facePictures.append(testPictures().noticeCard);
        canvas.bodyPick(1);  // the card
        canvas.bodyPick(1);  // 12
        canvas.facePick(2);
        // Identical bytes are enough to get the card's place and size, even from the face picker
        // and with a card already on the canvas. The item still takes a new id, 13.
        QCOMPARE(canvas.model.itemRect(13), QRect(20, 20, 360, 360));
        QVERIFY(canvas.state.selectedBodyBytes.isEmpty());
        QVERIFY(canvas.state.selectedFaceBytes.isEmpty());
        // The next face pick is an ordinary face again.
        canvas.facePick(1);
        QCOMPARE(canvas.model.itemRect(14), QRect(150, 150, 60, 60));
    }

    void damagedPictureStillTakesAnId()
    {
        Canvas canvas;
        canvas.bodyPictures.append(QByteArray("broken"));
        canvas.bodyPick(1);
        canvas.bodyPick(3);
        QVERIFY(canvas.model.contains(12));
        QCOMPARE(canvas.model.itemWidth(12), 0);
        // The card and the broken picture make two: a picture that cannot be decoded is placed
        // with no width instead of being refused, and the next pick moves on to 13.
        QCOMPARE(canvas.state.placedCount, 2);
        canvas.bodyPick(1);
        QVERIFY(canvas.model.contains(13));
        QCOMPARE(canvas.model.itemRect(13), QRect(150, 150, 130, 130));
    }

    void placementsCountOnWithoutLimit()
    {
        Canvas canvas;
        for (int i = 0; i < 105; ++i)
            canvas.facePick(1);
        QCOMPARE(canvas.state.placedCount, 105);
        // The first pick is the card, 11, and the other 104 are pictures 12 to 115. With the two
        // captions that makes 107 items.
        QCOMPARE(canvas.model.itemCount(), 107);
        QVERIFY(canvas.model.contains(110));
        QVERIFY(canvas.model.contains(115));
        QCOMPARE(canvas.model.lastIssuedId(), 115);
    }

    void withoutAStoredCardPicksArePlacedAsUsual()
    {
        Canvas canvas(CanvasPictures{QByteArray(), QByteArray()});
        canvas.bodyPick(1);
        canvas.facePick(1);
        // With no card bytes nothing is laid in place of the first pick: the body picture takes 11
        // and the face 12, which with two captions makes four items.
        QCOMPARE(canvas.model.itemCount(), 4);
        QCOMPARE(canvas.model.itemRect(12), QRect(150, 150, 60, 60));
    }
    // The longer side is limited to 260 px and the result is centred on the given point. 1000 x
    // 500 shrinks to 260 x 130, so its corner is at 200 - 130 = 70 and 200 - 65 = 135.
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
        QCOMPARE(canvas.model.itemRect(id), placed);
        // The shrinking is done to the picture itself and not through the zoom, so even the 1000
        // px source ends up at the full 1000.
        QCOMPARE(canvas.model.itemZoomH(id), 1000);
        QCOMPARE(canvas.model.itemZoomV(id), 1000);
    }

    void ownPictureIsAPlacementButNotAPick()
    {
        Canvas canvas;
        const int id = canvas.placement.placeOwnPicture(filled(50, 50, Qt::green), CanvasPlacement::kCanvasCentre);
        // The next id, counted and recorded, but no notice card and no pick.
        QCOMPARE(id, CanvasIds::kNoticeCard);
        QCOMPARE(canvas.state.placedCount, 1);
        QCOMPARE(canvas.model.item(id)->kind, Composition::ItemKind::Picture);
        QCOMPARE(canvas.state.pickCount, 0);
        QCOMPARE(canvas.model.itemRect(id), QRect(175, 175, 50, 50));
        // The first pick of the run still lays the card.
        canvas.bodyPick(1);
        // The card comes with the first pick and is not tied to an id: here the own picture has 11
        // and the card gets 12.
        QCOMPARE(canvas.model.itemRect(id + 1), QRect(20, 20, 360, 360));

        // Undo takes the picture away; redo brings it back under its id; ids move on.
        canvas.history.undo();
        // The first undo takes back the card and only the second one the own picture, so a single
        // redo restores just the picture.
        canvas.history.undo();
        QVERIFY(!canvas.model.contains(id));
        canvas.history.redo();
        QVERIFY(canvas.model.contains(id));
        QCOMPARE(canvas.model.itemRect(id), QRect(175, 175, 50, 50));
        const int next = canvas.placement.placeOwnPicture(filled(50, 50, Qt::green), CanvasPlacement::kCanvasCentre);
        // Id 12 went to the card that was undone, and it is not handed out again; the next picture
        // gets 13.
        QCOMPARE(next, id + 2);
        // Undo does not lower the count: two placements before it and one after make three.
        QCOMPARE(canvas.state.placedCount, 3);
    }

    void ownPictureGoesOnTopOfEverything()
    {
        Canvas canvas;
        canvas.bodyPick(1);  // card, 11
        canvas.bodyPick(1);  // 12
        canvas.model.setItemLayer(12, 3);
        canvas.model.setItemLayer(CanvasIds::kFirstCaption, 2);
        const int id = canvas.placement.placeOwnPicture(filled(20, 20, Qt::blue), CanvasPlacement::kCanvasCentre);
        // Unlike a picked picture, which stays below raised items, an own picture ends up above
        // layer 3 as well.
        QCOMPARE(canvas.model.drawingOrder().constLast(), id);
        // And it keeps its transparency.
        const int half =
            canvas.placement.placeOwnPicture(TestPictures::halfTransparent(20, 20, Qt::blue), QPoint(100, 100));
        // The 20 px picture covers 90 to 109. Its left half is transparent, so a hit at 92 falls
        // through, while 108 lies on the opaque half.
        QVERIFY(canvas.model.itemAt(92, 100) != half);  // through to the card beneath
        QCOMPARE(canvas.model.itemAt(108, 100), half);
    }
};

QTEST_MAIN(TestCanvasPlacement)
#include "test_canvas_placement.moc"
