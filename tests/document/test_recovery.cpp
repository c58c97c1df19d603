// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition.h"
#include "document/composition_file.h"
#include "document/recovery.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Calls of this helper differ only in left, so the left read back from a file tells which change
// was written.
Composition withPicture(int left)
{
    Composition composition;
    Composition::Item item;
    item.id = 11;
    item.bytes = TestPictures::filledPng(40, 30, Qt::magenta);
    item.picture = Composition::decodePicture(item.bytes);
    item.left = left;
    composition.items.append(item);
    return composition;
}

// An empty text still gives a composition with one item in its list, which the test of the empty
// canvas relies on.
Composition withCaption(const QString &text)
{
    Composition composition;
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = text;
    caption.font.setPixelSize(21);
    composition.items.append(caption);
    return composition;
}

// Gives -1 when the file does not load or holds no item, a value none of these tests uses as a
// left.
int leftIn(const QString &path)
{
    const CompositionFile::Loaded loaded = CompositionFile::read(path);
    return loaded.ok() && !loaded.composition.items.isEmpty() ? loaded.composition.items.first().left : -1;
}

// Hidden and system entries are listed too, so a leftover file counts whatever its attributes; an
// empty folder gives an empty list.
QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesAreKeptAtMostOnceASecond()
    {
        QTemporaryDir dir;
        Recovery recovery(dir.path());
        QVERIFY(!recovery.path().isEmpty());
        QSignalSpy written(&recovery, &Recovery::written);

        // Started before the first write can start, so that however long that
        // write and its news take, the interval is measured short, never long.
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        recovery.changed(withPicture(1));
        QVERIFY(written.wait(30000));
        QCOMPARE(leftIn(recovery.path()), 1);

        // A burst of changes right after a write: one write, of the last, no sooner than the interval.
        for (int left = 2; left <= 30; ++left)
            recovery.changed(withPicture(left));
        QVERIFY(written.wait(30000));
        QVERIFY2(sinceFirst.elapsed() >= Recovery::kMinIntervalMs - 50, qPrintable(QString::number(sinceFirst.elapsed())));
        QCOMPARE(written.size(), 2);
        QCOMPARE(leftIn(recovery.path()), 30);
        // Only the file and the slot's lock are in the folder: no staging file stays.
        QCOMPARE(everything(dir.path()).size(), 2);
    }

    void anEmptyCanvasLeavesNoFileAndFinishRemovesIt()
    {
        QTemporaryDir dir;
        Recovery recovery(dir.path());
        QSignalSpy written(&recovery, &Recovery::written);
        recovery.changed(withCaption(QStringLiteral("只有字")));
        QVERIFY(written.wait(30000));
        QVERIFY(QFile::exists(recovery.path()));
        recovery.changed(withCaption(QString()));
        QVERIFY(written.wait(30000));
        QVERIFY(!QFile::exists(recovery.path()));

        recovery.changed(withPicture(7));
        QVERIFY(written.wait(30000));
        recovery.changed(withPicture(8));  // still waiting when the run ends
        recovery.finish();
        QCOMPARE(everything(dir.path()), QStringList());
        recovery.changed(withPicture(9));
        QTest::qWait(Recovery::kMinIntervalMs + 200);
        QCOMPARE(everything(dir.path()), QStringList());
    }

    void aRunThatEndedBadlyIsTakenOverButNeverALiveOne()
    {
        QTemporaryDir dir;
        auto live = std::make_unique<Recovery>(dir.path());
        QSignalSpy written(live.get(), &Recovery::written);
        live->changed(withPicture(42));
        QVERIFY(written.wait(30000));

        Recovery second(dir.path());
        QVERIFY(!second.takeLeftBehind());
        QCOMPARE(leftIn(live->path()), 42);

        // What a killed run leaves: its file and a lock file nobody holds.
        QVERIFY(QFile::copy(live->path(), dir.filePath(QStringLiteral("run-1-dead.pelmora"))));
        QFile lock(dir.filePath(QStringLiteral("run-1-dead.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        const std::optional<Composition> taken = second.takeLeftBehind();
        QVERIFY(taken);
        QCOMPARE(taken->items.first().left, 42);
        QCOMPARE(leftIn(second.path()), 42);  // now the second run's own
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("run-1-dead.pelmora"))));

        // A file that is not a composition is dropped, not shown.
        QFile junk(dir.filePath(QStringLiteral("run-2-dead.pelmora")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a zip");
        junk.close();
        QFile junkLock(dir.filePath(QStringLiteral("run-2-dead.lock")));
        QVERIFY(junkLock.open(QIODevice::WriteOnly));
        junkLock.close();
        Recovery third(dir.path());
        QVERIFY(!third.takeLeftBehind());
        QVERIFY(!QFile::exists(third.path()));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("run-2-dead.pelmora"))));
    }

    // A killed run whose file's name holds a folder: this run and every one
    // after still keep their canvas.
    void aFolderLeftInASlotDoesNotStopTheCanvasBeingKept()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("run-3-dead.pelmora")));
        QFile lock(dir.filePath(QStringLiteral("run-3-dead.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        for (int run = 0; run < 2; ++run) {
            auto recovery = std::make_unique<Recovery>(dir.path());
            QVERIFY(!recovery->takeLeftBehind());
            QSignalSpy written(recovery.get(), &Recovery::written);
            recovery->changed(withPicture(70 + run));
            QVERIFY(written.wait(5000));
            QCOMPARE(leftIn(recovery->path()), 70 + run);
            // Killed: its file and its lock stay, the lock no longer held.
            const QString kept = recovery->path();
            QVERIFY(QFile::copy(kept, dir.filePath(QStringLiteral("kept.copy"))));
            recovery.reset();
            QVERIFY(QFile::rename(dir.filePath(QStringLiteral("kept.copy")), kept));
            QFile killedLock(QString(kept).replace(QStringLiteral(".pelmora"), QStringLiteral(".lock")));
            QVERIFY(killedLock.open(QIODevice::WriteOnly));
            killedLock.close();
            Recovery next(dir.path());
            const std::optional<Composition> taken = next.takeLeftBehind();
            QVERIFY(taken);
            QCOMPARE(taken->items.first().left, 70 + run);
            next.finish();
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("run-3-dead.pelmora"))));
    }
};

QTEST_MAIN(TestRecovery)
#include "test_recovery.moc"
