// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/local_test_server.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A web site of whole pages on 127.0.0.1 for the features built on the page
// fetch and the simple web read: each page is a complete response kept in a
// temporary folder and served by tests/support/test_server.py (its /raw/ paths).
class PageSite
{
public:
    PageSite() { m_server.start({QStringLiteral("--root"), m_root.path()}); }

    bool isRunning() const { return m_server.port() != 0; }
    QString error() const { return m_server.error(); }
    QString url(const QString &name) const { return m_server.url(QStringLiteral("/raw/") + name); }
    // Any of the server's own paths (/trickle?..., /stall, ...).
    QString serverUrl(const QString &pathAndQuery) const { return m_server.url(pathAndQuery); }

    // The page answers with status and body; a page never set answers nothing at all.
    void setPage(const QString &name, const QByteArray &body, int status = 200,
                 const QByteArray &contentType = "text/html") const
    {
        QFile file(m_root.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write("HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n");
        file.write("Content-Type: " + contentType + "\r\n");
        file.write("Content-Length: " + QByteArray::number(body.size()) + "\r\n");
        file.write("Connection: close\r\n\r\n");
        file.write(body);
    }
    void removePage(const QString &name) const { QFile::remove(m_root.filePath(name)); }

    // The names of the pages asked for since the last clearRequests(), oldest first,
    // once at least `atLeast` have come or the wait is over.
    QStringList requestedPages(int atLeast, int timeoutMs = 5000)
    {
        QStringList names;
        const QList<QByteArray> raw = m_server.requests(atLeast, timeoutMs);
        for (const QByteArray &request : raw) {
            const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
            QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
            if (path.startsWith(QStringLiteral("/raw/")))
                path = path.mid(5);
            names.append(path);
        }
        return names;
    }
    // Nothing asked for: waits a moment, so that a request in flight is seen.
    bool noRequests() { return requestedPages(1, 300).isEmpty(); }
    void clearRequests() { m_server.clearRequests(); }

    // An address on this machine where nothing listens.
    static QString deadUrl() { return QStringLiteral("http://127.0.0.1:9/none"); }

private:
    QTemporaryDir m_root;
    LocalTestServer m_server;
};
