// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/code_pages.h"
#include "core/settings_file.h"
#include "kit/skin_button.h"
#include "kit/skin_check_box.h"
#include "kit/skin_label.h"
#include "kit/skin_picture_box.h"
#include "support/page_site.h"
#include "online/update_check.h"
#include "runtime/connectivity.h"
#include "windows/release_notes_window.h"
#include "windows/settings_controller.h"
#include "windows/settings_window.h"
#include "windows/toast_watcher.h"
#include "windows/update_notice_window.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Drives the settings window with real mouse clicks against pages served on this machine and a
// settings folder made afresh for each test. init() builds the chain from SettingsFile through
// UpdateCheck to SettingsController, and open() puts the shared window on that controller. Presses
// of the check button are counted in the controller: the first looks for an update, the fifth
// reveals the usage counters, stores "y" and starts the count again. The network state is forced,
// so results do not hang on the machine's own connection. cleanup() removes the windows before the
// next init() replaces the controller under them.
const QStringList kCounterLabels = {QStringLiteral("标签EX使用次数总"), QStringLiteral("标签EX今日使用次数"),
                                    QStringLiteral("标签EX7"), QStringLiteral("标签EX8")};
// Compared whole with what ToastWatcher recorded, bars included.
const QString kOfflineToast = QStringLiteral("请联网再试一试哦|确认|");

}  // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private:
    // One server for the whole run: its pages are set once in initTestCase(), and init() only
    // forgets the requests.
    PageSite m_site;
    // Members are destroyed in reverse order, so the controller goes before the check, the
    // settings and the folder they were built on.
    std::unique_ptr<QTemporaryDir> m_run;
    std::unique_ptr<SettingsFile> m_settings;
    std::unique_ptr<UpdateCheck> m_check;
    std::unique_ptr<SettingsController> m_controller;

    // The window belongs to no test; cleanup() finds it through SettingsWindow::current() and
    // deletes it.
    SettingsWindow *open() { return SettingsWindow::openOrRaise(*m_controller); }
    // Empty until the counters have been revealed, then "y".
    QString view() const { return m_settings->read(SettingsFile::kViewSection, SettingsFile::kViewKey); }
    // Clicks the manual check button. The names differ between windows: here 按钮EX2 checks and
    // 按钮EX1 closes, while in the release notes window 按钮EX2 closes.
    static void press(SettingsWindow *window)
    {
        QTest::mouseClick(window->findChild<SkinButton *>(QStringLiteral("按钮EX2")), Qt::LeftButton);
    }
    static SkinLabel *label(SettingsWindow *window, const QString &name)
    {
        return window->findChild<SkinLabel *>(name);
    }
    // True only when all four labels are hidden; a single one left showing makes it false.
    static bool countersHidden(SettingsWindow *window)
    {
        for (const QString &name : kCounterLabels) {
            // isHidden() asks about the label itself, whereas isVisible() would also be false for
            // a label whose window is not on screen.
            if (!label(window, name)->isHidden())
                return false;
        }
        return true;
    }
    static void closeNoticeWindow()
    {
        // With no notice window the pointer starts null and the wait below ends at once. Otherwise
        // it turns null when the window is really gone, so later checks that current() is null can
        // hold.
        QPointer<UpdateNoticeWindow> notice = UpdateNoticeWindow::current();
        if (notice != nullptr)
            notice->close();
        QTRY_VERIFY(notice.isNull());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so a server that did not start is
        // reported once, with its own error.
        QVERIFY2(m_site.isRunning(), qPrintable(m_site.error()));
        // Reads as a release newer than the running one, so each update check in these tests opens
        // the notice window.
        m_site.setPage(QStringLiteral("newer"), "Quilbo1.1");
        // Only 新功能 may reach the notice's log; the tag before it and the closing comment after it
        // are cut away.
        m_site.setPage(QStringLiteral("notes"), "<meta charset=\"utf-8\"><div class=\"newfont_family\">新功能"
                                                "<!-- 正文结束 -->");
        // Sent as GBK bytes, with the breaks written as character references. The labels must turn
        // the two numbers into 1024次 and 7次.
        m_site.setPage(QStringLiteral("counter"), CodePages::toGbk(QStringLiteral("累计访问：1024&#10;今天访问：7&#10;")),
                       200, "text/plain");
    }
    void init()
    {
        // A new folder means that neither the "up" nor the "view" value exists until a test or a
        // click writes it.
        m_run = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_run->path()).mkdir(QStringLiteral("config")));
        m_settings = std::make_unique<SettingsFile>(m_run->path());
        // The three web addresses are read from the settings, so pointing them at the local site
        // keeps the checks off the internet.
        m_settings->write(SettingsFile::kWebSection, QStringLiteral("update"), m_site.url(QStringLiteral("newer")));
        m_settings->write(SettingsFile::kWebSection, QStringLiteral("notes"), m_site.url(QStringLiteral("notes")));
        m_settings->write(SettingsFile::kWebSection, QStringLiteral("counter"), m_site.url(QStringLiteral("counter")));
        m_check = std::make_unique<UpdateCheck>(*m_settings, UpdateNoticeWindow::updateCheckNotice(*m_settings));
        m_controller = std::make_unique<SettingsController>(*m_settings, *m_check);
        // Online is the usual state for these tests; those that need another one set it themselves
        // before acting.
        Connectivity::setForcedState(Connectivity::State::Online);
        // Drops requests left from an earlier test, so that noRequests() and requestedPages()
        // speak for this test alone.
        m_site.clearRequests();
    }
    void cleanup()
    {
        // Goes while the controller it was opened on still exists. A test that closed its window
        // leaves null here, which delete accepts.
        delete SettingsWindow::current();
        delete ReleaseNotesWindow::current();
        delete UpdateNoticeWindow::current();
        // A toast left open would spoil the check in a later test that none remain.
        for (ToastWindow *toast : ToastWatcher::openToasts())
            delete toast;
        // The forced state is not tied to the fixture's objects, so it has to be put back by hand.
        Connectivity::setForcedState(Connectivity::State::Live);
    }

    void controlsSitAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // A null caption marks the skin and the picture, which have no text to compare; "" is a
        // real expectation that the text is empty.
        QTest::addColumn<QString>("caption");
        QTest::newRow("window skin") << "窗口EX1" << QRect(0, 0, 48, 48) << QString();
        QTest::newRow("title") << "标签EX2" << QRect(8, 14, 80, 32) << "设置";
        QTest::newRow("spare label") << "标签EX1" << QRect(175, 16, 73, 24) << "";
        QTest::newRow("minimise") << "按钮EX3" << QRect(476, 17, 23, 23) << "";
        QTest::newRow("close") << "按钮EX1" << QRect(516, 17, 23, 23) << "";
        QTest::newRow("picture") << "图片框EX1" << QRect(145, 49, 280, 271) << QString();
        QTest::newRow("today caption") << "标签EX8" << QRect(13, 320, 91, 32) << "今日使用次数：";
        QTest::newRow("today count") << "标签EX今日使用次数" << QRect(97, 329, 47, 14) << "0";
        QTest::newRow("total caption") << "标签EX7" << QRect(142, 321, 91, 32) << "累计使用次数：";
        QTest::newRow("total count") << "标签EX使用次数总" << QRect(226, 327, 54, 18) << "0";
        QTest::newRow("update box") << "选择框EX1更新" << QRect(276, 321, 98, 32) << "自动提示更新";
        QTest::newRow("notes button") << "按钮EX3更新日志" << QRect(376, 322, 80, 30) << "更新日志";
        QTest::newRow("check button") << "按钮EX2" << QRect(463, 322, 80, 30) << "手动检查更新";
    }
    void controlsSitAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        // Built directly rather than through open(), and never shown: places and captions must
        // already be right after the constructor.
        SettingsWindow window(*m_controller);
        QCOMPARE(window.size(), QSize(560, 368));
        QCOMPARE(window.windowTitle(), QStringLiteral("设置"));
        QWidget *control = window.findChild<QWidget *>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->geometry(), geometry);
        // Labels and buttons keep their text in different members. A control that is neither has
        // only its geometry checked.
        if (auto *asLabel = qobject_cast<SkinLabel *>(control)) {
            QCOMPARE(asLabel->caption(), caption);
            // The title alone uses MS Gothic; the other labels, counters included, use 宋体.
            const QString family = name == QStringLiteral("标签EX2") ? QStringLiteral("MS Gothic")
                                                                     : QStringLiteral("宋体");
            QVERIFY(asLabel->font().families().contains(family));
        } else if (auto *asButton = qobject_cast<QAbstractButton *>(control)) {
            QCOMPARE(asButton->text(), caption);
        }
    }

    void pictureAndGlyphs()
    {
        SettingsWindow window(*m_controller);
        const QImage picture = window.findChild<SkinPictureBox *>(QStringLiteral("图片框EX1"))->picture();
        // This is the source picture, not the 280 by 271 area it is shown in.
        QCOMPARE(picture.size(), QSize(400, 400));
        QCOMPARE(window.findChild<SkinButton *>(QStringLiteral("按钮EX3"))->glyph(), SkinButton::Glyph::Minimise);
        QCOMPARE(window.findChild<SkinButton *>(QStringLiteral("按钮EX1"))->glyph(), SkinButton::Glyph::Close);
        QCOMPARE(window.skin().name(), QStringLiteral("背景"));
    }

    void updateBoxFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("up");
        QTest::addColumn<bool>("checked");
        // Only a small "y" ticks the box. A capital "Y" or a missing value counts as off.
        QTest::newRow("y") << "y" << true;
        QTest::newRow("o") << "o" << false;
        QTest::newRow("Y") << "Y" << false;
        QTest::newRow("missing") << QString() << false;
    }
    void updateBoxFollowsTheSetting()
    {
        QFETCH(QString, up);
        QFETCH(bool, checked);
        // A null value leaves the key unwritten, which is the "missing" row; writing an empty
        // string would be another case.
        if (!up.isNull())
            m_settings->write(SettingsFile::kUpSection, SettingsFile::kUpKey, up);
        SettingsWindow window(*m_controller);
        auto *box = window.findChild<SkinCheckBox *>(QStringLiteral("选择框EX1更新"));
        QCOMPARE(box->isChecked(), checked);
        // Each click writes the new state, never anything but "y" or "o".
        QTest::mouseClick(box, Qt::LeftButton);
        // The row "Y" starts unticked, so its first click writes "y" and its second "o"; the old
        // capital letter never comes back.
        QCOMPARE(m_settings->read(SettingsFile::kUpSection, SettingsFile::kUpKey),
                 checked ? QStringLiteral("o") : QStringLiteral("y"));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(m_settings->read(SettingsFile::kUpSection, SettingsFile::kUpKey),
                 checked ? QStringLiteral("y") : QStringLiteral("o"));
    }

    void countersOnOpening_data()
    {
        QTest::addColumn<QString>("viewValue");
        QTest::addColumn<QString>("connectivity");
        QTest::addColumn<bool>("shown");
        // Both conditions are needed: a stored "y" and a dial-up state. Each of the other rows
        // breaks just one of them.
        QTest::newRow("revealed, dial-up") << "y" << "dialup" << true;
        QTest::newRow("revealed, network card only") << "y" << "online" << false;
        QTest::newRow("revealed, offline") << "y" << "offline" << false;
        QTest::newRow("never revealed, dial-up") << QString() << "dialup" << false;
        QTest::newRow("other value, dial-up") << "Y" << "dialup" << false;
    }
    void countersOnOpening()
    {
        QFETCH(QString, viewValue);
        QFETCH(QString, connectivity);
        QFETCH(bool, shown);
        if (!viewValue.isNull())
            m_settings->write(SettingsFile::kViewSection, SettingsFile::kViewKey, viewValue);
        // Must come before open(), because the window decides on the counters while it opens. It
        // replaces the Online state set by init().
        Connectivity::setForcedState(Connectivity::stateFromText(connectivity));

        SettingsWindow *window = open();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(window->isTopmost());
        QCOMPARE(window->countersShown(), shown);
        // countersShown() is the window's own word; the labels are looked at as well so that the
        // two cannot drift apart.
        QCOMPARE(countersHidden(window), !shown);
        if (shown) {
            QCOMPARE(label(window, QStringLiteral("标签EX使用次数总"))->caption(), QStringLiteral("1024次"));
            QCOMPARE(label(window, QStringLiteral("标签EX今日使用次数"))->caption(), QStringLiteral("7次"));
            // The list is compared whole, so opening asks for the counter page and does not check
            // for updates.
            QCOMPARE(m_site.requestedPages(1), QStringList{QStringLiteral("counter")});
        } else {
            // Hiding the labels is not enough: the page must not be fetched at all.
            QVERIFY(m_site.noRequests());
        }
    }

    void fivePressesWithAnOfflinePressBetween()
    {
        SettingsWindow *window = open();
        // Watches from before the first press, so the list at the end covers the whole test.
        ToastWatcher watcher;

        // 1st counted press: a check, which finds a newer release here.
        press(window);
        // Checked without waiting, since the check is expected to be finished by the time the
        // click returns.
        QVERIFY(UpdateNoticeWindow::current() != nullptr);
        QCOMPARE(UpdateNoticeWindow::current()->logText(), QStringLiteral("新功能"));
        QCOMPARE(m_controller->pressCount(), 1);
        closeNoticeWindow();
        // Forgets the first press's requests, so that the noRequests() below covers the second to
        // the fourth press and the offline one.
        m_site.clearRequests();

        // 2nd and 3rd: nothing to see.
        press(window);
        press(window);
        QCOMPARE(m_controller->pressCount(), 3);
        QCOMPARE(UpdateNoticeWindow::current(), nullptr);
        QVERIFY(countersHidden(window));

        // Offline: a short toast, and the press does not count.
        Connectivity::setForcedState(Connectivity::State::Offline);
        press(window);
        QCOMPARE(watcher.seen(), QStringList{kOfflineToast});
        // The toast has to go by itself; nothing here closes it.
        QTRY_VERIFY(ToastWatcher::openToasts().isEmpty());
        QCOMPARE(m_controller->pressCount(), 3);
        Connectivity::setForcedState(Connectivity::State::Online);

        // The fourth counted press, though the fifth click: 3 before the offline one, still 3
        // after it, now 4.
        press(window);
        QCOMPARE(m_controller->pressCount(), 4);
        QVERIFY(countersHidden(window));
        QVERIFY(view().isEmpty());
        QVERIFY(m_site.noRequests());

        // The 5th counted press reveals the counters and restarts the count.
        press(window);
        // The count goes from 4 to 0 rather than to 5, so the next press is again a first one.
        QCOMPARE(m_controller->pressCount(), 0);
        QCOMPARE(view(), QStringLiteral("y"));
        QVERIFY(window->countersShown());
        QCOMPARE(label(window, QStringLiteral("标签EX使用次数总"))->caption(), QStringLiteral("1024次"));
        QCOMPARE(label(window, QStringLiteral("标签EX今日使用次数"))->caption(), QStringLiteral("7次"));
        // The revealing press fetches the counter page only; no update check goes with it.
        QCOMPARE(m_site.requestedPages(1), QStringList{QStringLiteral("counter")});
        QCOMPARE(UpdateNoticeWindow::current(), nullptr);

        // The 6th checks again.
        press(window);
        QCOMPARE(m_controller->pressCount(), 1);
        QVERIFY(UpdateNoticeWindow::current() != nullptr);
        // Still the one toast from the offline press; the online ones showed none.
        QCOMPARE(watcher.seen(), QStringList{kOfflineToast});
    }

    // The count lives in the controller, not the window: two presses before closing and three
    // after it make the five that reveal the counters.
    void theCountSurvivesReopening()
    {
        SettingsWindow *window = open();
        press(window);
        closeNoticeWindow();
        press(window);
        QPointer<SettingsWindow> first(window);
        // Closes through the window's own close button, which must destroy the window and not just
        // hide it.
        QTest::mouseClick(window->findChild<SkinButton *>(QStringLiteral("按钮EX1")), Qt::LeftButton);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(SettingsWindow::current(), nullptr);

        window = open();
        // Nothing has been revealed yet, so the new window starts with its counters hidden
        // although the count stands at 2.
        QVERIFY(countersHidden(window));
        press(window);
        press(window);
        QVERIFY(countersHidden(window));
        press(window);
        QVERIFY(window->countersShown());
        QCOMPARE(m_controller->pressCount(), 0);
    }

    void aRevealWhoseWindowClosesMeanwhile()
    {
        // The counter page trickles in; the user closes the window before it has come.
        m_settings->write(SettingsFile::kWebSection, QStringLiteral("counter"),
                          m_site.serverUrl(QStringLiteral("/trickle?count=4&gap=0.2")));
        // Four presses are taken as done, so the single press below is the fifth and starts the
        // reveal.
        m_controller->setPressCount(4);
        QPointer<SettingsWindow> window = open();
        // Armed before the press, because the click does not return until the reveal is over; the
        // close comes in while it waits for the page.
        QTimer::singleShot(150, window.data(), &QWidget::close);
        press(window);
        QTRY_VERIFY(window.isNull());
        // The reveal still counts: the count is reset and "y" is stored although there is no
        // window left to show the numbers.
        QCOMPARE(m_controller->pressCount(), 0);
        QCOMPARE(view(), QStringLiteral("y"));
    }

    void openingAgainRaisesTheOpenWindow()
    {
        SettingsWindow *window = open();
        QVERIFY(window->isTopmost());
        window->showMinimized();
        QCOMPARE(open(), window);
        QVERIFY(!window->isMinimized());
        QVERIFY(window->isVisible());
        int windows = 0;
        // topLevelWidgets() lists hidden windows too, so a second window made but not shown would
        // also be counted.
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows += qobject_cast<SettingsWindow *>(widget) != nullptr ? 1 : 0;
        QCOMPARE(windows, 1);
    }

    void releaseNotesTakeTheTopAndGiveItBack()
    {
        SettingsWindow *window = open();
        auto *notesButton = window->findChild<SkinButton *>(QStringLiteral("按钮EX3更新日志"));
        QTest::mouseClick(notesButton, Qt::LeftButton);
        QPointer<ReleaseNotesWindow> notes = ReleaseNotesWindow::current();
        QVERIFY(notes != nullptr);
        QVERIFY(notes->isVisible());
        // Only one of the two windows is topmost at a time, otherwise the settings window could
        // cover the notes it has just opened.
        QVERIFY(notes->isTopmost());
        QVERIFY(!window->isTopmost());
        QVERIFY(!notes->logText().isEmpty());

        // Minimising the notes does not hand the top back; a second press makes no second window.
        QTest::mouseClick(notes->findChild<SkinButton *>(QStringLiteral("按钮EX3")), Qt::LeftButton);
        QVERIFY(!window->isTopmost());
        QTest::mouseClick(notesButton, Qt::LeftButton);
        QCOMPARE(ReleaseNotesWindow::current(), notes.data());
        QVERIFY(!notes->isMinimized());

        QTest::mouseClick(notes->findChild<SkinButton *>(QStringLiteral("按钮EX2")), Qt::LeftButton);
        QTRY_VERIFY(notes.isNull());
        // The top comes back when the notes window is destroyed, not when it is minimised.
        QVERIFY(window->isTopmost());
        QVERIFY(window->isVisible());

        // However the notes window goes.
        QTest::mouseClick(notesButton, Qt::LeftButton);
        QVERIFY(!window->isTopmost());
        // Deleted outright, without close(), so the hand-back has to hang on the destruction
        // itself. It happens within the delete, hence no waiting below.
        delete ReleaseNotesWindow::current();
        QVERIFY(window->isTopmost());
    }

    void notesOutliveTheSettingsWindow()
    {
        QPointer<SettingsWindow> window = open();
        QTest::mouseClick(window->findChild<SkinButton *>(QStringLiteral("按钮EX3更新日志")), Qt::LeftButton);
        QPointer<ReleaseNotesWindow> notes = ReleaseNotesWindow::current();
        window->close();
        QTRY_VERIFY(window.isNull());
        // The notes window is not owned by the settings window that opened it.
        QVERIFY(notes != nullptr);
        // The new settings window gets the top back when these notes go.
        SettingsWindow *reopened = open();
        // This click finds the notes already open and reuses them, and it makes the new window the
        // one that gives up the top and later regains it.
        QTest::mouseClick(reopened->findChild<SkinButton *>(QStringLiteral("按钮EX3更新日志")), Qt::LeftButton);
        QCOMPARE(ReleaseNotesWindow::current(), notes.data());
        QVERIFY(!reopened->isTopmost());
        notes->close();
        QTRY_VERIFY(notes.isNull());
        QVERIFY(reopened->isTopmost());
    }
};

// These tests need real widgets, and QTEST_MAIN sets up the application object before the first
// test function runs.
QTEST_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
