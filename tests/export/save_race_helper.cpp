// Saves a small canvas N times into one run folder, as one instance of the
// program would, and prints "path md5" for every save it reported as done
// ("failed" for one it did not). Two of these started at once race for names.
//   save_race_helper <run folder> <count up to 256> <tag 0-255>

#include "export/caption_window.h"
#include "export/save_and_copy.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

// The round's and the tag's bits as black and white 8 x 8 blocks (one JPEG
// block each), so every picture's bytes are its own.
class PatternCanvas : public QWidget
{
public:
    PatternCanvas() { setFixedSize(64, 16); }
    int round = 0;
    int tag = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int bit = 0; bit < 8; ++bit) {
            painter.fillRect(bit * 8, 0, 8, 8, (round >> bit) & 1 ? Qt::white : Qt::black);
            painter.fillRect(bit * 8, 8, 8, 8, (tag >> bit) & 1 ? Qt::white : Qt::black);
        }
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString runFolder = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    const int tag = QByteArray(argv[3]).toInt();

    PatternCanvas canvas;
    canvas.tag = tag;
    CaptionWindow captions;
    SaveAndCopy save(runFolder, &captions, &canvas);
    for (int round = 0; round < count; ++round) {
        canvas.round = round;
        const QString path = save.saveAndCopy();
        if (path.isEmpty()) {
            std::printf("failed\n");
            continue;
        }
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        std::printf("%s %s\n", QFile::encodeName(path).constData(),
                    QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().constData());
    }
    std::fflush(stdout);
    return 0;
}
