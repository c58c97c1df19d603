// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/run_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks how RunDirectory chooses the folder a run works in. Each prepare() test builds its own
// throwaway tree with Installed::lay(), changes one thing in it, calls prepare() with the
// executable's folder, the data folder and a list of sample folders, then compares both the
// returned Choice and the files on disk. The last two tests need no tree: they set XDG variables,
// ask for the folder names and put the environment back before comparing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Gives a marker text for a file that can't be opened, so a comparison tells a missing file from
// an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A small installed tree: <root>/bin (the executable's folder) and the sample
// material under <root>/share/pelmora/cache.
struct Installed
{
    // Deletes the whole tree when the struct goes out of scope, so the tests share no files.
    QTemporaryDir root;
    QString bin() const { return root.path() + QStringLiteral("/bin"); }
    QString sample() const { return root.path() + QStringLiteral("/share/pelmora"); }
    // lay() doesn't create this folder; a test that finds it afterwards knows that prepare(), or
    // the test itself, made it.
    QString data() const { return root.path() + QStringLiteral("/home/.local/share/pelmora"); }

    // Leaves bin empty, which makes the tree count as installed until a test adds a marker folder.
    // The two sample files lie at different depths, under names with spaces and non-ASCII
    // characters, so the copy has to recurse and keep such names intact.
    void lay()
    {
        QVERIFY(QDir().mkpath(bin()));
        writeFile(sample() + QStringLiteral("/cache/body/猫/no face/01.png"), "cat body");
        writeFile(sample() + QStringLiteral("/cache/face/表情/01.png"), "face");
    }
};

}  // namespace

class TestRunDirectory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Either folder alone is enough to mark a bundle; the rows never create both.
    void aBundleIsUsedAsItIs_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::newRow("cache") << QStringLiteral("cache");
        QTest::newRow("config") << QStringLiteral("config");
    }

    void aBundleIsUsedAsItIs()
    {
        QFETCH(QString, marker);
        Installed tree;
        tree.lay();
        QVERIFY(QDir().mkpath(tree.bin() + u'/' + marker));

        // The trailing slash is deliberate input: the folder must come back without it, equal to
        // bin().
        const RunDirectory::Choice choice =
            RunDirectory::prepare(tree.bin() + u'/', tree.data(), {tree.sample()});
        QCOMPARE(choice.folder, tree.bin());
        QVERIFY(!choice.installed);
        QVERIFY(choice.usable);
        // Nothing is made anywhere else, and the bundle gets nothing added.
        QVERIFY(!QFileInfo::exists(tree.data()));
        // An exact match of the listing also catches a missing sibling being created, such as
        // config beside cache.
        QCOMPARE(QDir(tree.bin()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{marker});
    }

    void aFileNamedCacheDoesNotMakeABundle()
    {
        Installed tree;
        tree.lay();
        // Only a directory counts as a marker. With a plain file of that name the choice must
        // still fall to the data folder.
        writeFile(tree.bin() + QStringLiteral("/cache"), "not a folder");
        const RunDirectory::Choice choice = RunDirectory::prepare(tree.bin(), tree.data(), {tree.sample()});
        QVERIFY(choice.installed);
        QCOMPARE(choice.folder, tree.data());
    }

    void theFirstStartMakesTheDataFolderAndCopiesTheSample()
    {
        Installed tree;
        tree.lay();
        // Settings made by hand before the first start are kept as they are.
        writeFile(tree.data() + QStringLiteral("/config/config.ini"), "[up]\r\nup=o\r\n");

        // The first candidate doesn't exist, so prepare() has to pass over it and copy from the
        // second.
        const QString missing = tree.root.path() + QStringLiteral("/nowhere");
        const RunDirectory::Choice choice =
            RunDirectory::prepare(tree.bin(), tree.data() + u'/', {missing, tree.sample()});
        QCOMPARE(choice.folder, tree.data());
        QVERIFY(choice.installed);
        QVERIFY(choice.usable);
        // The sample has no such folder, so prepare() must make it in addition to copying.
        QVERIFY(QFileInfo(tree.data() + QStringLiteral("/cache/My picture")).isDir());
        // The sample brings no config, and the file made earlier must survive byte for byte,
        // including its CRLF line ends.
        QCOMPARE(readFile(tree.data() + QStringLiteral("/config/config.ini")), QByteArray("[up]\r\nup=o\r\n"));
        QCOMPARE(readFile(tree.data() + QStringLiteral("/cache/body/猫/no face/01.png")), QByteArray("cat body"));
        QCOMPARE(readFile(tree.data() + QStringLiteral("/cache/face/表情/01.png")), QByteArray("face"));
        // The executable's folder stays untouched.
        QVERIFY(QDir(tree.bin()).isEmpty());
    }

    void laterStartsKeepWhatTheUserChanged()
    {
        Installed tree;
        tree.lay();
        // The first start fills the data folder; everything below changes that copy and leaves the
        // sample alone.
        QVERIFY(RunDirectory::prepare(tree.bin(), tree.data(), {tree.sample()}).usable);

        const QString face = tree.data() + QStringLiteral("/cache/face/表情/01.png");
        const QString body = tree.data() + QStringLiteral("/cache/body/猫/no face/01.png");
        // Three kinds of change are covered: a sample file deleted, one overwritten and a new one
        // added.
        QVERIFY(QFile::remove(face));
        writeFile(body, "drawn over");
        writeFile(tree.data() + QStringLiteral("/cache/My picture/1.jpg"), "saved");

        const RunDirectory::Choice again = RunDirectory::prepare(tree.bin(), tree.data(), {tree.sample()});
        QVERIFY(again.usable);
        // The sample still holds this file, so a second start that filled in whatever is missing
        // would bring it back and fail here.
        QVERIFY(!QFileInfo::exists(face));
        QCOMPARE(readFile(body), QByteArray("drawn over"));
        QCOMPARE(readFile(tree.data() + QStringLiteral("/cache/My picture/1.jpg")), QByteArray("saved"));
    }

    void aFolderThatCannotBeMadeIsReported()
    {
        Installed tree;
        tree.lay();
        // The data folder would have to sit below a plain file.
        const QString blocker = tree.root.path() + QStringLiteral("/home");
        // lay() creates nothing at this path, so the file can take the place of the folder that
        // the data path needs as a parent.
        writeFile(blocker, "a file, not a folder");
        const RunDirectory::Choice choice = RunDirectory::prepare(tree.bin(), tree.data(), {tree.sample()});
        QVERIFY(choice.installed);
        QVERIFY(!choice.usable);
        // The folder is still named when it can't be used; callers must look at usable before
        // writing there.
        QCOMPARE(choice.folder, tree.data());
        QCOMPARE(readFile(blocker), QByteArray("a file, not a folder"));
        QVERIFY(QDir(tree.bin()).isEmpty());
    }

    void userDataFolderFollowsXdgDataHome_data()
    {
        QTest::addColumn<QByteArray>("xdgDataHome");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
        // The trailing slash must not be doubled: "/srv/data/" gives "/srv/data/pelmora".
        QTest::newRow("absolute") << QByteArray("/srv/data/") << QStringLiteral("/srv/data/pelmora");
        // A variable that is set but empty counts as unset and falls back to the home folder.
        QTest::newRow("empty") << QByteArray("") << home + QStringLiteral("/.local/share/pelmora");
        QTest::newRow("relative is ignored") << QByteArray("data") << home + QStringLiteral("/.local/share/pelmora");
    }

    void userDataFolderFollowsXdgDataHome()
    {
        QFETCH(QByteArray, xdgDataHome);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        // qgetenv() gives an empty array both for an unset variable and for an empty one, so this
        // flag is needed to restore the right state.
        const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", xdgDataHome);
        const QString folder = RunDirectory::userDataFolder();
        // Restored before the comparison, because a failing QCOMPARE returns from the function at
        // once.
        if (wasSet)
            qputenv("XDG_DATA_HOME", saved);
        else
            qunsetenv("XDG_DATA_HOME");
        QCOMPARE(folder, expected);
    }

    void sampleFoldersLookBesideTheExecutableFirst()
    {
        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", "/opt/share/:relative:/usr/share");
        // The folder beside bin comes first, then the listed ones in their order. "relative" is
        // dropped, and the slash after "/opt/share" makes no difference.
        const QStringList withDirs = RunDirectory::sampleFolders(QStringLiteral("/opt/pelmora/bin"));
        qunsetenv("XDG_DATA_DIRS");
        // Without the variable the XDG default applies, /usr/local/share and then /usr/share. The
        // latter is already first in the list as the neighbour of /usr/bin, so it appears once and
        // two entries remain.
        const QStringList withDefault = RunDirectory::sampleFolders(QStringLiteral("/usr/bin"));
        if (wasSet)
            qputenv("XDG_DATA_DIRS", saved);
        QCOMPARE(withDirs, (QStringList{QStringLiteral("/opt/pelmora/share/pelmora"), QStringLiteral("/opt/share/pelmora"),
                                        QStringLiteral("/usr/share/pelmora")}));
        QCOMPARE(withDefault, (QStringList{QStringLiteral("/usr/share/pelmora"), QStringLiteral("/usr/local/share/pelmora")}));
    }
};

QTEST_GUILESS_MAIN(TestRunDirectory)
#include "test_run_directory.moc"
