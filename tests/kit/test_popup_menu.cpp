// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/popup_menu.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

// Drives real pop-up windows with synthetic mouse and key events and reads the result from three
// places: the entry numbers the callback collects, whether window() is null, and the pixels of a
// grabbed window. Entries are numbered from 1, and separators count.
class TestPopupMenu : public QObject
{
    Q_OBJECT

private:
    // A menu of six entries, of which number 3 is the separator. The callback holds a pointer to
    // this object, so a fixture has to stay where it was built and must not be copied.
    struct Fixture
    {
        Fixture()
        {
            PopupMenu::Style style;
            // Of the four arguments just the entry number is kept, so a test can compare the whole
            // history of choices, including an unwanted second one.
            style.onClick = [this](int entry, int, int, int) { chosen << entry; };
            menu.setStyle(style);
            menu.addItem(QStringLiteral("上移一层"));
            menu.addItem(QStringLiteral("下移一层"));
            // The second argument makes this a separator. It takes number 3, which is why the next
            // entry is 4.
            menu.addItem(QStringLiteral("分割线"), true);
            menu.addItem(QStringLiteral("删除"));
            menu.addItem(QStringLiteral("全部删除"));
            menu.addItem(QStringLiteral("保存并复制"));
        }
        QWidget *open()
        {
            // The position is in screen coordinates. The result is null when no window came up or
            // it was not exposed in time, so callers check it before sending events.
            menu.popup(QPoint(100, 100));
            QWidget *window = menu.window();
            if (window && !QTest::qWaitForWindowExposed(window))
                return nullptr;
            return window;
        }
        PopupMenu menu;
        QList<int> chosen;
    };

    // The fixture's six entries, 撤销 (7) and 动作 (8) opening a submenu of
    // 不动, 抖动, a separator and 快 with a callback of its own.
    struct SubmenuFixture : Fixture
    {
        // The base constructor has already added entries 1 to 6, so the two added here become 7
        // and 8. The submenu numbers its own entries from 1 again.
        SubmenuFixture()
        {
            menu.addItem(QStringLiteral("撤销"));
            submenu = &menu.addSubmenu(QStringLiteral("动作"));
            // Starting from the submenu's present style changes the callback alone and keeps the
            // rest, such as the entry height that a test compares with the menu's.
            PopupMenu::Style style = submenu->style();
            style.onClick = [this](int entry, int, int, int) { subChosen << entry; };
            submenu->setStyle(style);
            submenu->addItem(QStringLiteral("不动"));
            submenu->addItem(QStringLiteral("抖动"));
            submenu->addItem(QStringLiteral("分割线"), true);
            submenu->addItem(QStringLiteral("快"));
        }
        // Opens the submenu with the pointer over its entry.
        QWidget *openSubmenu(QWidget *window)
        {
            QTest::mouseMove(window, menu.entryRect(8).center());
            // Read directly after the move, with no waiting in between: the submenu has to be open
            // by the time mouseMove() returns. Null means it did not open.
            QWidget *shown = submenu->window();
            if (shown && !QTest::qWaitForWindowExposed(shown))
                return nullptr;
            return shown;
        }
        PopupMenu *submenu = nullptr;
        QList<int> subChosen;
    };

    // The darkest lightness in a part of a menu's window.
    static int darkest(QWidget *window, const QRect &part)
    {
        // The corners of part serve directly as image pixels, which fits a device pixel ratio of
        // 1.
        const QImage image = window->grab().toImage();
        // Starts at white, so 255 comes back when the part holds nothing but white. A single dark
        // pixel is enough to lower the result.
        int lightness = 255;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                lightness = qMin(lightness, image.pixelColor(x, y).lightness());
        return lightness;
    }

private Q_SLOTS:
    void entriesAreLaidOutAtTheEntryHeight()
    {
        Fixture fixture;
        QWidget *window = fixture.open();
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("LayerMenu"));
        for (int entry : {1, 2, 4, 5, 6})
            QCOMPARE(fixture.menu.entryRect(entry).height(), 25);
        QVERIFY(fixture.menu.entryRect(3).height() < 25);
        // QRect::bottom() is top + height - 1, the last row inside the rectangle. Adding 1 gives
        // the first row below it, so this demands that neighbours touch without gap or overlap.
        QCOMPARE(fixture.menu.entryRect(2).bottom() + 1, fixture.menu.entryRect(3).top());
        QVERIFY(window->height() > fixture.menu.entryRect(6).bottom());
        QVERIFY(window->width() >= 150);
    }

    void clickingAnEntryReportsItsNumber_data()
    {
        QTest::addColumn<int>("entry");
        // The separator, 3, is in the range on purpose of the loop: a click on it reports its
        // number and closes the menu like any other entry here, although the arrow keys pass over
        // it.
        for (int entry = 1; entry <= 6; ++entry)
            QTest::addRow("entry %d", entry) << entry;
    }

    void clickingAnEntryReportsItsNumber()
    {
        QFETCH(int, entry);
        Fixture fixture;
        QWidget *window = fixture.open();
        QVERIFY(window);
        QTest::mouseClick(window, Qt::LeftButton, {}, fixture.menu.entryRect(entry).center());
        QCOMPARE(fixture.chosen, QList<int>{entry});
        QVERIFY(!fixture.menu.window());
    }

    void hoverHighlightsTheEntryUnderThePointer()
    {
        Fixture fixture;
        QWidget *window = fixture.open();
        QVERIFY(window);
        const QPoint inside = fixture.menu.entryRect(4).center();
        // The sample lies three pixels below the top of the row. The last check wants it plain
        // white before the hover, which proves that it hits background and not the ink of the
        // text.
        const QColor before = window->grab().toImage().pixelColor(inside.x(), fixture.menu.entryRect(4).top() + 3);
        QTest::mouseMove(window, inside);
        // A grab is a still picture, so the highlight can be seen only in a new one taken after
        // the move.
        const QColor after = window->grab().toImage().pixelColor(inside.x(), fixture.menu.entryRect(4).top() + 3);
        QVERIFY(before != after);
        QCOMPARE(before, QColor(Qt::white));
    }

    void keyboardChoosesAndSkipsTheSeparator()
    {
        Fixture fixture;
        QWidget *window = fixture.open();
        QVERIFY(window);
        // With nothing marked, the first Down marks 1, the second 2, and the third passes the
        // separator and marks 4.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(fixture.chosen, QList<int>{4});
    }

    void disabledEntryIsFadedAndCannotBeChosen()
    {
        Fixture fixture;
        // Added before the menu opens, it becomes entry 7. The second argument says it is no
        // separator, the third is the key text.
        fixture.menu.addItem(QStringLiteral("撤销"), false, QStringLiteral("Ctrl+Z"));
        fixture.menu.setEntryEnabled(7, false);
        fixture.menu.setEntryEnabled(99, false); // outside the menu: ignored
        QVERIFY(!fixture.menu.entryEnabled(7));
        QVERIFY(fixture.menu.entryEnabled(6));
        QWidget *window = fixture.open();
        QVERIFY(window);
        // Its text is lighter than an enabled entry's.
        const auto darkest = [&](int entry) {
            // This local darkest hides the class's function of the same name. It scans just the
            // first 60 pixels of a row, which keeps the key text at the right end of entry 7 out
            // of the comparison.
            const QImage image = window->grab().toImage();
            const QRect row = fixture.menu.entryRect(entry);
            int lightness = 255;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x < row.left() + 60; ++x)
                    lightness = qMin(lightness, image.pixelColor(x, y).lightness());
            return lightness;
        };
        QVERIFY(darkest(7) > darkest(6) + 60);
        QTest::mouseClick(window, Qt::LeftButton, {}, fixture.menu.entryRect(7).center());
        QVERIFY(fixture.chosen.isEmpty());
        QVERIFY(fixture.menu.window()); // stays open
        // Calling choose() directly goes round the mouse handling, so the disabled state has to be
        // respected there as well and not just in the click.
        fixture.menu.choose(7);
        QVERIFY(fixture.chosen.isEmpty());
        // The keys skip it: from the last enabled entry, Down wraps to the first.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        // The five presses before this one mark 1, 2, 4, 5 and 6. This one passes the disabled 7,
        // wraps round and marks 1.
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(fixture.chosen, QList<int>{1});
        fixture.menu.setEntryEnabled(7, true);
        fixture.menu.choose(7);
        // The list still holds the 1 chosen by Enter, so the comparison shows that enabling the
        // entry added exactly one more choice.
        QCOMPARE(fixture.chosen, (QList<int>{1, 7}));
    }

    void keysAreShownAtTheRightEnd()
    {
        Fixture plain;
        QWidget *window = plain.open();
        QVERIFY(window);
        // The width of the six-entry menu is the yardstick for the wider one below. It is read
        // before hiding, and the menu is hidden so that it is not in the way as a second pop-up.
        const int width = window->width();
        window->hide();
        Fixture fixture;
        fixture.menu.addItem(QStringLiteral("复制一份"), false, QStringLiteral("Ctrl+Shift+Alt+D"));
        QCOMPARE(fixture.menu.entries().last().keys, QStringLiteral("Ctrl+Shift+Alt+D"));
        window = fixture.open();
        QVERIFY(window);
        QVERIFY(window->width() > width); // the menu widens to fit text and keys
        // The keys are drawn in the quieter second colour near the right end.
        const QImage image = window->grab().toImage();
        const QRect row = fixture.menu.entryRect(7);
        const QColor second = fixture.menu.style().secondColour;
        // Looks at the last 40 pixel columns of the row, where the key text ends. The two limits
        // below then frame the result: dark enough to be ink, but not as dark as the main text
        // colour may be.
        int darkest = 255;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.right() - 40; x < row.right(); ++x)
                darkest = qMin(darkest, image.pixelColor(x, y).lightness());
        QVERIFY(darkest < 200);                        // ink is there
        QVERIFY(darkest >= second.lightness() - 12);   // and no darker than the second colour
    }

    void escapeClosesWithoutAChoice()
    {
        Fixture fixture;
        QWidget *window = fixture.open();
        QVERIFY(window);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!fixture.menu.window());
        QVERIFY(fixture.chosen.isEmpty());
    }

    void chooseWithoutCallbackDoesNothing()
    {
        PopupMenu menu;
        menu.addItem(QStringLiteral("删除"));
        menu.choose(1); // no callback set: must not crash
        // Read from a menu whose style was never set, so 25 is the default. The other tests count
        // on it when they expect rows of 25 pixels.
        QCOMPARE(menu.style().entryHeight, 25);
    }

    void submenuOpensBesideItsEntryAndTakesTheChoice()
    {
        SubmenuFixture fixture;
        QCOMPARE(fixture.menu.submenu(8), fixture.submenu);
        // Null is the answer both for a plain entry and for a number outside the menu, so callers
        // need no range check first.
        QCOMPARE(fixture.menu.submenu(7), nullptr);
        QCOMPARE(fixture.menu.submenu(99), nullptr);
        QCOMPARE(fixture.submenu->style().entryHeight, fixture.menu.style().entryHeight);
        QWidget *window = fixture.open();
        QVERIFY(window);
        QVERIFY(!fixture.submenu->window());
        // A click on the entry opens the submenu and chooses nothing.
        QTest::mouseClick(window, Qt::LeftButton, {}, fixture.menu.entryRect(8).center());
        QWidget *sub = fixture.submenu->window();
        QVERIFY(sub);
        QVERIFY(QTest::qWaitForWindowExposed(sub));
        QVERIFY(fixture.chosen.isEmpty());
        QVERIFY(fixture.menu.window());
        // Beside the entry: its left edge on the menu's right edge, its first
        // entry level with the menu's entry.
        const QRect menuFrame = window->geometry();
        const QRect subFrame = sub->geometry();
        // Allows four pixels either way, since right() is the last column inside the frame and
        // borders may overlap a little.
        QVERIFY2(qAbs(subFrame.left() - menuFrame.right()) <= 4, qPrintable(QStringLiteral("%1 vs %2")
                                                                               .arg(subFrame.left())
                                                                               .arg(menuFrame.right())));
        // Each row is given in the coordinates of its own window, so both are mapped to the screen
        // before they are compared.
        QCOMPARE(sub->mapToGlobal(fixture.submenu->entryRect(1).topLeft()).y(),
                 window->mapToGlobal(fixture.menu.entryRect(8).topLeft()).y());
        QCOMPARE(fixture.submenu->entryRect(1).height(), 25);
        // The entry shows an arrow at its right end.
        const QRect row = fixture.menu.entryRect(8);
        // Looks at a strip of 20 pixels at the end of the row; a lightness below 200 means that
        // something is drawn on it.
        QVERIFY(darkest(window, QRect(row.right() - 20, row.top(), 20, row.height())) < 200);
        // Entry 4 of the submenu is the one after its separator. The number goes to the submenu's
        // own callback and the menu's stays silent, yet both windows close.
        QTest::mouseClick(sub, Qt::LeftButton, {}, fixture.submenu->entryRect(4).center());
        QCOMPARE(fixture.subChosen, QList<int>{4});
        QVERIFY(fixture.chosen.isEmpty());
        QVERIFY(!fixture.submenu->window());
        QVERIFY(!fixture.menu.window());
    }

    void pointerBackOnTheMenuClosesTheSubmenu()
    {
        SubmenuFixture fixture;
        QWidget *window = fixture.open();
        QVERIFY(window);
        QWidget *sub = fixture.openSubmenu(window);
        QVERIFY(sub);
        // While the submenu is open it has the mouse; over the menu's other
        // entries the menu follows the pointer again.
        const auto onMenu = [&](int entry) {
            // Goes through screen coordinates from the menu to the submenu. The event is sent to
            // the submenu with a position that belongs to the menu, and it has to be passed on
            // from there.
            return sub->mapFromGlobal(window->mapToGlobal(fixture.menu.entryRect(entry).center()));
        };
        // Being on the entry that owns the submenu keeps it open; moving to entry 7 closes it and
        // leaves the menu standing.
        QTest::mouseMove(sub, onMenu(8));
        QVERIFY(fixture.submenu->window());
        QTest::mouseMove(sub, onMenu(7));
        QVERIFY(!fixture.submenu->window());
        QVERIFY(fixture.menu.window());
        // The pointer is fetched again because the submenu was closed. onMenu captures sub by
        // reference, so it converts to the new window from here on.
        sub = fixture.openSubmenu(window);
        QVERIFY(sub);
        // A click on another entry of the menu chooses it.
        QTest::mouseClick(sub, Qt::LeftButton, {}, onMenu(4));
        QCOMPARE(fixture.chosen, QList<int>{4});
        QVERIFY(fixture.subChosen.isEmpty());
        QVERIFY(!fixture.menu.window());
        QVERIFY(!fixture.submenu->window());
    }

    void clickOutsideBothClosesTheWholeChain()
    {
        SubmenuFixture fixture;
        QWidget *window = fixture.open();
        QVERIFY(window);
        QTest::mouseClick(window, Qt::LeftButton, {}, fixture.menu.entryRect(8).center());
        QWidget *sub = fixture.submenu->window();
        QVERIFY(sub);
        QVERIFY(QTest::qWaitForWindowExposed(sub));
        // A point 40 pixels left of the menu and 60 below its bottom edge, expressed in the
        // submenu's coordinates. It misses the menu by construction; the next line makes sure it
        // misses the submenu.
        const QPoint away = sub->mapFromGlobal(window->geometry().bottomLeft() + QPoint(-40, 60));
        QVERIFY(!sub->rect().contains(away));
        QTest::mouseClick(sub, Qt::LeftButton, {}, away);
        QVERIFY(!fixture.submenu->window());
        QVERIFY(!fixture.menu.window());
        QVERIFY(fixture.chosen.isEmpty());
        QVERIFY(fixture.subChosen.isEmpty());
    }

    // Each row gives the keys in order, the numbers expected from the menu and from the submenu,
    // and whether either window is still open at the end.
    void keyboardReachesTheSubmenu_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QList<int>>("subChosen");
        QTest::addColumn<bool>("menuOpen");
        QTest::addColumn<bool>("submenuOpen");
        // Up from nothing marks the last entry, 动作.
        QTest::newRow("Right opens at the first entry, Enter chooses")
            << QList<int>{Qt::Key_Up, Qt::Key_Right, Qt::Key_Return} << QList<int>{} << QList<int>{1} << false
            << false;
        // Opening with Enter marks submenu entry 1. The first Down marks 2, the second passes the
        // separator 3 and marks 4, which the last Enter chooses.
        QTest::newRow("Enter opens, Down skips the separator")
            << QList<int>{Qt::Key_Up, Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << QList<int>{}
            << QList<int>{4} << false << false;
        // Left closes the submenu with entry 8 still marked in the menu, so Up goes to 7 and Enter
        // reports 7 through the menu's callback.
        QTest::newRow("Left goes back to the entry and the menu goes on")
            << QList<int>{Qt::Key_Up, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Return} << QList<int>{7}
            << QList<int>{} << false << false;
        QTest::newRow("Escape closes the submenu alone")
            << QList<int>{Qt::Key_Up, Qt::Key_Right, Qt::Key_Escape} << QList<int>{} << QList<int>{} << true << false;
        QTest::newRow("Right on a plain entry does nothing")
            << QList<int>{Qt::Key_Down, Qt::Key_Right} << QList<int>{} << QList<int>{} << true << false;
        QTest::newRow("Left in the menu itself does nothing")
            << QList<int>{Qt::Key_Left} << QList<int>{} << QList<int>{} << true << false;
    }

    void keyboardReachesTheSubmenu()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, chosen);
        QFETCH(QList<int>, subChosen);
        QFETCH(bool, menuOpen);
        QFETCH(bool, submenuOpen);
        SubmenuFixture fixture;
        QVERIFY(fixture.open());
        // The target is looked up afresh for every key, because a key may open or close the
        // submenu and so change which pop-up is on top. A null one means the menu closed before
        // the sequence was through.
        for (const int key : std::as_const(keys)) {
            // Keys go to the pop-up on top, as the platform sends them.
            QWidget *top = QApplication::activePopupWidget();
            QVERIFY(top);
            QTest::keyClick(top, Qt::Key(key));
        }
        QCOMPARE(fixture.chosen, chosen);
        QCOMPARE(fixture.subChosen, subChosen);
        QCOMPARE(fixture.menu.window() != nullptr, menuOpen);
        QCOMPARE(fixture.submenu->window() != nullptr, submenuOpen);
        // Some rows end with the menu still open, so it is closed here before the fixture goes.
        fixture.menu.close();
    }

    void submenuStaysOnTheScreen_data()
    {
        QTest::addColumn<bool>("atRight");
        QTest::addColumn<bool>("atBottom");
        QTest::newRow("room everywhere") << false << false;
        QTest::newRow("right edge") << true << false;
        QTest::newRow("bottom edge") << false << true;
        QTest::newRow("corner") << true << true;
    }

    void submenuStaysOnTheScreen()
    {
        QFETCH(bool, atRight);
        QFETCH(bool, atBottom);
        SubmenuFixture fixture;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // At the right, the menu starts 200 pixels from the edge and is at least 150 wide, which
        // leaves about 50 beside it: too few for a submenu as wide. At the bottom, five pixels are
        // not enough for one row of 25.
        const QPoint at(atRight ? area.right() - 200 : area.left() + 20, atBottom ? area.bottom() - 5 : area.top() + 20);
        fixture.menu.popup(at);
        QWidget *window = fixture.menu.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QWidget *sub = fixture.openSubmenu(window);
        QVERIFY(sub);
        const QRect frame = sub->geometry();
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())));
        // Beside the menu, never over it.
        const QRect menuFrame = window->geometry();
        QVERIFY(frame.left() >= menuFrame.right() - 4 || frame.right() <= menuFrame.left() + 4);
        // Fixes the side as well: the submenu goes to the left just in the rows at the right edge,
        // and to the right in the others. The four pixels are the same tolerance as above.
        QCOMPARE(frame.right() <= menuFrame.left() + 4, atRight);
        fixture.menu.close();
        // Closing the menu has to take the open submenu along.
        QVERIFY(!fixture.submenu->window());
    }

    void checkedEntriesShowATick()
    {
        SubmenuFixture fixture;
        fixture.submenu->setEntryChecked(2, true);
        fixture.submenu->setEntryChecked(4, false);
        fixture.submenu->setEntryChecked(0, true);  // outside: ignored
        fixture.submenu->setEntryChecked(99, true);
        QVERIFY(fixture.submenu->entryChecked(2));
        QVERIFY(!fixture.submenu->entryChecked(1));
        QVERIFY(!fixture.submenu->entryChecked(4));
        QVERIFY(!fixture.submenu->entryChecked(99));
        QWidget *window = fixture.open();
        QVERIFY(window);
        QWidget *sub = fixture.openSubmenu(window);
        QVERIFY(sub);
        // The tick lies in the gutter before the text: ink there in the
        // checked row, none in the others.
        const auto gutter = [&](int entry) {
            // The strip starts 10 pixels into the row and is 16 wide. Three pixels are cut off
            // above and below, so a row of 25 leaves 19 and the row's edges stay out of it.
            const QRect row = fixture.submenu->entryRect(entry);
            return QRect(row.left() + 10, row.top() + 3, 16, row.height() - 6);
        };
        QVERIFY(darkest(sub, gutter(2)) < 128);
        // Exactly 255 also requires that entry 1 is not highlighted. That holds because the
        // submenu was opened with the pointer; opening it with a key would mark its first entry.
        QCOMPARE(darkest(sub, gutter(1)), 255);
        QCOMPARE(darkest(sub, gutter(4)), 255);
        // Moving the check moves the tick.
        fixture.submenu->setEntryChecked(2, false);
        // Changed while the submenu is open. The next grab paints the window again, so the new
        // state has to show without reopening.
        fixture.submenu->setEntryChecked(4, true);
        QCOMPARE(darkest(sub, gutter(2)), 255);
        QVERIFY(darkest(sub, gutter(4)) < 128);
        // A menu without checks keeps its text where it was.
        const QRect row = fixture.menu.entryRect(1);
        // The menu has no checked entry, so its text begins within 12 to 18 pixels of the left
        // edge. Ink there shows that no room was set aside for ticks.
        QVERIFY(darkest(window, QRect(row.left() + 12, row.top() + 3, 6, row.height() - 6)) < 160);
        fixture.menu.close();
    }
};

QTEST_MAIN(TestPopupMenu)
#include "test_popup_menu.moc"
