// SPDX-License-Identifier: GPL-3.0-or-later
// A 3-s moving sticker (the render benchmarks' sticker, its pictures turning,
// bouncing, swaying and breathing, one loop of 3 s) to three platforms'
// moving stickers through the sticker pipeline and its moving budget:
// Telegram's WebM (512 px, 30 a second, under 256 KB), WhatsApp's animated
// WebP (512 × 512, under 500 KB) and Signal's APNG (512 × 512, under 300 KB).
// For each it leaves in FOLDER/<platform>/ the true frames as drawn
// (ref/0001.png ...), our file and a line of figures; moving_against_tools.py
// then makes the same stickers with ffmpeg's libvpx-vp9, img2webp and apngasm,
// tuned to the same budgets, and compares them all.
//   QT_QPA_PLATFORM=offscreen ./bench/export/bench_moving_sticker FOLDER
//   python3 bench/export/moving_against_tools.py FOLDER
// With --decode-webp IN OUT RATE it writes the frames an animated WebP shows
// at RATE frames a second as OUT/0001.png ... (libwebp's animation decoder),
// for the script, as ffmpeg reads no animated WebP.

#include "document/composition.h"
#include "export/sticker_export.h"
#include "export/sticker_profile.h"
#include "kit/font_substitutions.h"
#include "sticker_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <webp/demux.h>

#include <cstdio>

namespace {

int decodeWebp(const QString &in, const QString &out, int rate)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return 1;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    QDir().mkpath(out);
    // Each decoded frame until its end time, sampled at the rate.
    int written = 0;
    uint8_t *pixels = nullptr;
    int endMs = 0;
    QImage shown;
    int previousEnd = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        previousEnd = endMs;
        if (WebPAnimDecoderGetNext(decoder, &pixels, &endMs) == 0)
            break;
        shown = QImage(pixels, int(info.canvas_width), int(info.canvas_height), int(info.canvas_width) * 4,
                       QImage::Format_RGBA8888)
                    .copy();
        (void)previousEnd;
        while (qint64(written) * 1000 / rate < endMs) {
            shown.save(QStringLiteral("%1/%2.png").arg(out).arg(written + 1, 4, 10, QLatin1Char('0')));
            ++written;
        }
    }
    WebPAnimDecoderDelete(decoder);
    return written > 0 ? 0 : 1;
}

Composition moving()
{
    Composition composition = StickerFixture::composition();
    using Kind = Composition::Motion::Kind;
    const Composition::Motion motions[] = {{Kind::Spin, 1500}, {Kind::Bounce, 1000}, {Kind::Sway, 3000},
                                           {Kind::Breathe, 1500}, {Kind::Spin, 3000}};
    int next = 0;
    for (Composition::Item &item : composition.items) {
        if (item.isPicture() && next < int(std::size(motions)))
            item.motion = motions[next++];
    }
    return composition;
}

}  // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments.at(1) == u"--decode-webp")
        return decodeWebp(arguments.at(2), arguments.at(3), arguments.at(4).toInt());
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: bench_moving_sticker FOLDER\n");
        return 2;
    }
    FontSubstitutions::install();
    const QDir folder(arguments.at(1));
    const Composition composition = moving();
    struct Case
    {
        const char *profile;
        Encoder::Format format;
        const char *suffix;
    };
    for (const Case &one : {Case{"telegram", Encoder::Format::Webm, "webm"}, Case{"whatsapp", Encoder::Format::WebP, "webp"},
                            Case{"signal", Encoder::Format::Png, "png"}}) {
        const StickerProfile profile = *StickerProfile::platform(QString::fromLatin1(one.profile));
        const QString place = folder.filePath(QString::fromLatin1(one.profile));
        QDir().mkpath(place + QStringLiteral("/ref"));

        // The true frames, as the pipeline draws them before any budget.
        QElapsedTimer timer;
        timer.start();
        const QList<AnimationFrame> frames = StickerExport::movingFrames(composition, profile.forMoving());
        const double drawSeconds = double(timer.nsecsElapsed()) / 1e9;
        for (qsizetype i = 0; i < frames.size(); ++i)
            frames.at(i).image.save(QStringLiteral("%1/ref/%2.png").arg(place).arg(i + 1, 4, 10, QLatin1Char('0')));

        // Ours: drawing and the budget search, from the composition.
        timer.restart();
        const StickerExport::Result result = StickerExport::render(composition, profile, one.format);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (result.bytes.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", one.profile, result.report.toUtf8().constData());
            return 1;
        }
        QFile out(place + QStringLiteral("/ours.") + QString::fromLatin1(one.suffix));
        if (!out.open(QIODevice::WriteOnly) || out.write(result.bytes) != result.bytes.size())
            return 1;
        const QSize size = frames.first().image.size();
        // name fps width height frames limit bytes encodes seconds draw-seconds
        // name fps width height frames limit bytes encodes seconds draw-seconds, for the script.
        const QByteArray line = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 ")
                                    .arg(QString::fromLatin1(one.profile))
                                    .arg(profile.framesPerSecond)
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(frames.size())
                                    .arg(profile.moving.byteLimit)
                                    .arg(result.bytes.size())
                                    .arg(result.outcome.encodes)
                                    .toUtf8()
            + QByteArray::number(seconds, 'f', 3) + ' ' + QByteArray::number(drawSeconds, 'f', 3) + '\n';
        QFile figures(folder.filePath(QString::fromLatin1(one.profile) + QStringLiteral(".txt")));
        if (!figures.open(QIODevice::WriteOnly) || figures.write(line) != line.size())
            return 1;
        std::printf("%s %d %d %d %lld %lld %lld %d %.3f %.3f %s\n", one.profile, profile.framesPerSecond,
                    size.width(), size.height(), static_cast<long long>(frames.size()),
                    static_cast<long long>(profile.moving.byteLimit), static_cast<long long>(result.bytes.size()),
                    result.outcome.encodes, seconds, drawSeconds, result.report.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}
