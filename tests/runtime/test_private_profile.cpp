// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/private_profile.h"

#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A read or write that blocks or reads without end runs in a child that may
// take 1 GiB, so it neither holds nor exhausts the test runner.
constexpr std::size_t kChildDataBytes = std::size_t(1) << 30;

// Uses lstat, so a link is described itself and not what it names. The result of the call is not
// looked at: for a path that cannot be examined the structure stays all zero.
struct stat lstatOf(const QString &path)
{
    struct stat info{};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

}  // namespace

// Each test builds its file as exact bytes, calls PrivateProfile on its path, then compares the
// returned text or the bytes left on disk. Bytes matter here because line ends, a byte-order mark
// and undecodable values must survive a write, which reading back alone would not show.
class TestPrivateProfile : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests except the one for file kinds, and files stay in it from one test to
    // the next. Names that a test expects to be absent, such as absent.ini, untouched.ini,
    // nothing-here and the folder config, must therefore not be created by any other test.
    QTemporaryDir m_dir;

    // Truncates, so a data row replaces what the row before it left under the same name. The file
    // is closed when this returns, which puts the content on disk before the caller reads the
    // path. A fixture that cannot be opened ends the whole run.
    QString fileWith(const QByteArray &content, const QString &name = QStringLiteral("config.ini"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        file.write(content);
        return path;
    }

    // A file that cannot be opened gives an empty array, so a missing file and an empty one look
    // alike to the caller.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // An expected "" covers both a key with no value and a key that is not found: QCOMPARE treats
    // a null and an empty QString as equal, so these rows do not tell the two apart.
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray basic("[up]\r\nup=y\r\n[combo box]\r\nbody=have face\r\nface=\r\n");
        QTest::newRow("plain") << basic << "up" << "up" << "y";
        QTest::newRow("section with blank") << basic << "combo box" << "body" << "have face";
        QTest::newRow("names ignore case") << basic << "COMBO Box" << "BODY" << "have face";
        QTest::newRow("empty value") << basic << "combo box" << "face" << "";
        QTest::newRow("missing key") << basic << "up" << "down" << "";
        QTest::newRow("missing section") << basic << "view" << "view" << "";
        QTest::newRow("key in another section is not found") << basic << "up" << "body" << "";
        // The names carry a tab, the byte 0x01 and a line feed as well as blanks, so trimming has
        // to take control characters too. The section still matches [up] and the key still matches
        // up.
        QTest::newRow("leading control characters trimmed")
            << basic << QStringLiteral("\t\x01 up") << QStringLiteral("\n up") << "y";
        QTest::newRow("section empty after trimming") << basic << " \t" << "up" << "";
        QTest::newRow("key empty after trimming") << basic << "up" << "   " << "";
        // Two steps are needed: the blanks outside the quotes go first, and only then are the
        // quotes the outermost characters that can be removed.
        QTest::newRow("value blanks and quotes removed")
            << QByteArray("[a]\nk =  \"quoted value\"  \n") << "a" << "k" << "quoted value";
        QTest::newRow("LF line ends") << QByteArray("[a]\nk=v\n") << "a" << "k" << "v";
        QTest::newRow("no final line break") << QByteArray("[a]\r\nk=v") << "a" << "k" << "v";
        QTest::newRow("first duplicate section wins")
            << QByteArray("[a]\r\nk=1\r\n[a]\r\nk=2\r\n") << "a" << "k" << "1";
        QTest::newRow("first duplicate key wins")
            << QByteArray("[a]\r\nk=1\r\nk=2\r\n") << "a" << "k" << "1";
        // The lines before the section, the bare equals sign and the control bytes inside [a] must
        // neither match nor close the section, or k would not be found.
        QTest::newRow("garbage lines are skipped")
            << QByteArray("garbage\r\n=\r\n[a]\r\nno equals sign\r\n\x01\x02\r\nk=v\r\n") << "a" << "k" << "v";
        QTest::newRow("code page 936 value")
            << QByteArray("[a]\r\nk=\xc4\xe3\xba\xc3\r\n") << "a" << "k" << QStringLiteral("你好");
        // The names in the file are code page 936 bytes while the caller passes Unicode, so the
        // two must be brought to one encoding before they are compared.
        QTest::newRow("code page 936 section and key")
            << QByteArray("[\xc4\xe3]\r\n\xba\xc3=1\r\n") << QStringLiteral("你") << QStringLiteral("好") << "1";

        const QByteArray loneCr("[combo box]\r\nbody=have face\rview=y\rk=v");
        QTest::newRow("lone CR ends the value") << loneCr << "combo box" << "body" << "have face";
        QTest::newRow("key after a lone CR") << loneCr << "combo box" << "view" << "y";
        QTest::newRow("last key after a lone CR") << loneCr << "combo box" << "k" << "v";
        QTest::newRow("section after a lone CR") << QByteArray("[a]\rx=1\r[b]\ry=2") << "b" << "y" << "2";
        // The key y exists, but under [b]. If the lone CR before [b] were not taken as a line end,
        // the header would go unseen and y could be found in [a].
        QTest::newRow("lone CR closes the section") << QByteArray("[a]\rx=1\r[b]\ry=2") << "a" << "y" << "";
        // The bytes split into [a], an empty line, x=1, two more empty lines and y=2, ended by LF,
        // CR, CR LF, CR, CR LF and LF. Empty lines do not close the section.
        QTest::newRow("mixed line ends")
            << QByteArray("[a]\n\rx=1\r\n\r\r\ny=2\n") << "a" << "y" << "2";
        QTest::newRow("byte-order mark before the first section")
            << QByteArray("\xEF\xBB\xBF[up]\r\nup=y\r\n") << "up" << "up" << "y";
        // Here the mark stands before k=v, which belongs to no section. The answer must be w from
        // [up], not the v above it.
        QTest::newRow("byte-order mark before a key line")
            << QByteArray("\xEF\xBB\xBFk=v\r\n[up]\r\nk=w\r\n") << "up" << "k" << "w";
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = fileWith(content);
        QCOMPARE(PrivateProfile::read(path, section, key), expected);
    }

    // A file that is not there and a path of nothing but blanks both read as an empty string, with
    // no error for the caller to handle.
    void readMissingFileOrEmptyPath()
    {
        QCOMPARE(PrivateProfile::read(m_dir.filePath(QStringLiteral("absent.ini")), QStringLiteral("a"),
                                      QStringLiteral("k")),
                 QString());
        QCOMPARE(PrivateProfile::read(QStringLiteral(" \t"), QStringLiteral("a"), QStringLiteral("k")), QString());
    }

    // The 20,000-byte value comes back one short of the buffer size. Reading the key after it
    // shows that the clipped rest of the long line is skipped and not taken for further lines.
    void readClipsLongValuesToTheBuffer()
    {
        const QByteArray longValue(20000, 'x');
        const QString path = fileWith("[a]\r\nk=" + longValue + "\r\nafter=1\r\n");
        QCOMPARE(PrivateProfile::read(path, QStringLiteral("a"), QStringLiteral("k")).size(),
                 PrivateProfile::kReadBufferSize - 1);
        QCOMPARE(PrivateProfile::read(path, QStringLiteral("a"), QStringLiteral("after")), QStringLiteral("1"));
    }

    // The value is 10,240 bytes long. Only the first byte of the last character would fit, so the
    // character is dropped whole and 10,238 letters remain.
    void readClipNeverSplitsADoubleByteCharacter()
    {
        // 10,238 ASCII bytes, then a two-byte character that would straddle the limit.
        const QByteArray value = QByteArray(10238, 'a') + "\xc4\xe3";
        const QString path = fileWith("[a]\r\nk=" + value + "\r\n");
        const QString read = PrivateProfile::read(path, QStringLiteral("a"), QStringLiteral("k"));
        QCOMPARE(read, QString(10238, u'a'));
    }

    void readNonGbkBytesDoesNotCrash()
    {
        const QString path = fileWith(QByteArray("[a]\r\nk=\xff\xfe\x80\x81\r\n", 14));
        const QString value = PrivateProfile::read(path, QStringLiteral("a"), QStringLiteral("k"));
        // Only asks that something comes back; the characters that stand for undecodable bytes are
        // left open.
        QVERIFY(!value.isEmpty());
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // The null array makes write() start with no file at all, so this row also checks that the
        // file is created.
        QTest::newRow("new file") << QByteArray() << "up" << "up" << "y" << QByteArray("[up]\r\nup=y\r\n");
        QTest::newRow("new section at the end")
            << QByteArray("[up]\r\nup=y\r\n") << "combo box" << "body" << "no face"
            << QByteArray("[up]\r\nup=y\r\n[combo box]\r\nbody=no face\r\n");
        // The new key goes directly after x=1, ahead of the blank line that separates the
        // sections, so the layout of the file is kept.
        QTest::newRow("new key at the end of its section")
            << QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n") << "a" << "z" << "3"
            << QByteArray("[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
        // The names are passed as A and X, yet the file keeps its own spelling: only the value
        // after the equals sign changes.
        QTest::newRow("existing key rewritten in place")
            << QByteArray("[a]\r\nx=1\r\ny=2\r\n") << "A" << "X" << "9"
            << QByteArray("[a]\r\nx=9\r\ny=2\r\n");
        QTest::newRow("empty value")
            << QByteArray("[combo box]\r\nbody=no face\r\n") << "combo box" << "face" << ""
            << QByteArray("[combo box]\r\nbody=no face\r\nface=\r\n");
        QTest::newRow("no final line break")
            << QByteArray("[a]\r\nx=1") << "b" << "y" << "2" << QByteArray("[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
        // The new key lands at the end of the first [a], the section that reading uses, and takes
        // CR LF although its neighbours end in LF. The undecodable bytes of x must come out
        // unchanged, so lines cannot be decoded and encoded again on the way through.
        QTest::newRow("untouched lines kept byte for byte")
            << QByteArray("; comment\nrubbish\r\n[a]\nx=\xff\xfe\n[a]\r\nx=dup\r\n") << "a" << "y" << "1"
            << QByteArray("; comment\nrubbish\r\n[a]\nx=\xff\xfe\ny=1\r\n[a]\r\nx=dup\r\n");
        QTest::newRow("code page 936 written")
            << QByteArray() << "a" << "k" << QStringLiteral("你好")
            << QByteArray("[a]\r\nk=\xc4\xe3\xba\xc3\r\n");
        // The CR after body stays a CR, and the last line, which had no line end, is not given
        // one.
        QTest::newRow("lines split by lone CR survive a rewrite")
            << QByteArray("[combo box]\r\nbody=have face\rview=y\rk=v") << "combo box" << "body" << "no face"
            << QByteArray("[combo box]\r\nbody=no face\rview=y\rk=v");
        // The file splits into [a], x=1, an empty line, [b] and y=2. The new line goes after the
        // CR of x=1 and before the CR of the empty line, and brings its own CR LF.
        QTest::newRow("new key after lines split by lone CR")
            << QByteArray("[a]\rx=1\r\r[b]\ry=2\r") << "a" << "z" << "3"
            << QByteArray("[a]\rx=1\rz=3\r\n\r[b]\ry=2\r");
        QTest::newRow("each line keeps its own line end")
            << QByteArray("[a]\nx=1\ry=2\r\nz=3\n") << "a" << "y" << "5"
            << QByteArray("[a]\nx=1\ry=5\r\nz=3\n");
        QTest::newRow("byte-order mark kept, first section rewritten")
            << QByteArray("\xEF\xBB\xBF[up]\r\nup=n\r\n") << "up" << "up" << "y"
            << QByteArray("\xEF\xBB\xBF[up]\r\nup=y\r\n");
        // The header has no line end, so one is added first; otherwise the key would be joined to
        // the header line.
        QTest::newRow("byte-order mark kept, key added to the first section")
            << QByteArray("\xEF\xBB\xBF[up]") << "up" << "x" << "1"
            << QByteArray("\xEF\xBB\xBF[up]\r\nx=1\r\n");
        QTest::newRow("byte-order mark alone")
            << QByteArray("\xEF\xBB\xBF") << "up" << "up" << "y"
            << QByteArray("\xEF\xBB\xBF[up]\r\nup=y\r\n");
    }

    // Checks the exact bytes first and then reads the value back, so writing and reading must
    // agree on names, encoding and trimming.
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = m_dir.filePath(QStringLiteral("write.ini"));
        QFile::remove(path);
        // Null means no file, while an empty but non-null array would make an empty file. The
        // removal above is what keeps the previous row's file from standing in for a missing one.
        if (!before.isNull())
            fileWith(before, QStringLiteral("write.ini"));
        PrivateProfile::write(path, section, key, value);
        QCOMPARE(contents(path), after);
        QCOMPARE(PrivateProfile::read(path, section, key), value);
    }

    // A value is cut at its first line break; a name with one is never written.
    void writeNeverSpansLines_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("readBack");

        const QByteArray before("[a]\r\nk=old\r\n[b]\r\nx=1\r\n");
        // Written whole, this value would add a [b] with x=2 ahead of the real one, and since the
        // first duplicate section wins, x would then read as 2.
        QTest::newRow("value with CR LF") << "a" << "k" << "one\r\n[b]\r\nx=2"
                                          << QByteArray("[a]\r\nk=one\r\n[b]\r\nx=1\r\n") << "one";
        QTest::newRow("value with lone CR") << "a" << "k" << "one\rx=2"
                                            << QByteArray("[a]\r\nk=one\r\n[b]\r\nx=1\r\n") << "one";
        // The cut applies to a key that is being added as well as to one that is rewritten: y=two
        // ends up last in [b], and z=3 is dropped.
        QTest::newRow("value with LF in a new key") << "b" << "y" << "two\nz=3"
                                                    << QByteArray(before + "y=two\r\n") << "two";
        QTest::newRow("value starting with a line break") << "a" << "k" << "\n[b]"
                                                           << QByteArray("[a]\r\nk=\r\n[b]\r\nx=1\r\n") << "";
        QTest::newRow("key with a line break") << "a" << "k\nx" << "v" << before << "";
        // Put between brackets as it is, this name would become two headers, [a] and [b]. The file
        // has to stay as it was.
        QTest::newRow("section with a line break") << "a]\r\n[b" << "x" << "v" << before << "";
    }

    void writeNeverSpansLines()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QFETCH(QString, readBack);
        // Must hold the same bytes as the array in the data function, because the expected results
        // are built from that one.
        const QString path = fileWith("[a]\r\nk=old\r\n[b]\r\nx=1\r\n", QStringLiteral("lines.ini"));
        PrivateProfile::write(path, section, key, value);
        QCOMPARE(contents(path), after);
        QCOMPARE(PrivateProfile::read(path, section, key), readBack);
        // The neighbour's x must still be 1 in each row, whatever text the value or the names
        // tried to bring in.
        QCOMPARE(PrivateProfile::read(path, QStringLiteral("b"), QStringLiteral("x")), QStringLiteral("1"));
    }

    // The parent folder does not exist, so the write has nowhere to go. It must give up quietly
    // and not make the folder.
    void writeNeverCreatesFolders()
    {
        const QString path = m_dir.filePath(QStringLiteral("config/config.ini"));
        PrivateProfile::write(path, QStringLiteral("up"), QStringLiteral("up"), QStringLiteral("y"));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("config"))));
    }

    // One call has a section that is empty once trimmed, the other a null key. Either one is
    // enough to stop the write before a file is created.
    void writeWithEmptyNamesDoesNothing()
    {
        const QString path = m_dir.filePath(QStringLiteral("untouched.ini"));
        PrivateProfile::write(path, QStringLiteral(" "), QStringLiteral("k"), QStringLiteral("v"));
        PrivateProfile::write(path, QStringLiteral("s"), QString(), QStringLiteral("v"));
        QVERIFY(!QFile::exists(path));
    }

    // A settings file that is a FIFO, a device, a link to either or a file over
    // the size cap reads as empty and is never written: the program starts with
    // its defaults and leaves the thing as it found it.
    void onlyRegularFilesOfBoundedSizeAreUsed_data()
    {
        QTest::addColumn<QString>("kind");
        // Also decides what is expected of the write: an empty text stands for a thing that must
        // be left alone, "y" for a file that may be changed.
        QTest::addColumn<QString>("readBack");
        QTest::newRow("FIFO") << QStringLiteral("fifo") << QString();
        QTest::newRow("link to a FIFO") << QStringLiteral("fifo link") << QString();
        QTest::newRow("link to a zero device") << QStringLiteral("zero link") << QString();
        QTest::newRow("link to a null device") << QStringLiteral("null link") << QString();
        QTest::newRow("sparse, one byte over the cap") << QStringLiteral("over cap") << QString();
        // Together with the row above this fixes the limit as inclusive: a file of exactly
        // kMaxFileBytes is used, one byte more is not.
        QTest::newRow("sparse, at the cap") << QStringLiteral("at cap") << QStringLiteral("y");
        QTest::newRow("link to a regular file") << QStringLiteral("file link") << QStringLiteral("y");
    }
    void onlyRegularFilesOfBoundedSizeAreUsed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, readBack);
        // A folder of its own for each row, so that the count of entries at the end is exact.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        const QByteArray name = QFile::encodeName(path);
        const QByteArray content("[up]\r\nup=y\r\n");
        bool twinDevice = false;
        // Growing the file past its content fills the rest with zero bytes that normally take no
        // disk space, so a file at the cap is cheap to make.
        const auto sparse = [&](const QString &at, qint64 size) {
            QFile file(at);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
            QVERIFY(file.resize(size));
        };
        if (kind == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QStringLiteral("fifo link")) {
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("pipe")), path));
        } else if (kind == QStringLiteral("zero link") || kind == QStringLiteral("null link")) {
            // A write that went wrong would replace the device the link names.
            // Where device nodes can be made, the link names a twin of the
            // system's device in the test's own folder; elsewhere it names the
            // system's device and only reading is tried.
            const bool zero = kind == QStringLiteral("zero link");
            const QString twin = dir.filePath(zero ? QStringLiteral("zero") : QStringLiteral("null"));
            // On Linux the memory devices have major number 1, with minor 5 for zero and minor 3
            // for null.
            const dev_t device = ::makedev(1, zero ? 5 : 3);
            // Making a device node normally needs privileges. A failure is no error here; it only
            // leaves twinDevice false.
            twinDevice = ::mknod(QFile::encodeName(twin).constData(), S_IFCHR | 0666, device) == 0;
            const QString target = twinDevice ? twin : (zero ? QStringLiteral("/dev/zero") : QStringLiteral("/dev/null"));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QStringLiteral("over cap")) {
            sparse(path, PrivateProfile::kMaxFileBytes + 1);
        } else if (kind == QStringLiteral("at cap")) {
            sparse(path, PrivateProfile::kMaxFileBytes);
        } else {
            // The size equals the content's length, so this is an ordinary small file without a
            // hole.
            sparse(dir.filePath(QStringLiteral("real.ini")), content.size());
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.ini")), path));
        }
        // Taken before the child runs, since even a read must leave the thing unchanged. For a
        // link this describes the link itself.
        const struct stat before = lstatOf(path);
        const QString linkTarget = QFile::symLinkTarget(path);
        // False only for the two device links when no twin could be made. "over cap" passes by the
        // first test, "fifo link" and "file link" by name.
        const bool mayWrite = !kind.endsWith(QStringLiteral(" link")) || kind == QStringLiteral("fifo link")
            || kind == QStringLiteral("file link") || twinDevice;

        QVERIFY(passesInChild([&] {
            return PrivateProfile::read(path, QStringLiteral("up"), QStringLiteral("up")) == readBack;
        }, kChildDataBytes));
        if (!mayWrite)
            QSKIP("no device node can be made here to write through safely; reading was checked");
        // The callable returns true whatever happens, so this checks that the write comes to an
        // end. What it did is judged below from the file system, where the child's changes can be
        // seen.
        QVERIFY(passesInChild([&] {
            // "o" is as long as the "y" it replaces, so the file at the cap does not grow beyond
            // it.
            PrivateProfile::write(path, QStringLiteral("up"), QStringLiteral("up"), QStringLiteral("o"));
            return true;
        }, kChildDataBytes));

        const struct stat after = lstatOf(path);
        // A write through a link must not put a plain file in the link's place. For kinds that are
        // not links both texts are empty.
        QCOMPARE(QFile::symLinkTarget(path), linkTarget);
        if (readBack.isEmpty()) {
            // Nothing was written: the same thing stands there, unchanged.
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_size, before.st_size);
            QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            // System is needed for FIFOs and devices to be listed, Hidden for a temporary file
            // whose name starts with a dot. Two entries are right where the link's target lies in
            // the same folder, one otherwise.
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                         .size(),
                     kind == QStringLiteral("fifo link") || twinDevice ? 2 : 1);  // no temporary file left
            if (twinDevice) {
                // The checks above saw only the link. This one looks at the twin itself, which
                // must still be a character device and not a regular file put in its place.
                const struct stat device = lstatOf(linkTarget);
                QVERIFY(S_ISCHR(device.st_mode));
            }
        } else {
            QCOMPARE(PrivateProfile::read(path, QStringLiteral("up"), QStringLiteral("up")), QStringLiteral("o"));
        }
    }

    void existsCountsFilesAndFolders()
    {
        // The content is no valid profile, which does not matter: only the presence of the path
        // counts.
        QVERIFY(PrivateProfile::exists(fileWith("x")));
        QVERIFY(PrivateProfile::exists(m_dir.path()));
        QVERIFY(!PrivateProfile::exists(m_dir.filePath(QStringLiteral("nothing-here"))));
        QVERIFY(!PrivateProfile::exists(QString()));
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestPrivateProfile)
#include "test_private_profile.moc"
