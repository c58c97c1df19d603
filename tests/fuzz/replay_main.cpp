// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target once over every file it is given (a folder stands for the
// files in it), without fuzzing: the ordinary build's way of making sure that
// no input a fuzzer ever found fails again. The inputs run in a child process;
// when one crashes it, the crash is reported with the input's name and a new
// child goes on with the next, so one run lists every input that fails.

#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// An allocation over 2 GB fails the run as libFuzzer's -malloc_limit_mb=2048
// does, and so does holding more than 2 GB at once, as -rss_limit_mb=2048 does:
// where a fuzzer found such an input, a plain build would get the memory (or
// throw, or take the whole machine's) and hide it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "max_allocation_size_mb=2048:allocator_may_return_null=0:hard_rss_limit_mb=2048";
}
#else
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

constexpr size_t kMemoryLimit = size_t(2048) * 1024 * 1024;

// The bytes the heap holds for us now, as malloc_usable_size counts them.
// Signed: a block the C library allocated past these functions (valloc) is
// freed through them, and may take the count below what is really held.
std::atomic<long long> held{0};

[[noreturn]] void overLimit(const char *what, size_t size)
{
    std::fprintf(stderr, "%s of %zu bytes, over the 2 GB limit of the fuzz targets\n", what, size);
    std::fflush(stderr);
    std::abort();
}

void refuseLarge(size_t size)
{
    if (size > kMemoryLimit)
        overLimit("allocation", size);
}

void *taken(void *pointer)
{
    if (pointer != nullptr) {
        const auto size = static_cast<long long>(malloc_usable_size(pointer));
        const long long now = held.fetch_add(size) + size;
        if (now > static_cast<long long>(kMemoryLimit))
            overLimit("holding allocations", static_cast<size_t>(now));
    }
    return pointer;
}

void given(void *pointer)
{
    if (pointer != nullptr)
        held.fetch_sub(static_cast<long long>(malloc_usable_size(pointer)));
}

}  // namespace

extern "C" {
void *malloc(size_t size) noexcept
{
    refuseLarge(size);
    return taken(__libc_malloc(size));
}

void *calloc(size_t count, size_t size) noexcept
{
    if (size != 0 && count > kMemoryLimit / size)
        overLimit("allocation", count * size);
    return taken(__libc_calloc(count, size));
}

void *realloc(void *pointer, size_t size) noexcept
{
    refuseLarge(size);
    const auto before = static_cast<long long>(pointer != nullptr ? malloc_usable_size(pointer) : 0);
    void *moved = __libc_realloc(pointer, size);
    if (moved == nullptr && size != 0)
        return nullptr;  // the old block stays, and stays counted
    held.fetch_sub(before);
    return taken(moved);
}

void free(void *pointer) noexcept
{
    given(pointer);
    __libc_free(pointer);
}

void *memalign(size_t alignment, size_t size) noexcept
{
    refuseLarge(size);
    return taken(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    refuseLarge(size);
    return taken(__libc_memalign(alignment, size));
}

int posix_memalign(void **pointer, size_t alignment, size_t size) noexcept
{
    refuseLarge(size);
    void *allocated = taken(__libc_memalign(alignment, size));
    if (allocated == nullptr)
        return ENOMEM;
    *pointer = allocated;
    return 0;
}
}
#endif

namespace {

constexpr long kRssLimitKb = 2048L * 1024;

// The most the process has held resident so far: the input that raised it
// past the limit is the one just run.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Ends the process when it holds more than the limit resident, however the
// memory was taken (the count above sees only malloc, and a sanitizer's own
// limit is watched by a thread that a forked child does not have). A safety
// net for the machine, not the check: it looks every 100 ms.
void watchResidentMemory()
{
    std::thread([] {
        const long page = sysconf(_SC_PAGESIZE);
        for (;;) {
            long pages = 0;
            long resident = 0;
            std::ifstream("/proc/self/statm") >> pages >> resident;
            if (resident / 1024 * page > kRssLimitKb) {
                std::fprintf(stderr, "holding %ld MB resident, over the 2 GB limit of the fuzz targets\n",
                             resident / 1024 * page / 1024);
                std::fflush(stderr);
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }).detach();
}

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path &path)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(path)) {
        for (const auto &entry : std::filesystem::directory_iterator(path)) {
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
    } else {
        inputs.push_back(path);
    }
    return inputs;
}

// Runs inputs[from...] in this process, telling `progress` the index of each
// before it runs. Returns only when all passed.
int replayFrom(const std::vector<std::filesystem::path> &inputs, size_t from, int progress, int *argc, char ***argv)
{
    watchResidentMemory();
    LLVMFuzzerInitialize(argc, argv);
    for (size_t index = from; index < inputs.size(); ++index) {
        const std::filesystem::path &input = inputs[index];
        if (write(progress, &index, sizeof index) != sizeof index)
            return 2;
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!file.eof() && file.fail()) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 2;
        }
        // A copy of exactly the input's size, as libFuzzer hands it over.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(exact.data(), exact.size());
        if (peakRssKb() > kRssLimitKb) {
            std::fprintf(stderr, "%s took %ld MB resident, over the 2 GB limit of the fuzz targets\n", input.c_str(),
                         peakRssKb() / 1024);
            std::fflush(stderr);
            std::abort();
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::exists(argv[i], error)) {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
        const auto found = inputsOf(argv[i]);
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    // An empty corpus would pass without running the target at all.
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 2;
    }
    std::vector<std::filesystem::path> failed;
    size_t from = 0;
    while (from < inputs.size()) {
        int channel[2];
        if (pipe(channel) != 0)
            return 2;
        std::fflush(stderr);
        const pid_t child = fork();
        if (child < 0)
            return 2;
        if (child == 0) {
            close(channel[0]);
            _exit(replayFrom(inputs, from, channel[1], &argc, &argv));
        }
        close(channel[1]);
        size_t last = inputs.size();
        size_t index = 0;
        while (read(channel[0], &index, sizeof index) == sizeof index)
            last = index;
        close(channel[0]);
        int status = 0;
        if (waitpid(child, &status, 0) != child)
            return 2;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            break;
        if (last == inputs.size()) {
            std::fprintf(stderr, "the target did not start\n");
            return 2;
        }
        if (WIFSIGNALED(status))
            std::fprintf(stderr, "FAILED %s: signal %d\n", inputs[last].c_str(), WTERMSIG(status));
        else
            std::fprintf(stderr, "FAILED %s: exit code %d\n", inputs[last].c_str(), WEXITSTATUS(status));
        failed.push_back(inputs[last]);
        from = last + 1;
    }
    std::fprintf(stderr, "replayed %zu inputs, %zu failed\n", inputs.size(), failed.size());
    for (const auto &input : failed)
        std::fprintf(stderr, "  %s\n", input.c_str());
    return failed.empty() ? 0 : 1;
}
