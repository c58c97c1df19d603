// SPDX-License-Identifier: GPL-3.0-or-later
// A pack of 30 stickers (the render benchmarks' sticker, each a fresh copy so
// no render keeps anything of another) made into WhatsApp's .wastickers and
// Signal's folder in memory, each sticker through its profile and the byte
// budget: the wall time of the whole export, the bytes and how many stickers
// the budget changed. Aim: WhatsApp's pack under 5 s on 2 cores.
//   QT_QPA_PLATFORM=offscreen taskset -c 0-1 ./bench/export/bench_pack

#include "export/pack_export.h"
#include "kit/font_substitutions.h"
#include "sticker_fixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    FontSubstitutions::install();
    const Composition base = StickerFixture::composition();
    PackExport::Input input;
    input.title = QStringLiteral("bench");
    input.author = QStringLiteral("bench");
    for (int i = 0; i < 30; ++i)
        input.stickers.append({StickerFixture::fresh(base, i), QStringLiteral("%1").arg(i), {}});
    for (const PackExport::Platform platform : {PackExport::Platform::WhatsApp, PackExport::Platform::Signal}) {
        QElapsedTimer timer;
        timer.start();
        const PackExport::Result result = PackExport::build(input, platform);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!result.ok()) {
            std::fprintf(stderr, "%s\n", result.error.toUtf8().constData());
            return 1;
        }
        qint64 bytes = 0;
        int changed = 0;
        for (const PackExport::Row &row : result.rows) {
            bytes += row.bytes;
            if (row.change != QStringLiteral("不用改"))
                ++changed;
        }
        std::printf("%-9s 30 stickers  %.2f s  %lld bytes  %d of %lld files changed by the budget\n",
                    PackExport::rules(platform).name.toUtf8().constData(), seconds, static_cast<long long>(bytes),
                    changed, static_cast<long long>(result.rows.size()));
    }
    return 0;
}
