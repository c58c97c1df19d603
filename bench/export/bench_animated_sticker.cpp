// SPDX-License-Identifier: GPL-3.0-or-later
// 保存动图并复制 of the longest loop (6 s, 150 frames of 400 x 400): four
// pictures, each turning, bouncing, breathing or swaying, over two captions.
// Shown: the whole save (frames drawn, GIF encoded, file written, clipboard),
// the longest time the interface's event loop was held at once while it ran,
// and, for comparison, the same animation drawn and encoded in one go on the
// interface thread. Target: the event loop never held for more than 0.3 s.
//   QT_QPA_PLATFORM=offscreen ./bench/export/bench_animated_sticker

#include "document/composition_model.h"
#include "export/animated_sticker.h"
#include "export/animation_frames.h"
#include "kit/font_substitutions.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Draws one 140 x 140 disc with two eyes on a transparent ground. The pen is 4 wide on an ellipse
// inset by 5, so the stroke reaches from 3 to 137 and is not clipped at the picture's edge.
QImage face(const QColor &colour)
{
    QImage image(140, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre lies up and to the left of the disc's centre (70, 70), so the shading
    // is uneven and a turn of the picture changes pixels all over it, not just at the eyes.
    QRadialGradient shade(QPointF(55, 50), 90);
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(1, colour.darker(130));
    painter.setBrush(shade);
    painter.setPen(QPen(QColor(50, 35, 30), 4));
    painter.drawEllipse(QRectF(5, 5, 130, 130));
    painter.setBrush(QColor(40, 30, 30));
    painter.drawEllipse(QRectF(40, 48, 14, 20));
    painter.drawEllipse(QRectF(86, 48, 14, 20));
    return image;
}

Composition composition()
{
    using Kind = Composition::Motion::Kind;
    Composition c;
    // The second number is the motion's period in milliseconds. 1000, 2000 and 3000 all divide
    // 6000, so every motion completes whole cycles in the 6 s loop: one spin, six bounces, three
    // breaths, two sways.
    const QList<QPair<Kind, int>> motions{
        {Kind::Spin, 6000}, {Kind::Bounce, 1000}, {Kind::Breathe, 2000}, {Kind::Sway, 3000}};
    const QList<QColor> colours{QColor(240, 190, 90), QColor(120, 200, 240), QColor(240, 120, 150),
                                QColor(150, 220, 120)};
    for (int i = 0; i < motions.size(); ++i) {
        Composition::Item item;
        item.id = Composition::kFirstPlacementId + i;
        const QImage picture = face(colours.at(i));
        item.picture = picture;
        // The buffer writes straight into item.bytes, so the item carries the PNG as well as the
        // decoded picture. It must be filled before the item is appended, since the list receives
        // a copy.
        QBuffer buffer(&item.bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // A grid of two columns and two rows: i = 3 gives left 30 + 190 = 220 and top 30 + 170 =
        // 200, so the last 140-pixel picture ends at 360 x 340, inside the canvas.
        item.left = 30 + (i % 2) * 190;
        item.top = 30 + (i / 2) * 170;
        item.layer = i;
        item.motion = {motions.at(i).first, motions.at(i).second};
        c.items.append(item);
    }
    for (int id : {Composition::kFirstCaptionId, Composition::kSecondCaptionId}) {
        Composition::Item caption;
        caption.id = id;
        caption.kind = Composition::ItemKind::Caption;
        caption.text = id == Composition::kFirstCaptionId ? QStringLiteral("我太难了") : QStringLiteral("转圈圈");
        caption.font = QFont(QStringLiteral("黑体"));
        caption.font.setPixelSize(30);
        caption.colour = Qt::black;
        caption.outline = Composition::Outline{Qt::white, 2};
        caption.left = id == Composition::kFirstCaptionId ? 120 : 150;
        caption.top = id == Composition::kFirstCaptionId ? 320 : 355;
        caption.layer = 10;
        c.items.append(caption);
    }
    return c;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Runs after the application exists and before the composition asks for its font by name.
    FontSubstitutions::install();
    QTemporaryDir run;
    CompositionModel model;
    model.setComposition(composition());
    std::printf("loop %lld ms, %d frames of 400 x 400\n",
                static_cast<long long>(AnimationFrames::loopMs(model.composition())),
                AnimationFrames::frameCountOf(AnimationFrames::loopMs(model.composition())));

    for (const auto ground : {AnimationFrames::Ground::Own, AnimationFrames::Ground::Transparent}) {
        const char *name = ground == AnimationFrames::Ground::Own ? "on its ground" : "transparent";
        AnimatedSticker sticker(run.path(), &model);
        QElapsedTimer whole;
        QElapsedTimer sinceTick;
        qint64 longestHold = 0;
        int ticks = 0;
        QTimer ticker;
        // restart() returns the milliseconds since the previous tick and starts the next interval.
        // A held loop delivers its tick late, so a 120 ms hold shows as a gap of at least 120. The
        // figure includes the timer's own 5 ms interval.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestHold = std::max(longestHold, sinceTick.restart());
            ++ticks;
        });
        // Empty optional means the callback has not run yet; a present but empty path means it ran
        // without a file, which is printed as NOT WRITTEN.
        std::optional<QString> written;
        whole.start();
        sinceTick.start();
        ticker.start(5);  // often enough to see a hold, seldom enough to leave the processors to the work
        sticker.saveAndCopy(ground, [&](const QString &path) { written = path; });
        // Counts the part of the save that runs inside the call itself, before control returns to
        // the loop below.
        longestHold = std::max(longestHold, sinceTick.restart());
        while (!written)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        const double seconds = static_cast<double>(whole.nsecsElapsed()) / 1e9;

        QElapsedTimer inOneGo;
        inOneGo.start();
        // Encodes the same composition and ground, but synchronously: no events are processed
        // here, so this whole time would be a hold.
        const QByteArray bytes = AnimationFrames::encode(model.composition(), ground, Encoder::Format::Gif);
        const double oneGo = static_cast<double>(inOneGo.nsecsElapsed()) / 1e9;

        std::printf("%-14s whole save %6.3f s, event loop held at most %4lld ms (%d ticks): target 300 ms %s;"
                    " in one go on this thread %6.3f s, %lld KB%s\n",
                    name, seconds, static_cast<long long>(longestHold), ticks, longestHold <= 300 ? "met" : "MISSED",
                    oneGo, static_cast<long long>(bytes.size() / 1000), written->isEmpty() ? " (NOT WRITTEN)" : "");
    }
    return 0;
}
