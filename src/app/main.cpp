#include "app/application.h"
#include "app/command_line.h"
#include "kit/font_substitutions.h"
#include "runtime/run_directory.h"
#include "windows/toast_window.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the program through the event loop, so that the
// exit routine runs as it does for every other way of ending.
void routeTerminationSignals(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// On a Wayland desktop the docked windows keep their places only under X11 (XWayland).
void preferXcbUnderWayland()
{
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY")
        && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace

int main(int argc, char *argv[])
{
    if (const auto code = CommandLine::answer(argc, argv))
        return *code;
    preferXcbUnderWayland();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setOrganizationName(QStringLiteral("Pelmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.pelmora.Pelmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));
    FontSubstitutions::install();
    routeTerminationSignals(qapp);

    const RunDirectory::Choice run = RunDirectory::prepareForThisProgram();
    Application application(run.folder);
    application.start();
    if (!run.usable)
        ToastWindow::showToast(0, QString(), QString(), QStringLiteral("亲~~数据文件夹建不起来：%1\n这次只好不带素材运行啦<(*￣▽￣*)/").arg(run.folder));
    const int code = QApplication::exec();
    application.exitRoutine();
    return code;
}
