// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/toast_window.h"

#include "kit/font_substitutions.h"
#include "kit/skin_button.h"
#include "kit/skin_label.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// Drives ToastWindow through its static calls, showToast above all, then finds the resulting
// window among the application's top-level widgets and checks its looks, buttons, lifetime and
// position. Cases reach the window through onlyToast, which builds on openToasts, and reach its
// controls by object name through part. Closed toasts are deleted through the event queue, so
// looking for open toasts also completes pending deletions, and a plain pointer kept from before
// may then dangle. Cases share the static state of ToastWindow, so cleanup removes visible toasts
// and the anchor between them.
QList<ToastWindow *> openToasts()
{
    // Toasts delete themselves when closed; deferred deletions are flushed first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<ToastWindow *> toasts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Hidden toasts are left out, so one that is closed but still allocated does not count as
        // open.
        if (auto *toast = qobject_cast<ToastWindow *>(widget); toast != nullptr && toast->isVisible())
            toasts.append(toast);
    }
    return toasts;
}

// Gives null for no toast and also for two or more, so a QVERIFY on the result checks that exactly
// one is showing.
ToastWindow *onlyToast()
{
    const QList<ToastWindow *> toasts = openToasts();
    return toasts.size() == 1 ? toasts.first() : nullptr;
}

// Searches the toast's children at any depth by object name and type; a wrong name or a wrong type
// both give null. The names are not ASCII, hence the conversion from UTF-8.
template<typename T>
T *part(ToastWindow *toast, const char *name)
{
    return toast->findChild<T *>(QString::fromUtf8(name));
}

// Delivers a press and a release to the middle of the close button. The toast may outlive this
// call until deferred deletions are flushed, which the next openToasts does.
void clickClose(ToastWindow *toast)
{
    QTest::mouseClick(part<SkinButton>(toast, "按钮EX1"), Qt::LeftButton);
}

}  // namespace

// Qt Test runs the private slots as cases in the order they are declared. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row.
class TestToastWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first case, so the font substitutions are in place before any toast is
    // built.
    void initTestCase()
    {
        FontSubstitutions::install();
    }

    // Runs after each case and each data row, also when a failed check has returned early and left
    // its toast on screen.
    void cleanup()
    {
        for (ToastWindow *toast : openToasts())
            delete toast;
        // The anchor is static and would otherwise carry over from placement to whatever case runs
        // next.
        ToastWindow::setAnchor(nullptr);
    }

    void formAndControls()
    {
        // The first text belongs to the right button (按钮EX3) and the second to the left one
        // (按钮EX4).
        ToastWindow::showToast(0, QStringLiteral("确认"), QStringLiteral("取消"), QStringLiteral("你好"));
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);
        QCOMPARE(toast->size(), QSize(380, 244));
        QCOMPARE(toast->title(), QStringLiteral("Pelmora 提示"));
        QCOMPARE(toast->skin().name(), QStringLiteral("信息框皮肤"));
        QVERIFY(toast->isTopmost());
        QVERIFY(toast->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(toast->parentWidget() == nullptr);

        // Geometry is relative to the toast. The two text buttons are 72 wide: the left one ends
        // at 199 + 72 = 271, which leaves a gap of 14 before the right one at 285.
        const struct
        {
            const char *name;
            QRect geometry;
        } places[] = {
            {"标签EX1", QRect(24, 48, 336, 128)}, {"按钮EX4", QRect(199, 190, 72, 32)},
            {"按钮EX3", QRect(285, 190, 72, 32)}, {"按钮EX2", QRect(307, 11, 20, 20)},
            {"按钮EX1", QRect(341, 11, 20, 20)},
        };
        for (const auto &place : places) {
            QWidget *control = part<QWidget>(toast, place.name);
            QVERIFY2(control != nullptr, place.name);
            QCOMPARE(control->geometry(), place.geometry);
            QVERIFY2(control->isVisible(), place.name);
        }
        QCOMPARE(part<SkinLabel>(toast, "标签EX1")->caption(), QStringLiteral("你好"));
        // QFont::family gives the requested family, not the one found on the machine, so this
        // holds even where the font is substituted.
        QCOMPARE(part<SkinLabel>(toast, "标签EX1")->font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(part<SkinButton>(toast, "按钮EX3")->text(), QStringLiteral("确认"));
        QCOMPARE(part<SkinButton>(toast, "按钮EX4")->text(), QStringLiteral("取消"));
        QCOMPARE(part<SkinButton>(toast, "按钮EX2")->glyph(), SkinButton::Glyph::Minimise);
        QCOMPARE(part<SkinButton>(toast, "按钮EX1")->glyph(), SkinButton::Glyph::Close);
    }

    // The column names must match the QFETCH names in the case below, and their types must match
    // too.
    void emptyTextsHideTheirButtons_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("no buttons") << "" << "";
        QTest::newRow("only the right one") << "确认" << "";
        QTest::newRow("only the left one") << "" << "取消";
        QTest::newRow("both") << "好的" << "算了";
    }

    void emptyTextsHideTheirButtons()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        ToastWindow::showToast(-1, first, second, QStringLiteral("消息"));
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);
        auto *right = part<SkinButton>(toast, "按钮EX3");
        auto *left = part<SkinButton>(toast, "按钮EX4");
        QCOMPARE(right->isVisible(), !first.isEmpty());
        QCOMPARE(left->isVisible(), !second.isEmpty());
        // A shown button keeps its own place whatever the other does.
        QCOMPARE(right->geometry(), QRect(285, 190, 72, 32));
        QCOMPARE(left->geometry(), QRect(199, 190, 72, 32));
        // A hidden button's text is left unchecked; only its visibility and place matter.
        if (!first.isEmpty())
            QCOMPARE(right->text(), first);
        if (!second.isEmpty())
            QCOMPARE(left->text(), second);
    }

    void withoutTimeItStaysUntilClosed()
    {
        // No wait: only the window's set-up. An event already due is still waiting when it returns.
        bool tickHandled = false;
        // A zero timer is due on the next pass of the event loop. If it fired inside showToast,
        // the call would have run a loop of its own.
        QTimer::singleShot(0, this, [&] { tickHandled = true; });
        ToastWindow::showToast(0, QStringLiteral("确认"), QString(), QStringLiteral("留着"));
        QVERIFY(!tickHandled);
        // Lets the event loop run, so the waiting tick arrives and a toast that took 0 as "close
        // at once" would be gone by the next check.
        QTest::qWait(100);
        QVERIFY(tickHandled);
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);

        // The text buttons and the minimise button do nothing.
        QTest::mouseClick(part<SkinButton>(toast, "按钮EX3"), Qt::LeftButton);
        QTest::mouseClick(part<SkinButton>(toast, "按钮EX2"), Qt::LeftButton);
        QCOMPARE(onlyToast(), toast);

        QPointer<ToastWindow> guard(toast);
        clickClose(toast);
        // This check must come before the guard's: openToasts flushes the deferred deletion that
        // turns the guard null.
        QVERIFY(openToasts().isEmpty());
        QVERIFY(guard.isNull());
    }

    void returnsAtOnceAndClosesItselfAfterItsTime()
    {
        // Nothing runs inside showToast: an event already due waits for the caller.
        bool tickHandled = false;
        QTimer::singleShot(0, this, [&] { tickHandled = true; });

        QElapsedTimer clock;
        clock.start();
        ToastWindow::showToast(400, QString(), QString(), QStringLiteral("亲~ 已经保存好啦~"));
        QVERIFY(!tickHandled);
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);
        QCOMPARE(ToastWindow::current(), toast);
        QCOMPARE(toast->message(), QStringLiteral("亲~ 已经保存好啦~"));
        // The upper bound shows that the countdown began from the given 400 ms.
        QVERIFY(toast->remainingTime() > 0 && toast->remainingTime() <= 400);

        // -1 means not closed yet; the destroyed handler replaces it with the elapsed time.
        qint64 closedAt = -1;
        connect(toast, &QObject::destroyed, this, [&] { closedAt = clock.elapsed(); });
        // Runs the event loop until the condition holds, so the long limit costs time only when
        // the toast fails to close.
        QTRY_VERIFY_WITH_TIMEOUT(closedAt >= 0, 30000);
        QVERIFY(tickHandled);
        // Timers never fire early: it stayed its whole time.
        QVERIFY2(closedAt >= 399, qPrintable(QString::number(closedAt)));
        QVERIFY(openToasts().isEmpty());
        QCOMPARE(ToastWindow::current(), nullptr);
    }

    void closeButtonClosesAtOnceAndTheNextMessageOpensAFreshToast()
    {
        // Five seconds is far more than the click needs, so the toast's going is the button's
        // doing and not the timer's.
        ToastWindow::showToast(5000, QStringLiteral("确认"), QString(), QStringLiteral("关掉我"));
        QPointer<ToastWindow> first = onlyToast();
        QVERIFY(first != nullptr);
        clickClose(first);
        QVERIFY(openToasts().isEmpty());
        QCOMPARE(ToastWindow::current(), nullptr);

        ToastWindow::showToast(300, QString(), QString(), QStringLiteral("又来了"));
        ToastWindow *second = onlyToast();
        QVERIFY(second != nullptr);
        // The QPointer proves that the first window was destroyed. Comparing addresses would not,
        // since a new window can reuse the old one's memory.
        QVERIFY(first.isNull());
        QCOMPARE(second->message(), QStringLiteral("又来了"));
        QVERIFY(!part<SkinButton>(second, "按钮EX3")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(openToasts().isEmpty(), 30000);
    }

    void manyMessagesInARowLeaveOneToastShowingTheLast()
    {
        ToastWindow::showToast(0, QStringLiteral("确认"), QStringLiteral("取消"), QStringLiteral("第 0 条"));
        QPointer<ToastWindow> toast = onlyToast();
        QVERIFY(toast != nullptr);
        // Time and button vary separately: even messages stay, odd ones get 800 ms, and every
        // third has a right button. Message 198 has the button and no time, 199 has 800 ms and no
        // button, and 200 has neither, so the last state differs from those just before it.
        for (int i = 1; i <= 200; ++i) {
            ToastWindow::showToast(i % 2 == 0 ? 0 : 800, i % 3 == 0 ? QStringLiteral("确认") : QString(), QString(),
                                   QStringLiteral("第 %1 条").arg(i));
            // Lets queued events run between bursts of 50, so replacement is tried both with and
            // without the event loop in between.
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QCOMPARE(openToasts().size(), 1);
        // The same window has served from message 0 through message 200.
        QCOMPARE(onlyToast(), toast.data());
        // The last message with its own buttons and its own time.
        QCOMPARE(toast->message(), QStringLiteral("第 200 条"));
        QVERIFY(!part<SkinButton>(toast, "按钮EX3")->isVisible());
        QVERIFY(!part<SkinButton>(toast, "按钮EX4")->isVisible());
        // -1 means that no closing time is running; the 800 ms of message 199 must not linger.
        QCOMPARE(toast->remainingTime(), -1);
        // Unlike openToasts, this counts hidden toasts too, so a leftover invisible window would
        // show up.
        int windows = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows += qobject_cast<ToastWindow *>(widget) != nullptr ? 1 : 0;
        QCOMPARE(windows, 1);
    }

    void aNewMessageReplacesTextsAndButtons_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("buttons hidden before come back") << "好的" << "算了";
        QTest::newRow("only the right one") << "确认" << "";
        QTest::newRow("only the left one") << "" << "取消";
        QTest::newRow("none") << "" << "";
    }

    void aNewMessageReplacesTextsAndButtons()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Each row runs after a toast with no buttons and after one with both, so buttons are
        // tested both appearing and disappearing.
        for (const auto &[earlierFirst, earlierSecond] :
             {std::pair{QString(), QString()}, std::pair{QStringLiteral("知道了"), QStringLiteral("不要")}}) {
            ToastWindow::showToast(0, earlierFirst, earlierSecond, QStringLiteral("先前"));
            ToastWindow::showToast(0, first, second, QStringLiteral("现在"));
            ToastWindow *toast = onlyToast();
            QVERIFY(toast != nullptr);
            QCOMPARE(toast->message(), QStringLiteral("现在"));
            auto *right = part<SkinButton>(toast, "按钮EX3");
            auto *left = part<SkinButton>(toast, "按钮EX4");
            QCOMPARE(right->isVisible(), !first.isEmpty());
            QCOMPARE(left->isVisible(), !second.isEmpty());
            if (!first.isEmpty())
                QCOMPARE(right->text(), first);
            if (!second.isEmpty())
                QCOMPARE(left->text(), second);
            // Makes the next round start with a new window instead of the state left by this one.
            delete toast;
        }
    }

    void aNewMessageStartsTheTimeAfresh()
    {
        QElapsedTimer clock;
        clock.start();
        ToastWindow::showToast(300, QString(), QString(), QStringLiteral("一"));
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);
        qint64 closedAt = -1;
        connect(toast, &QObject::destroyed, this, [&] { closedAt = clock.elapsed(); });
        QTest::qWait(200);
        // Replaced before its time ran out, perhaps after it (a slow machine):
        // either way the window shown now stays the new message's whole time.
        ToastWindow::showToast(300, QString(), QString(), QStringLiteral("二"));
        // Read once the new message is up; the closing time is measured from here.
        const qint64 replacedAt = clock.elapsed();
        toast = onlyToast();
        QVERIFY(toast != nullptr);
        QCOMPARE(toast->message(), QStringLiteral("二"));
        // With about 200 of the first 300 ms gone, an old countdown would have roughly 100 left,
        // so more than 200 shows a restart. If the first toast has already closed, the current one
        // is a different object and needs its own connection.
        if (closedAt < 0)
            QVERIFY(toast->remainingTime() > 200);
        else
            connect(toast, &QObject::destroyed, this, [&] { closedAt = clock.elapsed(); });
        // Forgets any closing of the first toast, so the wait below ends only with the second.
        closedAt = -1;
        QTRY_VERIFY_WITH_TIMEOUT(closedAt >= 0, 30000);
        QVERIFY2(closedAt - replacedAt >= 299, qPrintable(QString::number(closedAt - replacedAt)));
    }

    void timeOfTheNewMessageDecides_data()
    {
        QTest::addColumn<int>("earlier");
        QTest::addColumn<int>("later");
        QTest::addColumn<bool>("closesItself");
        QTest::newRow("a staying toast gets a time") << 0 << 200 << true;
        QTest::newRow("a timed toast is told to stay") << 200 << 0 << false;
        QTest::newRow("a negative time stays too") << 200 << -5 << false;
        QTest::newRow("both timed") << 5000 << 200 << true;
    }

    void timeOfTheNewMessageDecides()
    {
        QFETCH(int, earlier);
        QFETCH(int, later);
        QFETCH(bool, closesItself);
        ToastWindow::showToast(earlier, QString(), QString(), QStringLiteral("先前"));
        ToastWindow::showToast(later, QString(), QString(), QStringLiteral("现在"));
        QPointer<ToastWindow> toast = onlyToast();
        QVERIFY(toast != nullptr);
        if (closesItself) {
            // For the row 5000 then 200, time left over from the earlier message would break the
            // upper bound.
            QVERIFY2(toast->remainingTime() > 0 && toast->remainingTime() <= later,
                     qPrintable(QString::number(toast->remainingTime())));
            QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 30000);
        } else {
            QCOMPARE(toast->remainingTime(), -1);
            // Well past the earlier time, it is still there.
            QTest::qWait(earlier + 300);
            QCOMPARE(onlyToast(), toast.data());
        }
    }

    void aMinimisedToastComesBackWithTheNewMessage()
    {
        ToastWindow::showToast(0, QString(), QString(), QStringLiteral("先前"));
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);
        toast->showMinimized();
        // The window system may apply the state change later, so it is polled.
        QTRY_VERIFY(toast->isMinimized());
        ToastWindow::showToast(0, QString(), QString(), QStringLiteral("现在"));
        QCOMPARE(onlyToast(), toast);
        QTRY_VERIFY(!toast->isMinimized());
        QCOMPARE(toast->message(), QStringLiteral("现在"));
    }

    void placement()
    {
        ToastWindow::showToast(0, QString(), QString(), QStringLiteral("screen"));
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);
        // The available area leaves out space reserved by the desktop, such as a taskbar.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::center rounds to whole pixels: a width of 380 starting at 0 gives 189, not 189.5.
        // Hence the tolerance of one.
        QVERIFY(qAbs(toast->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(toast->geometry().center().y() - screen.center().y()) <= 1);
        // The anchored part then begins with a newly created window, not one already placed on the
        // screen.
        delete toast;

        QWidget anchor;
        anchor.setGeometry(100, 120, 600, 400);
        anchor.show();
        // The frame's size is dependable only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        ToastWindow::setAnchor(&anchor);
        ToastWindow::showToast(0, QString(), QString(), QStringLiteral("anchored"));
        toast = onlyToast();
        QVERIFY(toast != nullptr);
        // The anchor is measured with its title bar and borders; the toast is frameless, so its
        // plain geometry is the whole window.
        QVERIFY(qAbs(toast->geometry().center().x() - anchor.frameGeometry().center().x()) <= 1);
        QVERIFY(qAbs(toast->geometry().center().y() - anchor.frameGeometry().center().y()) <= 1);
    }
};

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestToastWindow)
#include "test_toast_window.moc"
