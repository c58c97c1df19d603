// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// `pelmora pack PACK|COMPOSITION… --profile telegram|whatsapp|signal|line|discord
// [--title T] [--author A] -o OUT`: makes a sticker pack for a chat platform
// without a display and without touching the data folder (PackExport). Each
// input is a pack's folder (its stickers, in order, with their emoji and its
// tray picture) or a composition file or a picture (one sticker each). The
// title and author are --title's and --author's, else the first pack's name
// and author, else OUT's name and "Pelmora". A row per file goes to stdout:
// its name, size, bytes and what the byte budget gave up.
//
// Exit codes as `pelmora render` has them: 0 done, 2 usage, 3 input
// unreadable or refused (also a pack the platform does not take and a sticker
// that cannot fit its limits), 4 output not writable. Nothing half-written is
// left.
class PackCommand
{
public:
    enum Exit { Done = 0, Usage = 2, BadInput = 3, BadOutput = 4 };

    struct Options
    {
        QStringList inputs;
        QString output;
        QString platform;
        std::optional<QString> title;
        std::optional<QString> author;
    };

    // Whether argv names this command (argv[1] is "pack").
    static bool asked(int argc, const char *const *argv);
    // Runs the command; makes its own (offscreen) application object.
    static int run(int argc, char **argv);
    // The arguments after "pack"; an error text when they are not usable.
    static std::optional<Options> parse(const QStringList &arguments, QString &error);
};
