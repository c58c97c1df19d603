// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/shape_shadow.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

// One box pass along a line of `n` values, `stride` apart: each becomes the
// mean of the 2r + 1 around it (those past the ends 0), rounded half up.
void boxLine(uchar *line, int n, qsizetype stride, int r, std::vector<int> &copy)
{
    // The means are written over the line itself, so the sums are taken from a copy: the window
    // still needs the old values up to r places behind i.
    copy.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        copy[size_t(i)] = line[qsizetype(i) * stride];
    const int box = 2 * r + 1;
    int sum = 0;
    // The window of the first value: places 0 to r, those before the start counting as 0. The
    // bound by n - 1 matters when the box is longer than the line.
    for (int i = 0; i <= std::min(r, n - 1); ++i)
        sum += copy[size_t(i)];
    for (int i = 0; i < n; ++i) {
        // Adds a half before the division cuts off: r = 1 and sum = 5 give (10 + 3) / 6 = 2 for
        // 1.67. A box full of 255 gives 255, so the result fits a byte.
        line[qsizetype(i) * stride] = uchar((2 * sum + box) / (2 * box));
        const int in = i + r + 1;
        const int out = i - r;
        if (in < n)
            sum += copy[size_t(in)];
        if (out >= 0)
            sum -= copy[size_t(out)];
    }
}

}  // namespace

void ShapeShadow::passRadii(int radius, int (&radii)[3])
{
    const int r = std::max(0, radius);
    // A radius of 8 gives 3, 3 and 2; a radius of 1 gives 1, 0 and 0, and blurred() skips the
    // empty passes.
    radii[0] = (r + 2) / 3;
    radii[1] = (r + 1) / 3;
    radii[2] = r / 3;
}

QImage ShapeShadow::blurred(const QImage &alpha, int radius)
{
    if (alpha.isNull() || radius <= 0)
        return alpha;
    QImage result = alpha.convertToFormat(QImage::Format_Grayscale8);
    if (result.isNull())
        return {};
    // The conversion may share its pixels with alpha, and the passes write in place.
    result.detach();
    const int w = result.width();
    const int h = result.height();
    // Rows can be padded, so a step down a column is this many bytes, not w.
    const qsizetype stride = result.bytesPerLine();
    uchar *bits = result.bits();
    int radii[3];
    passRadii(radius, radii);
    std::vector<int> copy;
    for (const int r : radii) {
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxLine(bits + qsizetype(y) * stride, w, 1, r, copy);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x, h, stride, r, copy);
    }
    return result;
}

QImage ShapeShadow::shadow(const QImage &picture, int dx, int dy, int blur, const QColor &colour)
{
    if (picture.isNull())
        return {};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = argb.width();
    const int h = argb.height();
    QImage moved(w, h, QImage::Format_Grayscale8);
    if (argb.isNull() || moved.isNull())
        return {};
    // A new image's pixels are not initialised, and the shift leaves rows and columns unwritten.
    moved.fill(0);
    for (int y = 0; y < h; ++y) {
        const int from = y - dy;
        if (from < 0 || from >= h)
            continue;
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(from));
        uchar *out = moved.scanLine(y);
        // Keeps both x and x - dx inside the row: with w = 10, dx = 3 writes 3 to 9 from 0 to 6,
        // and dx = -3 writes 0 to 6 from 3 to 9.
        for (int x = std::max(0, dx); x < std::min(w, w + dx); ++x)
            out[x] = uchar(qAlpha(line[x - dx]));
    }
    const QImage soft = blurred(moved, blur);
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    if (soft.isNull() || result.isNull())
        return {};
    const QRgb rgba = colour.rgba();
    const int strength = qAlpha(rgba);
    for (int y = 0; y < h; ++y) {
        const uchar *c = soft.constScanLine(y);
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The colour premultiplied by its alpha times the shadow's, in integers.
            const int a = (strength * c[x] + 127) / 255;
            // No channel exceeds a, as premultiplied pixels require: 255 comes out as a itself.
            line[x] =
                qRgba((qRed(rgba) * a + 127) / 255, (qGreen(rgba) * a + 127) / 255, (qBlue(rgba) * a + 127) / 255, a);
        }
    }
    return result;
}

QImage ShapeShadow::drawn(const QImage &picture, int dx, int dy, int blur, const QColor &colour)
{
    QImage result = shadow(picture, dx, dy, blur, colour);
    if (result.isNull())
        return picture;
    QPainter painter(&result);
    // Drawn source-over, so the shadow shows only where the picture is not opaque.
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    return result;
}
