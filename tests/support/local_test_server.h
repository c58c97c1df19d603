// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// tests/support/test_server.py run as a child process: a web server (plain or
// TLS) or a forward proxy on 127.0.0.1, on a port the system picks. It
// reports every request it receives, byte for byte.
class LocalTestServer
{
public:
    LocalTestServer() = default;
    ~LocalTestServer();
    LocalTestServer(const LocalTestServer &) = delete;
    LocalTestServer &operator=(const LocalTestServer &) = delete;

    // Starts the script with arguments (see its usage); false, with error()
    // set, when python3 is missing or no port was announced in time.
    bool start(const QStringList &arguments = {});
    void stop();

    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by pathAndQuery ("https" for a TLS server).
    QString url(const QString &pathAndQuery = {}) const;
    QString hostAndPort() const;

    // The raw requests received so far, waiting up to timeoutMs for at least atLeast.
    QList<QByteArray> requests(int atLeast = 1, int timeoutMs = 5000);
    // The most recent raw request (empty when none came within the wait).
    QByteArray lastRequest(int timeoutMs = 5000);
    // Forgets the requests received so far.
    void clearRequests();

    static QString scriptPath();
    // Makes a self-signed certificate for 127.0.0.1 and its key with openssl
    // (which scripts/install-deps.sh installs), for a server started with
    // --tls cert key; false when openssl is missing or fails.
    static bool makeCertificate(const QString &cert, const QString &key);

private:
    void readOutput();

    QProcess m_process;
    QByteArray m_pending;
    QList<QByteArray> m_requests;
    quint16 m_port = 0;
    bool m_tls = false;
    QString m_error;
};
