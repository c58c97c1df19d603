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
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Settles which start owns a data folder and carries the other starts' files to it. claim tries
// the lock and, while another run holds it, offers the next batch through handOver, blocking on
// socket waits. The running side works by signals: a connection goes from listen through serve to
// received, which gathers bytes in m_pending until the message is whole, answers kTaken and emits
// handedOver later from the event loop. encode and MessageReader describe the same bytes from two
// ends, so they have to change together.
constexpr quint32 kMagic = 0x504c4d31;            // "PLM1": the files
constexpr quint32 kMagicActivation = 0x504c4d32;  // "PLM2": the files, the startup id and the token
constexpr int kHeaderBytes = 4;
constexpr int kMagicBytes = 4;
constexpr int kRetryMs = 50;
// A running instance that has not yet begun to listen does so right after taking
// the lock; a connection that does not open within this time is tried again.
constexpr int kConnectMs = 1000;

// Reads a message as QDataStream (Qt 6.0) writes it: big-endian 32-bit counts
// and lengths, texts in UTF-16 (big-endian) with 0xFFFFFFFF for a null text.
// Every count and length is weighed against the bytes left before anything is
// set aside for it, which QDataStream itself does not do for a list.
class MessageReader
{
public:
    // Keeps a pointer into the bytes, not a copy, so they must outlive the reader.
    explicit MessageReader(const QByteArray &bytes)
        : m_at(bytes.constData())
        , m_left(bytes.size())
    {
    }

    bool atEnd() const { return m_left == 0; }

    bool number(quint32 *value)
    {
        if (m_left < 4)
            return false;
        *value = qFromBigEndian<quint32>(m_at);
        skip(4);
        return true;
    }

    // Reads a length in bytes, then the text: "ab" is the length 4 and two 2-byte units, 8 bytes
    // in all. After a failure the length may already be consumed, so the caller has to give up on
    // the message.
    bool text(QString *value)
    {
        quint32 bytes = 0;
        if (!number(&bytes))
            return false;
        if (bytes == 0xffffffffu) {
            *value = QString();
            return true;
        }
        if (bytes % 2 != 0 || qint64(bytes) > m_left)
            return false;
        QString decoded(qsizetype(bytes / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(m_at, decoded.size(), decoded.data());
        // Length 0 is an empty text and 0xFFFFFFFF a null one; this keeps the two apart.
        if (decoded.isNull())
            decoded = QStringLiteral("");
        skip(bytes);
        *value = decoded;
        return true;
    }

    // Fills a local list first, so a failure halfway leaves *value as it was. With 100 bytes left,
    // a count of 26 is refused before the reserve, since 26 texts need at least 104.
    bool list(QStringList *value)
    {
        quint32 count = 0;
        if (!number(&count))
            return false;
        // Each text takes at least its 4-byte length.
        if (qint64(count) > m_left / 4)
            return false;
        QStringList decoded;
        decoded.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i) {
            QString item;
            if (!text(&item))
                return false;
            decoded.append(item);
        }
        *value = decoded;
        return true;
    }

private:
    // Checks nothing itself: callers first make sure that many bytes are left, or m_left would
    // turn negative.
    void skip(qint64 bytes)
    {
        m_at += bytes;
        m_left -= bytes;
    }

    const char *m_at;
    qint64 m_left;
};

// The files in as few lists as fit, each with the activation, in a message of
// at most kMaxMessageBytes; one empty list when there are no files.
QList<QStringList> inBatches(const QStringList &files, const SingleInstance::Activation &activation)
{
    const auto textBytes = [](const QString &text) { return qint64(4) + 2 * qint64(text.size()); };
    // The second 4 is the list's count. With an empty activation, fixed is 4 + 4 + 4 + 4 = 16,
    // leaving 1048560 bytes for files: 5140 paths of 100 characters, at 204 bytes each, fill one
    // batch exactly, and one more opens a second.
    const qint64 fixed = kMagicBytes + 4 + textBytes(activation.startupId) + textBytes(activation.token);
    const qint64 room = qMax<qint64>(SingleInstance::kMaxMessageBytes - fixed, 0);
    QList<QStringList> batches{QStringList()};
    qint64 used = 0;
    for (const QString &file : files) {
        const qint64 bytes = textBytes(file);
        // An empty batch takes the next file whatever its size, so a very long path never leaves
        // an empty batch before it.
        if (used + bytes > room && !batches.last().isEmpty()) {
            batches.append(QStringList());
            used = 0;
        }
        batches.last().append(file);
        used += bytes;
    }
    return batches;
}

enum class Lock { Taken, Held, Unusable };

Lock lockFile(int fd)
{
    if (fd < 0)
        return Lock::Unusable;
    // LOCK_NB makes flock return at once when another run holds the lock, so claim can offer its
    // files between tries. An interrupting signal (EINTR) says nothing about the lock, so the call
    // is repeated.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
    if (folder.isEmpty())
        return;
    const QString base = QDir(folder).filePath(keyFor(dataFolder));
    m_socketPath = base + QStringLiteral(".socket");
    m_lockPath = base + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    // The server goes before the lock: once the descriptor is closed, a waiting start may take the
    // lock and replace the socket, so this run must be done with that path by then.
    stopListening();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::keyFor(const QString &dataFolder)
{
    const QFileInfo info(dataFolder);
    // Resolves symbolic links, so two ways to one folder give one key. The result is empty for a
    // folder that does not exist; the cleaned absolute path is then hashed instead.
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
    // Pinned so that the layout stays the one MessageReader reads, whatever Qt 6 version the
    // program is built with.
    out.setVersion(QDataStream::Qt_6_0);
    if (activation.isEmpty())
        out << kMagic << files;
    else
        out << kMagicActivation << files << activation.startupId << activation.token;
    QByteArray message(kHeaderBytes, '\0');
    // The header counts the payload alone: with no files and no activation that is 4 bytes of
    // magic and 4 of count, so it says 8 and the message has 12.
    qToBigEndian(quint32(payload.size()), message.data());
    return message + payload;
}

bool SingleInstance::decode(const QByteArray &message, QStringList *files, Activation *activation)
{
    if (message.size() < kHeaderBytes + kMagicBytes || message.size() > kHeaderBytes + kMaxMessageBytes)
        return false;
    MessageReader in(message);
    quint32 length = 0;
    quint32 magic = 0;
    if (!in.number(&length) || qint64(length) != message.size() - kHeaderBytes || !in.number(&magic))
        return false;
    if (magic != kMagic && magic != kMagicActivation)
        return false;
    // Read into locals, so the caller's variables change only after the last check has passed.
    QStringList decoded;
    Activation decodedActivation;
    if (!in.list(&decoded))
        return false;
    if (magic == kMagicActivation && (!in.text(&decodedActivation.startupId) || !in.text(&decodedActivation.token)))
        return false;
    if (!in.atEnd())
        return false;
    *files = decoded;
    if (activation != nullptr)
        *activation = decodedActivation;
    return true;
}

// Tries the lock again before each attempt to hand over, so a start that waits while the holder
// ends becomes the instance itself. One deadline covers all batches; it is checked after an
// attempt, so even a timeout of 0 makes one try.
SingleInstance::Outcome SingleInstance::claim(const QStringList &files, int timeoutMs, const Activation &activation)
{
    if (m_lockPath.isEmpty())
        return Outcome::First;
    // The descriptor stays open for the object's life because the lock lives with it. Without
    // O_CLOEXEC a program started from this one would inherit it and could keep the folder locked
    // after this run ended.
    if (m_lockFd < 0) {
        m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            qWarning("pelmora: %s: %s; running without the one-instance check", qPrintable(m_lockPath),
                     strerror(errno));
            return Outcome::First;
        }
    }
    const QDeadlineTimer deadline(timeoutMs);
    const QList<QStringList> batches = inBatches(files, activation);
    for (qsizetype batch = 0; batch < batches.size(); ++batch) {
        // The window comes to the front once, with the first batch.
        const Activation sent = batch == 0 ? activation : Activation();
        QByteArray message = encode(batches.at(batch), sent);
        for (;;) {
            switch (lockFile(m_lockFd)) {
            case Lock::Taken:
                listen();
                return Outcome::First;
            case Lock::Unusable:
                qWarning("pelmora: %s cannot be locked; running without the one-instance check",
                         qPrintable(m_lockPath));
                return Outcome::First;
            // This break leaves only the switch, and the attempt below follows. The one after
            // Answer::Taken leaves the retry loop and moves on to the next batch.
            case Lock::Held:
                break;
            }
            const Answer answer = handOver(message, int(qMax<qint64>(1, deadline.remainingTime())));
            if (answer == Answer::Taken)
                break;
            // A running version that reads no activation hangs up on it: it
            // still takes the files, and its windows come up as they can.
            if (answer == Answer::Closed && !sent.isEmpty())
                message = encode(batches.at(batch));
            if (deadline.hasExpired())
                return Outcome::NoAnswer;
            QThread::msleep(kRetryMs);
        }
    }
    return Outcome::HandedOver;
}

SingleInstance::Answer SingleInstance::handOver(const QByteArray &message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(qMin(timeoutMs, kConnectMs)))
        return Answer::None;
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
    // Has to come before listen, which creates the socket with these rights: only the same user
    // may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qWarning("pelmora: cannot listen on %s: %s", qPrintable(m_socketPath), qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void SingleInstance::serve(QLocalSocket *socket)
{
    if (m_pending.size() >= kMaxConnections)
        drop(m_pending.first().first);
    m_pending.append({socket, QByteArray()});
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { received(socket); });
    // A child of the socket, so it goes when the socket does. Arriving bytes do not restart it:
    // the time runs from the connection's start, and a slow trickle cannot stretch it.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] { drop(socket); });
    deadline->start(m_messageTimeoutMs);
}

// Runs again for each piece that arrives, with the state kept in m_pending, so a message may be
// split anywhere, even inside its header. With a header that says 8, it gathers 4 bytes, then 8
// more, and decodes at 12.
void SingleInstance::received(QLocalSocket *socket)
{
    const auto pending =
        std::find_if(m_pending.begin(), m_pending.end(), [socket](const auto &entry) { return entry.first == socket; });
    if (pending == m_pending.end()) {
        socket->readAll();  // answered already: whatever comes after is not read
        return;
    }
    QByteArray &received = pending->second;
    if (received.size() < kHeaderBytes)
        received += socket->read(kHeaderBytes - received.size());
    if (received.size() < kHeaderBytes)
        return;
    const quint32 length = qFromBigEndian<quint32>(received.constData());
    if (qint64(length) > kMaxMessageBytes) {
        drop(socket);
        return;
    }
    // Never more than the header promises: bytes beyond it make the message bad.
    received += socket->read(qint64(length) + kHeaderBytes - received.size());
    if (socket->bytesAvailable() > 0) {
        drop(socket);
        return;
    }
    if (received.size() < qint64(length) + kHeaderBytes)
        return;
    QStringList files;
    Activation activation;
    const bool whole = decode(received, &files, &activation);
    // Comes after decode because it ends the life of the `received` reference. From here the
    // connection no longer counts toward kMaxConnections, and later bytes find no entry and are
    // thrown away.
    m_pending.erase(pending);
    if (!whole) {
        drop(socket);
        return;
    }
    socket->putChar(kTaken);
    socket->flush();
    socket->disconnectFromServer();
    // Answered first, so the later start ends at once whatever opening the files takes.
    QMetaObject::invokeMethod(
        this, [this, files, activation] { Q_EMIT handedOver(files, activation); }, Qt::QueuedConnection);
}

void SingleInstance::drop(QLocalSocket *socket)
{
    m_pending.removeIf([socket](const auto &entry) { return entry.first == socket; });
    if (socket->property("dropped").toBool())
        return;
    // One socket can get here by its timer, its disconnected signal, serve or received; the
    // property stops a second round. Signals are cut before abort, which could otherwise call back
    // into drop, and deletion is put off because drop may be running inside one of the socket's
    // own signals.
    socket->setProperty("dropped", true);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Does nothing without a server, so the destructor can call it again after the program already
// has.
void SingleInstance::stopListening()
{
    if (m_server == nullptr)
        return;
    m_server->close();
    m_pending.clear();  // the connections go with the server, their parent
    delete m_server;
    m_server = nullptr;
}
