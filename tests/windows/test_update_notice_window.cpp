// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings_file.h"
#include "kit/skin_button.h"
#include "kit/skin_edit_box.h"
#include "kit/skin_label.h"
#include "support/page_site.h"
#include "online/update_check.h"
#include "runtime/connectivity.h"
#include "windows/toast_watcher.h"
#include "windows/update_notice_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Takes the place of the desktop's web browser.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by the name given in initTestCase, so it must stay a slot called
    // "open" with a single QUrl parameter.
    void open(const QUrl &url) { opened << url; }
};

// Raw UTF-8, matching the charset the page declares. The closing tag is in capitals, unlike the
// opening one, and a comment follows it; neither may end up in the box.
const QByteArray kNotesPage = "<html><head><meta charset=\"utf-8\"></head><body><div class=\"newfont_family\">"
                              "1：文字可旋转。<br />2：可更改字体。</DIV><!-- 正文结束 --></body></html>";
// The break tag becomes a newline. The three blanks at the end belong to the exact comparison, so
// trimming them here would fail both tests that use this text.
const QString kNotesInBox = QStringLiteral("1：文字可旋转。\n2：可更改字体。   ");

}  // namespace

class TestUpdateNoticeWindow : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;
    BrowserStandIn m_browser;
    // Must be declared before m_settings, which takes its path when the members are initialised.
    QTemporaryDir m_run;
    SettingsFile m_settings{m_run.path()};

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_site.isRunning(), qPrintable(m_site.error()));
        QVERIFY(QDir(m_run.path()).mkdir(QStringLiteral("config")));
        // File addresses are caught too, so one that was opened by mistake would be recorded
        // instead of reaching the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_browser, "open");
        // The tests rely on 1.1 being taken as a newer release and 1.0 as the current one, so a
        // change of the program's own release may call for new texts here.
        m_site.setPage(QStringLiteral("newer"), "Quilbo1.1");
        m_site.setPage(QStringLiteral("current"), "Quilbo1.0");
        m_site.setPage(QStringLiteral("notes"), kNotesPage);
        // Keeps the checks independent of the machine's real connection until cleanupTestCase goes
        // back to Live.
        Connectivity::setForcedState(Connectivity::State::Online);
    }
    // The handlers point to a member of this object, so they are taken back before it is
    // destroyed.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        Connectivity::setForcedState(Connectivity::State::Live);
    }
    // Runs before each test and data row. Settings are not reset, so a test has to write the
    // addresses it depends on.
    void init()
    {
        m_browser.opened.clear();
        m_site.clearRequests();
    }
    void cleanup()
    {
        // The pointer is null when no window is open, and deleting null does nothing.
        delete UpdateNoticeWindow::current();
        for (ToastWindow *toast : ToastWatcher::openToasts())
            delete toast;
    }

    void controlsSitAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("title") << "标签EX2" << QRect(41, 20, 80, 32);
        QTest::newRow("headline") << "标签EX1" << QRect(244, 24, 192, 24);
        QTest::newRow("update now") << "按钮EX1" << QRect(542, 24, 74, 23);
        QTest::newRow("minimise") << "按钮EX3" << QRect(641, 24, 23, 23);
        QTest::newRow("close") << "按钮EX2" << QRect(681, 24, 23, 23);
        QTest::newRow("log box") << "编辑框EX1日志" << QRect(16, 64, 700, 392);
        QTest::newRow("window skin") << "窗口EX1" << QRect(0, 0, 48, 48);
    }
    void controlsSitAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        // Never shown here, so size and positions must already be right after construction.
        UpdateNoticeWindow window(m_settings);
        QCOMPARE(window.size(), QSize(731, 469));
        auto *control = window.findChild<QWidget *>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->geometry(), geometry);
    }

    void textsAndFonts()
    {
        UpdateNoticeWindow window(m_settings);
        QCOMPARE(window.windowTitle(), QStringLiteral("更新内容"));
        QCOMPARE(window.skin().name(), QStringLiteral("背景"));
        auto *title = window.findChild<SkinLabel *>(QStringLiteral("标签EX2"));
        auto *headline = window.findChild<SkinLabel *>(QStringLiteral("标签EX1"));
        QCOMPARE(title->caption(), QStringLiteral("更新内容"));
        // Looks for the family anywhere in the list, so fallback families beside it do not matter.
        QVERIFY(title->font().families().contains(QStringLiteral("MS Gothic")));
        QCOMPARE(headline->caption(), QStringLiteral("更新啦!!!!(*＾-＾*)"));
        QVERIFY(headline->font().families().contains(QStringLiteral("微软雅黑")));
        QCOMPARE(window.findChild<SkinButton *>(QStringLiteral("按钮EX1"))->text(), QStringLiteral("立即更新"));
        QCOMPARE(window.findChild<SkinButton *>(QStringLiteral("按钮EX3"))->glyph(), SkinButton::Glyph::Minimise);
        QCOMPARE(window.findChild<SkinButton *>(QStringLiteral("按钮EX2"))->glyph(), SkinButton::Glyph::Close);
        // Empty when loaded; the notes keep their line breaks.
        QCOMPARE(window.logText(), QString());
        QVERIFY(window.logBox()->isReadOnly());
        // Each CR LF pair must become one line break: three pairs give three breaks, and the empty
        // line before "c" stays.
        window.setLogText(QStringLiteral("a\r\nb\r\n\r\nc"));
        QCOMPARE(window.logBox()->toPlainText(), QStringLiteral("a\nb\n\nc"));
    }

    // An empty second column means that nothing may be opened.
    void updateNowOpensTheWebSite_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://example.org/pelmora" << "https://example.org/pelmora";
        QTest::newRow("http, blanks around") << "  http://example.org/  " << "http://example.org/";
        QTest::newRow("not set: built-in address")
            << QString() << SettingsFile::defaultWebAddress(SettingsFile::Web::Site);
        QTest::newRow("file address is not opened") << "file:///etc/passwd" << QString();
        QTest::newRow("script address is not opened") << "javascript:alert(1)" << QString();
        QTest::newRow("no host") << "http://" << QString();
    }
    void updateNowOpensTheWebSite()
    {
        QFETCH(QString, site);
        QFETCH(QString, opened);
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("site"), site);
        UpdateNoticeWindow window(m_settings);
        QTest::mouseClick(window.findChild<SkinButton *>(QStringLiteral("按钮EX1")), Qt::LeftButton);
        // Comparing the whole list also catches an address that is opened twice.
        QCOMPARE(m_browser.opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        // Puts the address back to "not set" for the tests that follow.
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("site"), QString());
    }

    void oneWindowThroughTheNotice()
    {
        const std::unique_ptr<UpdateCheck::Notice> notice = UpdateNoticeWindow::updateCheckNotice(m_settings);
        // Refers into the object owned by notice, so it is valid only as long as that pointer
        // lives.
        UpdateCheck::Notice &hooks = *notice;
        QVERIFY(!hooks.windowExists());
        // Calls on a window that is not there do nothing.
        hooks.showWindow();
        hooks.makeWindowTopmost();
        hooks.setLogText(QStringLiteral("x"));
        QCOMPARE(UpdateNoticeWindow::current(), nullptr);

        hooks.loadWindow();
        QPointer<UpdateNoticeWindow> window = UpdateNoticeWindow::current();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isTopmost());
        // A second load while the window is open must keep the same object, not build another.
        hooks.loadWindow();
        QCOMPARE(UpdateNoticeWindow::current(), window.data());
        QVERIFY(hooks.windowExists());

        hooks.setLogText(QStringLiteral("第一\r\n第二"));
        QCOMPARE(window->logText(), QStringLiteral("第一\n第二"));
        hooks.makeWindowTopmost();
        QVERIFY(window->isTopmost());

        QTest::mouseClick(window->findChild<SkinButton *>(QStringLiteral("按钮EX3")), Qt::LeftButton);
        QVERIFY(window->isMinimized());
        // The hook asks whether the window is there, not whether it can be seen: minimised still
        // counts.
        QVERIFY(hooks.windowExists());
        hooks.showWindow();
        QVERIFY(!window->isMinimized());
        QVERIFY(window->isVisible());

        QTest::mouseClick(window->findChild<SkinButton *>(QStringLiteral("按钮EX2")), Qt::LeftButton);
        // The window is not expected to be gone right after the click; the retry runs the event
        // loop until it is.
        QTRY_VERIFY(window.isNull());
        QVERIFY(!hooks.windowExists());
    }

    // The whole road, from the announcement to the window on the screen.
    void manualCheckOpensTheNoticeWithTheNotes()
    {
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("update"), m_site.url(QStringLiteral("newer")));
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("notes"), m_site.url(QStringLiteral("notes")));
        UpdateCheck check(m_settings, UpdateNoticeWindow::updateCheckNotice(m_settings));
        // No wait follows, so the pages must have been fetched and the window filled by the time
        // this returns.
        check.checkForUpdate(UpdateCheck::Manual);
        QPointer<UpdateNoticeWindow> window = UpdateNoticeWindow::current();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(window->isTopmost());
        QCOMPARE(window->logText(), kNotesInBox);
        // The order counts too: first the release page, then the notes.
        QCOMPARE(m_site.requestedPages(2), (QStringList{QStringLiteral("newer"), QStringLiteral("notes")}));

        // Again while it is open: shown, nothing new fetched for it, its text kept.
        m_site.clearRequests();
        // A marker text: if the second check filled the box again, it would be overwritten.
        window->setLogText(QStringLiteral("kept"));
        window->showMinimized();
        check.checkForUpdate(UpdateCheck::Manual);
        QCOMPARE(UpdateNoticeWindow::current(), window.data());
        QVERIFY(!window->isMinimized());
        QCOMPARE(window->logText(), QStringLiteral("kept"));
        QCOMPARE(m_site.requestedPages(1, 300), QStringList{QStringLiteral("newer")});
    }

    void manualCheckWithoutNotesSaysSoInTheBox()
    {
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("update"), m_site.url(QStringLiteral("newer")));
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("notes"), PageSite::deadUrl());
        UpdateCheck check(m_settings, UpdateNoticeWindow::updateCheckNotice(m_settings));
        check.checkForUpdate(UpdateCheck::Manual);
        UpdateNoticeWindow *window = UpdateNoticeWindow::current();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        // Unlike a notice with its notes, this one is not put on top.
        QVERIFY(!window->isTopmost());
        QCOMPARE(window->logText(), UpdateCheck::kNotesUnavailableMessage);
    }

    void manualCheckOfTheCurrentReleaseShowsTheToast()
    {
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("update"), m_site.url(QStringLiteral("current")));
        UpdateCheck check(m_settings, UpdateNoticeWindow::updateCheckNotice(m_settings));
        // Must exist before the check starts, so that it can note each message from the beginning.
        ToastWatcher watcher;
        check.checkForUpdate(UpdateCheck::Manual);
        // Shown for its 2.5 s; the check does not wait for it.
        QCOMPARE(watcher.seen(), QStringList{QStringLiteral("亲~~目前木有更新哦！！<(*￣▽￣*)/|确认|")});
        QPointer<ToastWindow> toast = ToastWindow::current();
        QVERIFY(toast != nullptr);
        // The lower limit leaves a slow machine up to a second between showing the toast and this
        // look.
        QVERIFY(toast->remainingTime() > 1500 && toast->remainingTime() <= 2500);
        QCOMPARE(UpdateNoticeWindow::current(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 30000);
        QVERIFY(ToastWatcher::openToasts().isEmpty());
    }

    void automaticCheckOpensTheNoticeOnTop()
    {
        // No other test here writes this key; the manual checks run without it.
        m_settings.write(SettingsFile::kUpSection, SettingsFile::kUpKey, QStringLiteral("y"));
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("update"), m_site.url(QStringLiteral("newer")));
        m_settings.write(SettingsFile::kWebSection, QStringLiteral("notes"), m_site.url(QStringLiteral("notes")));
        UpdateCheck check(m_settings, UpdateNoticeWindow::updateCheckNotice(m_settings));
        // Called directly, so the test need not wait for a real timer.
        check.timerTick();
        UpdateNoticeWindow *window = UpdateNoticeWindow::current();
        QVERIFY(window != nullptr);
        QVERIFY(window->isTopmost());
        QCOMPARE(window->logText(), kNotesInBox);
    }
};

QTEST_MAIN(TestUpdateNoticeWindow)
#include "test_update_notice_window.moc"
