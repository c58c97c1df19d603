// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// The largest single allocation the process asks for while a watch lives,
// whoever asks: the test program wraps malloc, calloc and realloc (glibc's own
// do the work), so Qt's images and libwebp's canvases are seen as well as our
// own. Under AddressSanitizer, which owns those names, its allocation hook
// does the same. Requests are noted before they are served, so one the system
// would refuse counts too.
class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch &) = delete;
    AllocationWatch &operator=(const AllocationWatch &) = delete;

    // In bytes, since the watch began.
    std::size_t largest() const;
};
