// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/serve_command.h"
#include "app/headless_command.h"

#include "app/template_store.h"
#include "core/program_folders.h"
#include "runtime/run_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <malloc.h>
#include <pthread.h>

namespace {

// Turns the command line into service options and runs the render service until a signal ends it.
// run() answers a request for help, parses the arguments, blocks the stop signals, loads the
// templates and binds the address, and a failure on the way returns its own exit code. Only then
// does it print the address, start the thread that waits for a signal, and serve. The signal mask
// has to be set before threads are made, since they inherit it.
const char kUsage[] =
    "用法：pelmora serve [--listen 127.0.0.1:8730] [--templates 文件夹] [--workers N]\n"
    "                    [--queue N] [--max-body 字节] [--time-limit 毫秒]\n"
    "                    [--moving N] [--cache-mb N]\n"
    "\n"
    "不开窗口，在 HTTP 上出图：文件夹里每个 .pelmora 工程是一个模板，名字（去掉 .pelmora）是它的键，\n"
    "标成模板槽的文字和图片是它的槽（没有槽的工程，第一行和第二行文字是它的两个文字槽）。\n"
    "不给 --templates 时读程序旁的 cache/My template（“保存为模板”存的）和自带的 cache/template。\n"
    "  GET  /templates                模板列表（JSON）\n"
    "  GET  /templates/键/preview     用默认文字画的 PNG\n"
    "  POST /render/键                texts、images（按顺序）或按槽的名字，format=png|jpg|gif|webp，size=宽x高\n"
    "  GET  /health、/metrics\n"
    "  --listen 地址:端口  默认 127.0.0.1:8730，端口 0 为任一空闲端口；第一行输出是实际地址\n"
    "  --workers N         同时画几张，默认为处理器核数\n"
    "  --queue N           最多几张排队，再多就答 503，默认为工作线程数的 4 倍\n"
    "  --max-body 字节     请求内容最大多少，默认 8388608\n"
    "  --time-limit 毫秒   一张图从排队到画完最多多久，默认 20000\n"
    "  --moving N          会动的模板出 GIF、WebP，最多同时画几张，默认为工作线程数的四分之一（至少 1）；\n"
    "                      多出来的在队里等，静止的图照样画\n"
    "  --cache-mb N        画过的图按模板和输入记下，同样的请求不再画，最多占多少 MB，默认 64，0 为不记\n"
    "\n"
    "退出码：0 收到 SIGTERM 后停下，2 用法不对，3 模板文件夹读不出来，4 地址听不了。\n";

using HeadlessCommand::say;

// The allocator's heaps the threads share (see run()).
constexpr int kHeaps = 16;

int usage(const QString &error)
{
    return HeadlessCommand::usage("serve", error, kUsage, ServeCommand::Usage);
}

}  // namespace

bool ServeCommand::asked(int argc, const char *const *argv)
{
    return HeadlessCommand::asked(argc, argv, "serve");
}

// Only the shipped folder inside a sample folder is tested for existence; the other paths may name
// folders that are missing. A bundle yields two entries, an installed program one or two.
QStringList ServeCommand::defaultTemplateFolders(const QString &executableFolder, const QString &dataFolder,
                                                 const QStringList &sampleFolders)
{
    const QString shipped = QString::fromLatin1(ProgramFolders::kShippedTemplates);
    if (RunDirectory::isBundle(executableFolder))
        return {ProgramFolders::path(ProgramFolders::Folder::Templates, executableFolder),
                RunDirectory::join(executableFolder, shipped)};
    QStringList folders{ProgramFolders::path(ProgramFolders::Folder::Templates, dataFolder)};
    for (const QString &sample : sampleFolders) {
        if (QFileInfo(RunDirectory::join(sample, shipped)).isDir()) {
            folders << RunDirectory::join(sample, shipped);
            break;
        }
    }
    return folders;
}

// Reads the arguments as pairs of option and value. The first bad pair sets `error` and ends the
// parse with nothing; on success `error` is left as it was. A repeated option overwrites its
// earlier value.
std::optional<ServeCommand::Options> ServeCommand::parse(const QStringList &arguments, int cores, QString &error)
{
    Options options;
    options.service.workers = qMax(1, cores);
    // Kept apart until the loop ends, because their defaults follow --workers, which may come
    // later on the line.
    std::optional<int> queue;
    std::optional<int> moving;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Tested before the option's name is looked at: a last word without a partner is either an
        // option lacking its value or a surplus argument, told apart by the leading dash.
        if (i + 1 >= arguments.size()) {
            error = argument.startsWith(QLatin1Char('-')) ? QStringLiteral("%1 后面少了值").arg(argument)
                                                          : QStringLiteral("多了一个参数 %1").arg(argument);
            return std::nullopt;
        }
        // Steps over the value, whatever it looks like: in `--templates --queue` the second word
        // is taken as the folder.
        const QString value = arguments.at(++i);
        // Reads the value as a whole number between the two bounds, both included. Otherwise it
        // writes the error itself, so a caller that gets nothing only has to return.
        const auto count = [&](qint64 least, qint64 most) -> std::optional<qint64> {
            bool ok = false;
            const qint64 number = value.toLongLong(&ok);
            if (!ok || number < least || number > most) {
                error = QStringLiteral("%1 要一个 %2 到 %3 之间的整数").arg(argument).arg(least).arg(most);
                return std::nullopt;
            }
            return number;
        };
        if (argument == u"--listen") {
            // The greedy first group runs to the last colon, so `[::1]:8730` splits into `[::1]`
            // and 8730, and the brackets come off below to leave `::1`. Five digits can still
            // spell 99999, hence the separate test against 65535.
            static const QRegularExpression pattern(QStringLiteral("^(.+):(\\d{1,5})$"));
            const QRegularExpressionMatch match = pattern.match(value);
            const int port = match.hasMatch() ? match.captured(2).toInt() : -1;
            if (!match.hasMatch() || port > 65535) {
                error = QStringLiteral("--listen 要写成 地址:端口，例如 127.0.0.1:8730");
                return std::nullopt;
            }
            options.host = match.captured(1);
            if (options.host.startsWith(QLatin1Char('[')) && options.host.endsWith(QLatin1Char(']')))
                options.host = options.host.mid(1, options.host.size() - 2);
            options.port = port;
        } else if (argument == u"--templates") {
            options.templates = value;
        } else if (argument == u"--workers") {
            const auto n = count(1, 1024);
            if (!n)
                return std::nullopt;
            options.service.workers = int(*n);
        } else if (argument == u"--queue") {
            const auto n = count(1, 1 << 20);
            if (!n)
                return std::nullopt;
            queue = int(*n);
        } else if (argument == u"--max-body") {
            const auto n = count(1, qint64(1) << 32);
            if (!n)
                return std::nullopt;
            options.service.maxBodyBytes = *n;
        } else if (argument == u"--time-limit") {
            const auto n = count(1, 3600 * 1000);
            if (!n)
                return std::nullopt;
            options.service.timeLimitMs = int(*n);
        } else if (argument == u"--moving") {
            const auto n = count(1, 1024);
            if (!n)
                return std::nullopt;
            moving = int(*n);
        } else if (argument == u"--cache-mb") {
            const auto n = count(0, 1 << 20);
            if (!n)
                return std::nullopt;
            // The count is a qint64, so even the largest one allowed, 1048576, multiplies to 2^40
            // bytes without overflow.
            options.service.cacheBytes = *n * 1024 * 1024;
        } else {
            error = QStringLiteral("不认识的选项 %1").arg(argument);
            return std::nullopt;
        }
    }
    // Where the options were not given, 8 workers get a queue of 32 and 2 moving renders at once;
    // with 3 workers the quarter rounds down to 0 and is raised to 1.
    options.service.queueLength = queue.value_or(4 * options.service.workers);
    options.service.movingAtOnce = moving.value_or(qMax(1, options.service.workers / 4));
    // The tests' way of holding the workers (see RenderPool); never set in service.
    options.service.holdFifo = qEnvironmentVariable("PELMORA_SERVE_HOLD_FIFO");
    options.service.holdMovingFifo = qEnvironmentVariable("PELMORA_SERVE_HOLD_MOVING_FIFO");
    // Every connection waiting for a render holds a thread; enough that a full
    // queue and full workers still leave threads to answer 503 and /health.
    options.service.connections = qMax(64, options.service.workers + options.service.queueLength + 16);
    return options;
}

int ServeCommand::run(int argc, char **argv)
{
    HeadlessCommand::quietQt();
    const QStringList arguments = HeadlessCommand::arguments(argc, argv);
    if (HeadlessCommand::wantsHelp(arguments)) {
        std::fputs(kUsage, stdout);
        return Done;
    }
    QString error;
    // hardware_concurrency() may return 0 when the number of cores is not known, which counts as
    // one here.
    const std::optional<Options> options =
        parse(arguments, int(std::max(1u, std::thread::hardware_concurrency())), error);
    if (!options)
        return usage(error);

    // The signals that stop the service are taken by one thread of their own,
    // blocked in every other (the threads made from here on inherit the mask).
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // Needed so that the end of run() can wake sigwait below; sent from outside, it stops the
    // service as well.
    sigaddset(&stopping, SIGUSR1);
    // A blocked signal stays pending instead of ending the process, so a SIGTERM that comes while
    // the templates load is held until the signal thread waits for it.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    // Every thread that allocates is otherwise given a heap of its own (up
    // to eight a core), and each heap keeps the pages of the frames a moving
    // render freed in it: a flood of GIFs on 15 workers held 640 MB where
    // the still renders alone hold 150. The workers share a few heaps, and
    // what one render freed the next one reuses (docs/architecture.md has
    // the figures).
    mallopt(M_ARENA_MAX, kHeaps);

    // Made after the mask, so that any thread it starts inherits it, and before
    // applicationDirPath(), which needs an application object.
    const HeadlessCommand::Application app(argv);

    QStringList folders;
    if (options->templates.isEmpty()) {
        const QString executable = QCoreApplication::applicationDirPath();
        folders =
            defaultTemplateFolders(executable, RunDirectory::userDataFolder(), RunDirectory::sampleFolders(executable));
    } else if (!QFileInfo(options->templates).isDir()) {
        say(QStringLiteral("pelmora serve：模板文件夹「%1」读不出来").arg(options->templates));
        return BadTemplates;
    } else {
        folders << options->templates;
    }
    QStringList refused;
    TemplateStore templates = TemplateStore::load(folders, &refused);
    for (const QString &reason : refused)
        say(QStringLiteral("pelmora serve：跳过了一个模板：%1").arg(reason));
    // Taken now because the store is moved into the service on the next step, while the count is
    // still wanted for the address line.
    const int count = int(templates.all().size());

    RenderService service(std::move(templates), options->service);
    const int port = service.bind(options->host, options->port);
    if (port < 0) {
        say(QStringLiteral("pelmora serve：听不了 %1:%2").arg(options->host).arg(options->port));
        return CannotListen;
    }
    const QString host =
        options->host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(options->host) : options->host;
    const QByteArray line = QStringLiteral("pelmora serve：http://%1:%2/ 模板 %3 个，工作线程 %4 个，排队最多 %5 个\n")
                                .arg(host)
                                .arg(port)
                                .arg(count)
                                .arg(options->service.workers)
                                .arg(options->service.queueLength)
                                .toUtf8();
    std::fputs(line.constData(), stdout);
    // Standard output to a pipe is buffered in full, so without the flush a program waiting for
    // the address would not see it while the service runs.
    std::fflush(stdout);

    // Holds references to `service` and `stopping`, so it has to be joined before run() returns
    // and they go away.
    std::thread signalThread([&service, &stopping] {
        int signal = 0;
        sigwait(&stopping, &signal);
        service.stop();
    });
    service.run();
    // Wakes the signal thread when the server ended of itself.
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    // Comes after pthread_kill, since the thread's handle is valid only until the join, even if
    // the thread has already ended.
    signalThread.join();
    return Done;
}
