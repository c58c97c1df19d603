// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless_command.h"

#include "kit/font_substitutions.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace HeadlessCommand {

// Only the first argument counts, so a file called "pack" later in the line starts no command.
bool asked(int argc, const char *const *argv, const char *name)
{
    return argc > 1 && std::strcmp(argv[1], name) == 0;
}

QStringList arguments(int argc, char **argv)
{
    QStringList result;
    // Starts at 2, past the program and the command: "pelmora pack a.png -o out" gives a.png, -o,
    // out.
    for (int i = 2; i < argc; ++i)
        result.append(QString::fromLocal8Bit(argv[i]));
    return result;
}

bool wantsHelp(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
}

void say(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fputs(bytes.constData(), stderr);
}

void quietQt()
{
    // The handler serves the whole process. After a fatal message Qt still aborts once it returns.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            say(message);
    });
}

int usage(const char *name, const QString &error, const char *usageText, int code)
{
    say(QStringLiteral("pelmora %1：%2").arg(QString::fromLatin1(name), error));
    std::fputs(usageText, stderr);
    return code;
}

// Called while m_app's constructor arguments are evaluated, so the variable is set before Qt picks
// its platform. QGuiApplication keeps the reference to argc, so m_argc has to be declared before
// m_app and live as long.
int &Application::offscreen(int &argc)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

Application::Application(char **argv)
    : m_app(offscreen(m_argc), argv)
{
    FontSubstitutions::install();
}

}  // namespace HeadlessCommand
