// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGuiApplication>
#include <QString>
#include <QStringList>

// What the commands that run without a window (render, pack, serve) share:
// how they are recognised, how their arguments are read, and how they speak.
namespace HeadlessCommand {

// Whether `pelmora NAME …` was started.
bool asked(int argc, const char *const *argv, const char *name);

// The arguments after the program and the command's name, as the locale spells them.
QStringList arguments(int argc, char **argv);

// Whether the arguments ask for the usage (--help or -h).
bool wantsHelp(const QStringList &arguments);

// One line on stderr, in the locale's encoding.
void say(const QString &text);

// Lets through only Qt's critical and fatal messages, on stderr: its remarks
// about the session the command runs in (no runtime folder, no display) are
// not for the command's user.
void quietQt();

// "pelmora NAME：ERROR" and the usage on stderr; returns `code`.
int usage(const char *name, const QString &error, const char *usageText, int code);

// The application a command draws with, on the offscreen platform whatever the
// environment asks for (no display is needed or wanted), with the fonts' CJK
// substitutions. Qt sees the program's name only: every argument is the
// command's, so one of Qt's own options (-platform, -reverse, ...) is an
// unknown option of the command, not a change to how Qt runs.
class Application
{
public:
    explicit Application(char **argv);

private:
    static int &offscreen(int &argc);

    int m_argc = 1;
    QGuiApplication m_app;
};

}  // namespace HeadlessCommand
