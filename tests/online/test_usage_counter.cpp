// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/code_pages.h"
#include "core/settings_file.h"
#include "support/page_site.h"
#include "online/usage_counter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Publishes a GBK page on a local site, writes its address into the web section of a temporary
// settings file, and checks the two captions UsageCounter::readCaptions makes of it. Rows supply
// the page bytes, the HTTP status and the expected captions, and the reading slot runs once per
// row. The site member is shared by the rows, while settings live in a fresh folder each time. The
// page and its address must both be in place before the captions are read. A figure that cannot be
// had leaves the bare unit as its caption.
class TestUsageCounter : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;

    static QByteArray gbk(const QString &text) { return CodePages::toGbk(text); }

private Q_SLOTS:
    // A failure here makes Qt Test skip the remaining slots, which would otherwise fail one by one
    // for want of a server.
    void initTestCase() { QVERIFY2(m_site.isRunning(), qPrintable(m_site.error())); }

    void readCaptions_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("today");

        QTest::newRow("both figures") << gbk(QStringLiteral("累计访问：1024&#10;今天访问：7&#10;")) << 200
                                      << QStringLiteral("1024次") << QStringLiteral("7次");
        QTest::newRow("today first") << gbk(QStringLiteral("<pre>今天访问：3&#10;累计访问：88&#10;</pre>")) << 200
                                     << QStringLiteral("88次") << QStringLiteral("3次");
        QTest::newRow("only the total") << gbk(QStringLiteral("累计访问：1024&#10;")) << 200
                                        << QStringLiteral("1024次") << QStringLiteral("次");
        // Without the closing &#10; the 7 does not count, although the total before it still does.
        QTest::newRow("figure without its end") << gbk(QStringLiteral("累计访问：1024&#10;今天访问：7")) << 200
                                                << QStringLiteral("1024次") << QStringLiteral("次");
        QTest::newRow("empty download") << QByteArray() << 200 << QStringLiteral("次") << QStringLiteral("次");
        QTest::newRow("text ends at a zero byte")
            << gbk(QStringLiteral("累计访问：5&#10;")) + QByteArray(1, '\0') + gbk(QStringLiteral("今天访问：2&#10;"))
            << 200 << QStringLiteral("5次") << QStringLiteral("次");
        // The label's UTF-8 bytes differ from its GBK bytes, so no figure is found.
        QTest::newRow("utf-8 page is not re-decoded")
            << QStringLiteral("累计访问：9&#10;").toUtf8() << 200 << QStringLiteral("次") << QStringLiteral("次");
        // Both figures are in the body, but the 503 status keeps them from being shown.
        QTest::newRow("error page") << gbk(QStringLiteral("累计访问：1&#10;今天访问：1&#10;")) << 503
                                    << QStringLiteral("次") << QStringLiteral("次");
    }
    void readCaptions()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, status);
        QFETCH(QString, total);
        QFETCH(QString, today);

        QTemporaryDir run;
        QVERIFY(QDir(run.path()).mkdir(QStringLiteral("config")));
        const SettingsFile settings(run.path());
        // The row "both figures" is served as "counter-both-figures", so rows sharing the site
        // have separate pages and the address has no blanks.
        const QString name = QStringLiteral("counter-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        m_site.setPage(name, page, status, "text/plain");
        settings.write(SettingsFile::kWebSection, QStringLiteral("counter"), m_site.url(name));

        const UsageCounter::Figures captions = UsageCounter::readCaptions(settings);
        QCOMPARE(captions.total, total);
        QCOMPARE(captions.today, today);
    }

    void unreachablePageShowsBareUnits()
    {
        QTemporaryDir run;
        QVERIFY(QDir(run.path()).mkdir(QStringLiteral("config")));
        const SettingsFile settings(run.path());
        settings.write(SettingsFile::kWebSection, QStringLiteral("counter"), PageSite::deadUrl());
        const UsageCounter::Figures captions = UsageCounter::readCaptions(settings);
        QCOMPARE(captions.total, QStringLiteral("次"));
        QCOMPARE(captions.today, QStringLiteral("次"));
    }
};

QTEST_MAIN(TestUsageCounter)
#include "test_usage_counter.moc"
