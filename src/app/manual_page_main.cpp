// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QFile>
#include <QString>

#include <cstdio>

// pelmora_manual_page DATE OUT: writes the manual page dated DATE to the file OUT.
int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: pelmora_manual_page DATE OUT\n", stderr);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray page = CommandLine::manualPage(QString::fromLocal8Bit(argv[1])).toUtf8();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page) != page.size() || !out.flush()) {
        std::fprintf(stderr, "pelmora_manual_page: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
