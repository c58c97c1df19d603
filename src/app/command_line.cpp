#include "app/command_line.h"

#include "runtime/version.h"

#include <cstdio>
#include <cstring>

std::optional<int> CommandLine::answer(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("pelmora " PELMORA_VERSION "\n", stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs("用法：pelmora [--version] [--help]\n"
                       "Pelmora 表情包制作小工具：挑身体和表情，摆上画板，配两行字，\n"
                       "按“保存并复制”就得到一张图片，同时放进剪贴板。\n"
                       "\n"
                       "  --version  显示版本号后退出\n"
                       "  --help     显示这段说明后退出\n"
                       "\n"
                       "素材、图片和设置放在可执行文件旁边的 cache、config 文件夹里（便携版），\n"
                       "安装版则放在 $XDG_DATA_HOME/pelmora（默认 ~/.local/share/pelmora）。\n",
                       stdout);
            return 0;
        }
    }
    return std::nullopt;
}
