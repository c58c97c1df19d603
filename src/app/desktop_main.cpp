// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"
#include "app/command_line.h"
#include "app/desktop_program.h"
#include "app/platform_choice.h"
#include "app/single_instance.h"
#include "app/window_system_guard.h"
#include "kit/font_substitutions.h"
#include "kit/skin.h"
#include "runtime/event_pump.h"
#include "runtime/run_directory.h"
#include "runtime/termination_signals.h"
#include "windows/toast_window.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

int pelmora_desktop_main(int argc, char *argv[])
{
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (const auto code = commandLine.answer())
        return *code;
    TerminationSignals::install();
    if (const auto code = PlatformChoice::apply())
        return *code;
    // Read before Qt takes the startup id out of the environment.
    const SingleInstance::Activation activation = SingleInstance::Activation::fromEnvironment();
    // Qt sees the program's name only: every argument is ours, and a file named
    // like one of Qt's own options stays a file.
    int qtArgc = 1;
    WindowSystemGuard windowSystem;
    QApplication qapp(qtArgc, argv);
    windowSystem.release();
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setOrganizationName(QStringLiteral("Pelmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.pelmora.Pelmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));
    FontSubstitutions::install();
    Skin::applyToToolTips();
    TerminationSignals::attach(&qapp);
    // Qt's own dialogs (files, colours) speak the program's language. Without
    // the translations installed they stay in English and nothing else changes.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    const RunDirectory::Choice run = RunDirectory::prepareForThisProgram();
    SingleInstance instance(run.folder);
    switch (instance.claim(commandLine.files(), SingleInstance::kAnswerTimeoutMs, activation)) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::NoAnswer:
        std::fputs("pelmora：这个数据文件夹的 Pelmora 已经开着，可它没有回应\n", stderr);
        return 1;
    }

    Application application(run.folder);
    QObject::connect(&instance, &SingleInstance::handedOver, &application, &Application::takeHandedOver);
    application.openFiles(commandLine.files());
    application.start();
    if (!run.usable)
        ToastWindow::showToast(
            0, QString(), QString(),
            QStringLiteral("亲~~数据文件夹建不起来：%1\n这次只好不带素材运行啦<(*￣▽￣*)/").arg(run.folder));
    // A quit asked for during start-up (a signal while the material was read)
    // is not lost: the main loop is then not entered at all.
    const int code = EventPump::quitRequested() ? EventPump::quitExitCode() : QApplication::exec();
    instance.stopListening();
    application.exitRoutine();
    return code;
}
