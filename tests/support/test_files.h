// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// Files written and read back, and outside programs (ImageMagick, webpmux)
// run to read what the program wrote.
namespace TestFiles {

struct Run
{
    int exitCode = -1;  // -1: did not start, crashed or took too long
    QString out;
};

inline Run run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(timeoutMs))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The frames of an animation file as ImageMagick composes them, as straight ARGB,
// written to and taken back from `folder`; none when convert fails.
inline QList<QImage> coalesced(const QString &file, const QString &folder)
{
    const QString pattern = QDir(folder).filePath(QStringLiteral("frame-%03d.png"));
    if (run(QStringLiteral("convert"), {file, QStringLiteral("-coalesce"), QStringLiteral("PNG32:") + pattern}).exitCode
        != 0)
        return {};
    QList<QImage> frames;
    for (int i = 0;; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::exists(path))
            break;
        frames.append(QImage(path).convertToFormat(QImage::Format_ARGB32));
        QFile::remove(path);
    }
    return frames;
}

}  // namespace TestFiles
