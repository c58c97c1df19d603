// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/icon_list_box.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Names its items as the pickers' source does, by a file name; pictures stay pending.
class NamingSource : public IconListBox::PictureSource
{
public:
    // The image is never written, so the list has to describe its items without any picture having
    // arrived.
    State picture(int, const QSize &, bool, QImage *) override { return State::Pending; }
    void wanted(int, int, int, int, const QSize &, bool) override {}
    // Items count from 1 and the string list from 0, so item 1 reads names.at(0). With three
    // names, item 4 gives an empty string, while an item below 1 must not be passed.
    QString name(int item) const override { return item <= names.size() ? names.at(item - 1) : QString(); }
    QStringList names;
};

}  // namespace

// What a screen reader is told about an icon list and its items.
class TestIconListAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aListOfItemsNamedByTextOrBySource_data()
    {
        // The flag chooses where names come from: the source when true, the text of field 1 when
        // false. Both rows then go through the same checks.
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("categories by their text") << false << QStringList{QStringLiteral("猫猫"), QStringLiteral("熊")};
        QTest::newRow("pictures by file name")
            << true << QStringList{QStringLiteral("1.png"), QStringLiteral("笑脸.png"), QStringLiteral("3.png")};
    }

    void aListOfItemsNamedByTextOrBySource()
    {
        QFETCH(bool, pictures);
        QFETCH(QStringList, names);
        IconListBox list;
        NamingSource source;
        // The 190 pixels have room for two picture cells of 85 or three text cells of 56 side by
        // side.
        list.resize(190, 500);
        list.setAccessibleName(QStringLiteral("身体分类"));
        if (pictures) {
            list.setItemWidth(85);
            list.setItemHeight(85);
            list.defineField(1, IconListBox::FieldKind::Picture, 0, 0, 85, 85, 0);
            source.names = names;
            list.setPictureSource(&source);
            // Only a count is passed, so the names can reach the interface through the source
            // alone.
            list.appendItems(static_cast<int>(names.size()));
        } else {
            list.setItemWidth(56);
            list.setItemHeight(25);
            list.defineField(1, IconListBox::FieldKind::Text, 2, 0, 56, 25, 4);
            // insertItem() returns the number of the new item, which setItemText() takes together
            // with the field number 1.
            for (const QString &name : names)
                list.setItemText(list.insertItem(), 1, name);
        }
        list.show();
        // Being exposed is enough here, as the checks need screen positions but no keyboard focus.
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("身体分类"));
        QVERIFY(iface->state().focusable);
        QCOMPARE(iface->childCount(), names.size());
        // Accessible children count from 0 and list items from 1, so child 0 is compared with
        // itemRect(1).
        for (int index = 0; index < names.size(); ++index) {
            QAccessibleInterface *item = iface->child(index);
            QVERIFY(item != nullptr);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name), names.at(index));
            QCOMPARE(item->parent(), iface);
            QCOMPARE(iface->indexOfChild(item), index);
            // The same interface each time it is asked for.
            QCOMPARE(iface->child(index), item);
            // Where the item is on screen, and back.
            const QRect cell = list.itemRect(index + 1);
            // itemRect() is relative to the viewport while accessibility works in screen
            // coordinates. Only the corner is mapped, since the size stays the same.
            QCOMPARE(item->rect(), QRect(list.viewport()->mapToGlobal(cell.topLeft()), cell.size()));
            // The centre is used because a point on a cell's border could be ambiguous between
            // neighbours.
            QCOMPARE(iface->childAt(item->rect().center().x(), item->rect().center().y()), item);
        }
        // One past the end and -1 are the nearest invalid indexes on either side, and both must
        // give null, not a stray interface.
        QCOMPARE(iface->child(static_cast<int>(names.size())), nullptr);
        QCOMPARE(iface->child(-1), nullptr);
    }

    void theCurrentItemIsSelectedAndFocused()
    {
        IconListBox list;
        list.resize(56, 300);
        list.setItemWidth(56);
        list.setItemHeight(25);
        list.defineField(1, IconListBox::FieldKind::Text, 2, 0, 56, 25, 4);
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            list.setItemText(list.insertItem(), 1, name);
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
        // Activating the window may already have given the list the focus, and the first checks
        // need it without.
        list.clearFocus();

        list.setCurrentItem(2);
        QVERIFY(iface->child(1)->state().selected);
        QVERIFY(!iface->child(0)->state().selected);
        // Being selected follows the current item alone, while being focused also needs the list
        // to hold the keyboard focus.
        QVERIFY(!iface->child(1)->state().focused);

        list.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&list, Qt::Key_Down);
        // Down moves from item 2 to item 3, which is child 2 in the checks below.
        QCOMPARE(list.currentItem(), 3);
        QVERIFY(iface->child(2)->state().focused);
        QVERIFY(!iface->child(1)->state().focused);
        // Comparing pointers works because the list hands out one interface per item, so
        // focusChild() must return that same object and not a fresh one.
        QCOMPARE(iface->focusChild(), iface->child(2));
        list.clearFocus();
        QCOMPARE(iface->focusChild(), nullptr);
        QVERIFY(!iface->child(2)->state().focused);
    }

    void pressingAnItemPicksItAsAClickDoes()
    {
        IconListBox list;
        list.resize(56, 300);
        list.setItemWidth(56);
        list.setItemHeight(25);
        list.defineField(1, IconListBox::FieldKind::Text, 2, 0, 56, 25, 4);
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")})
            list.setItemText(list.insertItem(), 1, name);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy clicked(&list, &IconListBox::itemClicked);
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(&list)->child(1);
        QAccessibleActionInterface *actions = item->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Child 1 is item 2, so the press has to both emit itemClicked with 2 and make item 2
        // current. The count is read at once, so the signal must not be queued.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 2);
        QCOMPARE(list.currentItem(), 2);
    }

    void itemsGoneWithTheListsContentAreInvalid()
    {
        IconListBox list;
        list.resize(56, 300);
        list.setItemWidth(56);
        list.setItemHeight(25);
        list.defineField(1, IconListBox::FieldKind::Text, 2, 0, 56, 25, 4);
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            list.setItemText(list.insertItem(), 1, name);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
        QAccessibleInterface *third = iface->child(2);
        // The id is kept to look the interface up after the list has been emptied and refilled.
        const QAccessible::Id thirdId = QAccessible::uniqueId(third);
        QVERIFY(third->isValid());

        list.clear();
        // One item remains after this, so number 3, which the kept interface stands for, no longer
        // exists.
        list.setItemText(list.insertItem(), 1, QStringLiteral("new"));
        list.refresh();
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("new"));
        // The pointer is still used after its item has gone, as an assistive tool may do, so the
        // object must outlive the item and report itself invalid.
        QVERIFY(!third->isValid());
        QVERIFY(third->state().invalid);
        QCOMPARE(third->text(QAccessible::Name), QString());
        // A press on a gone item does nothing.
        QSignalSpy clicked(&list, &IconListBox::itemClicked);
        // The action interface must still be non-null for a gone item, as it is used here without
        // a check.
        third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 0);
        // Refilled, the same number names the new item again.
        list.setItemText(list.insertItem(), 1, QStringLiteral("2"));
        list.setItemText(list.insertItem(), 1, QStringLiteral("3"));
        // The interface belongs to a number, not to the content. With "new", "2" and "3" in the
        // list, number 3 exists again, so the old id finds the same object, which is valid and
        // reads the new text.
        QCOMPARE(QAccessible::accessibleInterface(thirdId), third);
        QVERIFY(third->isValid());
        QCOMPARE(third->text(QAccessible::Name), QStringLiteral("3"));
    }
};

// Supplies main() with a widget application, and the moc include after it is needed because the
// Q_OBJECT class lives in this source file.
QTEST_MAIN(TestIconListAccessible)
#include "test_icon_list_accessible.moc"
