// SPDX-License-Identifier: GPL-3.0-or-later
// Settings-file reads and writes on files of 1, 10 and 50 MB: the key sought
// sits in the last section, so every call scans the whole file. Half of the
// section names are Chinese (code page 936), so name matching that decodes
// text is exercised too. Target: a 50 MB read well under a second; every
// figure grows linearly with the file's size.

#include "runtime/private_profile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray settingsFileOf(qint64 bytes)
{
    QStringEncoder gbk("GBK");
    QByteArray data;
    data.reserve(bytes + 4096);
    int section = 0;
    while (data.size() < bytes) {
        if (section % 2 == 0)
            data += gbk(QStringLiteral("[分组 %1]\r\n").arg(section));
        else
            data += "[group " + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 8; ++key)
            data += "key" + QByteArray::number(key) + "=value " + QByteArray::number(section * 8 + key)
                    + gbk(QStringLiteral(" 有脸")) + "\r\n";
        ++section;
    }
    data += "[combo box]\r\nbody=have face\r\nface=\r\n";
    return data;
}

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QString combo = QStringLiteral("combo box");
    std::printf("%8s %14s %14s %14s %14s\n", "size", "read key", "read missing", "write key", "write new key");
    for (const int megabytes : {1, 10, 50}) {
        const QByteArray content = settingsFileOf(qint64(megabytes) * 1024 * 1024);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return 1;
        file.close();
        const int runs = megabytes >= 50 ? 3 : 5;

        QString value;
        const double read = medianMs(runs, [&] { value = PrivateProfile::read(path, combo, QStringLiteral("body")); });
        if (value != QStringLiteral("have face"))
            return 2;
        const double missing = medianMs(runs, [&] { value = PrivateProfile::read(path, combo, QStringLiteral("none")); });
        int round = 0;
        const double write = medianMs(runs, [&] {
            PrivateProfile::write(path, combo, QStringLiteral("body"), QStringLiteral("no face %1").arg(++round));
        });
        const double writeNew = medianMs(runs, [&] {
            PrivateProfile::write(path, combo, QStringLiteral("new%1").arg(++round), QStringLiteral("x"));
        });
        if (PrivateProfile::read(path, combo, QStringLiteral("body")) != QStringLiteral("no face %1").arg(runs))
            return 3;
        std::printf("%6d MB %11.1f ms %11.1f ms %11.1f ms %11.1f ms\n", megabytes, read, missing, write, writeNew);
    }
    return 0;
}
