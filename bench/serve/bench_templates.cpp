// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the templates the side-by-side figures draw (see compare.py) into a folder:
//   avatar.pelmora         400 x 400: one 240 x 240 picture turned 15 degrees, two captions
//   avatar-moving.pelmora  the same, the picture spinning (one loop is 25 frames of GIF)
//   avatar.png, layout.json  the picture and where everything is, for the Pillow server
//   ./bench/serve/bench_templates FOLDER
#include "document/composition_file.h"
#include "export/caption_window.h"
#include "sticker_fixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: bench_templates FOLDER\n", stderr);
        return 2;
    }
    // Must come before the application object, which picks its platform plugin when it is built;
    // "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    Composition still;
    Composition::Item picture;
    picture.id = Composition::kFirstPlacementId;
    picture.bytes = StickerFixture::blob(200);
    // Decoded from the very bytes stored in the item and later written to avatar.png, so all three
    // hold the same picture.
    picture.picture = Composition::decodePicture(picture.bytes);
    picture.angle = 15;
    // The drawn bounds of 240 x 240 turned 15 degrees are 294 x 294.
    picture.left = 53;
    // The side is 240 * (cos 15° + sin 15°), about 294. The left edge is (400 - 294) / 2 = 53 and
    // the middle is 8 + 147 = 155 down, which gives the centre 200, 155 in the layout below.
    picture.top = 8;
    Composition::Item first;
    first.kind = Composition::ItemKind::Caption;
    first.id = Composition::kFirstCaptionId;
    first.font = CaptionWindow::captionFont();
    first.text = QStringLiteral("别催了");
    first.colour = Qt::white;
    first.outline = Composition::Outline{Qt::black, CaptionWindow::kOutlineWidth};
    first.left = 150;
    first.top = 310;
    first.layer = 1;
    // Starts as a copy, so kind, font and layer stay the same as the first caption's; what differs
    // is set below, and the copied outline is removed.
    Composition::Item second = first;
    second.id = Composition::kSecondCaptionId;
    second.text = QStringLiteral("在画了在画了");
    second.colour = Qt::red;
    second.outline.reset();
    second.left = 120;
    second.top = 350;
    still.items = {picture, first, second};
    // Copied once the still one is complete, so the two templates differ only in the motion of the
    // first item, the picture.
    Composition moving = still;
    moving.items.first().motion = {Composition::Motion::Kind::Spin, Composition::Motion::kMediumMs};

    QFile png(folder + QStringLiteral("/avatar.png"));
    // The angle, centre, caption tops and colours repeat by hand what the items above hold, so a
    // change there must be made here too or the two servers draw different pictures. 25 frames of
    // 40 ms make a loop of 1000 ms.
    const QJsonObject layout{
        {QStringLiteral("size"), 400},
        {QStringLiteral("picture"), QJsonObject{{QStringLiteral("file"), QStringLiteral("avatar.png")},
                                                {QStringLiteral("centre"), QJsonArray{200, 155}},
                                                {QStringLiteral("angle"), 15}}},
        {QStringLiteral("font"), QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc")},
        {QStringLiteral("font_px"), 21},
        {QStringLiteral("captions"),
         QJsonArray{QJsonObject{{QStringLiteral("top"), 310},
                                {QStringLiteral("colour"), QStringLiteral("#ffffff")},
                                {QStringLiteral("outline"), QStringLiteral("#000000")},
                                {QStringLiteral("outline_px"), 3}},
                    QJsonObject{{QStringLiteral("top"), 350}, {QStringLiteral("colour"), QStringLiteral("#ff0000")}}}},
        {QStringLiteral("frames"), 25},
        {QStringLiteral("frame_ms"), 40}};
    QFile json(folder + QStringLiteral("/layout.json"));
    // The checks run in order and stop at the first failure, so later files may be missing when 1
    // is returned. The picture counts as written only when every byte was accepted.
    if (!CompositionFile::write(folder + QStringLiteral("/avatar.pelmora"), still, true)
        || !CompositionFile::write(folder + QStringLiteral("/avatar-moving.pelmora"), moving, true)
        || !png.open(QIODevice::WriteOnly) || png.write(picture.bytes) != picture.bytes.size()
        || !json.open(QIODevice::WriteOnly) || json.write(QJsonDocument(layout).toJson()) <= 0) {
        std::fputs("bench_templates: cannot write the templates\n", stderr);
        return 1;
    }
    return 0;
}
