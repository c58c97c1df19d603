// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recent_compositions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A file that is missing or cannot be opened gives the same empty bytes as an empty one, so
// compare the result only with non-empty text.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folder first, since a test may write before any add() has made it. A failed QVERIFY in
// here leaves only this helper; the calling slot runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

class TestRecentCompositions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newestFirstWithoutRepeatsAndAtMostFive()
    {
        QTemporaryDir run;  // no config folder yet: the first add makes it
        const RecentCompositions recent(run.path());
        QVERIFY(recent.paths().isEmpty());
        for (int i = 1; i <= 7; ++i)
            QVERIFY(recent.add(QStringLiteral("/home/用户/My project/%1.pelmora").arg(i)));
        // Seven adds leave 7, 6, 5, 4, 3; adding 4 again moves it to the front and drops nothing,
        // which gives 4, 7, 6, 5, 3.
        QVERIFY(recent.add(QStringLiteral("/home/用户/My project/4.pelmora")));
        const QStringList expected{QStringLiteral("/home/用户/My project/4.pelmora"),
                                   QStringLiteral("/home/用户/My project/7.pelmora"),
                                   QStringLiteral("/home/用户/My project/6.pelmora"),
                                   QStringLiteral("/home/用户/My project/5.pelmora"),
                                   QStringLiteral("/home/用户/My project/3.pelmora")};
        QCOMPARE(recent.paths(), expected);
        // Stored as UTF-8, one a line, and read back by a second reader of the same folder.
        QCOMPARE(contents(recent.path()), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        QCOMPARE(RecentCompositions(run.path()).paths(), expected);

        QVERIFY(recent.remove(expected.at(1)));
        // Removing a path that is not listed counts as success.
        QVERIFY(recent.remove(QStringLiteral("/not/listed.pelmora")));
        QCOMPARE(recent.paths(), (QStringList{expected.at(0), expected.at(2), expected.at(3), expected.at(4)}));
        // Hidden files are listed too, so a temporary file left over from the rewriting would
        // show.
        QCOMPARE(QDir(run.filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("recent.txt")});
    }

    void aHandEditedFileIsReadSafely()
    {
        QTemporaryDir run;
        const RecentCompositions recent(run.path());
        writeFile(recent.path(), "\r\n/a.pelmora\r\n\n  /b.pelmora  \n/a.pelmora\n/c\n/d\n/e\n/f\n/g\n");
        // Line ends and outer spaces are cut, blank lines and the second /a.pelmora skipped, and
        // the list ends after five, so /f and /g are left out.
        QCOMPARE(recent.paths(), (QStringList{QStringLiteral("/a.pelmora"), QStringLiteral("/b.pelmora"),
                                              QStringLiteral("/c"), QStringLiteral("/d"), QStringLiteral("/e")}));
        // A path with a line break would come back as two; it is not stored.
        QVERIFY(recent.add(QStringLiteral("/x\n/y.pelmora")));
        // add() answered true although it stored nothing, so only the list itself shows the
        // refusal.
        QCOMPARE(recent.paths().first(), QStringLiteral("/a.pelmora"));
    }

    void aListThatCannotBeWrittenKeepsTheOldOne()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir run;
        const RecentCompositions recent(run.path());
        QVERIFY(recent.add(QStringLiteral("/a.pelmora")));
        const QString config = run.filePath(QStringLiteral("config"));
        // Without the write permission no file can be created in the folder, while the old list
        // stays readable.
        QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool added = recent.add(QStringLiteral("/b.pelmora"));
        // Restored before anything is checked: a failing QVERIFY leaves the slot at once, and the
        // temporary folder could then not be emptied.
        QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!added);
        QCOMPARE(recent.paths(), QStringList{QStringLiteral("/a.pelmora")});
    }
};

QTEST_GUILESS_MAIN(TestRecentCompositions)
#include "test_recent_compositions.moc"
