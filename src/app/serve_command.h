// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/render_service.h"

#include <QString>
#include <QStringList>

#include <optional>

// `pelmora serve [--listen HOST:PORT] [--templates DIR] [--workers N] [--queue N]
//  [--max-body BYTES] [--time-limit MS]`: the render service over HTTP (see
// RenderService), without a display, as `pelmora render` draws. It prints the
// address it listens on as its first line on standard output (port 0 takes
// any free port), logs a line a request on standard error, and on SIGTERM or
// SIGINT stops taking connections, finishes what it accepted and exits 0.
//
// Exit codes: 0 stopped, 2 usage, 3 templates folder unreadable, 4 cannot listen.
class ServeCommand
{
public:
    enum Exit { Done = 0, Usage = 2, BadTemplates = 3, CannotListen = 4 };

    static constexpr int kDefaultPort = 8730;

    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        int port = kDefaultPort;
        // --templates; empty: the run folder's cache/My template and the
        // templates shipped in cache/template (either may be missing).
        QString templates;
        RenderService::Options service;
    };

    // Whether argv names this command (argv[1] is "serve").
    static bool asked(int argc, const char *const *argv);
    static int run(int argc, char **argv);

    // The folders read without --templates: a bundle's cache/My template and
    // cache/template beside the program; for an installed program the data
    // folder's cache/My template and the shipped templates of the first sample
    // folder that has them.
    static QStringList defaultTemplateFolders(const QString &executableFolder, const QString &dataFolder,
                                              const QStringList &sampleFolders);

    // The arguments after "serve"; an error text when they are not usable.
    // `cores` is what the worker count is by default.
    static std::optional<Options> parse(const QStringList &arguments, int cores, QString &error);
};
