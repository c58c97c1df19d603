// SPDX-License-Identifier: GPL-3.0-or-later
#include "cutout/cutout_photos.h"

#include <QColor>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>

namespace CutoutPhotos {

namespace {

// Paints a test picture and its true mask from an index: one seeded generator picks the colours,
// the subject's place and the details of its shape, then a loop decides for each pixel whether it
// lies on the subject and colours it accordingly. Picture and mask are written from the same
// decision, so they agree at every pixel. The generator is shared by all steps, so adding,
// removing or moving a draw changes what is drawn after it. A second function scores one mask
// against another by the share of pixels they have in common.
int clamp255(int value)
{
    return std::clamp(value, 0, 255);
}

// A colour of hue `hue` (degrees) at the given saturation and value (0-255).
QRgb hsv(int hue, int saturation, int value)
{
    // The remainder of a negative number is negative in C++, so 360 is added and the remainder
    // taken again to stay in the 0 to 359 that fromHsv takes: 623 becomes 263 and -10 becomes 350.
    return QColor::fromHsv(((hue % 360) + 360) % 360, saturation, value).rgb();
}

// Moves all three channels by the same amount. The clamp matters because qRgb keeps only the low 8
// bits of a channel: 250 + 10 would turn into 4.
QRgb shade(QRgb colour, int delta)
{
    return qRgb(clamp255(qRed(colour) + delta), clamp255(qGreen(colour) + delta), clamp255(qBlue(colour) + delta));
}

// A closed outline in polar form about a centre: the radius at each of 360
// degrees, scaled per direction.
struct Outline
{
    double cx = 0;
    double cy = 0;
    double rx = 1;
    double ry = 1;
    std::array<double, 3> amplitude{};
    std::array<double, 3> phase{};

    bool contains(double x, double y) const
    {
        // Scaling by the radii first turns the ellipse into a unit circle, so with all amplitudes
        // at zero the test is that of a plain ellipse. Amplitudes up to 0.12 each, as make draws
        // them, keep the radius between 0.64 and 1.36.
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        const double angle = std::atan2(dy, dx);
        const double radius = 1 + amplitude[0] * std::sin(2 * angle + phase[0])
            + amplitude[1] * std::sin(3 * angle + phase[1]) + amplitude[2] * std::sin(5 * angle + phase[2]);
        return dx * dx + dy * dy <= radius * radius;
    }
};

struct Circle
{
    double cx;
    double cy;
    double r;
    bool contains(double x, double y) const { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
};

}  // namespace

Photo make(int index, QSize size)
{
    QRandomGenerator random(quint32(0xC0FFEE + 7919 * index));
    const int width = size.width();
    const int height = size.height();
    const auto between = [&random](double low, double high) { return low + (high - low) * random.generateDouble(); };

    const int backgroundHue = int(random.bounded(360));
    // 120 to 239 degrees further on, so at least 120 away from the background's hue whichever way
    // round the wheel.
    const int subjectHue = backgroundHue + 120 + int(random.bounded(120));
    const QRgb ground = hsv(backgroundHue, 60 + int(random.bounded(100)), 110 + int(random.bounded(100)));
    const QRgb groundOther = hsv(backgroundHue + 40, 80 + int(random.bounded(100)), 60 + int(random.bounded(100)));
    const QRgb subject = hsv(subjectHue, 120 + int(random.bounded(100)), 130 + int(random.bounded(110)));
    const QRgb subjectOther = hsv(subjectHue + 25, 150, 90 + int(random.bounded(60)));
    const int texture = index % 4;
    // 0 is an ellipse, 1 a blob, 2 a face. Index 1 gives 1 % 3 = 1, a blob on stripes; index 5 has
    // stripes too, but 5 / 4 = 1 shifts it to 6 % 3 = 0, an ellipse.
    const int shape = (index / 4) % 3 == 0 ? index % 3 : (index + 1) % 3;
    // In pixels and not scaled with the size, unlike the subject, so a larger photo has more
    // stripes or checks.
    const double period = between(18, 60);

    Outline body;
    // Often reaching past the proposal's rectangle (the middle 80 %).
    body.cx = width * between(0.36, 0.64);
    body.cy = height * between(0.38, 0.62);
    body.rx = width * between(0.20, 0.34);
    body.ry = height * between(0.24, 0.38);
    std::array<Circle, 2> ears{};
    if (shape == 1) {
        for (size_t k = 0; k < 3; ++k) {
            body.amplitude[k] = between(0.03, 0.12);
            body.phase[k] = between(0, 6.28);
        }
    } else if (shape == 2) {
        // A head with two ears that may reach past the proposal's rectangle.
        const double ear = body.rx * between(0.32, 0.48);
        ears[0] = {body.cx - body.rx * 0.75, body.cy - body.ry * 0.85, ear};
        ears[1] = {body.cx + body.rx * 0.75, body.cy - body.ry * 0.85, ear};
    }
    const Circle leftEye{body.cx - body.rx * 0.35, body.cy - body.ry * 0.15, body.rx * 0.12};
    const Circle rightEye{body.cx + body.rx * 0.35, body.cy - body.ry * 0.15, body.rx * 0.12};
    // Something of the subject's colours in the background, inside the rectangle.
    const Circle lure{width * (random.bounded(2) ? 0.2 : 0.8), height * (random.bounded(2) ? 0.2 : 0.8),
                      width * between(0.04, 0.08)};
    const Outline mouth{body.cx, body.cy + body.ry * 0.4, body.rx * 0.35, body.ry * 0.1, {}, {}};

    Photo photo;
    photo.picture = QImage(size, QImage::Format_RGB32);
    photo.truth = QImage(size, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.picture.scanLine(y));
        uchar *truth = photo.truth.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            bool inside = body.contains(px, py);
            if (shape == 2)
                inside = inside || ears[0].contains(px, py) || ears[1].contains(px, py);
            // Between -20 and 20, drawn for every pixel before the branch, so the subject's
            // outline does not shift the noise of the pixels after it.
            const int noise = int(random.bounded(41)) - 20;
            QRgb colour;
            if (inside) {
                // Lit from the top left.
                const int light = int(30 * ((body.cx - px) / body.rx + (body.cy - py) / body.ry) / 2);
                colour = shade(subject, light + noise);
                if (shape == 2 && (leftEye.contains(px, py) || rightEye.contains(px, py)))
                    colour = shade(qRgb(30, 25, 20), noise / 2);
                else if (shape == 2 && mouth.contains(px, py))
                    colour = shade(subjectOther, noise);
                else if (shape != 2 && std::sin(px / 23.0) * std::cos(py / 17.0) > 0.6)
                    colour = shade(subjectOther, noise);  // spots
            } else {
                bool other = false;
                // Brightest at the top right (+40) and darkest at the bottom left (-40), unlike
                // the subject's light from the top left.
                int light = int(40.0 * (px / width - py / height));
                switch (texture) {
                case 0:  // a gradient
                    light += int(50.0 * py / height) - 25;
                    break;
                case 1:  // stripes
                    other = int((px + 0.5 * py) / period) % 2 == 0;
                    break;
                case 2:  // waves
                    other = std::sin(px / period) + std::sin(py / (period * 0.7) + px / 90.0) > 0.3;
                    break;
                default:  // checks
                    other = (int(px / period) + int(py / period)) % 2 == 0;
                    break;
                }
                colour = shade(other ? groundOther : ground, light + noise);
                // Tested only off the subject, so the lure never paints over it, and truth stays 0
                // here.
                if (lure.contains(px, py))
                    colour = shade(subjectOther, noise);
            }
            line[x] = colour;
            truth[x] = inside ? 255 : 0;
        }
    }
    return photo;
}

double iou(const QImage &a, const QImage &b)
{
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    if (ga.size() != gb.size())
        return 0;
    qint64 both = 0;
    qint64 either = 0;
    for (int y = 0; y < ga.height(); ++y) {
        const uchar *la = ga.constScanLine(y);
        const uchar *lb = gb.constScanLine(y);
        for (int x = 0; x < ga.width(); ++x) {
            const bool in = la[x] >= 128;
            const bool other = lb[x] >= 128;
            both += in && other;
            either += in || other;
        }
    }
    // Two empty masks agree completely, so they score 1 instead of dividing 0 by 0; 80 shared
    // pixels of 100 give 0.8.
    return either == 0 ? 1.0 : double(both) / double(either);
}

}  // namespace CutoutPhotos
