// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/slot_window.h"
#include "kit/skin_combo_box.h"
#include "kit/skin_label.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Opens the slot window for a text item and for a picture, checks which fields each shows, then
// drives it with Return and Escape and watches whether a slot comes out. The accepted signal
// carries a TemplateSlot, which a QSignalSpy stores in a QVariant, so the type is declared here
// and registered before the first test. A window that closes deletes itself later through a posted
// event, so tests that reach that point flush the event, while the others delete the window by
// hand.
Q_DECLARE_METATYPE(TemplateSlot)

class TestSlotWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<TemplateSlot>(); }

    // A text item's window asks for the name and the default words, a
    // picture's for the name and the avatar crop, each proposed as given.
    void theWindowAsksWhatItsItemTakes_data()
    {
        QTest::addColumn<bool>("text");
        QTest::newRow("a text item") << true;
        QTest::newRow("a picture") << false;
    }

    void theWindowAsksWhatItsItemTakes()
    {
        QFETCH(bool, text);
        const TemplateSlot proposed{QStringLiteral("文字1"), QStringLiteral("你好"), TemplateSlot::Crop::Rounded};
        auto *window = new SlotWindow(text, proposed, {});
        QCOMPARE(window->nameLine()->text(), QStringLiteral("文字1"));
        // A field the item does not take is null, so the matching pointer has to be checked before
        // it is used.
        QCOMPARE(window->wordsLine() != nullptr, text);
        QCOMPARE(window->cropBox() != nullptr, !text);
        if (text) {
            QCOMPARE(window->wordsLine()->text(), QStringLiteral("你好"));
        } else {
            QCOMPARE(window->cropBox()->count(), 3);
            // itemTextAt counts from 1 while currentIndex counts from 0: the rounded crop is text
            // 3 but index 2.
            QCOMPARE(window->cropBox()->itemTextAt(1), QStringLiteral("无"));
            QCOMPARE(window->cropBox()->itemTextAt(2), QStringLiteral("圆形"));
            QCOMPARE(window->cropBox()->itemTextAt(3), QStringLiteral("圆角"));
            QCOMPARE(window->cropBox()->currentIndex(), 2);
        }
        QCOMPARE(window->size(), QSize(SlotWindow::kWidth, SlotWindow::kHeight));
        delete window;
    }

    // 确定 gives the slot only for a usable name no other slot has; otherwise
    // the window says why and stays open.
    void onlyAUsableNameIsAccepted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");  // empty: accepted
        QTest::newRow("a name") << QStringLiteral("  头像 ") << QString();
        QTest::newRow("empty") << QString() << QStringLiteral("模板槽要有个名字");
        QTest::newRow("digits") << QStringLiteral("3") << QStringLiteral("名字不能只是数字");
        QTest::newRow("an equals sign") << QStringLiteral("a=b") << QStringLiteral("“=”");
        QTest::newRow("taken") << QStringLiteral("已有") << QStringLiteral("已经有一个叫「已有」的槽了");
    }

    void onlyAUsableNameIsAccepted()
    {
        QFETCH(QString, name);
        QFETCH(QString, said);
        auto *window = new SlotWindow(false, TemplateSlot{}, [](const QString &n) { return n == u"已有"; });
        window->show();
        QSignalSpy accepted(window, &SlotWindow::accepted);
        QSignalSpy destroyed(window, &QObject::destroyed);
        window->nameLine()->setText(name);
        window->cropBox()->setCurrentIndex(1);
        QTest::keyClick(window->nameLine(), Qt::Key_Return);
        if (said.isEmpty()) {
            QCOMPARE(accepted.size(), 1);
            const TemplateSlot slot = accepted.first().first().value<TemplateSlot>();
            // The two leading spaces and the trailing one are gone: the name is trimmed before it
            // is given out.
            QCOMPARE(slot.name, QStringLiteral("头像"));
            QCOMPARE(slot.crop, TemplateSlot::Crop::Circle);
            QVERIFY(window->isHidden());
            // No event loop runs between the key and this line, so the deferred delete would stay
            // pending; sending it by hand lets destroyed be counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(destroyed.size(), 1);
            // The window has deleted itself here, so falling through to the delete below would
            // free it twice.
            return;
        }
        QCOMPARE(accepted.size(), 0);
        QVERIFY(window->isVisible());
        // Only a part of the caption is compared, so the row for the equals sign can name just the
        // quoted sign.
        QVERIFY2(window->problemLabel()->caption().contains(said), qPrintable(window->problemLabel()->caption()));
        delete window;
    }

    void escapeClosesWithoutASlot()
    {
        auto *window = new SlotWindow(true, TemplateSlot{QStringLiteral("a"), {}, {}}, {});
        window->show();
        QSignalSpy accepted(window, &SlotWindow::accepted);
        QSignalSpy destroyed(window, &QObject::destroyed);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(window->isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(destroyed.size(), 1);
        QCOMPARE(accepted.size(), 0);
    }
};

QTEST_MAIN(TestSlotWindow)
#include "test_slot_window.moc"
