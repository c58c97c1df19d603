// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/zip_archive.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

using Entries = QList<ZipArchive::Entry>;

// Puts the last byte on top first, so the bytes 64 00 00 00 in hex give 100. The cast to quint8
// keeps a byte above 7F from being sign-extended.
quint32 le32(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Every offset at which a header of the given signature starts.
QList<qsizetype> headers(const QByteArray &archive, const char *signature)
{
    QList<qsizetype> found;
    // Matches raw bytes wherever they stand, so the archives tried here must not hold a signature
    // inside an entry's data or name.
    for (qsizetype at = archive.indexOf(signature); at >= 0; at = archive.indexOf(signature, at + 1))
        found.append(at);
    return found;
}

// Makes both copies of every entry's unpacked size (local header and central
// directory) claim `claimed` bytes: the lie a ZIP bomb tells.
QByteArray claimSize(QByteArray archive, quint32 claimed)
{
    // Only the size fields change. They lie 22 bytes into a local header and 24 into a central
    // one, which has an extra two-byte field before them. Compressed sizes, checksums and data
    // stay as written.
    for (qsizetype at : headers(archive, "PK\x03\x04"))
        putLe32(archive, at + 22, claimed);
    for (qsizetype at : headers(archive, "PK\x01\x02"))
        putLe32(archive, at + 24, claimed);
    return archive;
}

// Renames entries after the fact, in the local headers and the central
// directory alike, so that names no writer would make can be tried.
QByteArray renamed(QByteArray archive, const QByteArray &from, const QByteArray &to)
{
    // The headers store the length of the name and the directory stores offsets, so a name of
    // another length would break the archive for a different reason than the one under test.
    Q_ASSERT(from.size() == to.size());
    return archive.replace(from, to);
}

QByteArray zeros(qsizetype size)
{
    return QByteArray(size, '\0');
}

// Small enough to exceed with little data: 4 MiB for the archive, 1 MiB for one entry, 1.5 MiB for
// all together and 8 entries. The total lies below two full entries, so two permitted entries can
// exceed it together.
ZipArchive::Limits smallLimits()
{
    ZipArchive::Limits limits;
    limits.maxArchiveBytes = 4 * 1024 * 1024;
    limits.maxEntryBytes = 1024 * 1024;
    limits.maxTotalBytes = 3 * 512 * 1024;
    limits.maxEntries = 8;
    return limits;
}

}  // namespace

// Writes archives in memory and reads them back, once with Python as a second opinion. For some
// refusals it patches the bytes of a finished archive, and it checks both the reason given and the
// entry named.
class TestZipArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writtenEntriesReadBackExactly()
    {
        QByteArray noise(300 * 1024, Qt::Uninitialized);
        // The pattern is fixed, so the test repeats exactly. The i >> 5 term shifts it as it goes
        // on; without that term the bytes would repeat every 256.
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + (i >> 5)) & 0xFF);
        const Entries written{{QStringLiteral("composition.json"), QByteArray("{\"a\": 1}"), true},
                              {QStringLiteral("pictures/ab12.png"), noise, false},
                              {QStringLiteral("图片/空.bin"), QByteArray(), true},
                              {QStringLiteral("thumbnail.png"), zeros(200 * 1024), true}};
        const QByteArray archive = ZipArchive::write(written);
        QVERIFY(!archive.isEmpty());
        // The zeros were deflated, the noise stored as it is.
        QVERIFY(archive.size() < noise.size() + 20 * 1024);
        QVERIFY(archive.contains(noise.left(4096)));

        const ZipArchive::ReadResult read = ZipArchive::read(archive);
        QVERIFY(read.ok());
        QCOMPARE(read.entries.size(), written.size());
        for (qsizetype i = 0; i < written.size(); ++i) {
            QCOMPARE(read.entries.at(i).name, written.at(i).name);
            QCOMPARE(read.entries.at(i).bytes, written.at(i).bytes);
        }
        // The same entries make the same archive.
        QCOMPARE(ZipArchive::write(written), archive);
    }

    void anotherReaderReadsTheWrittenArchive()
    {
        // Python's zipfile checks every entry's checksum and unpacks it on its own.
        QTemporaryDir dir;
        QByteArray noise(100 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + (i >> 3)) & 0xFF);
        const Entries written{{QStringLiteral("composition.json"), QByteArray(5000, '{'), true},
                              {QStringLiteral("pictures/ab12.png"), noise, false},
                              {QStringLiteral("图片/空.bin"), QByteArray(), false}};
        QFile file(dir.filePath(QStringLiteral("a.zip")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ZipArchive::write(written));
        file.close();
        QProcess python;
        // After -c the remaining arguments become sys.argv[1], the archive, and sys.argv[2], the
        // folder to unpack into. testzip() returns the name of the first bad entry or None, and a
        // failed assert ends Python with a non-zero exit code.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "bad = z.testzip()\n"
                                     "assert bad is None, bad\n"
                                     "z.extractall(sys.argv[2])\n"
                                     "print(len(z.infolist()))\n"),
                      file.fileName(), dir.filePath(QStringLiteral("out"))});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray::number(written.size()));
        // Reading the unpacked files back also checks the non-ASCII name, which the other reader
        // must decode to the same text.
        for (const ZipArchive::Entry &entry : written) {
            QFile out(dir.filePath(QStringLiteral("out/") + entry.name));
            QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(entry.name));
            QCOMPARE(out.readAll(), entry.bytes);
        }
    }

    void hostileArchivesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("detail");
        const auto one = [](const char *name, const QByteArray &bytes, bool compress = true) {
            return ZipArchive::write({{QString::fromUtf8(name), bytes, compress}});
        };
        const int unsafe = int(ZipArchive::Refusal::UnsafeName);
        const int tooLarge = int(ZipArchive::Refusal::TooLarge);

        QTest::newRow("parent part") << one("../evil.png", "x") << unsafe << QStringLiteral("../evil.png");
        QTest::newRow("parent part inside") << one("pictures/../../evil", "x") << unsafe
                                            << QStringLiteral("pictures/../../evil");
        // Written under a relative name and patched afterwards. Both names have 11 bytes, as
        // renamed() demands.
        QTest::newRow("absolute path") << renamed(one("Xetc/passwd", "x"), "Xetc/passwd", "/etc/passwd") << unsafe
                                       << QStringLiteral("/etc/passwd");
        QTest::newRow("drive letter") << one("C:/Windows/x", "x") << unsafe << QStringLiteral("C:/Windows/x");
        QTest::newRow("backslash") << renamed(one("a_b.png", "x"), "a_b.png", "a\\b.png") << unsafe
                                   << QStringLiteral("a\\b.png");
        // libzip's own consistency check finds the doubled name when it opens the directory.
        QTest::newRow("same name twice")
            << renamed(ZipArchive::write({{QStringLiteral("a.png"), "1", true}, {QStringLiteral("b.png"), "2", true}}),
                       "b.png", "a.png")
            << int(ZipArchive::Refusal::NotAnArchive) << QString();

        // A bomb: 8 MB of zeros deflate to a few kB.
        QTest::newRow("entry over the limit, said so") << one("bomb.bin", zeros(8 * 1024 * 1024)) << tooLarge
                                                       << QStringLiteral("bomb.bin");
        // The headers now promise 100 bytes, far below the limit, so the refusal has to come from
        // counting what is really unpacked.
        QTest::newRow("entry over the limit, claiming 100 bytes")
            << claimSize(one("bomb.bin", zeros(8 * 1024 * 1024)), 100) << tooLarge << QStringLiteral("bomb.bin");
        // Each entry of 900 KiB is below the 1024 KiB allowed for one, but 1800 KiB exceed the
        // total of 1536 KiB. The second entry crosses the line and is the one named.
        QTest::newRow("entries together over the total")
            << ZipArchive::write({{QStringLiteral("a"), zeros(900 * 1024), true},
                                  {QStringLiteral("b"), zeros(900 * 1024), true}})
            << tooLarge << QStringLiteral("b");
        Entries many;
        for (int i = 0; i < 9; ++i)
            many.append({QStringLiteral("%1.txt").arg(i), "x", true});
        QTest::newRow("too many entries") << ZipArchive::write(many) << tooLarge << QString();
        // Stored without compression, since 5 MiB of one letter would deflate to far less than the
        // 4 MiB allowed for the archive.
        QTest::newRow("archive over its limit") << one("noise", QByteArray(5 * 1024 * 1024, 'n'), false) << tooLarge
                                                << QString();

        const int notAnArchive = int(ZipArchive::Refusal::NotAnArchive);
        QTest::newRow("not a zip") << QByteArray("\x89PNG\r\n\x1a\n not really") << notAnArchive << QString();
        QTest::newRow("empty bytes") << QByteArray() << notAnArchive << QString();
        const QByteArray whole = one("a.txt", QByteArray(4000, 'a'));
        // The central directory stands at the end of a ZIP archive, so the first half lacks it.
        QTest::newRow("cut short") << whole.left(whole.size() / 2) << notAnArchive << QString();

        // A stored entry with one byte changed no longer matches its checksum.
        QByteArray flipped = one("data.bin", QByteArray(1000, 'd'), false);
        // The entry is stored, so its data can be found as plain bytes. Changing one in the middle
        // leaves headers and sizes intact.
        flipped[flipped.indexOf(QByteArray(1000, 'd')) + 500] = 'e';
        QTest::newRow("checksum wrong") << flipped << int(ZipArchive::Refusal::Damaged) << QStringLiteral("data.bin");
    }

    void hostileArchivesAreRefused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, refusal);
        QFETCH(QString, detail);
        const ZipArchive::ReadResult read = ZipArchive::read(archive, smallLimits());
        QCOMPARE(int(read.refusal), refusal);
        QCOMPARE(read.detail, detail);
        // Nothing is handed out on refusal, not even an entry that was within the limits by
        // itself, such as the first one in the row that exceeds the total.
        QVERIFY(read.entries.isEmpty());
    }

    void theBombStopsAtTheLimitWhileInflating()
    {
        // Told it holds 100 bytes, the entry is cut off once it passes the limit,
        // long before its 64 MB are out.
        const QByteArray bomb =
            claimSize(ZipArchive::write({{QStringLiteral("bomb.bin"), zeros(64 * 1024 * 1024), true}}), 100);
        // 64 MiB of zeros shrink below 200 KiB, so the 4 MiB archive limit cannot be what refuses
        // it.
        QVERIFY(bomb.size() < 200 * 1024);
        // Makes sure the patch reached the central directory, since an honest size would let a
        // mere header check pass the test.
        QCOMPARE(le32(bomb, headers(bomb, "PK\x01\x02").first() + 24), 100u);
        const ZipArchive::ReadResult read = ZipArchive::read(bomb, smallLimits());
        QCOMPARE(read.refusal, ZipArchive::Refusal::TooLarge);
    }

    void filesAreReadWithinTheirLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ZipArchive::write({{QStringLiteral("a.txt"), "hello", true}}));
        file.close();
        const ZipArchive::ReadResult read = ZipArchive::readFile(path);
        QVERIFY(read.ok());
        QCOMPARE(read.entries.value(0).bytes, QByteArray("hello"));

        QCOMPARE(ZipArchive::readFile(dir.filePath(QStringLiteral("missing.zip"))).refusal,
                 ZipArchive::Refusal::Unreadable);
        QCOMPARE(ZipArchive::readFile(dir.path()).refusal, ZipArchive::Refusal::NotAnArchive);
        ZipArchive::Limits tiny;
        // Even an empty ZIP archive has a closing record of 22 bytes, so ten are too few for this
        // file.
        tiny.maxArchiveBytes = 10;
        QCOMPARE(ZipArchive::readFile(path, tiny).refusal, ZipArchive::Refusal::TooLarge);
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QStringLiteral("composition.json") << true;
        QTest::newRow("folder") << QStringLiteral("pictures/") << true;
        // Two dots within a longer name are allowed; they are refused as a whole path part, as the
        // next rows show.
        QTest::newRow("dots inside a name") << QStringLiteral("a..b.png") << true;
        QTest::newRow("parent") << QStringLiteral("..") << false;
        QTest::newRow("parent last") << QStringLiteral("a/..") << false;
        QTest::newRow("absolute") << QStringLiteral("/a") << false;
        // A drive letter counts even with no slash after it.
        QTest::newRow("drive") << QStringLiteral("c:a") << false;
        QTest::newRow("backslash parent") << QStringLiteral("..\\a") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(ZipArchive::safeName(name), safe);
    }
};

// Runs under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestZipArchive)
#include "test_zip_archive.moc"
