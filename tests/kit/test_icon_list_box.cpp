#include "kit/icon_list_box.h"
#include "kit/image_list_object.h"
#include "support/test_pictures.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A picture list as the pickers set one up.
void makePictureList(IconListBox &list, const ImageListObject *store)
{
    list.resize(190, 500);
    list.setItemWidth(85);
    list.setItemHeight(85);
    list.defineField(1, IconListBox::FieldKind::Picture, 0, 0, 85, 85, 0);
    list.setImageList(store);
}

void makeTextList(IconListBox &list, int itemWidth, int format)
{
    list.resize(56, 513);
    list.setItemWidth(itemWidth);
    list.setItemHeight(25);
    list.defineField(1, IconListBox::FieldKind::Text, 2, 0, itemWidth, 25, format);
}

bool isReddish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// A source whose pictures are red squares, ready for the items listed in `ready`
// and empty for those in `empty`; it records what the list asks for.
class RecordingSource : public IconListBox::PictureSource
{
public:
    State picture(int item, const QSize &box, bool, QImage *picture) override
    {
        asked.insert(item);
        if (empty.contains(item))
            return State::Empty;
        if (!ready.contains(item))
            return State::Pending;
        *picture = QImage(box, QImage::Format_ARGB32_Premultiplied);
        picture->fill(Qt::red);
        return State::Ready;
    }
    void wanted(int firstShown, int lastShown, int firstAround, int lastAround, const QSize &box, bool) override
    {
        shown = {firstShown, lastShown};
        around = {firstAround, lastAround};
        wantedBox = box;
    }
    QSet<int> ready;
    QSet<int> empty;
    QSet<int> asked;
    QPair<int, int> shown;
    QPair<int, int> around;
    QSize wantedBox;
};

}  // namespace

class TestIconListBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemsTextsAndPictures()
    {
        ImageListObject store;
        store.initialise();
        const int handle = store.handle(store.addPicture(TestPictures::filledPng(10, 10, Qt::red)));
        QVERIFY(handle >= 0);

        IconListBox list;
        makePictureList(list, &store);
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.insertItem(), 1);
        QCOMPARE(list.insertItem(-1, false), 2);
        list.setItemText(2, 1, QStringLiteral("second"));
        // Inserting before item 1 moves the others down.
        QCOMPARE(list.insertItem(1), 1);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.itemText(3, 1), QStringLiteral("second"));
        QCOMPARE(list.itemText(1, 1), QString());

        list.setItemPicture(3, 1, handle);
        QCOMPARE(list.itemPicture(3, 1), handle);
        QCOMPARE(list.itemPicture(1, 1), -1);

        // Out of range: ignored, empty results.
        list.setItemText(0, 1, QStringLiteral("x"));
        list.setItemText(4, 1, QStringLiteral("x"));
        list.setItemPicture(9, 1, handle);
        QCOMPARE(list.itemText(4, 1), QString());
        QCOMPARE(list.itemText(1, 0), QString());
        QCOMPARE(list.itemPicture(0, 1), -1);
        QCOMPARE(list.count(), 3);

        list.clear();
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.itemText(1, 1), QString());
    }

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
        for (int i = 0; i < 7; ++i)
            list.insertItem();
        QCOMPARE(list.columnCount(), columns);

        const QRect inside = list.viewport()->rect();
        for (int item = 1; item <= 7; ++item) {
            const QRect cell = list.itemRect(item);
            QCOMPARE(cell.size(), QSize(itemWidth, itemHeight));
            QVERIFY2(cell.left() >= 0 && cell.right() < inside.width(), qPrintable(QString::number(item)));
            QCOMPARE(list.itemAt(cell.center()), item);
            // Row-major order: the next item is to the right, or starts the next row.
            if (item > 1) {
                const QRect previous = list.itemRect(item - 1);
                if ((item - 1) % columns == 0)
                    QVERIFY(cell.top() > previous.bottom());
                else
                    QVERIFY(cell.left() > previous.right() && cell.top() == previous.top());
            }
        }
        // The grid is centred in the list: the same room on both sides.
        const int leftRoom = list.itemRect(1).left();
        const int rightRoom = inside.width() - 1 - list.itemRect(columns).right();
        QVERIFY2(qAbs(leftRoom - rightRoom) <= 1, qPrintable(QStringLiteral("%1 %2").arg(leftRoom).arg(rightRoom)));
        QCOMPARE(list.itemAt(QPoint(inside.width() / 2, inside.height() - 2)), 0);
    }

    void itemClickedOnlyOnUserClicks()
    {
        IconListBox list;
        makeTextList(list, 56, 4);
        QSignalSpy clicked(&list, &IconListBox::itemClicked);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // Building, changing and clearing the list raise nothing.
        for (const QString &name : {QStringLiteral("猫"), QStringLiteral("狗"), QStringLiteral("熊")}) {
            const int item = list.insertItem();
            list.setItemText(item, 1, name);
        }
        list.setItemPicture(1, 1, 5);
        list.refresh();
        list.clear();
        for (int i = 1; i <= 3; ++i)
            list.setItemText(list.insertItem(), 1, QString::number(i));
        QCOMPARE(clicked.count(), 0);

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(2).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 2);
        QCOMPARE(list.currentItem(), 2);
        // Marking an item as chosen is not a click.
        list.setCurrentItem(1);
        QCOMPARE(list.currentItem(), 1);

        // Not a click on an item: the empty part of the list, another button, or a
        // press on one item released over another.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(28, 400));
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.itemRect(1).center());
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, list.itemRect(1).center());
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, list.itemRect(3).center());
        QCOMPARE(clicked.count(), 0);

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(3).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 3);
    }

    void aClickHandlerMayRebuildTheList()
    {
        IconListBox list;
        makeTextList(list, 56, 4);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (int i = 1; i <= 3; ++i)
            list.setItemText(list.insertItem(), 1, QString::number(i));
        QList<int> seen;
        connect(&list, &IconListBox::itemClicked, &list, [&](int item) {
            seen.append(item);
            list.clear();
            list.setItemText(list.insertItem(), 1, QStringLiteral("new"));
        });
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(3).center());
        QCOMPARE(seen, QList<int>{3});
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.itemText(1, 1), QStringLiteral("new"));
    }

    void wheelScrollsLongLists()
    {
        ImageListObject store;
        store.initialise();
        IconListBox list;
        makePictureList(list, &store);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (int i = 0; i < 40; ++i)
            list.insertItem();
        QScrollBar *bar = list.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const QRect before = list.itemRect(1);

        const QPointF at(95, 250);
        QWheelEvent down(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &down);
        QVERIFY(bar->value() > 0);
        QCOMPARE(list.itemRect(1).top(), before.top() - bar->value());
        // A click after scrolling reaches the item now under the pointer.
        QSignalSpy clicked(&list, &IconListBox::itemClicked);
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
        list.clear();
        QCOMPARE(bar->value(), 0);
    }

    void picturesAreScaledIntoTheCellWithAspectKept()
    {
        ImageListObject store;
        store.initialise();
        // A wide picture: 200 x 100, red.
        const int wide = store.handle(store.addPicture(TestPictures::filledPng(200, 100, Qt::red)));
        IconListBox list;
        makePictureList(list, &store);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.insertItem();
        list.setItemPicture(1, 1, wide);

        const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect cell = list.itemRect(1);
        const qreal ratio = shot.devicePixelRatio();
        const auto pixel = [&](int x, int y) { return shot.pixel(qRound(x * ratio), qRound(y * ratio)); };
        QVERIFY(isReddish(pixel(cell.center().x(), cell.center().y())));
        // Full width of the cell (less its small inset) ...
        QVERIFY(isReddish(pixel(cell.left() + 6, cell.center().y())));
        QVERIFY(isReddish(pixel(cell.right() - 6, cell.center().y())));
        // ... but only half its height: above and below stay clear.
        QVERIFY(!isReddish(pixel(cell.center().x(), cell.top() + 12)));
        QVERIFY(!isReddish(pixel(cell.center().x(), cell.bottom() - 12)));
        QVERIFY(isReddish(pixel(cell.center().x(), cell.center().y() - 15)));
    }

    void damagedPicturesShowAsItemsWithoutAPicture()
    {
        ImageListObject store;
        store.initialise();
        // Whole chunks, garbage pixels: the store accepts it, decoding it fails.
        QByteArray damaged = TestPictures::filledPng(50, 50, Qt::red);
        const qsizetype idat = damaged.indexOf("IDAT");
        for (qsizetype i = idat + 4; i < idat + 14; ++i)
            damaged[i] = char(0xA5);
        const int handle = store.handle(store.addPicture(damaged));
        QVERIFY(handle >= 0);
        const int good = store.handle(store.addPicture(TestPictures::filledPng(50, 50, Qt::red)));

        IconListBox list;
        makePictureList(list, &store);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setItemPicture(list.insertItem(), 1, handle);
        list.setItemPicture(list.insertItem(), 1, good);
        QSignalSpy clicked(&list, &IconListBox::itemClicked);
        const QImage shot = list.viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        QVERIFY(!isReddish(shot.pixel(list.itemRect(1).center() * ratio)));
        QVERIFY(isReddish(shot.pixel(list.itemRect(2).center() * ratio)));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(1).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).toInt(), 1);
    }

    void anItemKeepsItsPictureWhenTheStoreReleasesIt()
    {
        ImageListObject store;
        store.initialise();
        const int handle = store.handle(store.addPicture(TestPictures::filledPng(50, 50, Qt::red)));
        IconListBox list;
        makePictureList(list, &store);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.insertItem();
        list.setItemPicture(1, 1, handle);
        store.release(handle);
        QVERIFY(store.picture(handle).isNull());
        const QImage shot = list.viewport()->grab().toImage();
        const QPoint centre = list.itemRect(1).center() * shot.devicePixelRatio();
        QVERIFY(isReddish(shot.pixel(centre)));
    }

    void aSourceIsAskedOnlyForWhatIsShownAndAScreenAround()
    {
        RecordingSource source;
        IconListBox list;
        makePictureList(list, nullptr);
        list.setPictureSource(&source);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.appendItems(400);
        QCOMPARE(list.count(), 400);
        list.refresh();
        // Two columns; scroll to about the middle.
        list.verticalScrollBar()->setValue(list.itemRect(201).top() + list.verticalScrollBar()->value());
        source.ready = {201, 202};
        source.empty = {203};
        source.asked.clear();
        const QImage shot = list.viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        QCOMPARE(source.shown.first, 201);
        const int onScreen = source.shown.second - source.shown.first + 1;
        QVERIFY(onScreen >= 10 && onScreen <= 14);
        QCOMPARE(source.around.first, 201 - onScreen);
        QCOMPARE(source.around.second, source.shown.second + onScreen);
        QCOMPARE(source.wantedBox, QSize(qRound(79 * ratio), qRound(79 * ratio)));
        // Only the items on screen were painted, hence asked for.
        QVERIFY(std::all_of(source.asked.cbegin(), source.asked.cend(), [&](int item) {
            return item >= source.shown.first && item <= source.shown.second;
        }));
        // Ready shows the picture; pending and empty items show none.
        QVERIFY(isReddish(shot.pixel(list.itemRect(201).center() * ratio)));
        QVERIFY(isReddish(shot.pixel(list.itemRect(202).center() * ratio)));
        QVERIFY(!isReddish(shot.pixel(list.itemRect(203).center() * ratio)));
        QVERIFY(!isReddish(shot.pixel(list.itemRect(204).center() * ratio)));
        // A pending item and an empty one look different (placeholder against empty frame).
        const QImage pending = shot.copy(QRect(list.itemRect(204).topLeft() * ratio, list.itemRect(204).size() * ratio));
        const QImage none = shot.copy(QRect(list.itemRect(203).topLeft() * ratio, list.itemRect(203).size() * ratio));
        QVERIFY(pending != none);
        // Unset, the list shows its items' handles again and asks nothing.
        list.setPictureSource(nullptr);
        source.asked.clear();
        list.viewport()->grab();
        QVERIFY(source.asked.isEmpty());
    }

    void copyingTheSkinGivesTheSameLook()
    {
        IconListBox first;
        IconListBox second;
        Skin warm = Skin::named(QStringLiteral("类别"));
        warm.panel = QColor(0x20, 0x60, 0xA0);
        first.setSkin(warm);
        for (IconListBox *list : {&first, &second}) {
            makeTextList(*list, 56, 4);
            for (const QString &name : {QStringLiteral("猫猫"), QStringLiteral("a very long category name")})
                list->setItemText(list->insertItem(), 1, name);
            list->show();
            QVERIFY(QTest::qWaitForWindowExposed(list));
        }
        QVERIFY(first.grab().toImage() != second.grab().toImage());
        second.setSkin(first.skin());
        QCOMPARE(second.skin().panel, warm.panel);
        QCOMPARE(second.grab().toImage(), first.grab().toImage());
    }
};

QTEST_MAIN(TestIconListBox)
#include "test_icon_list_box.moc"
