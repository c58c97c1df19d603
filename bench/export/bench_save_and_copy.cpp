// One save-and-copy of a sticker-like 400 x 400 canvas, at its own size and
// stretched to 4000 x 4000: the whole operation, then its stages one by one
// (snapshot, JPEG encode, file write, clipboard), what the first paste costs
// later, and the route through BMP bytes for comparison. Targets: under 30 ms at
// 400 x 400 and under 400 ms at 4000 x 4000 for the whole operation.

#include "export/caption_window.h"
#include "export/clipboard_copy.h"
#include "export/picture_encoder.h"
#include "export/save_and_copy.h"
#include "kit/font_substitutions.h"
#include "runtime/window_snapshot.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Shaded shapes, outlines and two captions: content with the edges and
// gradients a real sticker has, so the encoder does representative work.
class StickerCanvas : public QWidget
{
public:
    StickerCanvas() { setFixedSize(400, 400); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        for (int i = 0; i < 6; ++i) {
            QRadialGradient shade(QPointF(80 + i * 50, 120 + (i % 3) * 60), 90);
            const QColor colour = QColor::fromHsv((i * 53) % 360, 150, 235);
            shade.setColorAt(0, colour.lighter(130));
            shade.setColorAt(1, colour.darker(125));
            painter.setBrush(shade);
            painter.setPen(QPen(QColor(40, 30, 30), 5));
            painter.drawEllipse(QRectF(30 + i * 50, 70 + (i % 3) * 60, 140, 120));
        }
        QFont font(QStringLiteral("黑体"));
        font.setPixelSize(21);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 20, 400, 30), Qt::AlignCenter, QStringLiteral("我太难了"));
        painter.setPen(QColor(220, 30, 30));
        painter.drawText(QRect(0, 350, 400, 30), Qt::AlignCenter, QStringLiteral("输入文字"));
    }
};

struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures measure(int rounds, const std::function<void()> &step)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        step();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void report(const char *what, const Figures &figures)
{
    std::printf("  %-28s median %8.2f ms   worst %8.2f ms\n", what, figures.median, figures.worst);
}

void run(const QString &width, const QString &height, int rounds, double targetMs)
{
    QTemporaryDir run;
    StickerCanvas canvas;
    canvas.show();
    CaptionWindow captions;
    captions.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(width);
    captions.findChild<QLineEdit *>(QStringLiteral("编辑框2"))->setText(height);
    SaveAndCopy save(run.path(), &captions, &canvas);
    QCoreApplication::processEvents();

    const int w = width.isEmpty() ? 400 : SaveAndCopy::leadingInteger(width);
    const int h = height.isEmpty() ? 400 : SaveAndCopy::leadingInteger(height);
    std::printf("Output %d x %d, %d rounds\n", w, h, rounds);

    const Figures whole = measure(rounds, [&] { save.saveAndCopy(); });
    const int saved = static_cast<int>(QDir(save.pictureFolder()).entryList({QStringLiteral("*.jpg")}).size());

    // The stages of saveAndCopy, one by one.
    QImage snapshot;
    const Figures snap = measure(rounds, [&] {
        snapshot =
            width.isEmpty() ? WindowSnapshot::snapshotPicture(&canvas) : WindowSnapshot::snapshotPicture(&canvas, w, h);
    });
    QByteArray jpeg;
    const Figures encode =
        measure(rounds, [&] { PictureEncoder::encodePicture(snapshot, PictureEncoder::Jpeg, QString(), jpeg, false); });
    const QString path = run.filePath(QStringLiteral("write.jpg"));
    const Figures write = measure(rounds, [&] {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(jpeg);
            file.commit();
        }
    });
    const Figures clipboard = measure(rounds, [&] { ClipboardCopy::copyPictureToClipboard(jpeg); });
    // What a paste costs later: the clipboard decodes the JPEG on first request.
    const Figures paste = measure(rounds, [&] {
        ClipboardCopy::copyPictureToClipboard(jpeg);
        (void)QGuiApplication::clipboard()->image();
    });
    // The route through BMP bytes, for comparison.
    QByteArray bmp;
    const Figures bmpSnap = measure(rounds, [&] {
        bmp = width.isEmpty() ? WindowSnapshot::windowSnapshot(&canvas) : WindowSnapshot::windowSnapshot(&canvas, w, h);
    });
    QByteArray viaBmp;
    const Figures bmpEncode =
        measure(rounds, [&] { PictureEncoder::convertPicture(bmp, PictureEncoder::Jpeg, QString(), viaBmp, false); });

    report("saveAndCopy (whole)", whole);
    report("  snapshot (render+scale)", snap);
    report("  JPEG encode", encode);
    report("  file write", write);
    report("  clipboard", clipboard);
    report("later: first paste (decode)", paste);
    report("BMP snapshot bytes", bmpSnap);
    report("JPEG from BMP bytes", bmpEncode);
    std::printf("  BMP %lld bytes, JPEG %lld bytes (same as via BMP: %s), %d files saved\n",
                static_cast<long long>(bmp.size()), static_cast<long long>(jpeg.size()), jpeg == viaBmp ? "yes" : "NO",
                saved);
    std::printf("  target: whole under %.0f ms -> %s\n\n", targetMs, whole.median < targetMs ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FontSubstitutions::install();
    run(QString(), QString(), 40, 30);
    run(QStringLiteral("4000"), QStringLiteral("4000"), 7, 400);
    return 0;
}
