// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/window_tab_cycle.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Three windows as the program has them: a main window with controls, a tool
// window that takes the focus itself (the canvas), and a tool window of controls.
struct Ring
{
    // Builds the windows without showing them; tests that need real focus call show() afterwards.
    // Object names are set throughout because the expected orders are compared as lists of names.
    Ring()
    {
        main = std::make_unique<QWidget>();
        main->setObjectName(QStringLiteral("main"));
        main->setGeometry(20, 20, 300, 200);
        a = new QLineEdit(main.get());
        a->setObjectName(QStringLiteral("a"));
        a->setGeometry(10, 10, 100, 24);
        b = new QPushButton(QStringLiteral("b"), main.get());
        b->setObjectName(QStringLiteral("b"));
        b->setGeometry(10, 40, 100, 24);
        auto *unreachable = new QPushButton(QStringLiteral("mouse only"), main.get());
        unreachable->setObjectName(QStringLiteral("mouse only"));
        unreachable->setFocusPolicy(Qt::ClickFocus);
        unreachable->setGeometry(10, 70, 100, 24);
        auto *disabled = new QLineEdit(main.get());
        disabled->setObjectName(QStringLiteral("disabled"));
        disabled->setEnabled(false);
        disabled->setGeometry(10, 100, 100, 24);
        c = new QLineEdit(main.get());
        c->setObjectName(QStringLiteral("c"));
        c->setGeometry(10, 130, 100, 24);
        // Tab order differs from creation order: a, c, b.
        QWidget::setTabOrder(a, c);
        // Each call puts its second widget directly after its first. The calls are chained through
        // c, so their order matters for getting a, c, b.
        QWidget::setTabOrder(c, b);

        // The Tool flag makes this a window of its own although it has a parent. It still belongs
        // to main, which deletes it, and shares main's focus chain.
        canvas = new QWidget(main.get(), Qt::Tool | Qt::FramelessWindowHint);
        canvas->setObjectName(QStringLiteral("canvas"));
        // Lets the window itself take the focus by Tab, as it has no child that could.
        canvas->setFocusPolicy(Qt::StrongFocus);
        canvas->setGeometry(340, 20, 100, 100);

        caption = new QWidget(main.get(), Qt::Tool | Qt::FramelessWindowHint);
        caption->setObjectName(QStringLiteral("caption"));
        caption->setGeometry(340, 140, 200, 80);
        d = new QLineEdit(caption);
        d->setObjectName(QStringLiteral("d"));
        d->setGeometry(5, 5, 100, 24);
        e = new QPushButton(QStringLiteral("e"), caption);
        e->setObjectName(QStringLiteral("e"));
        e->setGeometry(5, 40, 100, 24);

        // The order of this list is the order of the ring. Together with the tab order inside the
        // windows it gives a, c, b, canvas, d, e and then a again.
        cycle.setWindows({main.get(), canvas, caption});
    }

    bool show()
    {
        main->show();
        canvas->show();
        caption->show();
        main->activateWindow();
        // Waits for main alone, the last one asked to become active. Keyboard focus can be relied
        // on once its window is active.
        return QTest::qWaitForWindowActive(main.get());
    }

    // Owns everything through parent links; the plain pointers below own nothing. The cycle is
    // declared last and so is destroyed first, while the windows still exist.
    std::unique_ptr<QWidget> main;
    QLineEdit *a = nullptr;
    QPushButton *b = nullptr;
    QLineEdit *c = nullptr;
    QWidget *canvas = nullptr;
    QWidget *caption = nullptr;
    QLineEdit *d = nullptr;
    QPushButton *e = nullptr;
    WindowTabCycle cycle;
};

// A control that records why it got the focus.
class ReasonRecorder : public QWidget
{
public:
    explicit ReasonRecorder(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<Qt::FocusReason> reasons;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // Noted for every focus-in, including those that come from a window being activated, so a
        // test clears the list before the step it wants to observe.
        reasons.append(event->reason());
        QWidget::focusInEvent(event);
    }
};

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("(none)");
}

}  // namespace

class TestWindowTabCycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabStopsFollowTheTabOrder()
    {
        Ring ring;
        const auto names = [](const QList<QWidget *> &widgets) {
            QStringList result;
            for (const QWidget *widget : widgets)
                result.append(widget->objectName());
            return result;
        };
        // Disabled controls and those taking the focus only by a click are left out.
        QCOMPARE(names(WindowTabCycle::tabStops(ring.main.get())),
                 (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
        // A window with no control of its own is its own stop.
        QCOMPARE(names(WindowTabCycle::tabStops(ring.canvas)), QStringList{QStringLiteral("canvas")});
        // Owned windows share their owner's focus chain; each keeps to its own controls.
        QCOMPARE(names(WindowTabCycle::tabStops(ring.caption)),
                 (QStringList{QStringLiteral("d"), QStringLiteral("e")}));
        // No window was shown in this test, so visibility on the screen cannot be what counts. The
        // explicit hide() is what takes e out.
        ring.e->hide();
        QCOMPARE(names(WindowTabCycle::tabStops(ring.caption)), QStringList{QStringLiteral("d")});
    }

    void tabGoesRoundTheWindows_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QStringList>("visits");
        // Starts from a. Seven steps round six stops go past the start, so the wrap from e back to
        // a is covered as well.
        QTest::newRow("Tab") << QKeyCombination(Qt::Key_Tab)
                             << QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("canvas"),
                                            QStringLiteral("d"),  QStringLiteral("e"), QStringLiteral("a"),
                                            QStringLiteral("c")};
        const QStringList backwards{QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("canvas"),
                                    QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                                    QStringLiteral("e")};
        QTest::newRow("Shift+Tab") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Tab) << backwards;
        // Shift+Tab may arrive as Key_Backtab with Shift held or as Key_Tab with Shift, so both
        // forms must walk the same way.
        QTest::newRow("Backtab") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab) << backwards;
    }

    void tabGoesRoundTheWindows()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(QStringList, visits);
        Ring ring;
        QVERIFY(ring.show());
        ring.a->setFocus(Qt::OtherFocusReason);
        // Focus and activation may arrive with a delay from the window system, so the tests poll
        // for them instead of comparing once.
        QTRY_COMPARE(focusName(), QStringLiteral("a"));
        for (const QString &expected : visits) {
            // The key has to go to the control that has the focus now, which changes with each
            // step.
            QWidget *from = QApplication::focusWidget();
            QTest::keyClick(from, key.key(), key.keyboardModifiers());
            QTRY_COMPARE(focusName(), expected);
            // The window of the control with the focus is the active one.
            QTRY_VERIFY(QApplication::focusWidget()->window()->isActiveWindow());
        }
    }

    void hiddenWindowsArePassedOver()
    {
        Ring ring;
        QVERIFY(ring.show());
        ring.canvas->hide();
        ring.b->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("b"));
        // b is the last stop of main, so the next would be the canvas. With that hidden, the step
        // lands on d, and the way back from d skips it too.
        QTest::keyClick(ring.b, Qt::Key_Tab);
        QTRY_COMPARE(focusName(), QStringLiteral("d"));
        QTest::keyClick(ring.d, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("b"));
    }

    void aWindowWithNoFocusStartsAtItsFirstControl()
    {
        Ring ring;
        QVERIFY(ring.show());
        // Keys go to the window itself while none of its controls has the focus.
        QCOMPARE(ring.cycle.step(ring.main.get(), true), ring.a);
        // Backwards from the window itself gives its last stop in tab order: b, not c, which was
        // created last.
        QCOMPARE(ring.cycle.step(ring.main.get(), false), ring.b);
    }

    void keysOutsideTheRingAreLeftAlone()
    {
        Ring ring;
        QWidget outsider;
        auto *first = new QLineEdit(&outsider);
        first->setObjectName(QStringLiteral("first"));
        auto *second = new QLineEdit(&outsider);
        second->setObjectName(QStringLiteral("second"));
        second->move(0, 40);
        outsider.show();
        outsider.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&outsider));
        first->setFocus();
        // Null tells that the widget is in none of the ring's windows, and the key is then left to
        // Qt.
        QCOMPARE(ring.cycle.step(first, true), nullptr);
        // Qt's own Tab handling moves inside the outsider.
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_COMPARE(focusName(), QStringLiteral("second"));

        // Ctrl+Tab is no focus move.
        QVERIFY(ring.show());
        ring.b->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("b"));
        QTest::keyClick(ring.b, Qt::Key_Tab, Qt::ControlModifier);
        // Compared at once and not polled, since the focus is expected to stay where it is.
        QCOMPARE(focusName(), QStringLiteral("b"));
    }

    void aControlInAnotherWindowLearnsItWasReachedByTab_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }

    void aControlInAnotherWindowLearnsItWasReachedByTab()
    {
        QFETCH(bool, forward);
        Ring ring;
        auto *other = new QWidget(ring.main.get(), Qt::Tool | Qt::FramelessWindowHint);
        other->setGeometry(340, 240, 100, 50);
        auto *recorder = new ReasonRecorder(other);
        recorder->setGeometry(5, 5, 50, 20);
        // Replaces the three windows with two. The recorder is the single stop of the second, so
        // it follows b going forward and, through the wrap, precedes a going backward.
        ring.cycle.setWindows({ring.main.get(), other});
        other->show();
        QVERIFY(ring.show());
        QWidget *from = forward ? static_cast<QWidget *>(ring.b) : ring.a;
        from->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), from);
        QTRY_VERIFY(!recorder->hasFocus());
        // Showing the windows may already have given the recorder the focus. The line above waits
        // until it has lost it, and clearing leaves just what the key causes.
        recorder->reasons.clear();
        QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), recorder);
        // The list must hold exactly one entry: a second focus-in, or one with the reason for
        // activating a window, would fail here.
        QCOMPARE(recorder->reasons, QList<Qt::FocusReason>{forward ? Qt::TabFocusReason : Qt::BacktabFocusReason});
    }

    void windowsThatGoAreDroppedFromTheRing()
    {
        Ring ring;
        QVERIFY(ring.show());
        // Deleted directly, without telling the ring, which must notice by itself. The canvas also
        // leaves its parent's list of children, so main does not delete it again.
        delete ring.canvas;
        ring.canvas = nullptr;
        QCOMPARE(ring.cycle.windows().size(), 2);
        ring.b->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("b"));
        QTest::keyClick(ring.b, Qt::Key_Tab);
        QTRY_COMPARE(focusName(), QStringLiteral("d"));
    }
};

QTEST_MAIN(TestWindowTabCycle)
#include "test_window_tab_cycle.moc"
