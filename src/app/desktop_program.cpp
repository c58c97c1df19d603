// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The folder of the running executable, with a trailing slash; empty when unknown.
std::string ownFolder()
{
    // readlink() writes no terminating zero and returns the number of bytes written, so the buffer
    // is cut to that length below.
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return {};
    path.resize(std::size_t(length));
    const std::size_t slash = path.rfind('/');
    // The slash is kept so that a file name can be appended directly: /usr/bin/pelmora gives
    // /usr/bin/.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int DesktopProgram::run(int argc, char *argv[])
{
    const std::string folder = ownFolder();
    std::string reasons;
    // From /usr/bin/ the second candidate is /usr/bin/../lib/pelmora/desktop/pelmora-desktop.so.
    // The first one that loads and has the entry wins.
    for (const std::string &candidate : {folder + kFileName, folder + kInstalledFolder + '/' + kFileName}) {
        // RTLD_NOW resolves every symbol here, so a missing one fails the load and lands in the
        // reasons instead of stopping the running program later.
        void *handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            reasons += std::string("\n  ") + ::dlerror();
            continue;
        }
        void *symbol = ::dlsym(handle, "pelmora_desktop_main");
        if (symbol == nullptr) {
            reasons += std::string("\n  ") + candidate + ": no pelmora_desktop_main";
            continue;
        }
        // The address is copied bytewise because standard C++ does not promise a cast from an
        // object pointer to a function pointer.
        int (*entry)(int, char **) = nullptr;
        std::memcpy(&entry, &symbol, sizeof entry);
        // Never unloaded: its objects live until the process ends.
        return entry(argc, argv);
    }
    std::fprintf(stderr, "pelmora：找不到桌面程序 %s，装得不完整？%s\n", kFileName, reasons.c_str());
    return 1;
}
