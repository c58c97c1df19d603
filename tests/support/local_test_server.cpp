// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/local_test_server.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

LocalTestServer::~LocalTestServer()
{
    stop();
}

bool LocalTestServer::makeCertificate(const QString &cert, const QString &key)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return false;
    QProcess process;
    // -nodes leaves the key unencrypted, so it can be loaded without a passphrase. The address
    // also goes into subjectAltName, because that is where clients look for an IP address.
    process.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString LocalTestServer::scriptPath()
{
    return QStringLiteral(PELMORA_SOURCE_DIR "/tests/support/test_server.py");
}

bool LocalTestServer::start(const QStringList &arguments)
{
    // The system's interpreter first: version-manager shims on PATH add a
    // second or more to every start.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"),
                                                    {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        m_error = QStringLiteral("python3 not found");
        return false;
    }
    m_tls = arguments.contains(QStringLiteral("--tls"));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Python buffers output that goes to a pipe. -u turns this off, so the port and request lines
    // arrive at once.
    m_process.start(python, QStringList{QStringLiteral("-u"), scriptPath()} + arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(15000);
    while (m_port == 0 && !deadline.hasExpired()) {
        // A quiet 200 ms is no failure while the script runs. The loop gives up early only when
        // the script has ended, and otherwise after 15 seconds.
        if (!m_process.waitForReadyRead(200) && m_process.state() != QProcess::Running)
            break;
        readOutput();
    }
    if (m_port == 0) {
        m_error = QStringLiteral("no port announced: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    }
    return true;
}

// Kills the script outright and waits up to five seconds for it to end. Requests collected so far
// stay available.
void LocalTestServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString LocalTestServer::url(const QString &pathAndQuery) const
{
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + hostAndPort() + pathAndQuery;
}

QString LocalTestServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

// Splits the script's output into lines such as PORT 8080, or REQUEST followed by Base64, which
// keeps a request with line breaks on one line. An unfinished line stays in m_pending until the
// rest arrives, and other lines are dropped.
void LocalTestServer::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.startsWith("PORT "))
            m_port = static_cast<quint16>(line.mid(5).toUInt());
        else if (line.startsWith("REQUEST "))
            m_requests.append(QByteArray::fromBase64(line.mid(8)));
    }
}

// Returns at once when enough requests are known, and may return fewer than atLeast after a
// timeout or the script's end. The list keeps growing until clearRequests().
QList<QByteArray> LocalTestServer::requests(int atLeast, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    readOutput();
    while (m_requests.size() < atLeast && !deadline.hasExpired()
           && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(50);
        readOutput();
    }
    return m_requests;
}

// One earlier request already satisfies the wait, so clearRequests() has to come first when a new
// one is expected.
QByteArray LocalTestServer::lastRequest(int timeoutMs)
{
    const QList<QByteArray> all = requests(1, timeoutMs);
    return all.isEmpty() ? QByteArray() : all.last();
}

void LocalTestServer::clearRequests()
{
    // Fetches what already waits in the pipe, so that those reports are forgotten too and do not
    // appear later as new.
    m_process.waitForReadyRead(0);
    readOutput();
    m_requests.clear();
}
