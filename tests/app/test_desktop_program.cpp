// SPDX-License-Identifier: GPL-3.0-or-later
// The real executable and its desktop program: the headless commands bind none
// of the windows' libraries, and the desktop program is found where a bundle
// and an installed program keep it.
#include "app/desktop_program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The program run without a display: the desktop program, once loaded, says it cannot open a window.
const QByteArray kNoDisplay = "连不上图形显示";

QProcessEnvironment withoutDisplay()
{
    // Starts from a copy of the caller's environment, so PATH and library paths still reach the
    // child. QT_QPA_PLATFORM goes too: a test run set to "offscreen" would otherwise let the
    // desktop program start without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

struct Ran
{
    // Stays -1 when the program did not start, ran out of time or crashed, so it matches neither 0
    // nor 1 in the tests below.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Ran run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(program, arguments);
    Ran ran;
    // False after 60 seconds, and also when the program could not be started; the result then
    // keeps its -1 and empty outputs.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return ran;
    }
    // An exit code means something only after a normal exit.
    ran.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

bool copyExecutable(const QString &from, const QString &to)
{
    // The folder comes first because QFile::copy does not create one; it also refuses to overwrite
    // an existing file.
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

class TestDesktopProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A running `pelmora serve` has mapped Qt GUI, and none of Qt Widgets, Qt
    // Network, curl and OpenCV, which only the windows use.
    void theServiceBindsNoWindowLibraries()
    {
        // Declared before the process and so destroyed after it: when a check fails and returns
        // early, QProcess kills the service before its folder is removed.
        QTemporaryDir templates;
        QProcess server;
        server.setProcessEnvironment(withoutDisplay());
        server.setStandardErrorFile(QProcess::nullDevice());
        // Port 0 lets the system choose a free port, so parallel runs don't collide.
        server.start(QStringLiteral(PELMORA_EXE),
                     {QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--templates"), templates.path(), QStringLiteral("--workers"),
                      QStringLiteral("1")});
        QByteArray out;
        // Output may arrive in pieces, so it is gathered up to the first line end. The loop also
        // ends when the service exits or stays silent for 30 seconds, and the check below then
        // fails with whatever was read.
        while (!out.contains('\n') && server.waitForReadyRead(30000))
            out += server.readAllStandardOutput();
        QVERIFY2(out.contains("http://127.0.0.1:"), out.constData());
        // Must be read before terminate(): the process's mappings are gone once it has exited.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(server.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        server.terminate();
        QVERIFY(server.waitForFinished(60000));
        QCOMPARE(server.exitCode(), 0);
        // Shows that the listing really has library names in it, without which the absences below
        // would prove nothing. The names stop at ".so", so "/libQt6Gui.so.6" matches as well.
        QVERIFY(mapped.contains("/libQt6Gui.so"));
        for (const char *library :
             {"/libQt6Widgets.so", "/libQt6Network.so", "/libcurl.so", "/libopencv_core.so", "/pelmora-desktop.so"})
            QVERIFY2(!mapped.contains(library), library);
    }

    void theDesktopProgramIsFound_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("desktop");
        QTest::newRow("bundle: beside the executable")
            << QStringLiteral("bundle/pelmora") << QStringLiteral("bundle/pelmora-desktop.so");
        QTest::newRow("installed: lib/pelmora/desktop")
            << QStringLiteral("usr/bin/pelmora") << QStringLiteral("usr/lib/pelmora/desktop/pelmora-desktop.so");
    }
    void theDesktopProgramIsFound()
    {
        QFETCH(QString, executable);
        QFETCH(QString, desktop);
        QTemporaryDir dir;
        QVERIFY(copyExecutable(QStringLiteral(PELMORA_EXE), dir.filePath(executable)));
        QVERIFY(copyExecutable(QStringLiteral(PELMORA_DESKTOP), dir.filePath(desktop)));
        const Ran ran = run(dir.filePath(executable), {});
        // The code alone is not enough, since a missing desktop program also gives 1; the message
        // shows that it was found and loaded.
        QCOMPARE(ran.code, 1);
        QVERIFY2(ran.err.contains(kNoDisplay), ran.err.constData());
    }

    // Without its desktop program the executable says what is missing, and still
    // renders and answers --version.
    void withoutTheDesktopProgramItSaysSo()
    {
        QTemporaryDir dir;
        // Copied alone, with nothing beside it and no lib folder next to bin, so neither of the
        // two layouts above applies.
        const QString lone = dir.filePath(QStringLiteral("bin/pelmora"));
        QVERIFY(copyExecutable(QStringLiteral(PELMORA_EXE), lone));
        const Ran ran = run(lone, {});
        QCOMPARE(ran.code, 1);
        QVERIFY2(ran.err.contains(DesktopProgram::kFileName), ran.err.constData());
        QVERIFY(!ran.err.contains(kNoDisplay));
        const Ran version = run(lone, {QStringLiteral("--version")});
        QCOMPARE(version.code, 0);
        QVERIFY(version.out.startsWith("pelmora "));
        const Ran help = run(lone, {QStringLiteral("render"), QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY(QString::fromUtf8(help.out).startsWith(QStringLiteral("用法：pelmora render")));
    }
};

// Runs on a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestDesktopProgram)
#include "test_desktop_program.moc"
