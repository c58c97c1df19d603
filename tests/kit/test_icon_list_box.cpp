// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/icon_list_box.h"
#include "support/test_pictures.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A picture list as the pickers set one up.
void makePictureList(IconListBox &list)
{
    // At 190 wide the list fits two cells of 85 (170) but not a third (255), so every test that
    // starts from this helper has a grid of two columns. At 500 high it shows five full rows and
    // part of a sixth.
    list.resize(190, 500);
    list.setItemWidth(85);
    list.setItemHeight(85);
    list.defineField(1, IconListBox::FieldKind::Picture, 0, 0, 85, 85, 0);
}

// The field starts 2 in from the cell's left edge. `format` goes through to defineField unchanged,
// and `itemWidth` sets both the cell and the field, so the two cannot drift apart.
void makeTextList(IconListBox &list, int itemWidth, int format)
{
    list.resize(56, 513);
    list.setItemWidth(itemWidth);
    list.setItemHeight(25);
    list.defineField(1, IconListBox::FieldKind::Text, 2, 0, itemWidth, 25, format);
}

// Thresholds rather than equality with Qt::red, so a pixel still counts when drawing or a colour
// conversion shifts it slightly.
bool isReddish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// A source whose pictures are red squares, ready for the items listed in `ready`
// and empty for those in `empty`; it records what the list asks for.
class RecordingSource : public IconListBox::PictureSource
{
public:
    // `picture` is written only on the way to State::Ready; for the other two states the caller's
    // image stays as it was. The request is noted before the state is chosen, so `asked` holds
    // pending and empty items too.
    State picture(int item, const QSize &box, bool, QImage *picture) override
    {
        asked.insert(item);
        // Tested before `ready`: an item put in both sets reports Empty. An item in neither is
        // Pending, which is the state of the whole list until a test fills the sets.
        if (empty.contains(item))
            return State::Empty;
        if (!ready.contains(item))
            return State::Pending;
        *picture = QImage(box, QImage::Format_ARGB32_Premultiplied);
        picture->fill(Qt::red);
        return State::Ready;
    }
    // Each call replaces the ranges of the one before, so a test reads what the latest paint
    // announced and not a history.
    void wanted(int firstShown, int lastShown, int firstAround, int lastAround, const QSize &box, bool) override
    {
        shown = {firstShown, lastShown};
        around = {firstAround, lastAround};
        wantedBox = box;
    }
    QSet<int> ready;
    QSet<int> empty;
    QSet<int> asked;
    // Both ends are included in these ranges, so the number of items is second - first + 1.
    QPair<int, int> shown;
    QPair<int, int> around;
    QSize wantedBox;
};

// A window holding a line edit (which has the focus first) and a list, as
// MainWindow holds its lists beside other controls. Keys the list leaves go to
// the window, which records them.
class ListWindow : public QWidget
{
public:
    // The layout and both children get this window as parent, which deletes them; tests keep only
    // the plain pointers. The fixed size gives the same two columns as makePictureList, but no
    // field is defined here, so a test that needs one adds it.
    ListWindow()
    {
        auto *column = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        list = new IconListBox(this);
        column->addWidget(edit);
        column->addWidget(list);
        list->setFixedSize(190, 500);
        list->setItemWidth(85);
        list->setItemHeight(85);
    }
    QLineEdit *edit = nullptr;
    IconListBox *list = nullptr;
    // In order of arrival. An empty list after a test means that the list box accepted each key it
    // was sent.
    QList<QKeyCombination> passedOn;

protected:
    // Qt hands a key event on to the parent widget when the child ignores it, so this runs just
    // for keys the list did not accept.
    void keyPressEvent(QKeyEvent *event) override
    {
        // The modifier keys themselves, pressed first by QTest, are not what the test sends.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt && event->key() != Qt::Key_Shift)
            passedOn.append(event->keyCombination());
    }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data first, to
// supply the rows that QFETCH reads. Each test builds its own list or window, so the tests share
// no state and can run singly or in any order.
class TestIconListBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Items and fields both count from 1. insertItem returns the number the new item got, and that
    // number holds only until something is inserted before it or the list is cleared.
    void itemsAndTexts()
    {
        IconListBox list;
        makePictureList(list);
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.insertItem(), 1);
        // A position of -1 appends, as the call without arguments does: one item is there already,
        // so the new one is number 2.
        QCOMPARE(list.insertItem(-1, false), 2);
        list.setItemText(2, 1, QStringLiteral("second"));
        // Inserting before item 1 moves the others down.
        QCOMPARE(list.insertItem(1), 1);
        QCOMPARE(list.count(), 3);
        // The text travels with its item: set on item 2, it is read from item 3 once a new item 1
        // is in front. The new item starts with no text.
        QCOMPARE(list.itemText(3, 1), QStringLiteral("second"));
        QCOMPARE(list.itemText(1, 1), QString());

        // Out of range: ignored, empty results.
        list.setItemText(0, 1, QStringLiteral("x"));
        list.setItemText(4, 1, QStringLiteral("x"));
        QCOMPARE(list.itemText(4, 1), QString());
        // Item 1 exists but field 0 does not, so this checks the field's range apart from the
        // item's.
        QCOMPARE(list.itemText(1, 0), QString());
        QCOMPARE(list.count(), 3);

        list.clear();
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.itemText(1, 1), QString());
    }

    // The expected column count is the whole number of cells that fit: 190 / 85 gives 2, 56 / 50
    // gives 1 and 400 / 85 gives 4. The row with 56 in 56 is the tight one: a frame or margin
    // taking even one pixel of the width would push the cell out of the viewport.
    void gridFillsTheListWidth_data()
    {
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<int>("itemWidth");
        QTest::addColumn<int>("itemHeight");
        QTest::addColumn<int>("columns");
        QTest::newRow("picture list") << 190 << 85 << 85 << 2;
        QTest::newRow("body categories") << 56 << 56 << 25 << 1;
        QTest::newRow("face categories") << 56 << 50 << 25 << 1;
        QTest::newRow("wide list") << 400 << 85 << 85 << 4;
    }

    void gridFillsTheListWidth()
    {
        QFETCH(int, listWidth);
        QFETCH(int, itemWidth);
        QFETCH(int, itemHeight);
        QFETCH(int, columns);

        IconListBox list;
        list.resize(listWidth, 500);
        list.setItemWidth(itemWidth);
        list.setItemHeight(itemHeight);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Seven leaves the last row partly filled for 2 and for 4 columns, and the rows still fit
        // in the height of 500, so no scrolling shifts the rectangles.
        for (int i = 0; i < 7; ++i)
            list.insertItem();
        QCOMPARE(list.columnCount(), columns);

        const QRect inside = list.viewport()->rect();
        for (int item = 1; item <= 7; ++item) {
            const QRect cell = list.itemRect(item);
            QCOMPARE(cell.size(), QSize(itemWidth, itemHeight));
            QVERIFY2(cell.left() >= 0 && cell.right() < inside.width(), qPrintable(QString::number(item)));
            // itemAt must be the inverse of itemRect, as clicks are aimed with one and resolved
            // with the other.
            QCOMPARE(list.itemAt(cell.center()), item);
            // Row-major order: the next item is to the right, or starts the next row.
            if (item > 1) {
                const QRect previous = list.itemRect(item - 1);
                // Item numbers start at 1, hence the - 1. With two columns item 3 gives 2 % 2 = 0
                // and starts a row, while item 4 gives 1 and sits to the right of item 3. With one
                // column each item starts a row.
                if ((item - 1) % columns == 0)
                    QVERIFY(cell.top() > previous.bottom());
                else
                    QVERIFY(cell.left() > previous.right() && cell.top() == previous.top());
            }
        }
        // The grid is centred in the list: the same room on both sides.
        const int leftRoom = list.itemRect(1).left();
        // QRect::right() is the last column of pixels inside the cell (left + width - 1), so the
        // extra - 1 makes this a count of free pixels comparable with `leftRoom`. Item number
        // `columns` is the last one in the first row. A difference of 1 is allowed because an odd
        // remainder cannot be halved.
        const int rightRoom = inside.width() - 1 - list.itemRect(columns).right();
        QVERIFY2(qAbs(leftRoom - rightRoom) <= 1, qPrintable(QStringLiteral("%1 %2").arg(leftRoom).arg(rightRoom)));
        // Two pixels above the bottom edge is below the last row in all four set-ups; 0 is the
        // answer for "no item".
        QCOMPARE(list.itemAt(QPoint(inside.width() / 2, inside.height() - 2)), 0);
    }

    void itemClickedOnlyOnUserClicks()
    {
        IconListBox list;
        makeTextList(list, 56, 4);
        // Attached before the first item goes in, so a signal raised while the list is being built
        // would be counted.
        QSignalSpy clicked(&list, &IconListBox::itemClicked);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // Building, changing and clearing the list raise nothing.
        for (const QString &name : {QStringLiteral("猫"), QStringLiteral("狗"), QStringLiteral("熊")}) {
            const int item = list.insertItem();
            list.setItemText(item, 1, name);
        }
        list.refresh();
        list.clear();
        for (int i = 1; i <= 3; ++i)
            list.setItemText(list.insertItem(), 1, QString::number(i));
        QCOMPARE(clicked.count(), 0);

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(2).center());
        QCOMPARE(clicked.count(), 1);
        // takeFirst also removes the record, so the next count starts from zero again and the
        // checks below can look for 0 or 1.
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 2);
        QCOMPARE(list.currentItem(), 2);
        // Marking an item as chosen is not a click.
        list.setCurrentItem(1);
        QCOMPARE(list.currentItem(), 1);

        // Not a click on an item: the empty part of the list, another button, or a
        // press on one item released over another.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(28, 400));
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.itemRect(1).center());
        // Press and release are sent separately because mouseClick would put both at one point.
        // The single count after them covers all three gestures.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, list.itemRect(1).center());
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, list.itemRect(3).center());
        QCOMPARE(clicked.count(), 0);

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(3).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 3);
    }

    // The slot runs inside the list's own mouse handling, so the list has to survive losing the
    // clicked item, and all the others, before the signal call returns.
    void aClickHandlerMayRebuildTheList()
    {
        IconListBox list;
        makeTextList(list, 56, 4);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (int i = 1; i <= 3; ++i)
            list.setItemText(list.insertItem(), 1, QString::number(i));
        QList<int> seen;
        // Receiver and sender are the same object in one thread, so the connection is direct and
        // the lambda has finished by the time mouseClick returns. No event loop is needed before
        // the checks.
        connect(&list, &IconListBox::itemClicked, &list, [&](int item) {
            seen.append(item);
            list.clear();
            list.setItemText(list.insertItem(), 1, QStringLiteral("new"));
        });
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(3).center());
        // Exactly one entry: the rebuild inside the handler must not raise a second click, and the
        // number passed is the one from before the clear.
        QCOMPARE(seen, QList<int>{3});
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.itemText(1, 1), QStringLiteral("new"));
    }

    void wheelScrollsLongLists()
    {
        IconListBox list;
        makePictureList(list);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Forty items in two columns make 20 rows of 85, or 1700, well over the height of 500, so
        // there is something to scroll.
        for (int i = 0; i < 40; ++i)
            list.insertItem();
        QScrollBar *bar = list.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const QRect before = list.itemRect(1);

        const QPointF at(95, 250);
        // An angle delta of -120 is one notch of a common wheel turned towards the user, which
        // moves down the list. The pixel delta is left null, as it is for a plain wheel mouse.
        QWheelEvent down(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &down);
        QVERIFY(bar->value() > 0);
        // itemRect answers in viewport coordinates, so it moves with the scroll bar: scrolled by
        // 60, item 1 has its top 60 higher and can be negative. Callers can pass the result
        // straight to mouse events.
        QCOMPARE(list.itemRect(1).top(), before.top() - bar->value());
        // A click after scrolling reaches the item now under the pointer.
        QSignalSpy clicked(&list, &IconListBox::itemClicked);
        // Item 9 opens the fifth row, with four rows above it, so it is still on screen after one
        // notch and its rectangle has moved with the scroll.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(9).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).toInt(), 9);

        // Far past the end: stops at the last row, which is then fully visible.
        for (int i = 0; i < 50; ++i) {
            QWheelEvent more(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list.viewport(), &more);
        }
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(list.itemRect(40).bottom() < list.viewport()->height());
        // Clearing has to bring the scroll position back too, or a shorter list filled in
        // afterwards would start out of view.
        list.clear();
        QCOMPARE(bar->value(), 0);
    }

    // What a source gives is drawn centred in the cell, 1:1; an item it has no
    // picture for shows as one without a picture and is still clicked.
    void sourcePicturesAreCentredAndEmptyOnesStillClicked()
    {
        // Item 1 has no picture and item 2 gets one as wide as the box but half as high. At a
        // device pixel ratio of 1 the box for a cell of 85 is 79, so the picture is 79 by 39: it
        // leaves 3 free at each side and 23 above and below.
        struct WideSource : IconListBox::PictureSource
        {
            State picture(int item, const QSize &box, bool, QImage *picture) override
            {
                if (item == 1)
                    return State::Empty;
                *picture = QImage(box.width(), box.height() / 2, QImage::Format_ARGB32_Premultiplied);
                picture->fill(Qt::red);
                return State::Ready;
            }
            void wanted(int, int, int, int, const QSize &, bool) override {}
        } source;
        // Declared after the source, so the list is destroyed first and never holds a pointer to a
        // source that is gone. The list is handed a plain pointer and the source stays with the
        // test.
        IconListBox list;
        makePictureList(list);
        list.setPictureSource(&source);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.insertItem();
        list.insertItem();

        const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A grab is in device pixels while itemRect is in logical ones, so each coordinate is
        // multiplied by the ratio before the image is read. At a ratio of 2, logical x 50 is image
        // column 100.
        const qreal ratio = shot.devicePixelRatio();
        const auto pixel = [&](int x, int y) { return shot.pixel(qRound(x * ratio), qRound(y * ratio)); };
        const QRect cell = list.itemRect(2);
        QVERIFY(isReddish(pixel(cell.center().x(), cell.center().y())));
        // Six in from the edge is just inside the picture, which starts 3 in. A picture shrunk to
        // keep a margin, or one not centred, would miss this point or the one on the right.
        QVERIFY(isReddish(pixel(cell.left() + 6, cell.center().y())));
        QVERIFY(isReddish(pixel(cell.right() - 6, cell.center().y())));
        // Half the cell's height, centred: above and below stay clear.
        QVERIFY(!isReddish(pixel(cell.center().x(), cell.top() + 12)));
        QVERIFY(!isReddish(pixel(cell.center().x(), cell.bottom() - 12)));
        QVERIFY(!isReddish(pixel(list.itemRect(1).center().x(), list.itemRect(1).center().y())));

        QSignalSpy clicked(&list, &IconListBox::itemClicked);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(1).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).toInt(), 1);
        list.setPictureSource(nullptr);
    }

    void aSourceIsAskedOnlyForWhatIsShownAndAScreenAround()
    {
        RecordingSource source;
        IconListBox list;
        makePictureList(list);
        list.setPictureSource(&source);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Two hundred rows, so that the middle is more than a screen away from both ends and the
        // range around it is not cut short.
        list.appendItems(400);
        QCOMPARE(list.count(), 400);
        list.refresh();
        // Two columns; scroll to about the middle.
        list.verticalScrollBar()->setValue(list.itemRect(201).top() + list.verticalScrollBar()->value());
        source.ready = {201, 202};
        source.empty = {203};
        // Painting before this point has asked for other items. Emptied here, the set holds just
        // what the grab below causes, since grabbing paints the viewport at once.
        source.asked.clear();
        const QImage shot = list.viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        QCOMPARE(source.shown.first, 201);
        // From the top of a row, 500 / 85 shows five full rows and part of a sixth, so about 12
        // items. The bounds of 10 and 14 allow one row less or more.
        const int onScreen = source.shown.second - source.shown.first + 1;
        QVERIFY(onScreen >= 10 && onScreen <= 14);
        // The surroundings are one screen each way, measured in items. With 12 on screen, 201 to
        // 212 is shown and 189 to 224 is around it.
        QCOMPARE(source.around.first, 201 - onScreen);
        QCOMPARE(source.around.second, source.shown.second + onScreen);
        // The source is asked for a size in device pixels, so that its picture can be drawn 1:1:
        // 79 at a ratio of 1, 158 at a ratio of 2. In logical units that is the cell of 85 less 3
        // on each side.
        QCOMPARE(source.wantedBox, QSize(qRound(79 * ratio), qRound(79 * ratio)));
        // Only the items on screen were painted, hence asked for.
        QVERIFY(std::all_of(source.asked.cbegin(), source.asked.cend(),
                            [&](int item) { return item >= source.shown.first && item <= source.shown.second; }));
        // Ready shows the picture; pending and empty items show none.
        QVERIFY(isReddish(shot.pixel(list.itemRect(201).center() * ratio)));
        QVERIFY(isReddish(shot.pixel(list.itemRect(202).center() * ratio)));
        QVERIFY(!isReddish(shot.pixel(list.itemRect(203).center() * ratio)));
        QVERIFY(!isReddish(shot.pixel(list.itemRect(204).center() * ratio)));
        // A pending item and an empty one look different (placeholder against empty frame).
        const QImage pending =
            shot.copy(QRect(list.itemRect(204).topLeft() * ratio, list.itemRect(204).size() * ratio));
        // Both cut-outs have the size of one cell, so the comparison is decided by what was
        // painted and not by differing dimensions.
        const QImage none = shot.copy(QRect(list.itemRect(203).topLeft() * ratio, list.itemRect(203).size() * ratio));
        QVERIFY(pending != none);
        // Unset, the list shows its items' handles again and asks nothing.
        list.setPictureSource(nullptr);
        source.asked.clear();
        list.viewport()->grab();
        QVERIFY(source.asked.isEmpty());
    }

    // A start of 0 means no current item. Left and right step by one through the numbering and
    // cross rows, so from 1 two steps right give 3. Up and down step by a whole row and stay put
    // if there is no item there: 6 + 2 is 8, past the last of 7. The page keys stop at the first
    // or last item instead.
    void keysMoveTheCurrentItem_data()
    {
        // A grid of two columns and seven items: rows 1 2 / 3 4 / 5 6 / 7.
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("current");
        QTest::newRow("right from none") << 0 << QList<int>{Qt::Key_Right} << 1;
        QTest::newRow("down from none") << 0 << QList<int>{Qt::Key_Down} << 1;
        QTest::newRow("left from none") << 0 << QList<int>{Qt::Key_Left} << 1;
        QTest::newRow("right, right") << 1 << QList<int>{Qt::Key_Right, Qt::Key_Right} << 3;
        QTest::newRow("left") << 4 << QList<int>{Qt::Key_Left} << 3;
        QTest::newRow("left at the first") << 1 << QList<int>{Qt::Key_Left} << 1;
        QTest::newRow("right at the last") << 7 << QList<int>{Qt::Key_Right} << 7;
        QTest::newRow("down a row") << 2 << QList<int>{Qt::Key_Down} << 4;
        QTest::newRow("up a row") << 5 << QList<int>{Qt::Key_Up} << 3;
        QTest::newRow("up on the first row") << 2 << QList<int>{Qt::Key_Up} << 2;
        QTest::newRow("down past the last row") << 6 << QList<int>{Qt::Key_Down} << 6;
        QTest::newRow("end") << 2 << QList<int>{Qt::Key_End} << 7;
        QTest::newRow("end then home") << 4 << QList<int>{Qt::Key_End, Qt::Key_Home} << 1;
        QTest::newRow("page down past the end") << 1 << QList<int>{Qt::Key_PageDown} << 7;
        QTest::newRow("page up past the start") << 6 << QList<int>{Qt::Key_PageUp} << 1;
    }

    void keysMoveTheCurrentItem()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, keys);
        QFETCH(int, current);

        ListWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 7; ++i)
            window.list->insertItem();
        window.list->setCurrentItem(start);
        QSignalSpy clicked(window.list, &IconListBox::itemClicked);
        // QTest delivers to the widget it is given, so the list needs no focus for this. The keys
        // of a row are sent one after another, each starting from where the one before left the
        // current item.
        for (const int key : keys)
            QTest::keyClick(window.list, Qt::Key(key));
        QCOMPARE(window.list->currentItem(), current);
        // Moving is not picking, and the list keeps its keys.
        QCOMPARE(clicked.count(), 0);
        // This covers the rows where nothing moves as well: a key at the end of its range is still
        // used up by the list and does not reach the window.
        QCOMPARE(window.passedOn.size(), 0);
    }

    void enterOrSpacePicksTheCurrentItemAsAClickDoes_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    // Picking by key and picking by mouse must be indistinguishable to whoever listens to
    // itemClicked, so the same spy checks both.
    void enterOrSpacePicksTheCurrentItemAsAClickDoes()
    {
        QFETCH(int, key);
        ListWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        IconListBox &list = *window.list;
        for (const QString &name : {QStringLiteral("猫"), QStringLiteral("狗"), QStringLiteral("熊")})
            list.setItemText(list.insertItem(), 1, name);
        QSignalSpy clicked(&list, &IconListBox::itemClicked);

        // No current item: nothing to pick.
        QTest::keyClick(&list, Qt::Key(key));
        QCOMPARE(clicked.count(), 0);

        // End makes item 3 current and Left goes back to item 2. Ending on neither the first nor
        // the last item shows that the pick follows the current item.
        QTest::keyClick(&list, Qt::Key_End);
        QTest::keyClick(&list, Qt::Key_Left);
        QTest::keyClick(&list, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 2);
        QCOMPARE(list.currentItem(), 2);

        // The same signal, with the same item, as a click on it.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(2).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 2);
        // Includes the first press, made while there was nothing to pick: the list keeps that key
        // too.
        QCOMPARE(window.passedOn.size(), 0);
    }

    // Right and Return would move or pick if pressed alone, so they show that the modifier is what
    // makes the list leave a key. Otherwise window shortcuts would stop working while a list has
    // the focus.
    void keysWithCtrlOrAltGoOnToTheWindow()
    {
        ListWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 4; ++i)
            window.list->insertItem();
        window.list->setCurrentItem(2);
        QSignalSpy clicked(window.list, &IconListBox::itemClicked);
        QTest::keyClick(window.list, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(window.list, Qt::Key_Right, Qt::AltModifier);
        QTest::keyClick(window.list, Qt::Key_Return, Qt::ControlModifier);
        // Compares order and modifiers as well as keys, so a key delivered twice or stripped of
        // its modifier fails here.
        QCOMPARE(window.passedOn,
                 (QList<QKeyCombination>{Qt::ControlModifier | Qt::Key_V, Qt::AltModifier | Qt::Key_Right,
                                         Qt::ControlModifier | Qt::Key_Return}));
        QCOMPARE(window.list->currentItem(), 2);
        QCOMPARE(clicked.count(), 0);
    }

    void movingKeepsTheCurrentItemInView()
    {
        ListWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        IconListBox &list = *window.list;
        for (int i = 0; i < 40; ++i)
            list.insertItem();
        QTest::keyClick(&list, Qt::Key_End);
        QCOMPARE(list.currentItem(), 40);
        QVERIFY(list.verticalScrollBar()->value() > 0);
        // contains() wants the whole rectangle inside, so a last row that is only partly scrolled
        // into view fails.
        QVERIFY(list.viewport()->rect().contains(list.itemRect(40)));
        QTest::keyClick(&list, Qt::Key_Home);
        QCOMPARE(list.verticalScrollBar()->value(), 0);
        QVERIFY(list.viewport()->rect().contains(list.itemRect(1)));
    }

    void aClickAnywhereGivesTheListTheFocus_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("on an item") << QStringLiteral("item");
        QTest::newRow("on the empty part") << QStringLiteral("empty");
        QTest::newRow("with the right button") << QStringLiteral("right");
        QTest::newRow("on the scroll bar") << QStringLiteral("bar");
    }

    // Clicks on the viewport and on the scroll bar land on child widgets of the list, yet the
    // focus has to end on the list itself, where the keys are handled.
    void aClickAnywhereGivesTheListTheFocus()
    {
        QFETCH(QString, where);
        ListWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        IconListBox &list = *window.list;
        // Thirty items are 15 rows of 85, or 1275, so the bar is needed. Three items are two rows
        // ending near 170, which leaves the point at height 450 empty.
        const int items = where == QStringLiteral("bar") ? 30 : 3;
        for (int i = 0; i < items; ++i)
            list.insertItem();
        list.refresh();
        // The focus starts elsewhere so that the click is what moves it. This needs the active
        // window, because hasFocus() is false for widgets of an inactive one.
        window.edit->setFocus();
        QVERIFY(window.edit->hasFocus());

        if (where == QStringLiteral("item")) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(2).center());
        } else if (where == QStringLiteral("empty")) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(95, 450));
        } else if (where == QStringLiteral("right")) {
            QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.itemRect(1).center());
        } else {
            // A scroll area has bars for both directions, so the one on screen is looked for. The
            // point clicked is in that bar's own coordinates, near its lower end.
            QScrollBar *shown = nullptr;
            for (QScrollBar *candidate : list.findChildren<QScrollBar *>()) {
                if (candidate->isVisible())
                    shown = candidate;
            }
            QVERIFY(shown != nullptr);
            QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(shown->width() / 2, shown->height() - 10));
        }
        // Retried while events are processed, so the focus may also arrive a moment after the
        // click.
        QTRY_VERIFY(list.hasFocus());
        // Only a click on an item chooses one.
        QCOMPARE(list.currentItem(), where == QStringLiteral("item") ? 2 : 0);
    }

    // Only arriving by Tab or Shift+Tab picks a starting item, and only if there is none; an
    // existing choice such as 3 is kept. A mouse click chooses for itself, and switching windows
    // must not change anything.
    void focusByKeyboardMakesTheFirstItemCurrent_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("Tab, none current") << int(Qt::TabFocusReason) << 0 << 1;
        QTest::newRow("Shift+Tab, none current") << int(Qt::BacktabFocusReason) << 0 << 1;
        QTest::newRow("Tab, one current") << int(Qt::TabFocusReason) << 3 << 3;
        QTest::newRow("mouse, none current") << int(Qt::MouseFocusReason) << 0 << 0;
        QTest::newRow("window activated, none current") << int(Qt::ActiveWindowFocusReason) << 0 << 0;
    }

    void focusByKeyboardMakesTheFirstItemCurrent()
    {
        QFETCH(int, reason);
        QFETCH(int, before);
        QFETCH(int, after);
        ListWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (int i = 0; i < 4; ++i)
            window.list->insertItem();
        window.list->setCurrentItem(before);
        // Qt sends no focus event to a widget that already has the focus, so it has to be taken
        // away from the list before the reason can be tested.
        window.edit->setFocus();
        QSignalSpy clicked(window.list, &IconListBox::itemClicked);
        window.list->setFocus(Qt::FocusReason(reason));
        QVERIFY(window.list->hasFocus());
        QCOMPARE(window.list->currentItem(), after);
        QCOMPARE(clicked.count(), 0);
    }

    void focusIsMarkedOnTheListAndItsCurrentItem_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("picture grid") << true;
        QTest::newRow("text rows") << false;
    }

    // Two grabs of the same list, one without and one with the focus, are compared at single
    // points: the list's edge, the current item and an item that is not current.
    void focusIsMarkedOnTheListAndItsCurrentItem()
    {
        QFETCH(bool, pictures);
        ListWindow window;
        IconListBox &list = *window.list;
        // In the text case the fixed size set by ListWindow outweighs the resize in makeTextList,
        // so the list stays 190 by 500 and only the item size and the field change.
        if (pictures)
            list.defineField(1, IconListBox::FieldKind::Picture, 0, 0, 85, 85, 0);
        else
            makeTextList(list, 56, 4);
        for (int i = 0; i < 3; ++i)
            list.setItemText(list.insertItem(), pictures ? 2 : 1, QStringLiteral("x"));
        // Chosen before either grab. With an item already current, the Tab focus below leaves the
        // choice alone, and the two images differ by the focus alone.
        list.setCurrentItem(2);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.edit->setFocus();
        const QImage unfocused = list.viewport()->grab().toImage();
        list.setFocus(Qt::TabFocusReason);
        QVERIFY(list.hasFocus());
        const QImage focused = list.viewport()->grab().toImage();

        // The list's edge turns to the accent, the current item gets the mark.
        const Skin skin = list.skin();
        const qreal ratio = focused.devicePixelRatio();
        const auto at = [ratio](const QImage &image, QPoint point) {
            return QColor(image.pixel(qRound(point.x() * ratio), qRound(point.y() * ratio)));
        };
        // One pixel in and halfway down is left of the centred cells, so an item cannot cover this
        // point.
        const QPoint edge(1, list.viewport()->height() / 2);
        QCOMPARE(at(unfocused, edge) == skin.accent, false);
        const QColor edgeColour = at(focused, edge);
        // Near the accent is enough, as the line may be blended with what is beside it. The
        // unfocused image was checked first, so an edge in the accent colour at all times would
        // not pass.
        QVERIFY2(qAbs(edgeColour.red() - skin.accent.red()) < 30 && qAbs(edgeColour.green() - skin.accent.green()) < 30,
                 qPrintable(edgeColour.name()));
        const QRect cell = list.itemRect(2);
        const QPoint markPoint(cell.left() + 2, cell.center().y());
        QVERIFY2(at(unfocused, markPoint) != at(focused, markPoint), qPrintable(at(focused, markPoint).name()));
        // Another item is drawn as before.
        const QRect other = list.itemRect(pictures ? 3 : 1);
        QCOMPARE(at(focused, QPoint(other.left() + 2, other.center().y())),
                 at(unfocused, QPoint(other.left() + 2, other.center().y())));
    }

    // Only the first list gets the changed skin. Both then have the same size, items and texts, so
    // a difference in their images comes from the skin.
    void copyingTheSkinGivesTheSameLook()
    {
        IconListBox first;
        IconListBox second;
        Skin warm = Skin::named(QStringLiteral("类别"));
        warm.panel = QColor(0x20, 0x60, 0xA0);
        first.setSkin(warm);
        for (IconListBox *list : {&first, &second}) {
            makeTextList(*list, 56, 4);
            // The second name is far wider than the cell of 56, so the way overlong text is drawn
            // is part of the comparison.
            for (const QString &name : {QStringLiteral("猫猫"), QStringLiteral("a very long category name")})
                list->setItemText(list->insertItem(), 1, name);
            list->show();
            QVERIFY(QTest::qWaitForWindowExposed(list));
        }
        // Compared without the focus mark, which only the active window's list shows.
        first.clearFocus();
        second.clearFocus();
        QCOMPARE(first.currentItem(), second.currentItem());
        // Without this check the equality at the end would prove nothing, since two lists that
        // ignored their skins would match as well.
        QVERIFY(first.grab().toImage() != second.grab().toImage());
        second.setSkin(first.skin());
        QCOMPARE(second.skin().panel, warm.panel);
        // The whole widget is grabbed here and not just the viewport, so the frame has to match
        // too, pixel for pixel.
        QCOMPARE(second.grab().toImage(), first.grab().toImage());
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc file is included after it
// because a class with Q_OBJECT that is defined in a .cpp file needs its meta-object code in the
// same translation unit.
QTEST_MAIN(TestIconListBox)
#include "test_icon_list_box.moc"
