// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/new_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The bytes new_file_writer writes for `tag`.
QByteArray writerPattern(qsizetype size, int tag)
{
    // Left uninitialized because the loop writes each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // With tag 1 the bytes start 24, 155; with tag 2 they start 41, 172. The two patterns differ
    // by 17 (modulo 256) at each position, so a file mixed from both matches neither.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + tag * 17 + 7) & 0xFF);
    return bytes;
}

// A snapshot of one folder, split into finished files and those still being staged, so that tests
// can watch a writer from outside.
struct FolderState
{
    QStringList published;  // every other entry
    QStringList staging;
    // Sum over all staging files. Whole files of a known size add up to a multiple of it, which is
    // how a partial one is noticed.
    qint64 stagingBytes = 0;
};

FolderState stateOf(const QString &folder)
{
    FolderState state;
    // Hidden entries are needed because staging names begin with a dot; System brings in broken
    // links and special files, which QDir otherwise leaves out.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (NewFile::isStagingName(entry.fileName())) {
            state.staging.append(entry.fileName());
            state.stagingBytes += entry.size();
        } else {
            state.published.append(entry.fileName());
        }
    }
    return state;
}

// Builds a name in the staging form for the given process id; for 1 it is
// ".saving-1-0123456789abcdef.tmp". The fixed hex part will do because each test uses a fresh
// folder.
QString stagingName(qint64 pid)
{
    return QStringLiteral(".saving-%1-0123456789abcdef.tmp").arg(pid);
}

// The id of a process that has ended.
qint64 goneProcessId()
{
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // buffers it copied from the test. Until the parent has waited for it, the ended child still
    // holds its id.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes also proves
// that the file exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "a.txt", then "a (2).txt", "a (3).txt", ... up to `limit` names.
NewFile::NameSource numbered(int limit, QList<QString> *offered = nullptr)
{
    // The counter is shared, so copies of the returned function carry on with one count instead of
    // starting again at "a.txt".
    auto attempt = std::make_shared<int>(0);
    // The argument is ignored; each call simply moves to the next number.
    return [attempt, limit, offered](const QString &) {
        ++*attempt;
        // An empty name says that there are no more to try. With a limit of 1 the first call gives
        // "a.txt" and the second gives this.
        if (*attempt > limit)
            return QString();
        const QString name = *attempt == 1 ? QStringLiteral("a.txt") : QStringLiteral("a (%1).txt").arg(*attempt);
        if (offered != nullptr)
            offered->append(name);
        return name;
    };
}

}  // namespace

// Some tests call NewFile directly, others run the separate NEW_FILE_WRITER program to get real
// processes that can be killed or can race. PELMORA_TEST_FS says which file system abilities are
// taken away for the run; the results expected from NewFile stay the same, and only the case that
// needs a lock is skipped without locks.
class TestNewFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesTheFirstFreeNameAndReplacesNothing()
    {
        QTemporaryDir dir;
        QFile first(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(first.open(QIODevice::WriteOnly));
        first.write("old");
        first.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a (2).txt")));                                 // a folder
        // A link to nothing still occupies its name, though a check that follows links would
        // report the name as free.
        QVERIFY(QFile::link(QStringLiteral("/nowhere"), dir.filePath(QStringLiteral("a (3).txt"))));  // dangling

        QList<QString> offered;
        const QString path = NewFile::write(dir.path(), "new", numbered(10, &offered));
        QCOMPARE(path, dir.filePath(QStringLiteral("a (4).txt")));
        QCOMPARE(contents(path), QByteArray("new"));
        QCOMPARE(contents(dir.filePath(QStringLiteral("a.txt"))), QByteArray("old"));
        // Three taken names and one free one: each is offered once, and asking stops at the first
        // success.
        QCOMPARE(offered.size(), 4);
        // Nothing else is left in the folder: no staging file.
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
            4);
    }

    void givesUpWhenTheNamesRunOutOrTheFolderIsMissing()
    {
        QTemporaryDir dir;
        QFile taken(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        // The only name on offer is taken, so the write gives up with an empty path; the listing
        // that follows shows its staging file is gone too.
        QCOMPARE(NewFile::write(dir.path(), "x", numbered(1)), QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.txt")});
        // A missing folder is a failure and is not created on the way.
        QCOMPARE(NewFile::write(dir.filePath(QStringLiteral("missing")), "x", numbered(5)), QString());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    // Under the preloaded library that takes hard links away, make sure they are gone.
    void theFileSystemIsTheOneIntended()
    {
        const QByteArray fs = qgetenv("PELMORA_TEST_FS");
        QTemporaryDir dir;
        const QByteArray from = QFile::encodeName(dir.filePath(QStringLiteral("a")));
        const QByteArray to = QFile::encodeName(dir.filePath(QStringLiteral("b")));
        const QByteArray renamed = QFile::encodeName(dir.filePath(QStringLiteral("c")));
        QFile file(dir.filePath(QStringLiteral("a")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Hard links must work when the variable is unset or only locks are missing, and must fail
        // for any other value. Without this check a run could pass while testing the ordinary
        // path.
        QCOMPARE(::link(from.constData(), to.constData()) == 0, fs.isEmpty() || fs == "without-locks");
        // On success this moves "a" to "c", so it has to come after the hard link test, which
        // needs "a".
        const bool noReplace =
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, renamed.constData(), RENAME_NOREPLACE) == 0;
        QCOMPARE(noReplace, fs != "without-links-or-noreplace");
        // Opens the file under whichever name it has after the rename attempt.
        const int fd = ::open((noReplace ? renamed : from).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB) == 0, fs != "without-locks");
        ::close(fd);
    }

    // A sweep while this run writes into the same folder (from another thread,
    // as the program's start does) never takes the file being written, with or
    // without locks; the write ends whole.
    void aSweepDuringAWriteLeavesItsStagingFileAlone()
    {
        QTemporaryDir dir;
        const QByteArray bytes("the whole picture");
        QStringList stagedSeen;
        // Starts at -1 so that a sweep that never ran cannot pass for one that removed nothing.
        int removed = -1;
        // The name is asked for once the data is staged, so this callback runs in the middle of
        // the write, with the staging file present.
        const QString path = NewFile::write(dir.path(), bytes, [&](const QString &lost) {
            // The argument is empty on the first call and names the lost candidate after that. No
            // second name is offered, so a lost first one ends the write.
            if (!lost.isEmpty())
                return QString();
            for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
                if (NewFile::isStagingName(name))
                    stagedSeen.append(name);
            std::thread sweeper([&] { removed = NewFile::removeStaleStaging(dir.path()); });
            // Joined before a name is returned, so the whole sweep falls inside the write.
            sweeper.join();
            return QStringLiteral("a.txt");
        });
        QCOMPARE(stagedSeen.size(), 1);
        QCOMPARE(removed, 0);
        QCOMPARE(path, dir.filePath(QStringLiteral("a.txt")));
        QCOMPARE(contents(path), bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
        // Once written, a staging file of this process's number is an earlier run's.
        const QString left = dir.filePath(stagedSeen.first());
        // Recreates a file under the staging name seen during the write. The number is still this
        // process's own, but no write is using it now, so the sweep must take it.
        QFile file(left);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(NewFile::removeStaleStaging(dir.path()), 1);
        QVERIFY(!QFileInfo::exists(left));
    }

    // Writers killed at any moment leave no empty or partial file under a real
    // name and no number skipped; what they staged is removed at the next start.
    void killedWritersLeaveWholeFilesAndNoGaps()
    {
        QTemporaryDir dir;
        constexpr qsizetype kBytes = 2 * 1024 * 1024;
        const QByteArray payload = writerPattern(kBytes, 1);
        int caughtStaging = 0;
        for (int round = 0; round < 20; ++round) {
            // Files from earlier rounds stay in the folder, so progress is measured against the
            // count at the start of the round.
            const int publishedBefore = int(stateOf(dir.path()).published.size());
            QProcess writer;
            // The arguments are folder, file size, number of files and pattern tag. With 0 as the
            // number, the writer is expected to be still at work when it is killed.
            writer.start(QStringLiteral(NEW_FILE_WRITER),
                         {dir.path(), QString::number(kBytes), QStringLiteral("0"), QStringLiteral("1")});
            QVERIFY(writer.waitForStarted());
            // Killed while a file is half staged, or else once it has published one.
            QElapsedTimer waited;
            waited.start();
            bool caught = false;
            while (waited.elapsed() < 60000 && writer.state() == QProcess::Running) {
                const FolderState now = stateOf(dir.path());
                // Each finished file has exactly kBytes, so a remainder means that some staging
                // file is partial: 3 MiB staged leaves 1 MiB, 4 MiB leaves 0.
                if (!now.staging.isEmpty() && now.stagingBytes % kBytes != 0) {
                    caught = true;
                    break;
                }
                // Varies the moment of the kill: rounds 0, 1 and 2 wait for at least one, two and
                // three new files, and then the cycle repeats.
                if (now.published.size() > publishedBefore + round % 3)
                    break;
            }
            // A writer that ended by itself would make the kill meaningless; its error output is
            // shown as the reason.
            QVERIFY2(writer.state() == QProcess::Running, writer.readAllStandardError().constData());
            ::kill(pid_t(writer.processId()), SIGKILL);
            // Also collects the ended process, so its id no longer belongs to a running one when
            // the sweep comes.
            QVERIFY(writer.waitForFinished());
            caughtStaging += caught ? 1 : 0;
        }

        const FolderState left = stateOf(dir.path());
        qInfo("20 writers killed (%d while staging): %lld staging files, %lld bytes left", caughtStaging,
              qlonglong(left.staging.size()), qlonglong(left.stagingBytes));
        QVERIFY(!left.published.isEmpty());
        // The names must be exactly 1.bin up to N.bin, where N is the number of published files,
        // so a single skipped number fails the check.
        for (int n = 1; n <= left.published.size(); ++n) {
            const QString name = QStringLiteral("%1.bin").arg(n);
            QVERIFY2(left.published.contains(name), qPrintable(left.published.join(QLatin1Char(' '))));
            QVERIFY2(contents(dir.filePath(name)) == payload, qPrintable(name + QStringLiteral(" is not whole")));
        }

        // All writers are dead, so each staging file left must be removed and counted.
        QCOMPARE(NewFile::removeStaleStaging(dir.path()), int(left.staging.size()));
        QVERIFY(stateOf(dir.path()).staging.isEmpty());
        // Numbering goes on right after the last published file, so the killed attempts used up no
        // number.
        const QString next = NewFile::writeNumbered(dir.path(), "next", QStringLiteral(".bin"));
        QCOMPARE(next, dir.filePath(QStringLiteral("%1.bin").arg(left.published.size() + 1)));
    }

    // Two programs writing numbered files into one folder at once never take
    // one another's names or replace one another's files.
    void racingWritersNeverShareAName()
    {
        QTemporaryDir dir;
        constexpr int kEach = 40;
        constexpr qsizetype kBytes = 64 * 1024;
        QProcess first;
        QProcess second;
        // Both are started before either is waited for, so that their writes overlap.
        for (QProcess *writer : {&first, &second}) {
            const QString tag = writer == &first ? QStringLiteral("1") : QStringLiteral("2");
            writer->start(QStringLiteral(NEW_FILE_WRITER),
                          {dir.path(), QString::number(kBytes), QString::number(kEach), tag});
        }
        for (QProcess *writer : {&first, &second}) {
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitCode(), 0);
        }
        const FolderState state = stateOf(dir.path());
        QVERIFY(state.staging.isEmpty());
        QCOMPARE(state.published.size(), 2 * kEach);
        int fromFirst = 0;
        int fromSecond = 0;
        // Each number from 1 to 80 is read back. A missing, torn or mixed file matches neither
        // pattern, so both totals reach 40 only if all 80 files are whole.
        for (int n = 1; n <= 2 * kEach; ++n) {
            const QByteArray bytes = contents(dir.filePath(QStringLiteral("%1.bin").arg(n)));
            fromFirst += bytes == writerPattern(kBytes, 1) ? 1 : 0;
            fromSecond += bytes == writerPattern(kBytes, 2) ? 1 : 0;
        }
        QCOMPARE(fromFirst, kEach);
        QCOMPARE(fromSecond, kEach);
    }

    // Only the staging files of runs that are gone are removed; a writer's file
    // while it works, and anything not named as staged, stay.
    void removeStaleStaging_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        // The process has ended and been waited for, so its number stands for a run that is gone.
        const qint64 gone = goneProcessId();
        const qint64 own = QCoreApplication::applicationPid();
        QTest::newRow("a run that is gone") << stagingName(gone) << QStringLiteral("file") << true;
        // Process ids are reused, so this run's own number does not protect a file that nobody is
        // writing.
        QTest::newRow("an earlier run with this one's number") << stagingName(own) << QStringLiteral("file") << true;
        // Same name as in the row above; only the lock on the file makes the difference.
        QTest::newRow("this run, being written") << stagingName(own) << QStringLiteral("locked") << false;
        // Process 1 runs for as long as the system does, so its file counts as in use even without
        // a lock.
        QTest::newRow("a running process") << stagingName(1) << QStringLiteral("file") << false;
        // Only regular files are removed. Opening a FIFO to test for a lock could also block.
        QTest::newRow("a FIFO named as staged") << stagingName(gone) << QStringLiteral("fifo") << false;
        QTest::newRow("a folder named as staged") << stagingName(gone) << QStringLiteral("folder") << false;
        QTest::newRow("a picture") << QStringLiteral("1.jpg") << QStringLiteral("file") << false;
        // The start and the ending fit, but the middle part does not, so the name is not taken for
        // a staged one.
        QTest::newRow("another hidden file")
            << QStringLiteral(".saving-12-short.tmp") << QStringLiteral("file") << false;
    }
    void removeStaleStaging()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        // Stays -1 unless the row holds a lock, and so tells the end of the test whether there is
        // something to close.
        int lockedFd = -1;
        if (kind == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("half a picture");
            file.close();
            if (kind == QStringLiteral("locked")) {
                if (qgetenv("PELMORA_TEST_FS") == "without-locks")
                    QSKIP("no locks on this file system");
                // A flock belongs to the open file and not to the process, so this lock also
                // stands against a second open of the file by the sweep in this same process.
                lockedFd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
                QVERIFY(lockedFd >= 0);
                QCOMPARE(::flock(lockedFd, LOCK_EX), 0);
            }
        }
        QCOMPARE(NewFile::removeStaleStaging(dir.path()), removed ? 1 : 0);
        // The count alone could be right for the wrong reason, so the entry itself is checked too.
        QCOMPARE(QFileInfo::exists(path), !removed);
        if (lockedFd >= 0)
            ::close(lockedFd);
    }

    void replaceSwapsTheWholeFileOrLeavesItAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.pelmora"));
        // The target does not exist yet, so replace also creates.
        QVERIFY(NewFile::replace(path, "first"));
        QCOMPARE(contents(path), QByteArray("first"));
        QVERIFY(NewFile::replace(path, "second, longer"));
        QCOMPARE(contents(path), QByteArray("second, longer"));
        // Lists hidden entries as well, so a staging file left behind would show up.
        const auto everything = [&dir] {
            return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        QCOMPARE(everything(), QStringList{QStringLiteral("a.pelmora")});

        // A folder of that name is not replaced; a folder that is missing takes nothing.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("b")));
        QVERIFY(!NewFile::replace(dir.filePath(QStringLiteral("b")), "x"));
        QVERIFY(!NewFile::replace(dir.filePath(QStringLiteral("missing/a.pelmora")), "x"));
        // A folder the file cannot be written into keeps its file as it was.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The result is kept and not checked at once, because the folder needs its rights back
        // before any check may end the test.
        const bool refused = !NewFile::replace(path, "third");
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Root may write in spite of the permission bits, so only other users must be refused. For
        // both, the contents have to agree with the result reported.
        if (::geteuid() != 0)
            QVERIFY(refused);
        QCOMPARE(contents(path), refused ? QByteArray("second, longer") : QByteArray("third"));
        // The refused or finished replacement left no extra file, and "missing" was not created.
        QCOMPARE(everything(), (QStringList{QStringLiteral("a.pelmora"), QStringLiteral("b")}));
    }

    void nameTaken_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("file") << QStringLiteral("file") << true;
        QTest::newRow("folder") << QStringLiteral("folder") << true;
        // The link's target does not exist, yet the name is taken, the same rule that `write`
        // follows for its candidates.
        QTest::newRow("dangling link") << QStringLiteral("link") << true;
        QTest::newRow("free") << QStringLiteral("free") << false;
    }
    // All three blockers are created for each row, so "free" is tested in a folder that is not
    // empty.
    void nameTaken()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(QStringLiteral("/nowhere"), dir.filePath(QStringLiteral("link"))));
        QCOMPARE(NewFile::nameTaken(dir.path(), name), taken);
    }
};

QTEST_GUILESS_MAIN(TestNewFile)
#include "test_new_file.moc"
