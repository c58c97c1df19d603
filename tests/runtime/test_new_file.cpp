#include "runtime/new_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "a.txt", then "a (2).txt", "a (3).txt", ... up to `limit` names.
NewFile::NameSource numbered(int limit, QList<QString> *offered = nullptr)
{
    auto attempt = std::make_shared<int>(0);
    return [attempt, limit, offered](const QString &) {
        ++*attempt;
        if (*attempt > limit)
            return QString();
        const QString name =
            *attempt == 1 ? QStringLiteral("a.txt") : QStringLiteral("a (%1).txt").arg(*attempt);
        if (offered != nullptr)
            offered->append(name);
        return name;
    };
}

}  // namespace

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
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a (2).txt")));                        // a folder
        QVERIFY(QFile::link(QStringLiteral("/nowhere"), dir.filePath(QStringLiteral("a (3).txt"))));  // dangling

        QList<QString> offered;
        const QString path = NewFile::write(dir.path(), "new", numbered(10, &offered));
        QCOMPARE(path, dir.filePath(QStringLiteral("a (4).txt")));
        QCOMPARE(contents(path), QByteArray("new"));
        QCOMPARE(contents(dir.filePath(QStringLiteral("a.txt"))), QByteArray("old"));
        QCOMPARE(offered.size(), 4);
        // Nothing else is left in the folder: no staging file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
                 4);
    }

    void givesUpWhenTheNamesRunOutOrTheFolderIsMissing()
    {
        QTemporaryDir dir;
        QFile taken(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QCOMPARE(NewFile::write(dir.path(), "x", numbered(1)), QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.txt")});
        QCOMPARE(NewFile::write(dir.filePath(QStringLiteral("missing")), "x", numbered(5)), QString());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    void replaceSwapsTheWholeFileOrLeavesItAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.pelmora"));
        QVERIFY(NewFile::replace(path, "first"));
        QCOMPARE(contents(path), QByteArray("first"));
        QVERIFY(NewFile::replace(path, "second, longer"));
        QCOMPARE(contents(path), QByteArray("second, longer"));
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
        const bool refused = !NewFile::replace(path, "third");
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (::geteuid() != 0)
            QVERIFY(refused);
        QCOMPARE(contents(path), refused ? QByteArray("second, longer") : QByteArray("third"));
        QCOMPARE(everything(), (QStringList{QStringLiteral("a.pelmora"), QStringLiteral("b")}));
    }

    void nameTaken_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("file") << QStringLiteral("file") << true;
        QTest::newRow("folder") << QStringLiteral("folder") << true;
        QTest::newRow("dangling link") << QStringLiteral("link") << true;
        QTest::newRow("free") << QStringLiteral("free") << false;
    }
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
