#include "windows/toast_window.h"

#include "kit/font_substitutions.h"
#include "kit/skin_button.h"
#include "kit/skin_label.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

QList<ToastWindow *> openToasts()
{
    // Toasts delete themselves when closed; deferred deletions are flushed first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<ToastWindow *> toasts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *toast = qobject_cast<ToastWindow *>(widget); toast != nullptr && toast->isVisible())
            toasts.append(toast);
    }
    return toasts;
}

ToastWindow *onlyToast()
{
    const QList<ToastWindow *> toasts = openToasts();
    return toasts.size() == 1 ? toasts.first() : nullptr;
}

template<typename T>
T *part(ToastWindow *toast, const char *name)
{
    return toast->findChild<T *>(QString::fromUtf8(name));
}

void clickClose(ToastWindow *toast)
{
    QTest::mouseClick(part<SkinButton>(toast, "按钮EX1"), Qt::LeftButton);
}

}  // namespace

class TestToastWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FontSubstitutions::install();
    }

    void cleanup()
    {
        for (ToastWindow *toast : openToasts())
            delete toast;
        ToastWindow::setAnchor(nullptr);
    }

    void formAndControls()
    {
        ToastWindow::showToast(0, QStringLiteral("确认"), QStringLiteral("取消"), QStringLiteral("你好"));
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);
        QCOMPARE(toast->size(), QSize(380, 244));
        QCOMPARE(toast->title(), QStringLiteral("Pelmora 提示"));
        QCOMPARE(toast->skin().name(), QStringLiteral("信息框皮肤"));
        QVERIFY(toast->isTopmost());
        QVERIFY(toast->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(toast->parentWidget() == nullptr);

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
        QCOMPARE(part<SkinLabel>(toast, "标签EX1")->font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(part<SkinButton>(toast, "按钮EX3")->text(), QStringLiteral("确认"));
        QCOMPARE(part<SkinButton>(toast, "按钮EX4")->text(), QStringLiteral("取消"));
        QCOMPARE(part<SkinButton>(toast, "按钮EX2")->glyph(), SkinButton::Glyph::Minimise);
        QCOMPARE(part<SkinButton>(toast, "按钮EX1")->glyph(), SkinButton::Glyph::Close);
    }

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
        if (!first.isEmpty())
            QCOMPARE(right->text(), first);
        if (!second.isEmpty())
            QCOMPARE(left->text(), second);
    }

    void withoutTimeItStaysUntilClosed()
    {
        QElapsedTimer clock;
        clock.start();
        ToastWindow::showToast(0, QStringLiteral("确认"), QString(), QStringLiteral("留着"));
        QVERIFY(clock.elapsed() < 3000);  // no wait: only the window's set-up
        QTest::qWait(100);
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);

        // The text buttons and the minimise button do nothing.
        QTest::mouseClick(part<SkinButton>(toast, "按钮EX3"), Qt::LeftButton);
        QTest::mouseClick(part<SkinButton>(toast, "按钮EX2"), Qt::LeftButton);
        QCOMPARE(onlyToast(), toast);

        QPointer<ToastWindow> guard(toast);
        clickClose(toast);
        QVERIFY(openToasts().isEmpty());
        QVERIFY(guard.isNull());
    }

    void closesItselfAfterItsTimeWhileTheInterfaceWorks()
    {
        QPushButton other(QStringLiteral("other"));
        other.resize(80, 30);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        int clicks = 0;
        connect(&other, &QPushButton::clicked, this, [&] { ++clicks; });

        QString seenMessage;
        bool tickHandled = false;
        QTimer::singleShot(100, this, [&] {
            tickHandled = true;
            if (ToastWindow *toast = onlyToast())
                seenMessage = toast->message();
            QTest::mouseClick(&other, Qt::LeftButton);
        });

        QElapsedTimer clock;
        clock.start();
        ToastWindow::showToast(400, QString(), QString(), QStringLiteral("亲~ 已经保存好啦~"));
        QVERIFY(clock.elapsed() >= 399);
        QVERIFY(tickHandled);
        QCOMPARE(clicks, 1);
        QCOMPARE(seenMessage, QStringLiteral("亲~ 已经保存好啦~"));
        QVERIFY(openToasts().isEmpty());
    }

    void closeButtonDuringTheWait()
    {
        bool closedInside = false;
        QTimer::singleShot(100, this, [&] {
            ToastWindow *toast = onlyToast();
            if (toast == nullptr)
                return;
            clickClose(toast);
            closedInside = openToasts().isEmpty();
        });
        QElapsedTimer clock;
        clock.start();
        ToastWindow::showToast(500, QString(), QString(), QStringLiteral("关掉我"));
        // Closed at once, but the caller is still held for its whole time.
        QVERIFY(closedInside);
        QVERIFY(clock.elapsed() >= 499);
        QVERIFY(openToasts().isEmpty());
    }

    void nestedToastsCloseOnlyTheirOwn()
    {
        QStringList duringInner;
        QStringList afterInner;
        QTimer::singleShot(100, this, [&] {
            QTimer::singleShot(100, this, [&] {
                for (ToastWindow *toast : openToasts())
                    duringInner << toast->message();
            });
            ToastWindow::showToast(300, QString(), QString(), QStringLiteral("inner"));
            for (ToastWindow *toast : openToasts())
                afterInner << toast->message();
        });
        ToastWindow::showToast(1000, QStringLiteral("确认"), QString(), QStringLiteral("outer"));

        duringInner.sort();
        QCOMPARE(duringInner, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));
        // The inner call closed its own toast; the outer one kept its words.
        QCOMPARE(afterInner, QStringList{QStringLiteral("outer")});
        QVERIFY(openToasts().isEmpty());
    }

    void userClosesTheOuterToastDuringANestedOne()
    {
        QStringList afterInner;
        QTimer::singleShot(50, this, [&] {
            QTimer::singleShot(50, this, [&] {
                for (ToastWindow *toast : openToasts()) {
                    if (toast->message() == QStringLiteral("outer"))
                        clickClose(toast);
                }
            });
            ToastWindow::showToast(300, QString(), QString(), QStringLiteral("inner"));
            for (ToastWindow *toast : openToasts())
                afterInner << toast->message();
        });
        ToastWindow::showToast(600, QString(), QString(), QStringLiteral("outer"));
        QVERIFY(afterInner.isEmpty());
        QVERIFY(openToasts().isEmpty());
    }

    void placement()
    {
        ToastWindow::showToast(0, QString(), QString(), QStringLiteral("screen"));
        ToastWindow *toast = onlyToast();
        QVERIFY(toast != nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(toast->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(toast->geometry().center().y() - screen.center().y()) <= 1);
        delete toast;

        QWidget anchor;
        anchor.setGeometry(100, 120, 600, 400);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        ToastWindow::setAnchor(&anchor);
        ToastWindow::showToast(0, QString(), QString(), QStringLiteral("anchored"));
        toast = onlyToast();
        QVERIFY(toast != nullptr);
        QVERIFY(qAbs(toast->geometry().center().x() - anchor.frameGeometry().center().x()) <= 1);
        QVERIFY(qAbs(toast->geometry().center().y() - anchor.frameGeometry().center().y()) <= 1);
    }
};

QTEST_MAIN(TestToastWindow)
#include "test_toast_window.moc"
