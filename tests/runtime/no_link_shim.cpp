// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a test process to stand for a file system without hard links
// (FAT, exFAT): link() fails as it does there. With PELMORA_TEST_FS set to
// "without-links-or-noreplace" renameat2() with flags fails too, as on such a
// file system mounted through FUSE.
//
// No system header that declares link() or renameat2() is included: these
// definitions replace them.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

namespace {

bool refusesRenameFlags()
{
    const char *fs = std::getenv("PELMORA_TEST_FS");
    return fs != nullptr && std::strcmp(fs, "without-links-or-noreplace") == 0;
}

}  // namespace

extern "C" {

int link(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

int linkat(int, const char *, int, const char *, int)
{
    errno = EPERM;
    return -1;
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    if (flags != 0 && refusesRenameFlags()) {
        errno = EINVAL;
        return -1;
    }
    using Real = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "renameat2"));
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}
}
