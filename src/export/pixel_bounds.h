// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <algorithm>

// The smallest rectangle around the pixels of a width x height grid for which
// `marked(x, y)` holds; empty when none does. The first and the last marked
// rows are found scanning whole rows from each end; each row between them is
// looked at only outside the columns already known to be inside, so a large
// marked area costs little more than its edges. No pixel is looked at twice.
class PixelBounds
{
public:
    template<typename Marked>
    static QRect of(int width, int height, Marked marked)
    {
        const auto firstInRow = [&](int y, int from, int to) {
            for (int x = from; x < to; ++x) {
                if (marked(x, y))
                    return x;
            }
            return -1;
        };
        const auto lastInRow = [&](int y, int from, int to) {
            for (int x = to - 1; x >= from; --x) {
                if (marked(x, y))
                    return x;
            }
            return -1;
        };

        int top = 0;
        int left = -1;
        for (; top < height; ++top) {
            left = firstInRow(top, 0, width);
            if (left >= 0)
                break;
        }
        if (top == height)
            return {};
        // Past the pixel already found, so that no pixel is looked at twice.
        int right = std::max(left, lastInRow(top, left + 1, width));
        int bottom = height - 1;
        for (; bottom > top; --bottom) {
            const int first = firstInRow(bottom, 0, width);
            if (first >= 0) {
                left = std::min(left, first);
                right = std::max({right, first, lastInRow(bottom, first + 1, width)});
                break;
            }
        }
        for (int y = top + 1; y < bottom; ++y) {
            const int first = firstInRow(y, 0, left);
            if (first >= 0)
                left = first;
            const int last = lastInRow(y, right + 1, width);
            if (last >= 0)
                right = last;
        }
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
};
