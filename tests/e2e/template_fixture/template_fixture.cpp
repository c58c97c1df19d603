// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the render service's test templates into a folder, as the program
// saves compositions: still.pelmora (a turned picture and both captions) and
// moving.pelmora (the same, the picture spinning).
//   pelmora_template_fixture FOLDER
#include "document/composition.h"
#include "document/composition_file.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

// Builds the composition both templates start from. The picture must stay first in items, because
// main() sets the spin through items.first().
Composition still()
{
    QImage marked(120, 90, QImage::Format_ARGB32);
    marked.fill(Qt::red);
    {
        // The inner block ends the painter before the image is encoded as PNG below. The right
        // half, x 60 to 119, turns blue and the left stays red, so a turn shows.
        QPainter painter(&marked);
        painter.fillRect(60, 0, 60, 90, Qt::blue);
    }
    Composition::Item picture;
    picture.id = Composition::kFirstPlacementId;
    picture.bytes = TestPictures::png(marked);
    // Decoded from the PNG bytes just stored, so the item's picture and its bytes agree.
    picture.picture = Composition::decodePicture(picture.bytes);
    picture.left = 60;
    picture.top = 50;
    picture.angle = 30;
    Composition::Item first;
    first.id = Composition::kFirstCaptionId;
    first.kind = Composition::ItemKind::Caption;
    first.text = QStringLiteral("你好");
    first.font = QFont(QStringLiteral("黑体"));
    first.font.setPixelSize(21);
    first.colour = Qt::darkGreen;
    first.left = 30;
    first.top = 320;
    first.layer = 1;
    // The copy carries over kind, font, colour, left and layer; only id, text and top change,
    // putting this caption 30 lower (350 against 320).
    Composition::Item second = first;
    second.id = Composition::kSecondCaptionId;
    second.text = QStringLiteral("再见");
    second.top = 350;
    Composition composition;
    composition.items = {picture, first, second};
    return composition;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: pelmora_template_fixture FOLDER\n", stderr);
        return 2;
    }
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    Composition moving = still();
    moving.items.first().motion = {Composition::Motion::Kind::Spin, Composition::Motion::kMediumMs};
    // The first failure skips the rest, so still.pelmora can remain when moving.pelmora fails. An
    // existing folder is accepted.
    if (!QDir().mkpath(folder) || !CompositionFile::write(folder + QStringLiteral("/still.pelmora"), still(), true)
        || !CompositionFile::write(folder + QStringLiteral("/moving.pelmora"), moving, true)) {
        std::fputs("pelmora_template_fixture: cannot write the templates\n", stderr);
        return 1;
    }
    return 0;
}
