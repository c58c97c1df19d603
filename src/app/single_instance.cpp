// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Lets one process own a data folder and passes the files of later starts to it. claim() tries the
// lock without blocking: the winner opens the socket through listen(), while a loser sends its
// encoded files through handOver() and repeats both attempts until its deadline. On the owner's
// side serve() gathers bytes until decode() can read a whole message, answers with kTaken and
// emits handedOver() from a queued call. The owner therefore needs a running event loop to take
// files, whereas claim() does its own waiting.
constexpr quint32 kMagic = 0x504c4d31;            // "PLM1": the files
constexpr quint32 kMagicActivation = 0x504c4d32;  // "PLM2": the files, the startup id and the token
// The length prefix counts only the payload after it, not these four bytes.
constexpr int kHeaderBytes = 4;
constexpr int kRetryMs = 50;
// A running instance that has not yet begun to listen does so right after taking
// the lock; a connection that does not open within this time is tried again.
constexpr int kConnectMs = 1000;

enum class Lock { Taken, Held, Unusable };

// LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which leaves the waiting and
// the deadline to claim(). A lock that is taken lasts until the descriptor is closed.
Lock lockFile(int fd)
{
    if (fd < 0)
        return Lock::Unusable;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A signal broke off the call, which says nothing about who holds the lock.
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Lock::Held : Lock::Unusable;
    }
    return Lock::Taken;
}

}  // namespace

SingleInstance::SingleInstance(const QString &dataFolder, const QString &runtimeFolder, QObject *parent)
    : QObject(parent)
{
    const QString folder =
        runtimeFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : runtimeFolder;
    // Both paths stay empty here, and claim() takes an empty lock path to mean that this run goes
    // ahead alone.
    if (folder.isEmpty())
        return;
    const QString base = QDir(folder).filePath(keyFor(dataFolder));
    m_socketPath = base + QStringLiteral(".socket");
    m_lockPath = base + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    // The server closes before the lock is dropped, because closing it removes the socket file. In
    // the other order a new holder could already be listening at that path and lose its own
    // socket.
    stopListening();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::keyFor(const QString &dataFolder)
{
    const QFileInfo info(dataFolder);
    // Resolving symlinks gives one key for every route to the same folder. The result is empty for
    // a folder that does not exist, so the cleaned absolute path stands in.
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("pelmora-") + QString::fromLatin1(hash.left(16));
}

SingleInstance::Activation SingleInstance::Activation::fromEnvironment()
{
    return {qEnvironmentVariable("DESKTOP_STARTUP_ID"), qEnvironmentVariable("XDG_ACTIVATION_TOKEN")};
}

QByteArray SingleInstance::encode(const QStringList &files, const Activation &activation)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Pinned on both sides, so that two processes using different Qt 6 releases still agree on the
    // layout.
    out.setVersion(QDataStream::Qt_6_0);
    if (activation.isEmpty())
        out << kMagic << files;
    else
        out << kMagicActivation << files << activation.startupId << activation.token;
    QByteArray message(kHeaderBytes, '\0');
    // An empty file list without activation gives 8 payload bytes (magic and list count), so the
    // header holds 8 and the whole message is 12 bytes.
    qToBigEndian(quint32(payload.size()), message.data());
    return message + payload;
}

bool SingleInstance::decode(const QByteArray &message, QStringList *files, Activation *activation)
{
    if (message.size() < kHeaderBytes)
        return false;
    const quint32 length = qFromBigEndian<quint32>(message.constData());
    // The sizes must match exactly, so a cut-off message and one with extra bytes are both
    // refused. Comparing in 64 bits keeps a huge length from turning negative.
    if (qint64(length) != message.size() - kHeaderBytes)
        return false;
    QDataStream in(message.mid(kHeaderBytes));
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    QStringList decoded;
    Activation decodedActivation;
    in >> magic >> decoded;
    if (magic == kMagicActivation)
        in >> decodedActivation.startupId >> decodedActivation.token;
    else if (magic != kMagic)
        return false;
    // The status catches a payload that ends too early, atEnd() one with bytes left over. The
    // outputs are written only after this check, which keeps them untouched on failure.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    *files = decoded;
    if (activation != nullptr)
        *activation = decodedActivation;
    return true;
}

SingleInstance::Outcome SingleInstance::claim(const QStringList &files, int timeoutMs, const Activation &activation)
{
    if (m_lockPath.isEmpty())
        return Outcome::First;
    if (m_lockFd < 0) {
        // O_CLOEXEC keeps the descriptor out of programs this one starts; a child that inherited
        // it would hold the lock after this process had ended.
        m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            qWarning("pelmora: %s: %s; running without the one-instance check", qPrintable(m_lockPath),
                     strerror(errno));
            return Outcome::First;
        }
    }
    QByteArray message = encode(files, activation);
    const QDeadlineTimer deadline(timeoutMs);
    // Each round tries the lock before the socket, so if the holder ends while we wait, this start
    // takes over as First instead of running into NoAnswer.
    for (;;) {
        switch (lockFile(m_lockFd)) {
        case Lock::Taken:
            listen();
            return Outcome::First;
        case Lock::Unusable:
            qWarning("pelmora: %s cannot be locked; running without the one-instance check", qPrintable(m_lockPath));
            return Outcome::First;
        case Lock::Held:
            break;
        }
        // The wait is at least 1 ms, so a timeout of 0 still makes one attempt before the deadline
        // check below ends the loop.
        switch (handOver(message, int(qMax<qint64>(1, deadline.remainingTime())))) {
        case Answer::Taken:
            return Outcome::HandedOver;
        case Answer::Closed:
            // A running version that reads no activation hangs up on it: it
            // still takes the files, and its windows come up as they can.
            if (!activation.isEmpty())
                message = encode(files);
            break;
        case Answer::None:
            break;
        }
        if (deadline.hasExpired())
            return Outcome::NoAnswer;
        QThread::msleep(kRetryMs);
    }
}

SingleInstance::Answer SingleInstance::handOver(const QByteArray &message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(qMin(timeoutMs, kConnectMs)))
        return Answer::None;
    // Sending and waiting for the answer share this one deadline, which starts once the connection
    // is open.
    const QDeadlineTimer deadline(timeoutMs);
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return socket.state() == QLocalSocket::UnconnectedState ? Answer::Closed : Answer::None;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired())
            return Answer::None;
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return socket.state() == QLocalSocket::UnconnectedState && socket.bytesAvailable() < 1 ? Answer::Closed
                                                                                                   : Answer::None;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken ? Answer::Taken : Answer::None;
}

bool SingleInstance::listen()
{
    // The lock is ours: whatever lies at the socket's path was left by a run that ended.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    // Must be set before listen(), which creates the socket file with access for this user only.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qWarning("pelmora: cannot listen on %s: %s", qPrintable(m_socketPath), qPrintable(m_server->errorString()));
        // The lock stays held and claim() still reports First; a null m_server tells
        // stopListening() that there is nothing to close.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Empties the whole queue, so connections that arrived together are all served.
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

// A message may arrive in several chunks. What has come so far is kept in a property of the socket
// itself, so each connection has its own buffer, which goes away with it.
void SingleInstance::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        if (received.size() >= kHeaderBytes) {
            const quint32 length = qFromBigEndian<quint32>(received.constData());
            // An oversized length is refused as soon as the header is in, before the body is
            // gathered. More bytes than announced end the connection too.
            if (qint64(length) > kMaxMessageBytes || received.size() > qint64(length) + kHeaderBytes) {
                socket->abort();
                return;
            }
            if (received.size() == qint64(length) + kHeaderBytes) {
                QStringList files;
                Activation activation;
                if (!decode(received, &files, &activation)) {
                    // The sender sees a hang-up without an answer (Answer::Closed) and, if it had
                    // sent an activation, tries again with the files alone.
                    socket->abort();
                    return;
                }
                // Emptied so that another readyRead on this socket cannot find the same complete
                // message and hand the files over twice.
                socket->setProperty("received", QByteArray());
                socket->putChar(kTaken);
                socket->flush();
                socket->disconnectFromServer();
                // Answered first, so the later start ends at once whatever opening the files takes.
                QMetaObject::invokeMethod(
                    this, [this, files, activation] { Q_EMIT handedOver(files, activation); }, Qt::QueuedConnection);
                return;
            }
        }
        socket->setProperty("received", received);
    });
}

void SingleInstance::stopListening()
{
    // The destructor calls this as well, so a repeated call has to do nothing.
    if (m_server == nullptr)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}
