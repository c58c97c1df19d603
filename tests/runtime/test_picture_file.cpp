// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/picture_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Reading a picked picture: exactly the file's bytes, and never a wait on a file
// that is not a regular one.
class TestPictureFile : public QObject
{
    Q_OBJECT

private:
    // The folder is shared by both tests and removed with the test object. File names therefore
    // must not clash: the first test uses a.png and link.png, the second names its target after
    // the row's kind.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

private Q_SLOTS:
    void aRegularFileIsReadWhole()
    {
        QByteArray bytes(300000, '\0');
        // The pattern repeats after 251 bytes, a prime, so it never lines up with a power-of-two
        // block. A 4096-byte block read twice or skipped would shift the pattern by 80 and fail
        // the comparison.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 % 251);
        QFile file(path("a.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // QFile buffers its writes, so the file has to be closed before another reader sees all
        // 300,000 bytes.
        file.close();
        QCOMPARE(PictureFile::read(path("a.png")), bytes);
        // So is a link to one.
        QVERIFY(QFile::link(path("a.png"), path("link.png")));
        QCOMPARE(PictureFile::read(path("link.png")), bytes);
    }

    void whatIsNotARegularFileReadsAsNothingAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO without a writer") << QStringLiteral("fifo");
        QTest::newRow("link to a FIFO") << QStringLiteral("fifo link");
        QTest::newRow("endless device") << QStringLiteral("device");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("gone") << QStringLiteral("gone");
        QTest::newRow("over 64 MiB") << QStringLiteral("huge");
    }

    void whatIsNotARegularFileReadsAsNothingAtOnce()
    {
        QFETCH(QString, kind);
        // The "gone" kind matches no branch below, so nothing is created at its target.
        const QString target = m_dir.path() + QLatin1Char('/') + kind + QStringLiteral(".png");
        if (kind == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else if (kind == QStringLiteral("fifo link")) {
            const QString fifo = m_dir.path() + QStringLiteral("/for link");
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            QVERIFY(QFile::link(fifo, target));
        } else if (kind == QStringLiteral("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), target));
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(target));
        } else if (kind == QStringLiteral("huge")) {
            // Sparse: takes no room on disk.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(PictureFile::kMaxBytes + 1));
        }
        // The clock starts after the fixture is made, so the limit below covers only read() and
        // open().
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(PictureFile::read(target), QByteArray());
        QFile file;
        // Opening must fail for these kinds except "huge", where either outcome is accepted: for
        // that row only the empty result of read() is fixed.
        QVERIFY(!PictureFile::open(target, file) || kind == QStringLiteral("huge"));
        QVERIFY(timer.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(TestPictureFile)
#include "test_picture_file.moc"
