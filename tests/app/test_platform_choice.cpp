// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform_choice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Which platform the program starts on, from the session, QT_QPA_PLATFORM and
// the plugins that are installed.
class TestPlatformChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row gives the five facts first and then the three results wanted. An empty platform stands
    // for two outcomes that fatal tells apart: with fatal set there is nothing to start on,
    // without it the request stays as it was.
    void choice_data()
    {
        // choice() fetches the columns by name and type, while the rows fill them by position, so
        // a new order here means reordering the values in the rows too.
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("waylandNamed");
        QTest::addColumn<bool>("waylandDisplay");
        QTest::addColumn<bool>("x11Display");
        QTest::addColumn<bool>("waylandPlugin");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("fatal");
        QTest::addColumn<bool>("notice");

        // A Wayland session runs natively, XWayland or not.
        QTest::newRow("wayland session with XWayland") << QString() << true << true << true << true
                                                       << QByteArray("wayland;xcb") << false << false;
        QTest::newRow("wayland session alone")
            << QString() << true << true << false << true << QByteArray("wayland") << false << false;
        // Without Qt's Wayland plugin Qt would abort: X11 instead, or a clear end.
        QTest::newRow("session, no plugin, XWayland")
            << QString() << true << true << true << false << QByteArray("xcb") << false << true;
        // choice() sets xcbPlugin for this row as well: the X11 plugin without an X11 display is
        // no way out.
        QTest::newRow("session, no plugin, no X") << QString() << true << true << false << false << QByteArray()
                                                  << true << true;
        // The Wayland plugin is present, so it is the missing display that turns the result to
        // xcb.
        QTest::newRow("session whose compositor is gone, X there")
            << QString() << true << false << true << true << QByteArray("xcb") << false << true;
        // Asked for by name.
        QTest::newRow("wayland asked, works")
            << QStringLiteral("wayland") << true << true << true << true << QByteArray() << false << false;
        QTest::newRow("wayland asked, no plugin, X there")
            << QStringLiteral("wayland") << true << true << true << false << QByteArray("xcb") << false << true;
        QTest::newRow("wayland asked, no plugin, no X")
            << QStringLiteral("wayland") << true << true << false << false << QByteArray() << true << true;
        // waylandNamed is false, so the request alone has to lead to the refusal, and a longer
        // name beginning with wayland counts as well.
        QTest::newRow("wayland-egl asked, no compositor, no X")
            << QStringLiteral("wayland-egl") << false << false << false << true << QByteArray() << true << true;
        // Everything else is left to Qt as it was asked.
        QTest::newRow("X11 session") << QString() << false << false << true << true << QByteArray() << false
                                     << false;
        // The session facts equal those of the first row; the request alone changes the result
        // from "wayland;xcb" to empty.
        QTest::newRow("xcb asked in a wayland session")
            << QStringLiteral("xcb") << true << true << true << true << QByteArray() << false << false;
        QTest::newRow("offscreen asked without any display")
            << QStringLiteral("offscreen") << false << false << false << false << QByteArray() << false << false;
        // With plain "wayland" the same facts give xcb and a notice. The list is passed over in
        // silence because Qt tries its names in turn.
        QTest::newRow("a list names its own fallback")
            << QStringLiteral("wayland;xcb") << true << true << true << false << QByteArray() << false << false;
    }

    void choice()
    {
        QFETCH(QString, requested);
        QFETCH(bool, waylandNamed);
        QFETCH(bool, waylandDisplay);
        QFETCH(bool, x11Display);
        QFETCH(bool, waylandPlugin);
        QFETCH(QByteArray, platform);
        QFETCH(bool, fatal);
        QFETCH(bool, notice);

        PlatformChoice::Facts facts;
        facts.requested = requested;
        facts.waylandNamed = waylandNamed;
        facts.waylandDisplay = waylandDisplay;
        facts.x11Display = x11Display;
        facts.waylandPlugin = waylandPlugin;
        // Fixed for the whole table; the case without this plugin has its own test below.
        facts.xcbPlugin = true;
        const PlatformChoice::Choice choice = PlatformChoice::choose(facts);
        QCOMPARE(choice.platform, platform);
        QCOMPARE(choice.fatal, fatal);
        QCOMPARE(!choice.notice.isEmpty(), notice);
        // A notice that comes with a fallback is not held to these words, since the program still
        // starts.
        if (fatal)
            QVERIFY(choice.notice.contains(QStringLiteral("无法启动")));
    }

    void withoutTheX11PluginThereIsNoFallback()
    {
        // Neither plugin flag is set here. The displays are those of the row "session, no plugin,
        // XWayland", which ends in xcb because choice() sets xcbPlugin.
        PlatformChoice::Facts facts;
        facts.waylandNamed = true;
        facts.waylandDisplay = true;
        facts.x11Display = true;
        const PlatformChoice::Choice choice = PlatformChoice::choose(facts);
        QVERIFY(choice.fatal);
        QVERIFY(choice.platform.isEmpty());
    }

    void pluginsAreFoundByTheirFiles()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString first = root.filePath(QStringLiteral("a"));
        const QString second = root.filePath(QStringLiteral("b"));
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(second));
        // The file stays empty, so a search that tried to load the plugin would miss it: the name
        // has to be enough.
        QFile plugin(second + QStringLiteral("/libqwayland-generic.so"));
        QVERIFY(plugin.open(QIODevice::WriteOnly));
        plugin.close();
        // Starts like the X11 plugin and even contains ".so", but ends in ".txt", so a match on
        // the beginning alone would wrongly accept it.
        QFile other(first + QStringLiteral("/libqxcb.so.debug-notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        // The missing folder stands before the one with the plugin, so the search must go on past
        // it.
        const QStringList folders{first, root.filePath(QStringLiteral("missing")), second};
        QVERIFY(PlatformChoice::pluginIn(folders, QStringLiteral("libqwayland")));
        QVERIFY(!PlatformChoice::pluginIn(folders, QStringLiteral("libqxcb")));
        QVERIFY(!PlatformChoice::pluginIn({first}, QStringLiteral("libqwayland")));
    }

    void theInstalledPluginsAreSeen()
    {
        // The build machine has Qt's X11 plugin (the program is built and tested with it).
        QVERIFY(PlatformChoice::pluginIn(PlatformChoice::pluginFolders(), QStringLiteral("libqxcb")));
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "test_platform_choice.moc"
