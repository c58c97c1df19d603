// SPDX-License-Identifier: GPL-3.0-or-later
// The headless commands run here; anything else is the desktop program (see desktop_program.h).
#include "app/command_line.h"
#include "app/desktop_program.h"
#include "app/pack_command.h"
#include "app/render_command.h"
#include "app/serve_command.h"

int main(int argc, char *argv[])
{
    if (RenderCommand::asked(argc, argv))
        return RenderCommand::run(argc, argv);
    if (ServeCommand::asked(argc, argv))
        return ServeCommand::run(argc, argv);
    if (PackCommand::asked(argc, argv))
        return PackCommand::run(argc, argv);
    // --help, --version and a faulty command line are answered without the desktop program.
    if (const auto code = CommandLine::parse(argc, argv).answer())
        return *code;
    return DesktopProgram::run(argc, argv);
}
