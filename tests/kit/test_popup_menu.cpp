// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/popup_menu.h"

#include <QTest>

class TestPopupMenu : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        Fixture()
        {
            PopupMenu::Style style;
            style.onClick = [this](int entry, int, int, int) { chosen << entry; };
            menu.setStyle(style);
            menu.addItem(QStringLiteral("上移一层"));
            menu.addItem(QStringLiteral("下移一层"));
            menu.addItem(QStringLiteral("分割线"), true);
            menu.addItem(QStringLiteral("删除"));
            menu.addItem(QStringLiteral("全部删除"));
            menu.addItem(QStringLiteral("保存并复制"));
        }
        QWidget *open()
        {
            menu.popup(QPoint(100, 100));
            QWidget *window = menu.window();
            if (window && !QTest::qWaitForWindowExposed(window))
                return nullptr;
            return window;
        }
        PopupMenu menu;
        QList<int> chosen;
    };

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
        QCOMPARE(fixture.menu.entryRect(2).bottom() + 1, fixture.menu.entryRect(3).top());
        QVERIFY(window->height() > fixture.menu.entryRect(6).bottom());
        QVERIFY(window->width() >= 150);
    }

    void clickingAnEntryReportsItsNumber_data()
    {
        QTest::addColumn<int>("entry");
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
        const QColor before = window->grab().toImage().pixelColor(inside.x(), fixture.menu.entryRect(4).top() + 3);
        QTest::mouseMove(window, inside);
        const QColor after = window->grab().toImage().pixelColor(inside.x(), fixture.menu.entryRect(4).top() + 3);
        QVERIFY(before != after);
        QCOMPARE(before, QColor(Qt::white));
    }

    void keyboardChoosesAndSkipsTheSeparator()
    {
        Fixture fixture;
        QWidget *window = fixture.open();
        QVERIFY(window);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(fixture.chosen, QList<int>{4});
    }

    void disabledEntryIsFadedAndCannotBeChosen()
    {
        Fixture fixture;
        fixture.menu.addItem(QStringLiteral("撤销"), false, QStringLiteral("Ctrl+Z"));
        fixture.menu.setEntryEnabled(7, false);
        fixture.menu.setEntryEnabled(99, false); // outside the menu: ignored
        QVERIFY(!fixture.menu.entryEnabled(7));
        QVERIFY(fixture.menu.entryEnabled(6));
        QWidget *window = fixture.open();
        QVERIFY(window);
        // Its text is lighter than an enabled entry's.
        const auto darkest = [&](int entry) {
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
        fixture.menu.choose(7);
        QVERIFY(fixture.chosen.isEmpty());
        // The keys skip it: from the last enabled entry, Down wraps to the first.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(fixture.chosen, QList<int>{1});
        fixture.menu.setEntryEnabled(7, true);
        fixture.menu.choose(7);
        QCOMPARE(fixture.chosen, (QList<int>{1, 7}));
    }

    void keysAreShownAtTheRightEnd()
    {
        Fixture plain;
        QWidget *window = plain.open();
        QVERIFY(window);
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
        QCOMPARE(menu.style().entryHeight, 25);
    }
};

QTEST_MAIN(TestPopupMenu)
#include "test_popup_menu.moc"
