// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin.h"
#include "kit/skin_button.h"
#include "kit/skin_combo_box.h"
#include "kit/skin_label.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Each channel may differ by up to 40, so a pixel slightly blended with its surroundings still
// matches: an expected red of 200 accepts 160 to 240. One channel out of range fails the whole
// match, and alpha is ignored.
bool near(const QColor &seen, const QColor &expected)
{
    return qAbs(seen.red() - expected.red()) <= 40 && qAbs(seen.green() - expected.green()) <= 40
        && qAbs(seen.blue() - expected.blue()) <= 40;
}

// The point is in widget coordinates, while a grabbed image is stored in device pixels, hence the
// scaling. At a ratio of 1.5 the point (1, 20) reads pixel (2, 30). The point must lie inside the
// widget.
QColor pixelAt(const QImage &image, QPoint point)
{
    const qreal ratio = image.devicePixelRatio();
    return QColor(image.pixel(qRound(point.x() * ratio), qRound(point.y() * ratio)));
}

}  // namespace

// The kit's controls show the keyboard focus with the skin's mark, and only then.
class TestFocusMark : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlsMarkTheFocusInTheSkinsColours_data()
    {
        // The string selects the branch that builds the control. A name matching no branch there
        // falls through to a plain button, so a new row needs its own branch.
        QTest::addColumn<QString>("control");
        QTest::newRow("button") << QStringLiteral("button");
        QTest::newRow("header button") << QStringLiteral("header button");
        QTest::newRow("combo box") << QStringLiteral("combo box");
        QTest::newRow("link label") << QStringLiteral("link label");
    }

    void controlsMarkTheFocusInTheSkinsColours()
    {
        QFETCH(QString, control);
        // No skin is handed to the controls, so the expected colours hold only while the controls
        // paint with the values of a default Skin.
        const Skin skin;
        QWidget window;
        window.resize(300, 120);
        // The header band's colour behind the controls, as on MainWindow's header.
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, skin.header);
        window.setPalette(palette);
        // A second focusable widget gives the focus somewhere to rest, so the unfocused picture is
        // taken in the same active window as the focused one.
        auto *edit = new QLineEdit(&window);
        edit->setGeometry(10, 10, 100, 24);
        QWidget *widget = nullptr;
        // The pressed colour is expected for every control except the header button, which
        // replaces it below.
        QColor mark = skin.pressed;
        if (control == QStringLiteral("combo box")) {
            auto *combo = new SkinComboBox(&window);
            combo->addItemText(QStringLiteral("no face"));
            widget = combo;
        } else if (control == QStringLiteral("link label")) {
            auto *label = new SkinLabel(&window);
            label->setCaption(QStringLiteral("官网"));
            // A Tab focus policy is also what makes a label a link, as
            // aLabelReadsAsTextOrAsALinkThatEnterAndSpaceOpen checks.
            label->setFocusPolicy(Qt::TabFocus);
            widget = label;
        } else {
            auto *button = new SkinButton(&window);
            button->setFocusPolicy(Qt::TabFocus);
            button->setText(QStringLiteral("确定"));
            if (control == QStringLiteral("header button")) {
                button->setOnHeader(true);
                mark = skin.accentText;
            }
            widget = button;
        }
        widget->setGeometry(10, 50, 120, 40);
        window.show();
        window.activateWindow();
        // Qt gives a widget the keyboard focus only in an active window, so without this wait
        // hasFocus() below could fail for reasons unrelated to the control.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        // This must be grabbed before the focus moves, since it is the baseline for both later
        // comparisons.
        const QImage unfocused = widget->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        const QImage focused = widget->grab().toImage();

        // One pixel in from the left and halfway down, (1, 20) for this 40 pixel height, which
        // meets the mark on the side and stays clear of the corners.
        const QPoint edge(1, widget->height() / 2);
        QVERIFY2(near(pixelAt(focused, edge), mark), qPrintable(pixelAt(focused, edge).name()));
        // Without this check a control that paints its border in the mark's colour all the time
        // would pass.
        QVERIFY2(!near(pixelAt(unfocused, edge), mark), qPrintable(pixelAt(unfocused, edge).name()));
        // The middle of the control is drawn as without the focus.
        const QPoint middle(widget->width() / 2, widget->height() / 2);
        // Compared exactly, not with near(), because the focus must not alter this pixel at all.
        // The names make a failure print readable colours.
        QCOMPARE(pixelAt(focused, middle).name(), pixelAt(unfocused, middle).name());
    }

    void buttonsTakeTheFocusByTabAndClickOnEnterAndSpace_data()
    {
        QTest::addColumn<int>("key");
        // Return and Enter are separate key codes in Qt, the main key and the keypad one, so each
        // needs its own row.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void buttonsTakeTheFocusByTabAndClickOnEnterAndSpace()
    {
        QFETCH(int, key);
        SkinButton button;
        // Buttons of the other windows take no focus unless their window asks.
        QCOMPARE(button.focusPolicy(), Qt::NoFocus);
        button.setFocusPolicy(Qt::TabFocus);
        button.setText(QStringLiteral("设置"));
        button.show();
        button.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&button));
        button.setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(&button, &SkinButton::clicked);
        QTest::keyClick(&button, Qt::Key(key));
        // The click may arrive after keyClick() has returned, so the count is polled instead of
        // read once.
        QTRY_COMPARE(clicked.count(), 1);
        QTest::keyClick(&button, Qt::Key_A);
        // The wait gives a late click time to arrive. Comparing at once could pass before a click
        // wrongly caused by A, or a second one from the first key, was counted.
        QTest::qWait(50);
        QCOMPARE(clicked.count(), 1);
    }

    void aComboIsNamedByItsAccessibleNameAndValuedByItsText()
    {
        SkinComboBox combo;
        combo.addItemText(QStringLiteral("no face"));
        combo.addItemText(QStringLiteral("have face"));
        // Qt owns and caches the interface, so it is not deleted here. The same pointer is used
        // throughout, which shows that name and value are read afresh on each call.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&combo);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        // Unnamed, it is read by its text, as Qt reads a combo.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("no face"));
        combo.setAccessibleName(QStringLiteral("身体样式"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("身体样式"));
        combo.setTextSilently(QStringLiteral("have face"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("have face"));
        QCOMPARE(iface->childCount(), 1);
        // The only child is the popup's item view.
        QCOMPARE(iface->child(0)->object(), combo.view());
        QCOMPARE(iface->indexOfChild(iface->child(0)), 0);
        QVERIFY(iface->state().expandable);
        QVERIFY(iface->actionInterface() != nullptr);
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    }

    void aLabelReadsAsTextOrAsALinkThatEnterAndSpaceOpen()
    {
        SkinLabel label;
        label.setCaption(QStringLiteral("更新啦"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("更新啦"));
        QVERIFY(!iface->state().focusable);

        label.setFocusPolicy(Qt::TabFocus);
        label.setAccessibleName(QStringLiteral("官网"));
        // The role follows the focus policy at the time of the call: the interface fetched while
        // the label was plain text now reports a link.
        QCOMPARE(iface->role(), QAccessible::Link);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("官网"));
        QVERIFY(iface->state().focusable);
        QSignalSpy activated(&label, &SkinLabel::activated);
        QSignalSpy pressed(&label, &SkinLabel::leftPressed);
        // The action runs before the label is shown or focused, so it must not depend on either.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(activated.count(), 1);

        label.show();
        label.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&label));
        label.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&label, Qt::Key_Return);
        QTest::keyClick(&label, Qt::Key_Space);
        QTest::keyClick(&label, Qt::Key_A);
        // One activation from the press action, one from Return and one from Space make 3, and A
        // adds none. The count is read without waiting, so the signal has to be emitted during the
        // key event.
        QCOMPARE(activated.count(), 3);
        // A key is no press of the mouse button.
        QCOMPARE(pressed.count(), 0);
    }

    void aComboLetsCtrlKeysGoToTheWindow()
    {
        // Records the key presses the combo leaves unaccepted, which Qt passes on to the parent
        // widget.
        struct Window : QWidget
        {
            QList<QKeyCombination> keys;
            void keyPressEvent(QKeyEvent *event) override
            {
                // QTest sends a press of Control itself before the V, and that one is dropped so
                // the list holds only the combination.
                if (event->key() != Qt::Key_Control)
                    keys.append(event->keyCombination());
            }
        } window;
        auto *combo = new SkinComboBox(&window);
        combo->addItemText(QStringLiteral("no face"));
        combo->addItemText(QStringLiteral("have face"));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        combo->setFocus(Qt::TabFocusReason);
        // Created after the items are added, so a selection made while filling is not counted.
        QSignalSpy chosen(combo, &SkinComboBox::selectionChanged);
        QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(window.keys, QList<QKeyCombination>{Qt::ControlModifier | Qt::Key_V});
        // The arrows choose, as the user's choice.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->text(), QStringLiteral("have face"));
        // A count of 1 also shows that Ctrl+V chose nothing before the arrow key did.
        QCOMPARE(chosen.count(), 1);
        // The signal carries a number counted from 1, so the second item arrives as 2.
        QCOMPARE(chosen.takeFirst().at(0).toInt(), 2);
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFocusMark)
#include "test_focus_mark.moc"
