// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/allocation_watch.h"

#include <atomic>
#include <cstdlib>

namespace {

// Both atomics are initialised at compile time, so an allocation made before any constructor runs
// finds them ready. They are shared by the whole process, so watches must not overlap.
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

// Runs inside the allocator, on any thread, so it must not allocate itself.
void note(std::size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once size is stored or another thread has
    // stored something at least as large.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)

// The sanitizer runtime's hook, as its allocator interface declares it (g++
// ships the runtime without the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void *, std::size_t),
                                                         void (*freed)(const volatile void *));

namespace {

void noteAllocated(const volatile void *, std::size_t size)
{
    note(size);
}

void noteFreed(const volatile void *)
{
}

// The variable exists so that the hooks are installed during static initialisation.
const int g_hooked = __sanitizer_install_malloc_and_free_hooks(noteAllocated, noteFreed);

}  // namespace

#else

// glibc's allocator under its own names, which the wrappers below call.
extern "C" void *__libc_malloc(std::size_t size);
extern "C" void *__libc_calloc(std::size_t count, std::size_t size);
extern "C" void *__libc_realloc(void *pointer, std::size_t size);

extern "C" void *malloc(std::size_t size) noexcept
{
    note(size);
    return __libc_malloc(size);
}

extern "C" void *calloc(std::size_t count, std::size_t size) noexcept
{
    std::size_t total = 0;
    // A product that overflows is noted as the largest size_t, not as its small wrapped value.
    note(__builtin_mul_overflow(count, size, &total) ? static_cast<std::size_t>(-1) : total);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, std::size_t size) noexcept
{
    // Notes the whole new size, not the growth.
    note(size);
    return __libc_realloc(pointer, size);
}

#endif

AllocationWatch::AllocationWatch()
{
    // Cleared before watching starts, so an earlier watch's figure cannot leak in.
    g_largest.store(0);
    g_watching.store(true);
}

AllocationWatch::~AllocationWatch()
{
    g_watching.store(false);
}

std::size_t AllocationWatch::largest() const
{
    return g_largest.load();
}
