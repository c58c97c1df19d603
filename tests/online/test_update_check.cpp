// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings_file.h"
#include "support/page_site.h"
#include "online/update_check.h"
#include "runtime/connectivity.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Drives the update check against a local site and compares, step by step, what it did to the
// notice window and the toast. prepare stores the page addresses and the up switch in a fresh
// folder, the check reads them, and RecordingNotice turns calls that act on the window or toast
// into lines in a Record. The site also logs which pages were requested, so a case can tell
// whether notes were fetched. Rows depend on init, which puts connectivity back to Live and
// empties that log.
const QByteArray kNotesPage =
    "<html><head><meta charset=\"utf-8\"></head><body>"
    "<div class=\"newfont_family\">第一行<br />第二行&nbsp;!</DIV><!-- 正文结束 --></body></html>";
const QString kNotesText = QStringLiteral("第一行\r\n第二行!   ");

// What the check did to the windows and the toast, in order.
struct Record
{
    // A row may preset this to start with the window open. Otherwise loadWindow sets it, and
    // nothing in the recorder clears it.
    bool noticeOpen = false;
    QStringList events;
};

// The check takes ownership of the notice, so the results are kept in a Record that the test
// holds. That Record is used by reference and must outlive the check, which is why it has to be
// declared first.
class RecordingNotice : public UpdateCheck::Notice
{
public:
    explicit RecordingNotice(Record &record)
        : m_record(record)
    {
    }
    bool windowExists() const override { return m_record.noticeOpen; }
    void loadWindow() override
    {
        m_record.noticeOpen = true;
        m_record.events << QStringLiteral("load");
    }
    void showWindow() override { m_record.events << QStringLiteral("show"); }
    void makeWindowTopmost() override { m_record.events << QStringLiteral("topmost"); }
    void setLogText(const QString &text) override { m_record.events << QStringLiteral("log:") + text; }
    void showToast(int timeout, const QString &first, const QString &second, const QString &message) override
    {
        // The three strings go into one arg call because that fills them in a single pass; with
        // separate calls, a place marker such as %4 inside one text could be filled by the next.
        m_record.events << QStringLiteral("toast:%1|%2|%3|%4").arg(timeout).arg(first, second, message);
    }

private:
    Record &m_record;
};

QString toastEvent(const QString &message)
{
    return QStringLiteral("toast:2500|确认||") + message;
}

}  // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;

    // A run folder whose settings point the online features at the local site.
    struct RunFolder
    {
        QTemporaryDir dir;
        // Members are initialised in declaration order, so dir must stay above settings, which
        // takes its path from it.
        SettingsFile settings{dir.path()};
    };
    // A null up leaves the key out of the settings, which differs from storing an empty value. The
    // name dead picks an unreachable address; any other name becomes a page, such as newer to
    // update-newer.
    void prepare(RunFolder &run, const QString &up, const QString &announcement, const QString &notes)
    {
        QVERIFY(QDir(run.dir.path()).mkdir(QStringLiteral("config")));
        if (!up.isNull())
            run.settings.write(SettingsFile::kUpSection, SettingsFile::kUpKey, up);
        const QString updateName = QStringLiteral("update-") + announcement;
        const QString notesName = QStringLiteral("notes-") + notes;
        run.settings.write(SettingsFile::kWebSection, QStringLiteral("update"),
                           announcement == QStringLiteral("dead") ? PageSite::deadUrl() : m_site.url(updateName));
        run.settings.write(SettingsFile::kWebSection, QStringLiteral("notes"),
                           notes == QStringLiteral("dead") ? PageSite::deadUrl() : m_site.url(notesName));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_site.isRunning(), qPrintable(m_site.error()));
        m_site.setPage(QStringLiteral("update-tag"), "<html>Pelmora Quilbo1.0 is current</html>");
        m_site.setPage(QStringLiteral("update-newer"), "<html>Pelmora Quilbo1.1 is out</html>");
        // The lower-case text counts as another release: the rows below expect a notice for it, so
        // the tag is compared with exact case.
        m_site.setPage(QStringLiteral("update-lower"), "<html>pelmora quilbo1.0</html>");
        m_site.setPage(QStringLiteral("update-error"), "<html>Not here</html>", 404);
        // The body names another release, so only the status 500 can explain why the check stays
        // quiet.
        m_site.setPage(QStringLiteral("update-servererror"), "<html>Quilbo1.1 broke</html>", 500);
        m_site.setPage(QStringLiteral("update-empty"), QByteArray());
        // The length is passed because the constructor would otherwise stop at the zero byte: 9 +
        // 1 + 9 bytes make 19. The tag of this release sits behind the zero, and the row using
        // this page expects it to go unseen.
        m_site.setPage(QStringLiteral("update-zero"), QByteArray("Quilbo1.1\0Quilbo1.0", 19));
        m_site.setPage(QStringLiteral("notes-ok"), kNotesPage);
        m_site.setPage(QStringLiteral("notes-unclosed"),
                       "<meta charset=\"utf-8\"><div class=\"newfont_family\">第一行<br /></div>");
    }
    // Qt Test runs this before each data row too, so a row that forced the state offline cannot
    // affect the next one.
    void init()
    {
        Connectivity::setForcedState(Connectivity::State::Live);
        m_site.clearRequests();
    }
    void cleanupTestCase() { Connectivity::setForcedState(Connectivity::State::Live); }

    void checkForUpdate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("up");
        QTest::addColumn<QString>("announcement");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("noticeOpen");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("notesRead");

        const QString log = QStringLiteral("log:") + kNotesText;
        const QString notesUnavailable = QStringLiteral("log:") + UpdateCheck::kNotesUnavailableMessage;
        const int a = UpdateCheck::Automatic;
        const int m = UpdateCheck::Manual;

        // Automatic runs load the window, set the log and make it topmost, with no show event;
        // manual runs add show before topmost.
        QTest::newRow("auto: newer release") << a << "y" << "newer" << "ok" << false
                                             << QStringList{"load", log, "topmost"} << true;
        // Missing notes do not stop an automatic notice: the log is just left alone. A manual run
        // instead logs the unavailable message and stops there, without show or topmost.
        QTest::newRow("auto: newer release, notes unreachable")
            << a << "y" << "newer" << "dead" << false << QStringList{"load", "topmost"} << false;
        // notesRead is true here though no notes result, as the site did serve the page; a dead
        // address never reaches it.
        QTest::newRow("auto: newer release, notes page unfinished")
            << a << "y" << "newer" << "unclosed" << false << QStringList{"load", "topmost"} << true;
        QTest::newRow("auto: this release") << a << "y" << "tag" << "ok" << false << QStringList{} << false;
        QTest::newRow("auto: tag in lower case only")
            << a << "y" << "lower" << "ok" << false << QStringList{"load", log, "topmost"} << true;
        QTest::newRow("auto: text after a zero byte is not read")
            << a << "y" << "zero" << "ok" << false << QStringList{"load", log, "topmost"} << true;
        // Only y in lower case switches automatic checks on. Manual checks ignore the switch, as
        // the first manual row runs with o.
        QTest::newRow("auto: switched off") << a << "o" << "newer" << "ok" << false << QStringList{} << false;
        QTest::newRow("auto: upper-case Y is off") << a << "Y" << "newer" << "ok" << false << QStringList{} << false;
        QTest::newRow("auto: no up key") << a << QString() << "newer" << "ok" << false << QStringList{} << false;
        QTest::newRow("auto: server unreachable") << a << "y" << "dead" << "ok" << false << QStringList{} << false;
        QTest::newRow("auto: error page") << a << "y" << "error" << "ok" << false << QStringList{} << false;
        QTest::newRow("auto: server error page mentioning another release")
            << a << "y" << "servererror" << "ok" << false << QStringList{} << false;
        QTest::newRow("auto: empty page") << a << "y" << "empty" << "ok" << false << QStringList{} << false;

        QTest::newRow("manual: newer release") << m << "o" << "newer" << "ok" << false
                                               << QStringList{"load", log, "show", "topmost"} << true;
        QTest::newRow("manual: newer release, notes unreachable")
            << m << "y" << "newer" << "dead" << false << QStringList{"load", notesUnavailable} << false;
        QTest::newRow("manual: newer release, notes page unfinished")
            << m << "y" << "newer" << "unclosed" << false << QStringList{"load", notesUnavailable} << true;
        QTest::newRow("manual: this release") << m << "y" << "tag" << "ok" << false
                                              << QStringList{toastEvent(UpdateCheck::kNoUpdateMessage)} << false;
        QTest::newRow("manual: tag in lower case only")
            << m << "y" << "lower" << "ok" << false << QStringList{"load", log, "show", "topmost"} << true;
        QTest::newRow("manual: server unreachable")
            << m << "y" << "dead" << "ok" << false
            << QStringList{toastEvent(UpdateCheck::kServerUnreachableMessage)} << false;
        QTest::newRow("manual: error page") << m << "y" << "error" << "ok" << false
                                            << QStringList{toastEvent(UpdateCheck::kServerUnreachableMessage)}
                                            << false;
        QTest::newRow("manual: empty page") << m << "y" << "empty" << "ok" << false
                                            << QStringList{toastEvent(UpdateCheck::kServerUnreachableMessage)}
                                            << false;
        // With the window already open, a manual check just shows it: nothing is loaded, no toast
        // appears and notes are not read, whatever the announcement says.
        QTest::newRow("manual: notice open, newer release")
            << m << "y" << "newer" << "ok" << true << QStringList{"show"} << false;
        QTest::newRow("manual: notice open, this release")
            << m << "y" << "tag" << "ok" << true << QStringList{"show"} << false;
        QTest::newRow("manual: notice open, server unreachable")
            << m << "y" << "dead" << "ok" << true << QStringList{"show"} << false;

        // A value outside both modes changes nothing on screen, yet the announcement is still
        // requested.
        QTest::newRow("other mode") << 3 << "y" << "newer" << "ok" << false << QStringList{} << false;
    }
    void checkForUpdate()
    {
        QFETCH(int, mode);
        QFETCH(QString, up);
        QFETCH(QString, announcement);
        QFETCH(QString, notes);
        QFETCH(bool, noticeOpen);
        QFETCH(QStringList, events);
        QFETCH(bool, notesRead);

        RunFolder run;
        prepare(run, up, announcement, notes);
        Record record;
        record.noticeOpen = noticeOpen;
        UpdateCheck check(run.settings, std::make_unique<RecordingNotice>(record));

        check.checkForUpdate(static_cast<UpdateCheck::Mode>(mode));

        QCOMPARE(record.events, events);
        // The announcement is read on every call; the notes only when they were asked for.
        const QStringList expectedRequests =
            announcement == QStringLiteral("dead")
                ? QStringList{}
                : notesRead ? QStringList{QStringLiteral("update-") + announcement, QStringLiteral("notes-") + notes}
                            : QStringList{QStringLiteral("update-") + announcement};
        // An unreachable announcement must leave the site with no requests at all, although the
        // notes address in those rows is live.
        if (expectedRequests.isEmpty())
            QVERIFY(m_site.noRequests());
        else
            QCOMPARE(m_site.requestedPages(int(expectedRequests.size())), expectedRequests);
    }

    void timerTick_data()
    {
        QTest::addColumn<QString>("connectivity");
        QTest::addColumn<QString>("up");
        QTest::addColumn<QStringList>("events");

        // The tick's check is always automatic: a check-button press before it
        // leaves nothing behind that would make it manual.
        const QString log = QStringLiteral("log:") + kNotesText;
        QTest::newRow("online, on") << "online" << "y" << QStringList{"load", log, "topmost"};
        QTest::newRow("offline, on") << "offline" << "y" << QStringList{};
        QTest::newRow("online, off") << "online" << "o" << QStringList{};
        QTest::newRow("online, no key") << "online" << QString() << QStringList{};
    }
    void timerTick()
    {
        QFETCH(QString, connectivity);
        QFETCH(QString, up);
        QFETCH(QStringList, events);

        Connectivity::setForcedState(Connectivity::stateFromText(connectivity));
        RunFolder run;
        prepare(run, up, QStringLiteral("newer"), QStringLiteral("ok"));
        Record record;
        UpdateCheck check(run.settings, std::make_unique<RecordingNotice>(record));
        QTimer clock;
        // Started only so that isActive is true beforehand; the tick is called directly, and a
        // clock found stopped afterwards was stopped by it.
        clock.start(5000);

        check.timerTick(&clock);

        QCOMPARE(record.events, events);
        // The tick runs once per start, whatever happened.
        QVERIFY(!clock.isActive());
        // A tick that is offline or switched off must not even read the announcement, unlike a
        // direct checkForUpdate, which requests it with the switch off too.
        if (events.isEmpty())
            QVERIFY(m_site.noRequests());
    }

    void missingNoticeIsHarmless()
    {
        RunFolder run;
        // With a notice present these settings would lead to a load, so the null notice matters in
        // both calls; the second also gets no clock to stop.
        prepare(run, QStringLiteral("y"), QStringLiteral("newer"), QStringLiteral("ok"));
        UpdateCheck check(run.settings, nullptr);
        check.checkForUpdate(UpdateCheck::Manual);
        check.timerTick(nullptr);
        // The defaults of the notice do nothing and answer that no window is open.
        const UpdateCheck::Notice none;
        QVERIFY(!none.windowExists());
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
