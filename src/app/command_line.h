// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's command line, read before any window system is touched, so that
// --help, --version and a mistaken option are answered without a display.
//
// Its texts are the one source of both the --help answer and the manual page
// (manualPage()), so the two never tell different stories.
class CommandLine
{
public:
    enum class Request { Run, Help, Version, Mistake };

    static constexpr int kMistakeExitCode = 2;

    // `arguments` as main() got them, the program's name first.
    static CommandLine parse(const QStringList &arguments);
    static CommandLine parse(int argc, const char *const *argv);

    Request request() const { return m_request; }
    // The FILE arguments in the given order, each made absolute against the
    // working folder at the time of parsing (a running instance elsewhere gets
    // them whole). Everything after "--" is a file, even when it starts with '-'.
    const QStringList &files() const { return m_files; }
    // For Request::Mistake: one line that says what is wrong.
    const QString &mistake() const { return m_mistake; }

    // Help and Version print their text to standard output and give exit code 0;
    // a Mistake prints its line and the help to standard error and gives
    // kMistakeExitCode. Run prints nothing and gives nullopt: the program starts.
    std::optional<int> answer() const;

    static QString helpText();
    static QString versionText();
    // The manual page in man(7) roff, from the same texts as helpText(). Every
    // line of prose is kept as it is in the help (no filling), because groff
    // cannot break Chinese text on its own.
    static QString manualPage(const QString &date);

private:
    Request m_request = Request::Run;
    QStringList m_files;
    QString m_mistake;
};
