// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

class QLocalServer;
class QLocalSocket;

// One running program per data folder. The first start takes a lock file and
// listens on a local socket, both in the user's runtime folder and named after
// a hash of the data folder's canonical path, so two bundles (two data folders)
// run side by side. A later start for the same folder hands its files to the
// running one, with what its launcher gave it to bring a window to the front
// (Activation), waits for its answer and ends.
//
// The lock, not the socket, says who runs: the system drops it when its holder
// ends in any way, so a socket left behind by a crashed run is simply replaced.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        First,       // this run owns the folder (or the runtime folder is unusable: it runs alone)
        HandedOver,  // the running instance took the files; this run ends
        NoAnswer,    // an instance holds the folder but did not take the files in time
    };

    // What a launcher gives a start so that its window may come to the front:
    // the startup-notification id (DESKTOP_STARTUP_ID, X11) and the activation
    // token (XDG_ACTIVATION_TOKEN, Wayland). Either may be empty.
    struct Activation
    {
        QString startupId;
        QString token;

        bool isEmpty() const { return startupId.isEmpty() && token.isEmpty(); }
        bool operator==(const Activation &) const = default;
        // Read from this process's environment: before QGuiApplication is made,
        // which takes DESKTOP_STARTUP_ID out of it.
        static Activation fromEnvironment();
    };

    static constexpr int kAnswerTimeoutMs = 20000;
    // A message longer than this is not read: thousands of paths fit in it, and
    // a later start with more files hands them over in several messages.
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    // Later starts served at once; a further one takes the place of the one
    // that has waited longest, so idle connections cannot shut a good one out.
    static constexpr int kMaxConnections = 8;
    // A connection has this long to deliver its whole message; a later start
    // writes it at once, so only a stalled or idle one runs out of it.
    static constexpr int kMessageTimeoutMs = 5000;

    // runtimeFolder empty: the user's runtime folder ($XDG_RUNTIME_DIR).
    explicit SingleInstance(const QString &dataFolder, const QString &runtimeFolder = QString(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the folder's instance, or hands `files` and `activation` to the one
    // that is, waiting up to timeoutMs for it to take them. Blocks without an event loop.
    Outcome claim(const QStringList &files, int timeoutMs = kAnswerTimeoutMs, const Activation &activation = {});

    // Stops taking files (the program is ending) while keeping the lock, so a
    // start in the meantime waits for this run to be gone and then runs itself.
    void stopListening();

    // For tests: how long a connection may take to deliver its message.
    void setMessageTimeout(int ms) { m_messageTimeoutMs = ms; }

    // pelmora-<first 16 hex digits of the SHA-256 of the canonical path>.
    static QString keyFor(const QString &dataFolder);
    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

    // The message a later start sends; its answer is kTaken. Without an
    // activation it is the message every earlier version sends and reads.
    static QByteArray encode(const QStringList &files, const Activation &activation = {});
    // The files (and activation, when asked for) of a whole, well-formed message
    // of at most kMaxMessageBytes; false (both untouched) for anything else. The
    // magic and every count and length are checked against the bytes there
    // before anything is read or set aside, so no message makes it take more
    // memory than a few times its own size.
    static bool decode(const QByteArray &message, QStringList *files, Activation *activation = nullptr);
    static constexpr char kTaken = 'k';

Q_SIGNALS:
    // A later start handed these files (absolute paths, possibly none): the
    // windows are to come to the front and the files to be opened.
    void handedOver(const QStringList &files, const SingleInstance::Activation &activation);

private:
    bool tryLock();
    bool listen();
    enum class Answer { Taken, Closed, None };
    // One attempt at handing over: Taken once the answer came, Closed when the
    // running instance hung up without one (it did not read the message).
    Answer handOver(const QByteArray &message, int timeoutMs);
    void serve(QLocalSocket *socket);
    void received(QLocalSocket *socket);
    // Forgets the connection and closes it, if it is still open.
    void drop(QLocalSocket *socket);

    QString m_socketPath;
    QString m_lockPath;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    int m_messageTimeoutMs = kMessageTimeoutMs;
    // Unfinished connections, the one waiting longest first, with what each sent so far.
    QList<std::pair<QLocalSocket *, QByteArray>> m_pending;
};
