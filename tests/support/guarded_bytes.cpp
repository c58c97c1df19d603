// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

GuardedBytes::GuardedBytes(const QByteArray &bytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes need 8192, and the copy starts at
    // 3192 to end at the guard. Empty input needs the guard page alone.
    const std::size_t readable = (size + page - 1) / page * page;
    m_length = readable + page;
    void *pages = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return;
    m_pages = pages;
    char *guard = static_cast<char *>(m_pages) + readable;
    if (mprotect(guard, page, PROT_NONE) != 0)
        return;
    char *start = guard - size;
    std::memcpy(start, bytes.constData(), size);
    m_view = QByteArray::fromRawData(start, bytes.size());
}

GuardedBytes::~GuardedBytes()
{
    // The view does not own its bytes, so it is dropped before they are unmapped.
    m_view = QByteArray();
    if (m_pages != nullptr)
        munmap(m_pages, m_length);
}
