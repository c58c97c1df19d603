// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a small canvas N times into one run folder, as one instance of the
// program would, and prints "path md5" for every save it reported as done
// ("failed" for one it did not). Two of these started at once race for names.
//   save_race_helper <run folder> <count up to 256> <tag 0-255>

#include "document/composition_model.h"
#include "export/save_and_copy.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPainter>

#include <cstdio>

namespace {

// The round's and the tag's bits as black and white 8 x 8 blocks (one JPEG
// block each), so every picture's bytes are its own: a 64 x 16 composition.
Composition pattern(int round, int tag)
{
    QImage picture(64, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    for (int bit = 0; bit < 8; ++bit) {
        painter.fillRect(bit * 8, 0, 8, 8, (round >> bit) & 1 ? Qt::white : Qt::black);
        painter.fillRect(bit * 8, 8, 8, 8, (tag >> bit) & 1 ? Qt::white : Qt::black);
    }
    painter.end();
    Composition composition;
    composition.canvasSize = QSize(64, 16);
    composition.area = QRect(0, 0, 64, 16);
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    item.picture = picture;
    composition.items << item;
    return composition;
}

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

    CompositionModel model;
    SaveAndCopy save(runFolder, &model);
    for (int round = 0; round < count; ++round) {
        model.setComposition(pattern(round, tag));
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
