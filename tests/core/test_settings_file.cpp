// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings_file.h"
#include "runtime/private_profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks how the settings in config/config.ini are created, read and overridden, each test in a
// temporary folder of its own. A test that needs the file first makes the config folder, because
// without it both creating and writing do nothing. Values go in through write() or PrivateProfile
// and come back through read(), automaticCheckOn() and webAddress(). A missing key is no error: it
// reads as empty, leaves the automatic check off and gives a web address its default.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createIfMissingWritesOnlyTheUpKey()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config")));
        const SettingsFile settings(dir.path());
        QVERIFY(!settings.exists());
        settings.createIfMissing();
        QFile file(dir.filePath(QStringLiteral("config/config.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so the \r\n line ends and the absence of other sections are
        // checked too.
        QCOMPARE(file.readAll(), QByteArray("[up]\r\nup=y\r\n"));
        QVERIFY(settings.automaticCheckOn());
    }

    void createIfMissingLeavesAnExistingFileAlone()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config")));
        const QString path = dir.filePath(QStringLiteral("config/config.ini"));
        PrivateProfile::write(path, QStringLiteral("view"), QStringLiteral("view"), QStringLiteral("y"));
        const SettingsFile settings(dir.path());
        settings.createIfMissing();
        // The file has only a view section, so an empty answer shows that createIfMissing() did
        // not add the up key to it.
        QCOMPARE(settings.read(SettingsFile::kUpSection, SettingsFile::kUpKey), QString());
        QVERIFY(!settings.automaticCheckOn());
    }

    void withoutConfigFolderNothingIsCreated()
    {
        QTemporaryDir dir;
        const SettingsFile settings(dir.path());
        settings.createIfMissing();
        // The write is dropped without a folder, and the read below answers empty instead of
        // failing.
        settings.write(SettingsFile::kComboSection, SettingsFile::kBodyKey, QStringLiteral("have face"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("config"))));
        QCOMPARE(settings.read(SettingsFile::kComboSection, SettingsFile::kBodyKey), QString());
    }

    // Only the one-letter value y in lower case counts; yes begins with it and still leaves the
    // check off.
    void automaticCheckNeedsExactlyLowerY_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("y") << "y" << true;
        QTest::newRow("Y") << "Y" << false;
        QTest::newRow("o") << "o" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("empty") << "" << false;
    }

    void automaticCheckNeedsExactlyLowerY()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config")));
        const SettingsFile settings(dir.path());
        settings.write(SettingsFile::kUpSection, SettingsFile::kUpKey, value);
        QCOMPARE(settings.automaticCheckOn(), on);
    }

    void webAddressesFallBackToDefaults()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config")));
        const SettingsFile settings(dir.path());
        QCOMPARE(settings.webAddress(SettingsFile::Web::Update),
                 SettingsFile::defaultWebAddress(SettingsFile::Web::Update));
        settings.write(SettingsFile::kWebSection, QStringLiteral("update"), QStringLiteral("http://127.0.0.1:8080/u"));
        // Only spaces count as no address, so the default stands.
        settings.write(SettingsFile::kWebSection, QStringLiteral("notes"), QStringLiteral("   "));
        QCOMPARE(settings.webAddress(SettingsFile::Web::Update), QStringLiteral("http://127.0.0.1:8080/u"));
        QCOMPARE(settings.webAddress(SettingsFile::Web::Notes),
                 SettingsFile::defaultWebAddress(SettingsFile::Web::Notes));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
