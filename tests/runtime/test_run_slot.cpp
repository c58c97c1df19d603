// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/new_file.h"
#include "runtime/run_slot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that can't be opened reads as an empty array, the same as a file with no bytes, so the
// tests compare against text that isn't empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns only from the function it stands in: a failure here is recorded, but the calling
// test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What a run that was killed leaves: its lock file, no longer locked, and its data.
void leaveBehind(const QDir &dir, const QString &name, const QByteArray &data, const QDateTime &modified)
{
    writeFile(dir.filePath(name + QStringLiteral(".lock")), QByteArray());
    // Null, not empty, means no data: QByteArray() leaves just the lock, while "" would still
    // write an empty data file.
    if (data.isNull())
        return;
    const QString path = dir.filePath(name + QStringLiteral(".pelmora"));
    writeFile(path, data);
    // The time is set last, through a second handle, because writing the bytes would stamp the
    // file with the current time. ReadWrite keeps the contents, and setFileTime needs an open
    // file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Hidden and System are included so that nothing escapes the counts; without System, a link whose
// target is gone would not be listed.
QStringList everything(const QDir &dir)
{
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Checks how RunSlot claims a place in a folder, adopts what a dead run left there and cleans up
// on release. Each test works in a temporary folder of its own and compares directory listings and
// file contents. Several slots in one process stand in for separate runs, so the order in which
// they are created, adopt and release is part of each scenario.
class TestRunSlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aLiveRunsSlotIsNeverTaken()
    {
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("recovery"));
        RunSlot first(folder, QStringLiteral(".pelmora"));
        QVERIFY(first.claimed());
        QVERIFY(first.dataPath().startsWith(folder + QLatin1Char('/')));
        writeFile(first.dataPath(), "first run's canvas");

        // The second run's lock is its own open file: the first one's holds.
        RunSlot second(folder, QStringLiteral(".pelmora"));
        QVERIFY(second.claimed());
        QVERIFY(second.dataPath() != first.dataPath());
        QVERIFY(!second.adoptLeftBehind());
        QCOMPARE(contents(first.dataPath()), QByteArray("first run's canvas"));
        // A failed adoption must not create a data file either.
        QVERIFY(!QFile::exists(second.dataPath()));

        // Released, the slot leaves nothing behind to adopt.
        first.release();
        QCOMPARE(everything(QDir(folder)).size(), 1);  // the second run's lock
        QVERIFY(!second.adoptLeftBehind());
    }

    void theNewestSlotLeftBehindIsAdoptedAndTheRestWait()
    {
        QTemporaryDir base;
        const QDir dir(base.path());
        const QDateTime now = QDateTime::currentDateTime();
        leaveBehind(dir, QStringLiteral("run-11-a"), "older", now.addSecs(-600));
        // Modified 60 seconds ago against 600 for run-11-a, so this one goes first.
        leaveBehind(dir, QStringLiteral("run-12-b"), "newest", now.addSecs(-60));
        leaveBehind(dir, QStringLiteral("run-13-c"), QByteArray(), now);  // died before its first save
        writeFile(dir.filePath(QStringLiteral("run-14-d.pelmora")), "no lock: not a slot");

        RunSlot slot(base.path(), QStringLiteral(".pelmora"));
        QVERIFY(slot.adoptLeftBehind());
        QCOMPARE(contents(slot.dataPath()), QByteArray("newest"));
        const QStringList left = everything(dir);
        QVERIFY(!left.contains(QStringLiteral("run-12-b.lock")));
        QVERIFY(!left.contains(QStringLiteral("run-12-b.pelmora")));
        // A lock without data is cleared in the same call, though it was not the slot adopted.
        QVERIFY(!left.contains(QStringLiteral("run-13-c.lock")));
        QVERIFY(left.contains(QStringLiteral("run-11-a.pelmora")));
        QVERIFY(left.contains(QStringLiteral("run-14-d.pelmora")));

        // The next run gets the older one; the one after that, nothing.
        RunSlot next(base.path(), QStringLiteral(".pelmora"));
        // The first slot still holds "newest" under its own live lock, so that data is not on
        // offer here.
        QVERIFY(next.adoptLeftBehind());
        QCOMPARE(contents(next.dataPath()), QByteArray("older"));
        RunSlot last(base.path(), QStringLiteral(".pelmora"));
        QVERIFY(!last.adoptLeftBehind());

        // Released by hand, since the listing below is taken before the destructors run. The
        // adopted data goes along with each lock.
        slot.release();
        next.release();
        last.release();
        QCOMPARE(everything(dir), QStringList{QStringLiteral("run-14-d.pelmora")});
    }

    // A slot left behind whose data is not a file is cleared, never moved into
    // this run's slot, where it would stand in the way of every write after.
    void dataThatIsNoFileIsNeverAdopted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stays");  // what is there is left alone
        QTest::newRow("empty folder") << QStringLiteral("folder") << false;
        QTest::newRow("folder with a file in it") << QStringLiteral("full folder") << true;
        QTest::newRow("link to a file") << QStringLiteral("link") << false;
        QTest::newRow("link to nothing") << QStringLiteral("dangling link") << false;
    }

    void dataThatIsNoFileIsNeverAdopted()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stays);
        QTemporaryDir base;
        QTemporaryDir elsewhere;
        const QDir dir(base.path());
        const QDateTime now = QDateTime::currentDateTime();
        leaveBehind(dir, QStringLiteral("run-21-a"), "older canvas", now.addSecs(-600));
        // Only the lock is made here, which keeps the data path free for the folder or link below.
        leaveBehind(dir, QStringLiteral("run-22-b"), QByteArray(), now);
        const QString odd = dir.filePath(QStringLiteral("run-22-b.pelmora"));
        const QString outside = elsewhere.filePath(QStringLiteral("someone's.pelmora"));
        writeFile(outside, "not the program's");
        // Matches both "folder" and "full folder"; the other two kinds are links.
        if (kind.endsWith(QStringLiteral("folder"))) {
            QVERIFY(dir.mkdir(QStringLiteral("run-22-b.pelmora")));
            if (kind == QStringLiteral("full folder"))
                writeFile(odd + QStringLiteral("/inside"), "kept");
        } else {
            // Nothing named "gone" is ever created, so that link dangles.
            QVERIFY(QFile::link(kind == QStringLiteral("link") ? outside : elsewhere.filePath(QStringLiteral("gone")),
                                odd));
        }

        RunSlot slot(base.path(), QStringLiteral(".pelmora"));
        QVERIFY(slot.adoptLeftBehind());
        const QFileInfo adopted(slot.dataPath());
        // isFile() follows links, so a link to a file would pass without the second check.
        QVERIFY(adopted.isFile() && !adopted.isSymLink());
        QCOMPARE(contents(slot.dataPath()), QByteArray("older canvas"));
        QVERIFY(NewFile::replace(slot.dataPath(), "this run's canvas"));
        QCOMPARE(contents(slot.dataPath()), QByteArray("this run's canvas"));
        const QStringList left = everything(dir);
        // The lock goes even when the full folder stays, so a later run doesn't take it for a
        // slot.
        QVERIFY(!left.contains(QStringLiteral("run-22-b.lock")));
        QCOMPARE(left.contains(QStringLiteral("run-22-b.pelmora")), stays);
        if (stays)
            QCOMPARE(contents(odd + QStringLiteral("/inside")), QByteArray("kept"));
        // Clearing the link must remove the link itself and leave its target untouched.
        QCOMPARE(contents(outside), QByteArray("not the program's"));

        // Nothing is left for a later run to adopt.
        RunSlot next(base.path(), QStringLiteral(".pelmora"));
        QVERIFY(!next.adoptLeftBehind());
        QVERIFY(!QFileInfo::exists(next.dataPath()));
    }

    void aFolderThatCannotBeMadeGivesNoSlot()
    {
        QTemporaryDir base;
        // A plain file already has the folder's name, so the directory can't be created.
        writeFile(base.filePath(QStringLiteral("recovery")), "a file, not a folder");
        RunSlot slot(base.filePath(QStringLiteral("recovery")), QStringLiteral(".pelmora"));
        QVERIFY(!slot.claimed());
        QVERIFY(slot.dataPath().isEmpty());
        QVERIFY(!slot.adoptLeftBehind());
    }
};

// No window or display is needed: this main sets up only a QCoreApplication.
QTEST_GUILESS_MAIN(TestRunSlot)
#include "test_run_slot.moc"
