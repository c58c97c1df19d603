// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/shape_outline.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr qint64 kFar = std::numeric_limits<qint32>::max();

// The squared distance to the nearest zero of `f` for every index of one line
// (the lower envelope of parabolas, Felzenszwalb and Huttenlocher), exact in
// integers: the envelope's breaks are compared as fractions, never divided.
void distanceLine(const std::vector<qint64> &f, std::vector<qint64> &out, std::vector<int> &v)
{
    const int n = static_cast<int>(f.size());
    // Whether parabola q starts left of where the envelope's last one, v[k], took over from v[k-1]:
    // the intersection of q and v[k] is s = ((f[q] + q²) - (f[p] + p²)) / (2q - 2p).
    const auto crosses = [&f](int p, int q) {
        return std::pair<qint64, qint64>{(f[q] + qint64(q) * q) - (f[p] + qint64(p) * p), 2 * qint64(q - p)};
    };
    int k = -1;
    for (int q = 0; q < n; ++q) {
        if (f[q] >= kFar)
            continue;
        while (k >= 0) {
            const auto [num, den] = crosses(v[k], q);
            // Drop v[k] when q takes over at or before where v[k] did.
            if (k > 0) {
                const auto [pnum, pden] = crosses(v[k - 1], v[k]);
                if (num * pden <= pnum * den) {
                    --k;
                    continue;
                }
            }
            break;
        }
        ++k;
        v[k] = q;
    }
    if (k < 0) {
        std::fill(out.begin(), out.end(), kFar);
        return;
    }
    int j = 0;
    for (int x = 0; x < n; ++x) {
        // Move on while the next parabola lies lower at x.
        while (j < k) {
            const qint64 a = f[v[j]] + qint64(x - v[j]) * (x - v[j]);
            const qint64 b = f[v[j + 1]] + qint64(x - v[j + 1]) * (x - v[j + 1]);
            if (b <= a)
                ++j;
            else
                break;
        }
        out[x] = f[v[j]] + qint64(x - v[j]) * (x - v[j]);
    }
}

}  // namespace

QImage ShapeOutline::coverage(const QImage &picture, int width)
{
    if (picture.isNull() || width <= 0)
        return {};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = argb.width();
    const int h = argb.height();
    // Squared distance of every pixel's centre to the nearest shape pixel's centre.
    std::vector<qint64> field(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            field[size_t(y) * size_t(w) + size_t(x)] = qAlpha(line[x]) >= 128 ? 0 : kFar;
    }
    const int longest = std::max(w, h);
    std::vector<qint64> f(static_cast<size_t>(longest));
    std::vector<qint64> out(static_cast<size_t>(longest));
    std::vector<int> v(static_cast<size_t>(longest));
    for (int x = 0; x < w; ++x) {
        f.resize(size_t(h));
        out.resize(size_t(h));
        for (int y = 0; y < h; ++y)
            f[size_t(y)] = field[size_t(y) * size_t(w) + size_t(x)];
        distanceLine(f, out, v);
        for (int y = 0; y < h; ++y)
            field[size_t(y) * size_t(w) + size_t(x)] = out[size_t(y)];
    }
    f.resize(size_t(w));
    out.resize(size_t(w));
    QImage cover(w, h, QImage::Format_Grayscale8);
    if (cover.isNull())
        return {};
    // A pixel whose centre is d from a shape pixel's centre lies d - 0.5 from
    // the shape's edge: covered wholly up to d = width, not at all from
    // d = width + 1. In 1/255 steps, rounded, from the squared distance in
    // integers: the same on every processor.
    const qint64 full = qint64(width) * width;
    const qint64 none = qint64(width + 1) * (width + 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            f[size_t(x)] = field[size_t(y) * size_t(w) + size_t(x)];
        distanceLine(f, out, v);
        uchar *line = cover.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const qint64 d2 = out[size_t(x)];
            if (d2 <= full) {
                line[x] = 255;
            } else if (d2 >= none) {
                line[x] = 0;
            } else {
                // c = 255 * (width + 1 - sqrt(d2)) rounded: the largest c with
                // 255 * (width + 1) - c + 1/2 >= 255 * sqrt(d2), both sides squared.
                int c = 0;
                for (int step = 128; step > 0; step /= 2) {
                    const qint64 t = 2 * (qint64(width + 1) * 255 - (c + step)) + 1;
                    if (c + step <= 255 && t * t >= 4 * 255 * 255 * d2)
                        c += step;
                }
                line[x] = static_cast<uchar>(c);
            }
        }
    }
    return cover;
}

QImage ShapeOutline::drawn(const QImage &picture, int width, const QColor &colour)
{
    if (picture.isNull() || width <= 0)
        return picture;
    const QImage cover = coverage(picture, width);
    if (cover.isNull())
        return picture;
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return picture;
    const QRgb opaque = colour.rgba();
    const int alpha = qAlpha(opaque);
    for (int y = 0; y < result.height(); ++y) {
        const uchar *c = cover.constScanLine(y);
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // The colour premultiplied by its alpha times the coverage, in integers.
            const int a = (alpha * c[x] + 127) / 255;
            line[x] = qRgba((qRed(opaque) * a + 127) / 255, (qGreen(opaque) * a + 127) / 255,
                            (qBlue(opaque) * a + 127) / 255, a);
        }
    }
    QPainter painter(&result);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    return result;
}
