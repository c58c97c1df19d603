// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every fuzz target shares. A target defines LLVMFuzzerInitialize (which
// starts Qt) and LLVMFuzzerTestOneInput; libFuzzer drives them in the fuzz
// build, replay_main.cpp in the ordinary one. A broken promise of the
// function under test ends the process as a crash, so both report it.

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz {

// Ends the run as a crash when a promise is broken, naming it.
inline void promise(bool kept, const char *what)
{
    if (kept)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

// The input without a copy, so that a read past its end meets the sanitizer's
// red zone (a copy would end in a terminating zero).
inline QByteArray view(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Readers warn about every damaged input; millions of runs would drown the
// sanitizer's report in them.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// One application for the whole run, never destroyed: image plugins and the
// code-page codecs need a QCoreApplication, fonts and painting a QGuiApplication.
// Offscreen, whatever the environment says.
inline void startApplication(bool gui)
{
    static int argc = 1;
    static char name[] = "pelmora-fuzz";
    static char *argv[] = {name, nullptr};
    qInstallMessageHandler(quietMessages);
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}

}  // namespace fuzz
