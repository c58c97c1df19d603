// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a test process to stand for a file system without hard links
// (FAT, exFAT): link() fails as it does there. With PELMORA_TEST_FS set to
// "without-links-or-noreplace" renameat2() with flags fails too, as on such a
// file system mounted through FUSE. Set to "without-locks" it stands for a
// file system that takes links but no locks (a network share without a lock
// service): link() works and flock() fails.
//
// No system header that declares link(), renameat2() or flock() is included:
// these definitions replace them.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

namespace {

bool fileSystemIs(const char *name)
{
    const char *fs = std::getenv("PELMORA_TEST_FS");
    return fs != nullptr && std::strcmp(fs, name) == 0;
}

bool refusesRenameFlags()
{
    return fileSystemIs("without-links-or-noreplace");
}

template <typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int link(const char *from, const char *to)
{
    if (fileSystemIs("without-locks")) {
        static const auto next = real<int (*)(const char *, const char *)>("link");
        return next(from, to);
    }
    errno = EPERM;
    return -1;
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    if (fileSystemIs("without-locks")) {
        static const auto next = real<int (*)(int, const char *, int, const char *, int)>("linkat");
        return next(fromFolder, from, toFolder, to, flags);
    }
    errno = EPERM;
    return -1;
}

int flock(int fd, int operation)
{
    if (fileSystemIs("without-locks")) {
        errno = ENOLCK;
        return -1;
    }
    static const auto next = real<int (*)(int, int)>("flock");
    return next(fd, operation);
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
