// SPDX-License-Identifier: GPL-3.0-or-later
// Moments of a moving sticker: a 400 x 400 composition of ten turned pictures,
// every one moving (each motion at each speed), and an animated GIF of 30
// frames of 240 x 240, rendered at moments through one loop. Shows what a
// moment costs beside a still render (a moving item is a blit through a
// transform), and the GIF's first pass (frames decoded) beside later ones
// (frames held).
//   QT_QPA_PLATFORM=offscreen ./bench/document/bench_motion

#include "document/composition.h"
#include "document/renderer.h"
#include "export/encoder.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// An outlined ellipse with transparent corners; for a side of 240 it fills 216 x 192 from (12,
// 24). The fill is needed because a new QImage holds undefined pixels.
QImage blob(int hue, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(hue % 360, 160, 230));
    painter.setPen(QPen(QColor(40, 30, 30), 6));
    painter.drawEllipse(QRectF(side * 0.05, side * 0.1, side * 0.9, side * 0.8));
    return image;
}

// Needs at least one time; with an even count, such as 100, it takes the upper middle one, index
// 50.
double medianMs(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    using Kind = Composition::Motion::Kind;
    const QList<Kind> kinds = {Kind::Shake, Kind::Spin, Kind::Bounce, Kind::Breathe, Kind::Sway, Kind::Blink};
    const QList<int> periods = {Composition::Motion::kSlowMs, Composition::Motion::kMediumMs,
                                Composition::Motion::kFastMs};

    Composition still;
    for (int i = 0; i < 10; ++i) {
        Composition::Item item;
        item.id = Composition::kFirstPlacementId + i;
        item.picture = blob(i * 37, 240).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Not an encoded picture: the pixels are given directly in `picture`.
        item.bytes = QByteArray(1, 'x');
        // In thousandths: 650 draws the 240-pixel picture 156 wide.
        item.zoomH = item.zoomV = 650;
        // Angles from 17 to 314, none a multiple of 90, so every picture needs a real rotation.
        item.angle = 17 + 33 * i;
        // Rows of four: picture 9 is in column 1 of row 2, at (95, 200).
        item.left = 10 + (i % 4) * 85;
        item.top = 10 + (i / 4) * 95;
        still.items << item;
    }
    Composition moving = still;
    // Writing through `moving` detaches its list, so `still` keeps its items at rest.
    for (int i = 0; i < moving.items.size(); ++i)
        moving.items[i].motion = {kinds.at(i % kinds.size()), periods.at(i % periods.size())};

    // 30 frames of 40 ms make a 1,200 ms loop, the length given to the GIF passes below.
    QList<AnimationFrame> frames;
    for (int f = 0; f < 30; ++f)
        frames.append({blob(f * 12, 240), 40});
    Composition::Item gif;
    gif.id = Composition::kFirstPlacementId + 10;
    gif.bytes = Encoder::encode(Encoder::Format::Gif, frames);
    gif.picture = Composition::decodePicture(gif.bytes);
    gif.zoomH = gif.zoomV = 700;
    gif.left = 120;
    gif.top = 200;
    Composition animated = moving;
    animated.items << gif;

    const qint64 loop = Renderer::loopMs(animated);
    std::printf("400 x 400, 10 turned pictures of 240 x 240 zoomed to 65 %%; one loop %lld ms\n",
                static_cast<long long>(loop));
    // Spreads the moments evenly over loopMs: with 1,200 and 30, moment 7 is at 280 ms, the start
    // of GIF frame 7. A loopMs of 0 renders moment 0 each time.
    const auto pass = [](const Composition &composition, qint64 loopMs, int moments) {
        std::vector<double> times;
        QElapsedTimer timer;
        for (int m = 0; m < moments; ++m) {
            timer.start();
            Renderer::render(composition, composition.canvasSize, Qt::white, loopMs * m / moments);
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        return medianMs(times);
    };
    // An untimed render first, so that one-time work on the pictures stays out of the still
    // figure.
    Renderer::render(still, still.canvasSize, Qt::white);
    std::printf("still, at rest:                            median %6.2f ms\n", pass(still, 0, 100));
    std::printf("every item moving, 100 moments:            median %6.2f ms\n", pass(moving, 2000, 100));
    // Must run before the next line on the same composition: this pass meets each GIF frame for
    // the first time, and the next one finds them held.
    std::printf("and a 30-frame GIF, first pass (decoding): median %6.2f ms\n", pass(animated, 1200, 30));
    std::printf("and a 30-frame GIF, next pass (held):      median %6.2f ms\n", pass(animated, 1200, 30));
    std::printf("frames held: %.1f MB\n", static_cast<double>(animated.frames->heldBytes()) / 1e6);
    return 0;
}
