// SPDX-License-Identifier: GPL-3.0-or-later
// Writes numbered files "1.bin", "2.bin", ... into a folder through NewFile, as
// the saves of one running program do, each `bytes` bytes of the pattern of
// `tag` (writerPattern in test_new_file.cpp), `count` of them (0: until killed).
//   new_file_writer <folder> <bytes> <count> <tag>

#include "runtime/new_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qsizetype size = QByteArray(argv[2]).toLongLong();
    const int count = QByteArray(argv[3]).toInt();
    const int tag = QByteArray(argv[4]).toInt();
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + tag * 17 + 7) & 0xFF);
    for (int written = 0; count == 0 || written < count; ++written) {
        if (NewFile::writeNumbered(folder, bytes, QStringLiteral(".bin")).isEmpty())
            return 1;
    }
    return 0;
}
