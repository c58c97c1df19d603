// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>

// A copy of some bytes that ends right before a page the process may not
// touch, handed out as a QByteArray over that copy (no terminating zero after
// it): reading one byte past the end stops the test with SIGSEGV, in every
// build, where a heap copy would let it pass unseen.
class GuardedBytes
{
public:
    explicit GuardedBytes(const QByteArray &bytes);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    // Valid while this lives; empty when the pages could not be had.
    const QByteArray &bytes() const { return m_view; }

private:
    void *m_pages = nullptr;
    std::size_t m_length = 0;
    QByteArray m_view;
};
