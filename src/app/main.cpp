#include "app/application.h"
#include "app/command_line.h"
#include "app/platform_choice.h"
#include "kit/font_substitutions.h"
#include "runtime/event_pump.h"
#include "runtime/run_directory.h"
#include "runtime/termination_signals.h"
#include "windows/toast_window.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    if (const auto code = CommandLine::answer(argc, argv))
        return *code;
    TerminationSignals::install();
    if (const auto code = PlatformChoice::apply())
        return *code;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setOrganizationName(QStringLiteral("Pelmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.pelmora.Pelmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));
    FontSubstitutions::install();
    TerminationSignals::attach(&qapp);

    const RunDirectory::Choice run = RunDirectory::prepareForThisProgram();
    Application application(run.folder);
    application.start();
    if (!run.usable)
        ToastWindow::showToast(
            0, QString(), QString(),
            QStringLiteral("亲~~数据文件夹建不起来：%1\n这次只好不带素材运行啦<(*￣▽￣*)/").arg(run.folder));
    // A quit asked for during start-up (a signal while the material was read)
    // is not lost: the main loop is then not entered at all.
    const int code = EventPump::quitRequested() ? EventPump::quitExitCode() : QApplication::exec();
    application.exitRoutine();
    return code;
}
