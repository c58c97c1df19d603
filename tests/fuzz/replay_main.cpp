// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target once over every file it is given (a folder stands for the
// files in it), without fuzzing: the ordinary build's way of making sure that
// no input a fuzzer ever found fails again. Each input is named before it runs,
// so a crash points at its file.

#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>

// An allocation over 2 GB fails the run as libFuzzer's -malloc_limit_mb=2048
// does, and a peak of more than 2 GB resident as -rss_limit_mb=2048 does: where
// a fuzzer found one, a plain build would often get the memory (or throw) and
// hide it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "max_allocation_size_mb=2048:allocator_may_return_null=0";
}
#else
namespace {

constexpr size_t kMallocLimit = size_t(2048) * 1024 * 1024;

void refuseLarge(size_t size)
{
    if (size <= kMallocLimit)
        return;
    std::fprintf(stderr, "allocation of %zu bytes, over the 2 GB limit of the fuzz targets\n", size);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

void *malloc(size_t size) noexcept
{
    refuseLarge(size);
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept
{
    if (size != 0 && count > kMallocLimit / size)
        refuseLarge(kMallocLimit + 1);
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size) noexcept
{
    refuseLarge(size);
    return __libc_realloc(pointer, size);
}

void *memalign(size_t alignment, size_t size) noexcept
{
    refuseLarge(size);
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    refuseLarge(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **pointer, size_t alignment, size_t size) noexcept
{
    refuseLarge(size);
    void *allocated = __libc_memalign(alignment, size);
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
    LLVMFuzzerInitialize(&argc, &argv);
    for (const auto &input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!file.eof() && file.fail()) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 2;
        }
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stderr);
        // A copy of exactly the input's size, as libFuzzer hands it over.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(exact.data(), exact.size());
        if (peakRssKb() > kRssLimitKb) {
            std::fprintf(stderr, "%s took %ld MB resident, over the 2 GB limit of the fuzz targets\n", input.c_str(),
                         peakRssKb() / 1024);
            std::abort();
        }
    }
    std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}
