// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include "support/allocation_watch.h"
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A later start: claims in a thread of its own, since it blocks while the
// running instance (on the test's thread) needs its event loop to answer.
class LaterStart
{
public:
    // The claim starts as soon as the object is built, so a test sets up the running instance
    // first and then polls finished() to let the two talk.
    LaterStart(const QString &dataFolder, const QString &runtimeFolder, const QStringList &files, int timeoutMs,
               const SingleInstance::Activation &activation = {})
    {
        // The captures are copies, as the thread goes on reading the list, the folders and the
        // activation after the constructor has returned. The captured this means the object must
        // stay where it is until the thread has ended.
        m_thread.reset(QThread::create([=, this] {
            // Made and destroyed inside the thread, so the instance belongs to the thread that
            // blocks in claim(). It is gone once claim() returns, so an outcome of First does not
            // leave a running instance behind.
            SingleInstance instance(dataFolder, runtimeFolder);
            m_outcome = instance.claim(files, timeoutMs, activation);
        }));
        m_thread->start();
    }
    // Waits because the thread writes to m_outcome and a QThread must not be destroyed while it
    // runs. The wait blocks the test's event loop, so a claim that needs an answer from this
    // thread should have finished before the scope ends.
    ~LaterStart() { m_thread->wait(); }

    // Meant for QTRY_VERIFY_WITH_TIMEOUT, which runs the event loop between polls; that is what
    // lets an instance on the test's thread accept and answer the claim.
    bool finished() const { return m_thread->isFinished(); }
    // Read this only after finished() has turned true. Until then it gives the initial First,
    // which looks like a real result.
    SingleInstance::Outcome outcome() const { return m_outcome; }

private:
    std::unique_ptr<QThread> m_thread;
    SingleInstance::Outcome m_outcome = SingleInstance::Outcome::First;
};

// A socket file with no one listening, as a run killed without warning leaves it.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // A name as long as sun_path is refused too, since the last byte must stay zero to end the
    // path.
    if (size_t(name.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    // No terminator is copied: the zeros from the initialiser above end the name.
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind() alone creates the socket file. As listen() is never called, a connection to it is
    // refused, and closing the descriptor does not remove the file.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

QByteArray framed(const QByteArray &payload)
{
    // The header counts the payload only, not its own four bytes: a payload of 8 bytes is sent as
    // 00 00 00 08 and then the 8 bytes.
    QByteArray header(4, '\0');
    qToBigEndian(quint32(payload.size()), header.data());
    return header + payload;
}

QByteArray bigEndian(quint32 value)
{
    // Builds one count or length field by hand, so that a row can hold a value encode() would not
    // write: bigEndian(5) is 00 00 00 05.
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

bool canConnect(const QString &path)
{
    // Works even when the listening instance lives on this same thread and cannot run its event
    // loop meanwhile, because the system completes a connection to a listening socket before the
    // server accepts it. Nothing is sent, and the connection is dropped on return.
    QLocalSocket socket;
    socket.connectToServer(path);
    return socket.waitForConnected(2000);
}

}  // namespace

// One running program per data folder, through a lock and a local socket in the
// runtime folder; real sockets and real files in a temporary folder.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() can make a new folder for each test and data row, and
    // cleanup() can delete it with the sockets and locks inside.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Two instances meet only if they share both this folder and the data folder.
    QString m_runtime;
    QString m_data;

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each data row as well, so a socket file left by one row
        // cannot affect the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_runtime = m_dir->filePath(QStringLiteral("run"));
        m_data = m_dir->filePath(QStringLiteral("bundle"));
        QVERIFY(QDir().mkpath(m_runtime));
        QVERIFY(QDir().mkpath(m_data));
    }

    void cleanup() { m_dir.reset(); }

    // Two spellings of one folder must give one key, or two programs could run on the same data. A
    // link, a trailing slash and a detour through ".." are tried.
    void keyFollowsTheCanonicalFolder()
    {
        const QString other = m_dir->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        const QString link = m_dir->filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(m_data, link));

        const QString key = SingleInstance::keyFor(m_data);
        QVERIFY(key.startsWith(QStringLiteral("pelmora-")));
        // Eight characters for the prefix "pelmora-" and sixteen for the part that tells folders
        // apart.
        QCOMPARE(key.size(), 8 + 16);
        QCOMPARE(SingleInstance::keyFor(link), key);
        QCOMPARE(SingleInstance::keyFor(m_data + QStringLiteral("/")), key);
        QCOMPARE(SingleInstance::keyFor(other + QStringLiteral("/../bundle")), key);
        QVERIFY(SingleInstance::keyFor(other) != key);
        // A folder not made yet still has a key of its own.
        const QString missing = m_dir->filePath(QStringLiteral("missing"));
        // There is no folder on disk to resolve here, yet the "/./" must still be folded away.
        QCOMPARE(SingleInstance::keyFor(missing + QStringLiteral("/./")), SingleInstance::keyFor(missing));
        QVERIFY(SingleInstance::keyFor(missing) != key);
    }

    void messagesRoundTrip_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("startupId");
        QTest::addColumn<QString>("token");
        const QStringList one{QStringLiteral("/home/u/a.png")};
        QTest::newRow("none") << QStringList() << QString() << QString();
        QTest::newRow("one") << one << QString() << QString();
        // A line break inside a name and an empty name would both be lost if the list were split
        // at a separator, so these need lengths in the message.
        QTest::newRow("odd names") << QStringList{QStringLiteral("/tmp/line\nbreak.png"),
                                                  QStringLiteral("/图/猫 1.gif"), QString()}
                                   << QString() << QString();
        QTest::newRow("startup id") << one << QStringLiteral("launcher-123-host-pelmora-0_TIME4567") << QString();
        QTest::newRow("wayland token") << QStringList() << QString() << QStringLiteral("kwin-7e2f 图");
        QTest::newRow("both") << one << QStringLiteral("id with \"quotes\"") << QStringLiteral("t");
    }

    void messagesRoundTrip()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, startupId);
        QFETCH(QString, token);
        const SingleInstance::Activation activation{startupId, token};
        const QByteArray message = SingleInstance::encode(files, activation);
        // Filled beforehand to show that decode() replaces what the lists and strings held rather
        // than adding to it.
        QStringList decoded{QStringLiteral("untouched")};
        SingleInstance::Activation decodedActivation{QStringLiteral("untouched"), QStringLiteral("untouched")};
        QVERIFY(SingleInstance::decode(message, &decoded, &decodedActivation));
        QCOMPARE(decoded, files);
        QCOMPARE(decodedActivation.startupId, startupId);
        QCOMPARE(decodedActivation.token, token);
        // Without an activation the message is the one every version reads.
        QCOMPARE(message.mid(4, 4) == QByteArray("PLM1"), activation.isEmpty());
        // The activation pointer may be left out, even for a message that carries an activation;
        // the files still come through.
        QStringList filesOnly;
        QVERIFY(SingleInstance::decode(message, &filesOnly));
        QCOMPARE(filesOnly, files);
    }

    void activationComesFromTheEnvironment()
    {
        // Both variables belong to the whole process, so their values are kept and put back at the
        // end for the tests that follow.
        const QByteArray savedId = qgetenv("DESKTOP_STARTUP_ID");
        const QByteArray savedToken = qgetenv("XDG_ACTIVATION_TOKEN");
        qputenv("DESKTOP_STARTUP_ID", "menu-42_TIME99");
        qunsetenv("XDG_ACTIVATION_TOKEN");
        QCOMPARE(SingleInstance::Activation::fromEnvironment(),
                 (SingleInstance::Activation{QStringLiteral("menu-42_TIME99"), QString()}));
        qunsetenv("DESKTOP_STARTUP_ID");
        qputenv("XDG_ACTIVATION_TOKEN", "wl-token");
        QCOMPARE(SingleInstance::Activation::fromEnvironment(),
                 (SingleInstance::Activation{QString(), QStringLiteral("wl-token")}));
        // A null value means the variable was not set, which differs from set but empty; only in
        // the first case is it removed again.
        savedId.isNull() ? qunsetenv("DESKTOP_STARTUP_ID") : qputenv("DESKTOP_STARTUP_ID", savedId);
        savedToken.isNull() ? qunsetenv("XDG_ACTIVATION_TOKEN") : qputenv("XDG_ACTIVATION_TOKEN", savedToken);
    }

    void malformedMessagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("message");
        const QByteArray good = SingleInstance::encode({QStringLiteral("/a.png")});
        QByteArray wrongMagic = good;
        // Byte 4 is the first one after the length header. The length stays right, so the magic is
        // the only reason to refuse.
        wrongMagic[4] = char(wrongMagic[4] ^ 0x55);
        QByteArray longerThanSaid = good + "x";
        QByteArray saidLonger = good;
        // The full size includes the four header bytes, so the header announces four bytes more
        // than follow it.
        qToBigEndian(quint32(good.size()), saidLonger.data());
        QByteArray trailing = good + "xyz";
        // Here the header agrees with the bytes sent: for a good message of n bytes it becomes n -
        // 1 instead of n - 4. The refusal must therefore come from noticing three bytes left after
        // the list.
        qToBigEndian(quint32(trailing.size() - 4), trailing.data());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << good.left(4);
        QTest::newRow("cut short") << good.left(good.size() - 1);
        QTest::newRow("wrong magic") << wrongMagic;
        QTest::newRow("more than the header says") << longerThanSaid;
        QTest::newRow("header says more") << saidLonger;
        QTest::newRow("bytes after the list") << trailing;
    }

    void malformedMessagesAreRefused()
    {
        QFETCH(QByteArray, message);
        // A refused message must leave the caller's list as it was, with no half-read names in it.
        QStringList decoded{QStringLiteral("untouched")};
        QVERIFY(!SingleInstance::decode(message, &decoded));
        QCOMPARE(decoded, QStringList{QStringLiteral("untouched")});
    }

    // Counts and lengths that claim far more than the message holds, a wrong
    // magic in front of a huge list, and what fuzzing found, each as sent
    // (framed) and as a payload behind a header that fits it: all refused
    // within a small memory budget.
    void messagesClaimingMoreThanTheyHoldAreRefused_data()
    {
        QTest::addColumn<QByteArray>("message");
        // The bytes 50 4c 4d 31 are the ASCII letters PLM1; the next line differs only in its last
        // digit.
        const QByteArray plm1 = bigEndian(0x504c4d31);
        const QByteArray plm2 = bigEndian(0x504c4d32);
        // A valid list of one file, "a": the count 1, a length of 2 bytes, then the UTF-16 unit 00
        // 61. The size is passed explicitly because the leading zero would otherwise end the
        // string.
        const QByteArray oneFile = bigEndian(1) + bigEndian(2) + QByteArray("\0a", 2);
        QTest::newRow("list of 0xFFFFFFFF") << framed(plm1 + bigEndian(0xffffffffu) + bigEndian(0));
        QTest::newRow("list of 100 million") << framed(plm1 + bigEndian(100000000) + QByteArray(64, '\0'));
        // Five names need at least five length fields, 20 bytes, but only 16 follow the count. A
        // count has to be checked against the bytes left before room is made for it.
        QTest::newRow("more files than bytes") << framed(plm1 + bigEndian(5) + QByteArray(16, '\0'));
        QTest::newRow("wrong magic, huge list") << framed(bigEndian(0x30363636) + bigEndian(0x36363636));
        // The length is even, so a check for whole UTF-16 units does not catch it; only a
        // comparison with the bytes left does.
        QTest::newRow("text longer than the message") << framed(plm1 + bigEndian(1) + bigEndian(0x7ffffffe));
        // All three announced bytes are present, but UTF-16 text takes two bytes a unit, so an odd
        // length cannot be right.
        QTest::newRow("text of odd length") << framed(plm1 + bigEndian(1) + bigEndian(3) + "abc");
        // The file list in front is valid, so the decoder has already read a name when it meets
        // the bad length. The outputs must still stay untouched.
        QTest::newRow("startup id longer than the message")
            << framed(plm2 + oneFile + bigEndian(0xfffffffeu) + bigEndian(0));
        // The zero is an empty startup id; the message then ends where the token's length should
        // be.
        QTest::newRow("token missing") << framed(plm2 + oneFile + bigEndian(0));
        // Each character takes two bytes, so the text alone is 16 bytes over the limit (for an
        // even limit). The message is consistent otherwise, and size is the only ground for
        // refusal.
        QByteArray overCap = SingleInstance::encode({QString(SingleInstance::kMaxMessageBytes / 2 + 8, u'x')});
        QTest::newRow("longer than any message served") << overCap;

        const QDir fixtures(QStringLiteral(PELMORA_FIXTURES_DIR "/hostile"));
        QStringList found{fixtures.filePath(QStringLiteral("handover_list_count.bin"))};
        const QDir fuzzed(fixtures.filePath(QStringLiteral("handover")));
        for (const QString &name : fuzzed.entryList(QDir::Files, QDir::Name))
            found.append(fuzzed.filePath(name));
        // A missing or empty folder gives an empty list without an error, which would quietly drop
        // the fuzzed cases. The list starts with one file, so more than one proves the folder was
        // read.
        QVERIFY(found.size() > 1);
        for (const QString &path : std::as_const(found)) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QByteArray bytes = file.readAll();
            const QByteArray name = QFileInfo(path).fileName().toUtf8();
            // As sent, the file's own first four bytes are taken as the length. Framed, the length
            // fits, so the decoder gets past that check and into the content.
            QTest::newRow(name + " as sent") << bytes;
            QTest::newRow(name + " framed") << framed(bytes);
        }
    }

    void messagesClaimingMoreThanTheyHoldAreRefused()
    {
        QFETCH(QByteArray, message);
        // A child that may take 256 MiB: a decode that does take gigabytes
        // cannot take the test runner's memory.
        QVERIFY(passesInChild([&message] {
            QStringList decoded{QStringLiteral("untouched")};
            SingleInstance::Activation activation{QStringLiteral("untouched"), QString()};
            // Created after the lists above are filled, so that their own allocations are not
            // counted against decode().
            const AllocationWatch watch;
            const bool taken = SingleInstance::decode(message, &decoded, &activation);
            // Taken right after decode(), before the printing and comparing below can allocate.
            const size_t largest = watch.largest();
            // The budget grows with the message: the 16 bytes of "list of 0xFFFFFFFF" allow a
            // block of 16 * 16 + 4096 = 4352 bytes, far below what the claimed count would need.
            if (largest > size_t(16 * message.size() + 4096))
                std::fprintf(stderr, "a block of %zu bytes was asked for\n", largest);
            // The lambda runs in the child, so the verdict goes back as one bool, and the line on
            // stderr tells a refusal that took too much memory from a message wrongly accepted.
            return !taken && decoded == QStringList{QStringLiteral("untouched")}
            && activation.startupId == QStringLiteral("untouched") && largest <= size_t(16 * message.size() + 4096);
        }, size_t(256) << 20));
    }

    void aLaterStartHandsItsFilesToTheFirst()
    {
        SingleInstance first(m_data, m_runtime);
        QSignalSpy handed(&first, &SingleInstance::handedOver);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);
        QVERIFY(QFile::exists(first.socketPath()));

        const QStringList files{QStringLiteral("/pictures/a.png"), QStringLiteral("/图片/b c.jpg")};
        const SingleInstance::Activation launched{QStringLiteral("dock-9_TIME1234"), QStringLiteral("xdg-token")};
        // The second start has neither files nor activation and must still be announced, since the
        // running program has to learn that someone started it again.
        const QList<std::pair<QStringList, SingleInstance::Activation>> starts{
            {files, launched},
            {QStringList(), SingleInstance::Activation()},
            {files, {QString(), QStringLiteral("w")}}};
        for (const auto &[sent, activation] : starts) {
            LaterStart later(m_data, m_runtime, sent, 20000, activation);
            // The first instance answers from this thread's event loop, which runs only inside
            // such waits.
            QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
            QCOMPARE(later.outcome(), SingleInstance::Outcome::HandedOver);
            QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
            // Taking the entry out empties the spy, so the wait for a size of 1 holds for the next
            // start too.
            const QList<QVariant> arguments = handed.takeFirst();
            QCOMPARE(arguments.at(0).toStringList(), sent);
            QCOMPARE(arguments.at(1).value<SingleInstance::Activation>(), activation);
        }
    }

    // A running version that reads no activation hangs up on a message with
    // one; the later start then hands over its files alone.
    void anOlderRunningVersionStillTakesTheFiles()
    {
        SingleInstance first(m_data, m_runtime);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);
        first.stopListening();  // the lock stays held; an older server takes the socket
        QLocalServer older;
        // The path is free because stopListening() has removed the socket file.
        QVERIFY(older.listen(first.socketPath()));
        QList<QByteArray> magics;
        QStringList taken;
        connect(&older, &QLocalServer::newConnection, this, [&] {
            QLocalSocket *socket = older.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
                const QByteArray message = socket->readAll();
                magics.append(message.mid(4, 4));
                // The magic is checked first, so a PLM2 message never reaches decode() and leaves
                // taken empty.
                if (message.mid(4, 4) != "PLM1" || !SingleInstance::decode(message, &taken)) {
                    // Hanging up without the kTaken byte is how the later start learns that its
                    // message was not accepted.
                    socket->abort();
                    return;
                }
                // This single byte is the whole acknowledgement; without it the later start cannot
                // report HandedOver.
                socket->putChar(SingleInstance::kTaken);
                socket->flush();
                socket->disconnectFromServer();
            });
        });

        const QStringList files{QStringLiteral("/x.gif")};
        LaterStart later(m_data, m_runtime, files, 20000, {QStringLiteral("id_TIME5"), QString()});
        QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
        QCOMPARE(later.outcome(), SingleInstance::Outcome::HandedOver);
        // The order matters: the message with the activation is tried first, and the plain one
        // only after the hang-up.
        QCOMPARE(magics, (QList<QByteArray>{"PLM2", "PLM1"}));
        QCOMPARE(taken, files);
    }

    void anotherDataFolderRunsSideBySide()
    {
        const QString other = m_dir->filePath(QStringLiteral("other bundle"));
        QVERIFY(QDir().mkpath(other));
        SingleInstance first(m_data, m_runtime);
        SingleInstance second(other, m_runtime);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);
        // Both instances are alive on one thread, so the second could get no answer from the
        // first. The short timeout keeps a wrongly shared key from stalling the test.
        QCOMPARE(second.claim({}, 200), SingleInstance::Outcome::First);
        QVERIFY(first.socketPath() != second.socketPath());
        QVERIFY(canConnect(first.socketPath()));
        QVERIFY(canConnect(second.socketPath()));
    }

    void aSocketLeftByACrashedRunIsTakenOver_data()
    {
        QTest::addColumn<bool>("deadSocket");
        QTest::newRow("dead socket") << true;
        QTest::newRow("plain file") << false;
    }

    void aSocketLeftByACrashedRunIsTakenOver()
    {
        QFETCH(bool, deadSocket);
        SingleInstance instance(m_data, m_runtime);
        if (deadSocket) {
            QVERIFY(leaveDeadSocket(instance.socketPath()));
            // Confirms the setup: the file is there but nobody answers, as after a crash.
            QVERIFY(!canConnect(instance.socketPath()));
        } else {
            QFile junk(instance.socketPath());
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("left over");
        }
        // The lock is free, so the claim must succeed whatever lies at the socket path. A local
        // server cannot listen on a path that exists, so the leftover has to be cleared first.
        QCOMPARE(instance.claim({}, 200), SingleInstance::Outcome::First);
        QVERIFY(canConnect(instance.socketPath()));

        QSignalSpy handed(&instance, &SingleInstance::handedOver);
        LaterStart later(m_data, m_runtime, {QStringLiteral("/x.png")}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
        QCOMPARE(later.outcome(), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
    }

    // An ending run no longer takes files but still holds the folder: a start
    // meanwhile is told there is no answer, and once the run is gone the next
    // start is the first.
    void anEndingRunHoldsTheFolderUntilItIsGone()
    {
        // Held by pointer so that the run can be ended in the middle of the test.
        auto first = std::make_unique<SingleInstance>(m_data, m_runtime);
        QCOMPARE(first->claim({}), SingleInstance::Outcome::First);
        first->stopListening();
        QVERIFY(!QFile::exists(first->socketPath()));
        {
            // The inner scope joins this start before the next one begins, so the two do not
            // compete for the folder.
            LaterStart later(m_data, m_runtime, {QStringLiteral("/x.png")}, 300);
            QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
            QCOMPARE(later.outcome(), SingleInstance::Outcome::NoAnswer);
        }
        // A start that waits while the run ends becomes the first.
        LaterStart waiting(m_data, m_runtime, {QStringLiteral("/x.png")}, 20000);
        // Gives the waiting start time to meet the held lock; the check after it shows that it
        // keeps trying instead of giving up.
        QTest::qWait(200);
        QVERIFY(!waiting.finished());
        // Destroying the instance releases the folder. The waiting claim must notice this within
        // its 20 seconds, without being told over a socket.
        first.reset();
        QTRY_VERIFY_WITH_TIMEOUT(waiting.finished(), 30000);
        QCOMPARE(waiting.outcome(), SingleInstance::Outcome::First);
    }

    // Neither lock nor socket can be made in a folder that does not exist. Both claims then report
    // First: running twice is preferred to not starting.
    void withoutAUsableRuntimeFolderTheProgramRunsAlone()
    {
        const QString missing = m_dir->filePath(QStringLiteral("no such folder"));
        SingleInstance first(m_data, missing);
        SingleInstance second(m_data, missing);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);
        QCOMPARE(second.claim({}, 200), SingleInstance::Outcome::First);
    }

    void aBadMessageIsDroppedAndTheServerGoesOn_data()
    {
        QTest::addColumn<QByteArray>("message");
        QByteArray huge(4, '\0');
        // Only the header is sent, announcing one byte too many, so the server has to hang up on
        // the number alone.
        qToBigEndian(quint32(SingleInstance::kMaxMessageBytes + 1), huge.data());
        QByteArray garbage(4, '\0');
        // The six bytes announced are the six that follow, so this frame is complete and fails
        // only when it is decoded.
        qToBigEndian(quint32(6), garbage.data());
        QTest::newRow("too long") << huge;
        // Far beyond any list a start sends in one message: not waited for.
        QTest::newRow("two MiB announced") << bigEndian(2 * 1024 * 1024) + QByteArray(1024, 'x');
        QTest::newRow("garbage") << garbage + "abcdef";
    }

    void aBadMessageIsDroppedAndTheServerGoesOn()
    {
        QFETCH(QByteArray, message);
        SingleInstance first(m_data, m_runtime);
        QSignalSpy handed(&first, &SingleInstance::handedOver);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);

        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(message);
        // Client and server share this thread, and the wait runs the event loop for both.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 10000);
        // No kTaken byte may come back, or a sender would believe its files were accepted.
        QCOMPARE(socket.readAll(), QByteArray());
        QCOMPARE(handed.size(), 0);

        LaterStart later(m_data, m_runtime, {QStringLiteral("/y.png")}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
        QCOMPARE(later.outcome(), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
    }

    // Idle connections beyond the cap make room for newer ones, the oldest
    // first, and a good handover still gets through while they sit there.
    void idleConnectionsCannotShutOutAHandover()
    {
        SingleInstance first(m_data, m_runtime);
        first.setMessageTimeout(3600 * 1000);  // never within this test: only the cap drops here
        QSignalSpy handed(&first, &SingleInstance::handedOver);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);

        // Several times the cap, so that connections are pushed out again and again and not just
        // once.
        constexpr int kIdle = 5 * SingleInstance::kMaxConnections;
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < kIdle; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(first.socketPath());
            QVERIFY(idle.back()->waitForConnected(5000));
            // Half a header, or a header and part of what it announces.
            idle.back()->write(i % 2 == 0 ? QByteArray(2, '\0') : bigEndian(1000) + "PLM1");
            QVERIFY(idle.back()->waitForBytesWritten(5000));
        }
        const auto closed = [&idle] {
            return int(std::count_if(idle.begin(), idle.end(), [](const auto &socket) {
                return socket->state() == QLocalSocket::UnconnectedState;
            }));
        };
        // With a cap of 8, for example, 40 would be opened and 32 closed, leaving numbers 32 to 39
        // connected, which the loop below checks.
        QTRY_COMPARE_WITH_TIMEOUT(closed(), kIdle - SingleInstance::kMaxConnections, 30000);
        for (int i = kIdle - SingleInstance::kMaxConnections; i < kIdle; ++i)
            QCOMPARE(idle.at(size_t(i))->state(), QLocalSocket::ConnectedState);

        // The cap is fully used by idle connections at this point, so the handover gets in only if
        // another of them gives way.
        LaterStart later(m_data, m_runtime, {QStringLiteral("/after idle.png")}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
        QCOMPARE(later.outcome(), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
        QCOMPARE(handed.at(0).at(0).toStringList(), QStringList{QStringLiteral("/after idle.png")});
    }

    // A connection that does not deliver its message in time is closed.
    void aConnectionThatStallsIsClosed()
    {
        SingleInstance first(m_data, m_runtime);
        // Short, so that the test does not wait out the normal time allowed for a message.
        first.setMessageTimeout(50);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);
        std::vector<std::unique_ptr<QLocalSocket>> stalled;
        // Three places to stall: before any byte, inside the four-byte header, and one byte before
        // the end of an otherwise good message.
        const QList<QByteArray> sent{QByteArray(), QByteArray(3, '\0'),
                                     SingleInstance::encode({QStringLiteral("/a.png")}).chopped(1)};
        for (const QByteArray &bytes : sent) {
            stalled.push_back(std::make_unique<QLocalSocket>());
            stalled.back()->connectToServer(first.socketPath());
            QVERIFY(stalled.back()->waitForConnected(5000));
            stalled.back()->write(bytes);
            stalled.back()->flush();
        }
        for (const auto &socket : stalled)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 30000);
        for (const auto &socket : stalled)
            QCOMPARE(socket->readAll(), QByteArray());
    }

    // A later start with more files than one message holds hands them all
    // over, in order, in several messages.
    void aLongListIsHandedOverWhole()
    {
        SingleInstance first(m_data, m_runtime);
        QSignalSpy handed(&first, &SingleInstance::handedOver);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);
        QStringList files;
        const QString folder = QStringLiteral("/home/u/") + QString(200, u'图') + QStringLiteral("/");
        qint64 bytes = 0;
        // Adds up what the names take in a message, four bytes of length and two per UTF-16 unit.
        // The first name has 214 units and counts 432 bytes, so passing 5 MiB takes roughly twelve
        // thousand files.
        for (int i = 0; bytes <= 5 * 1024 * 1024; ++i) {
            files.append(folder + QString::number(i) + QStringLiteral(".png"));
            bytes += 4 + 2 * files.last().size();
        }
        const SingleInstance::Activation activation{QStringLiteral("id_TIME1"), QStringLiteral("token")};
        LaterStart later(m_data, m_runtime, files, 20000, activation);
        QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
        QCOMPARE(later.outcome(), SingleInstance::Outcome::HandedOver);
        // Joins the lists in the order the signals came, so comparing the result with files also
        // checks the order across messages.
        const auto received = [&handed] {
            QStringList all;
            for (const QList<QVariant> &arguments : std::as_const(handed))
                all += arguments.at(0).toStringList();
            return all;
        };
        QTRY_COMPARE_WITH_TIMEOUT(received().size(), files.size(), 10000);
        QVERIFY(received() == files);
        QVERIFY(handed.size() > 1);
        // The activation must come with the first message, so the program can react without
        // waiting for the rest of the list.
        QCOMPARE(handed.at(0).at(1).value<SingleInstance::Activation>(), activation);
    }
};

// The sockets need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
