// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/code_pages.h"
#include "core/settings_file.h"
#include "support/page_site.h"
#include "online/release_notes_fetch.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Checks that release notes are cut out of a web page, cleaned and handed to a setter, first on
// plain strings and then over pages served by a local site. The string cases call notesFromPage
// directly. The fetch cases serve raw bytes, store the page's address in a fresh settings folder
// and let fetchReleaseNotes read it from there, so a page and its address must be in place before
// the fetch. The site is shared by the whole run, the settings are not.
class TestReleaseNotesFetch : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;

    // Supplies both markers, so a row that needs one missing has to spell out its whole page
    // instead.
    static QString page(const QString &body)
    {
        return QStringLiteral("<html><div class=\"newfont_family\">") + body
            + QStringLiteral("<!-- 正文结束 --></div></html>");
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the remaining test functions, so later failures cannot
    // come from a site that never started.
    void initTestCase() { QVERIFY2(m_site.isRunning(), qPrintable(m_site.error())); }

    void notesFromPage_data()
    {
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<QString>("notes");
        // The line break becomes \r\n, the non-breaking space vanishes and the closing div turns
        // into three spaces, which is why the expected text ends in blanks.
        QTest::newRow("every construct")
            << page(QStringLiteral("Line one<br />Line two&nbsp;!</DIV>"))
            << QStringLiteral("Line one\r\nLine two!   ");
        QTest::newRow("letter case ignored")
            << page(QStringLiteral("<DIV>a<BR />b</div><Wbr>c&NBSP;"))
            << QStringLiteral("a\r\nb   c");
        QTest::newRow("other markup kept")
            << page(QStringLiteral("<p>1：<b>新</b></p><br />2"))
            << QStringLiteral("<p>1：<b>新</b></p>\r\n2");
        // The helper appends a second end marker after b; a search for the last one would return
        // the first marker and b as well.
        QTest::newRow("first end marker counts")
            << page(QStringLiteral("a<!-- 正文结束 -->b")) << QStringLiteral("a");
        QTest::newRow("no end marker") << QStringLiteral("<div class=\"newfont_family\">a<br />b")
                                       << QString();
        QTest::newRow("no start marker") << QStringLiteral("<div>a</div><!-- 正文结束 -->") << QString();
        QTest::newRow("start marker needs its quote")
            << QStringLiteral("newfont_family>a<!-- 正文结束 -->") << QString();
        QTest::newRow("start marker in another case")
            << QStringLiteral("NEWFONT_FAMILY\">a<!-- 正文结束 -->") << QString();
        QTest::newRow("nothing left after clean-up") << page(QStringLiteral("<div>&nbsp;<wbr>")) << QString();
        QTest::newRow("empty page") << QString() << QString();
    }
    void notesFromPage()
    {
        QFETCH(QString, pageText);
        QFETCH(QString, notes);
        QCOMPARE(ReleaseNotesFetch::notesFromPage(pageText), notes);
    }

    void fetchReleaseNotes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("notes");
        const QByteArray utf8Page = "<html><head><meta charset=\"utf-8\"></head><body><div class=\"newfont_family\">"
                                    "1：文字可旋转。<br />2：可更改字体。</DIV><!-- 正文结束 --></body></html>";
        QTest::newRow("utf-8 page") << utf8Page << true
                                    << QStringLiteral("1：文字可旋转。\r\n2：可更改字体。   ");
        // A page that declares no charset is code page 936 text.
        const QByteArray gbkPage = "<div class=\"newfont_family\">"
            + CodePages::toGbk(QStringLiteral("新版本<br /><!-- 正文结束 -->"));
        QTest::newRow("page without charset") << gbkPage << true << QStringLiteral("新版本\r\n");
        QTest::newRow("no end marker") << QByteArray("<div class=\"newfont_family\">a<br />b") << false << QString();
        // Both markers are present here, but cleaning leaves no text, and that counts as not
        // found: false and no setter call.
        QTest::newRow("empty post")
            << QByteArray("<meta charset=\"utf-8\"><div class=\"newfont_family\"><div>&nbsp;<!-- 正文结束 -->")
            << false << QString();
    }
    void fetchReleaseNotes()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, found);
        QFETCH(QString, notes);

        QTemporaryDir run;
        QVERIFY(QDir(run.path()).mkdir(QStringLiteral("config")));
        const SettingsFile settings(run.path());
        // The site outlives the rows, so each row gets a page name of its own: the tag "empty
        // post" becomes notes-empty-post.
        const QString name = QStringLiteral("notes-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        m_site.setPage(name, body);
        settings.write(SettingsFile::kWebSection, QStringLiteral("notes"), m_site.url(name));

        // Keeping each call in a list catches a setter that is called twice, or called although
        // the result is false.
        QStringList set;
        const bool result = ReleaseNotesFetch::fetchReleaseNotes(settings, [&set](const QString &text) { set << text; });
        QCOMPARE(result, found);
        QCOMPARE(set, found ? QStringList{notes} : QStringList{});
    }

    void unreachablePageSetsNothing()
    {
        QTemporaryDir run;
        QVERIFY(QDir(run.path()).mkdir(QStringLiteral("config")));
        const SettingsFile settings(run.path());
        settings.write(SettingsFile::kWebSection, QStringLiteral("notes"), PageSite::deadUrl());
        bool called = false;
        QVERIFY(!ReleaseNotesFetch::fetchReleaseNotes(settings, [&called](const QString &) { called = true; }));
        QVERIFY(!called);
        // Without a setter the result still tells.
        m_site.setPage(QStringLiteral("plain"), "<meta charset=\"utf-8\"><div class=\"newfont_family\">x<!-- 正文结束 -->");
        // The same key is overwritten in the same settings object, so this fetch succeeds only if
        // the address is read again.
        settings.write(SettingsFile::kWebSection, QStringLiteral("notes"), m_site.url(QStringLiteral("plain")));
        QVERIFY(ReleaseNotesFetch::fetchReleaseNotes(settings, {}));
    }
};

QTEST_GUILESS_MAIN(TestReleaseNotesFetch)
#include "test_release_notes_fetch.moc"
