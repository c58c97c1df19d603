// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/file_listing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Creates a one-byte file, closed when `file` goes out of scope. QVERIFY2 returns only from this
// helper: a failed open marks the test as failed, but the caller runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

}  // namespace

// The tables work on one shared folder, built once in initTestCase. Tests that need other entries
// make their own folder beside it under m_root, because one more file or folder in m_folder would
// change the expected lists and counts here.
class TestFileListing : public QObject
{
    Q_OBJECT

private:
    // Owns everything the tests create; the tree is deleted together with the test object.
    QTemporaryDir m_root;
    QString m_folder;  // the fixture category folder, no trailing separator

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the later tests may rely on m_folder being
    // filled.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_folder = m_root.path() + QStringLiteral("/cat");
        QVERIFY(QDir().mkpath(m_folder));
        // Created in an order unlike the listing order, so that the order is the
        // listing's own and not the creation order.
        for (const char *name : {"_u.png", "Zeta.png", "b.PNG", "notes.txt", "a.png", ".hidden.png",
                                 "noext", "a.pngx", "大熊.png"})
            touch(m_folder + QLatin1Char('/') + QString::fromUtf8(name));
        // A folder whose name fits "*.png": it must be missing from the file lists and present
        // among the subfolders, so type decides and not the name.
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/c.png")));
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/.secret")));
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/Boots")));
        // With "Boots" this tells the orders apart: plain code units put 'B' (0x42) before 'a'
        // (0x61), upper-cased ones put "apple" first.
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/apple")));
    }

    void listFiles_data()
    {
        // Appended to m_folder as it stands, so one column covers trailing separators as well as
        // paths that are not folders.
        QTest::addColumn<QString>("folderSuffix");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("withFullPath");
        QTest::addColumn<QStringList>("expected");

        // Enumeration order compares upper-cased code units: '.' < letters < '_' < CJK.
        const QStringList pictures{QStringLiteral(".hidden.png"), QStringLiteral("a.png"),
                                   QStringLiteral("b.PNG"), QStringLiteral("Zeta.png"),
                                   QStringLiteral("_u.png"), QStringLiteral("大熊.png")};
        QTest::newRow("bare names") << QString() << QStringLiteral("*.png") << false << pictures;
        QTest::newRow("pattern case ignored") << QString() << QStringLiteral("*.PnG") << false << pictures;
        QTest::newRow("full path, no separator") << QString() << QStringLiteral("*.png") << true << pictures;
        // The expected paths are built without the suffix, so the separator given here must not be
        // doubled in the result.
        QTest::newRow("full path, trailing slash") << QStringLiteral("/") << QStringLiteral("*.png") << true
                                                   << pictures;
        // A trailing backslash counts as a separator too, and the paths come back with a single
        // '/' in its place.
        QTest::newRow("full path, trailing backslash") << QStringLiteral("\\") << QStringLiteral("*.png")
                                                       << true << pictures;
        // '?' stands for exactly one character: "a.png" and "b.PNG" fit, "Zeta.png" does not.
        QTest::newRow("question mark") << QString() << QStringLiteral("?.png") << false
                                       << QStringList{QStringLiteral("a.png"), QStringLiteral("b.PNG")};
        QTest::newRow("other extension") << QString() << QStringLiteral("*.txt") << false
                                         << QStringList{QStringLiteral("notes.txt")};
        // "*.*" takes "noext" as well, although that name has no dot. The folder "c.png" stays
        // out.
        QTest::newRow("every file, no folder")
            << QString() << QStringLiteral("*.*") << false
            << QStringList{QStringLiteral(".hidden.png"), QStringLiteral("a.png"), QStringLiteral("a.pngx"),
                           QStringLiteral("b.PNG"), QStringLiteral("noext"), QStringLiteral("notes.txt"),
                           QStringLiteral("Zeta.png"), QStringLiteral("_u.png"), QStringLiteral("大熊.png")};
        QTest::newRow("dot-star finds a name without extension")
            << QString() << QStringLiteral("noext.*") << false << QStringList{QStringLiteral("noext")};
        QTest::newRow("a folder's name never matches") << QString() << QStringLiteral("c.png") << false
                                                       << QStringList();
        // A folder that does not exist gives an empty list and a count of 0, not an error.
        QTest::newRow("missing folder") << QStringLiteral("/nothing here") << QStringLiteral("*.png") << true
                                        << QStringList();
        // Here the path leads to an existing regular file, so a mere check that the path exists
        // would not be enough.
        QTest::newRow("a file given as the folder") << QStringLiteral("/a.png") << QStringLiteral("*.png")
                                                    << true << QStringList();
    }

    void listFiles()
    {
        QFETCH(QString, folderSuffix);
        QFETCH(QString, pattern);
        QFETCH(bool, withFullPath);
        QFETCH(QStringList, expected);

        QList<QString> result;
        // `result` starts empty, so the returned count, which is the length of the whole list,
        // equals the number of matches.
        const int count = FileListing::listFiles(m_folder + folderSuffix, pattern, result, withFullPath);
        QStringList wanted;
        // Full paths are expected as m_folder, one '/', and the name, whatever suffix the row
        // added.
        for (const QString &name : std::as_const(expected))
            wanted << (withFullPath ? m_folder + QLatin1Char('/') + name : name);
        QCOMPARE(result, wanted);
        QCOMPARE(count, wanted.size());
        // The comparison above cannot notice a doubled separator inside m_folder itself, since
        // both sides would carry it; this check can.
        for (const QString &path : std::as_const(result))
            QVERIFY2(!path.contains(QStringLiteral("//")), qPrintable(path));
    }

    // Several patterns in one listing: every name that matches any, once, in
    // the one enumeration order; folders never.
    void listFilesOfSeveralPatterns_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QStringList>("expected");
        const QStringList pictures{QStringLiteral("*.png"), QStringLiteral("*.gif"), QStringLiteral("*.webp")};
        // Upper-cased, the names start with '.', 'A', 'B', 'C' and 'Z', which gives this order
        // whichever pattern matched. "g.webpx" and "h.gi" are near misses that must stay out.
        QTest::newRow("pictures") << pictures
                                  << QStringList{QStringLiteral(".gif"), QStringLiteral("a.GIF"),
                                                 QStringLiteral("b.webp"), QStringLiteral("c.png"),
                                                 QStringLiteral("Z.Png")};
        // "c.png" fits all three patterns and "Z.Png" the first two, yet each is listed once.
        QTest::newRow("overlapping patterns")
            << QStringList{QStringLiteral("*.png"), QStringLiteral("?.PNG"), QStringLiteral("c.*")}
            << QStringList{QStringLiteral("c.png"), QStringLiteral("Z.Png")};
        // No patterns means no files, not all files.
        QTest::newRow("none") << QStringList() << QStringList();
        // Either star may stand for nothing: ".gif" has no text before or after the fixed part,
        // while "f.gif.txt" needs the last star for ".txt".
        QTest::newRow("wildcards inside")
            << QStringList{QStringLiteral("*.gif*")}
            << QStringList{QStringLiteral(".gif"), QStringLiteral("a.GIF"), QStringLiteral("f.gif.txt")};
    }
    void listFilesOfSeveralPatterns()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QStringList, expected);
        const QString folder = m_root.path() + QStringLiteral("/mixed");
        // The function runs once for each row, so the first row builds the folder and the later
        // ones reuse it. The folder "photo.gif" is there to be left out.
        if (!QFileInfo::exists(folder)) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/photo.gif")));
            for (const char *name : {"f.gif.txt", "b.webp", "d.jpg", "Z.Png", "a.GIF", "e.bmp", "g.webpx", ".gif",
                                     "c.png", "h.gi"})
                touch(folder + QLatin1Char('/') + QString::fromUtf8(name));
        }
        QList<QString> result;
        QCOMPARE(FileListing::listFiles(folder, QList<QString>(patterns), result, false), expected.size());
        QCOMPARE(QStringList(result), expected);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matching");
        QTest::newRow("suffix") << QStringLiteral("cat.png") << QStringLiteral("*.png") << true;
        QTest::newRow("suffix, other case") << QStringLiteral("CAT.PnG") << QStringLiteral("*.pNg") << true;
        // The star may match no characters at all.
        QTest::newRow("all suffix") << QStringLiteral(".png") << QStringLiteral("*.png") << true;
        // The pattern has to cover the whole name; finding ".png" somewhere inside is not enough.
        QTest::newRow("suffix then more") << QStringLiteral("cat.png.bak") << QStringLiteral("*.png") << false;
        // The dot in "*.png" is a literal character that the name must contain.
        QTest::newRow("suffix without its dot") << QStringLiteral("catpng") << QStringLiteral("*.png") << false;
        // A line break is a character like any other, so the star runs across it.
        QTest::newRow("line break in the name") << QStringLiteral("a\nb.gif") << QStringLiteral("*.gif") << true;
        QTest::newRow("chinese suffix") << QStringLiteral("猫.图片") << QStringLiteral("*.图片") << true;
        QTest::newRow("chinese suffix, other name") << QStringLiteral("猫.图") << QStringLiteral("*.图片") << false;
        // The first star takes "a" and the second "eb", so a star that is not at the start has to
        // work too.
        QTest::newRow("star inside") << QStringLiteral("a.webp") << QStringLiteral("*.w*p") << true;
        // After ".we" the name still has "bp", two characters, while '?' takes exactly one.
        QTest::newRow("question mark") << QStringLiteral("a.webp") << QStringLiteral("*.we?") << false;
        QTest::newRow("empty name") << QString() << QStringLiteral("*.png") << false;
        // An empty pattern does not mean "anything".
        QTest::newRow("empty pattern") << QStringLiteral("a.png") << QString() << false;
    }
    void matches()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matching);
        QCOMPARE(FileListing::matches(name, pattern), matching);
    }

    // The caller's list is added to, never cleared, and the return value is its full length: one
    // entry already there plus "a.png" and "b.PNG" makes 3.
    void listFilesAppendsAndCountsTheWholeList()
    {
        QList<QString> result{QStringLiteral("already there")};
        QCOMPARE(FileListing::listFiles(m_folder, QStringLiteral("?.png"), result, false), 3);
        QCOMPARE(result.first(), QStringLiteral("already there"));
        // A missing folder adds nothing, so the count is still 3 and not 0. Callers cannot read it
        // as the number of new files.
        QCOMPARE(FileListing::listFiles(m_root.path() + QStringLiteral("/missing"), QStringLiteral("*.png"),
                                        result, false),
                 3);
    }

    void emptyFolderTextIsNotTheCurrentFolder()
    {
        const QString before = QDir::currentPath();
        // The current folder is set to one that does hold pictures and subfolders; if empty text
        // were resolved against it, both lists would fill up.
        QVERIFY(QDir::setCurrent(m_folder));
        QList<QString> files;
        QList<QString> folders;
        QCOMPARE(FileListing::listFiles(QString(), QStringLiteral("*.png"), files, false), 0);
        FileListing::listSubfolders(QString(), folders);
        QDir::setCurrent(before);
        QVERIFY(files.isEmpty());
        QVERIFY(folders.isEmpty());
    }

    // The folder gets a matching file and a subfolder before it is locked, so empty lists can only
    // come from the refused read.
    void unreadableFolderListsNothing()
    {
        const QString locked = m_root.path() + QStringLiteral("/locked");
        QVERIFY(QDir().mkpath(locked));
        touch(locked + QStringLiteral("/x.png"));
        QVERIFY(QDir().mkpath(locked + QStringLiteral("/inner")));
        QFile::setPermissions(locked, QFileDevice::Permissions());
        // Permission bits do not bind a privileged user such as root. If the folder is still
        // readable the test would prove nothing, so the rights are restored and it is skipped.
        if (::access(QFile::encodeName(locked).constData(), R_OK) == 0) {
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("running with rights that read any folder");
        }
        QList<QString> files;
        QList<QString> folders;
        const int count = FileListing::listFiles(locked, QStringLiteral("*.png"), files, true);
        FileListing::listSubfolders(locked, folders);
        // Rights come back before the checks, because a failing check returns at once and the
        // temporary tree could not be deleted with this folder still locked.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(count, 0);
        QVERIFY(files.isEmpty());
        QVERIFY(folders.isEmpty());
    }

    // The leading letters fix the listing order, so the two entries expected, "b real.png" and "c
    // link.png", sit between ones that must be dropped. A link is judged by its target: to a
    // regular file it counts, to a FIFO, a device or nothing it does not.
    void onlyRegularFilesAndLinksToThemAreListed()
    {
        // Special files named like pictures would block whoever opens them.
        const QString folder = m_root.path() + QStringLiteral("/special");
        QVERIFY(QDir().mkpath(folder));
        touch(folder + QStringLiteral("/b real.png"));
        const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/a fifo.png"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link(folder + QStringLiteral("/b real.png"), folder + QStringLiteral("/c link.png")));
        QVERIFY(QFile::link(folder + QStringLiteral("/a fifo.png"), folder + QStringLiteral("/d fifo link.png")));
        QVERIFY(QFile::link(folder + QStringLiteral("/gone.png"), folder + QStringLiteral("/e dangling.png")));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), folder + QStringLiteral("/f device.png")));
        const QByteArray socketPath = QFile::encodeName(folder + QStringLiteral("/g socket.png"));
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(sock >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and one byte is held back, so the copied path stays terminated.
        std::strncpy(address.sun_path, socketPath.constData(), sizeof(address.sun_path) - 1);
        // Binding is what creates the socket's entry in the folder.
        QCOMPARE(::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);

        QList<QString> names;
        QCOMPARE(FileListing::listFiles(folder, QStringLiteral("*.png"), names, false), 2);
        QCOMPARE(names, (QStringList{QStringLiteral("b real.png"), QStringLiteral("c link.png")}));
        QList<QString> paths;
        // Even "*" lets no special file through: the type check does not depend on the pattern.
        QCOMPARE(FileListing::listFiles(folder, QStringLiteral("*"), paths, true), 2);
        // A link is reported under its own path, not under that of its target.
        QCOMPARE(paths.at(1), folder + QStringLiteral("/c link.png"));
        // None of them is a category either.
        QList<QString> folders;
        FileListing::listSubfolders(folder, folders);
        QVERIFY(folders.isEmpty());
        ::close(sock);
    }

    void listSubfolders_data()
    {
        QTest::addColumn<QString>("folderSuffix");
        QTest::addColumn<QStringList>("expected");
        // The hidden folder is listed too, and "c.png" counts as a folder here despite its name.
        const QStringList all{QStringLiteral(".secret"), QStringLiteral("apple"), QStringLiteral("Boots"),
                              QStringLiteral("c.png")};
        QTest::newRow("no separator") << QString() << all;
        QTest::newRow("trailing slash") << QStringLiteral("/") << all;
        QTest::newRow("trailing backslash") << QStringLiteral("\\") << all;
        QTest::newRow("missing folder") << QStringLiteral("/gone") << QStringList();
    }

    void listSubfolders()
    {
        QFETCH(QString, folderSuffix);
        QFETCH(QStringList, expected);
        // The entry put in beforehand must survive in front: subfolders are appended like files
        // are.
        QList<QString> result{QStringLiteral("kept")};
        FileListing::listSubfolders(m_folder + folderSuffix, result);
        QCOMPARE(result, QStringList{QStringLiteral("kept")} + expected);
    }

    void eventsArePumpedWhileFilesAreListed()
    {
        // A zero timer stands for a click that arrives while a category is listed:
        // it must run inside the listing, after the first file and before the last.
        QList<QString> result;
        QList<qsizetype> seen;
        QTimer tick;
        tick.setInterval(0);
        // Notes how many files had been added at each tick. `result` is captured by reference, and
        // the timer runs on this same thread, so a tick can only come from inside the listing
        // call.
        connect(&tick, &QTimer::timeout, this, [&] { seen.append(result.size()); });
        tick.start();
        FileListing::listFiles(m_folder, QStringLiteral("*.png"), result, false);
        tick.stop();
        QVERIFY(!seen.isEmpty());
        // Six files match, so the first tick must see between 1 and 5 of them. That also shows
        // that names reach the caller's list one after another, not all at the end.
        QVERIFY(seen.first() >= 1);
        QVERIFY(seen.first() < result.size());
        // Subfolder listing does not pump.
        seen.clear();
        tick.start();
        QList<QString> folders;
        // There are four subfolders to go through, yet the running zero timer must not fire once.
        FileListing::listSubfolders(m_folder, folders);
        tick.stop();
        QVERIFY(seen.isEmpty());
    }

    void orderComparesUpperCasedCodeUnits_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Without upper-casing, 'B' (0x42) would come before 'a' (0x61).
        QTest::newRow("case ignored") << QStringLiteral("apple") << QStringLiteral("Boots");
        // '_' is 0x5F, between 'Z' (0x5A) and 'z' (0x7A), so it follows the letters only because
        // they are raised to upper case; folding to lower case would turn this round.
        QTest::newRow("underscore after letters") << QStringLiteral("zebra") << QStringLiteral("_top");
        QTest::newRow("bracket between Z and underscore") << QStringLiteral("Zz") << QStringLiteral("[x");
        QTest::newRow("digits before letters") << QStringLiteral("9") << QStringLiteral("a");
        // Upper-cased, the first name is the beginning of the second, and the shorter one wins.
        QTest::newRow("prefix first") << QStringLiteral("ab") << QStringLiteral("AB c");
        QTest::newRow("blank before letters") << QStringLiteral("a b") << QStringLiteral("ab");
        QTest::newRow("Latin before CJK") << QStringLiteral("z") << QStringLiteral("猫");
    }

    void orderComparesUpperCasedCodeUnits()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Both directions are checked, so a comparison that returns true for either order fails,
        // as does one that calls the two equal.
        QVERIFY(FileListing::comesBefore(first, second));
        QVERIFY(!FileListing::comesBefore(second, first));
    }
};

// Runs without a GUI but with a core application, which the timer test needs for its events.
QTEST_GUILESS_MAIN(TestFileListing)
#include "test_file_listing.moc"
