// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition.h"
#include "document/composition_file.h"
#include "document/renderer.h"
#include "document/text_layout.h"
#include "export/encoder.h"
#include "runtime/zip_archive.h"
#include "support/test_pictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Refusal = CompositionFile::Refusal;

// A left-red, right-blue picture with a transparent corner: shows turns, flips and alpha.
QImage marked(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // The clear corner takes a quarter of each side. At 120 x 80 the blue starts at column 60 and
    // the corner measures 30 x 20. The blue's width is computed as the remainder, so an odd width
    // leaves no red column at the right.
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    // Source mode replaces pixels, alpha included. With the default blending, painting transparent
    // over red would change nothing and the corner would stay opaque.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, width / 4, height / 4, Qt::transparent);
    return image;
}

// Builds a picture item whose encoded bytes and decoded picture belong together, as the file
// writer stores the former and the renderer draws the latter. Without a size the picture is taken
// at its own. The source has folders in it on purpose, so that tests can see them dropped on
// writing.
Composition::Item picture(int id, const QByteArray &bytes, const QSize &size = QSize())
{
    Composition::Item item;
    item.id = id;
    item.bytes = bytes;
    item.picture = Composition::decodePicture(bytes, size);
    item.source = QStringLiteral("/素材/face/%1.png").arg(id);
    return item;
}

// Two turned, zoomed, flipped pictures sharing one file, a third of another
// format shrunk as own pictures are, the card and both captions.
Composition sample()
{
    Composition composition;
    composition.outputSize = {-50, 300};
    // One byte array serves two items, so the archive should hold it once although the items
    // differ in place, angle and zoom.
    const QByteArray shared = TestPictures::png(marked(120, 80));
    Composition::Item first = picture(11, shared);
    first.left = 30;
    first.top = 40;
    first.angle = 33;
    first.zoomH = 1500;
    first.zoomV = 800;
    first.flipH = true;
    Composition::Item second = picture(12, shared);
    second.left = 200;
    second.top = 180;
    second.angle = 270;
    second.flipV = true;
    second.layer = 1;
    QByteArray jpeg;
    // The buffer writes straight into the byte array and must be open before the image is saved to
    // it. The image is converted to a format without alpha first, as JPEG cannot hold the clear
    // corner.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    marked(400, 300).convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90);
    // The 400 x 300 photo is drawn at 260 x 195, the same 4:3 proportion. Its encoded bytes stay
    // those of the full size, which matters later for its mask.
    Composition::Item own = picture(14, jpeg, QSize(260, 195));
    own.source.clear();
    own.left = 60;
    own.top = 90;
    own.layer = 1;
    Composition::Item card = picture(13, TestPictures::filledPng(90, 40, Qt::yellow));
    card.kind = Composition::ItemKind::NoticeCard;
    card.layer = 2;
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QStringLiteral("今天也要加油");
    caption.font = QFont(QStringLiteral("黑体"));
    caption.font.setPixelSize(21);
    caption.font.setBold(true);
    caption.colour = QColor(0x12, 0x34, 0x56);
    caption.outline = Composition::Outline{Qt::white, 2.5};
    caption.left = 40;
    caption.top = 330;
    caption.layer = 3;
    // Starts as a copy of the first caption, so the two differ only in id, words and outline. It
    // covers the case of a caption with no text and no outline.
    Composition::Item second_caption = caption;
    second_caption.id = Composition::kSecondCaptionId;
    second_caption.text.clear();
    second_caption.outline.reset();
    // Tests address these items by index: 0 and 1 are the pictures of the shared file (ids 11 and
    // 12), 2 the photo (14), 3 the card (13), 4 and 5 the captions (9 and 10). Layers run 0, 1, 1,
    // 2, 3, 3 and must not fall along the list, or the file is refused. Reordering the list breaks
    // many tests below.
    composition.items = {first, second, own, card, caption, second_caption};
    return composition;
}

// The sample with something moving: motions on a picture, the card and a
// caption, and an animated GIF of three frames.
Composition movingSample()
{
    // The motions are set by the sample's own indexes before the GIF is inserted at 3. After that
    // insertion the card is item 4 and the captions are 5 and 6, so the order of these steps
    // matters.
    Composition composition = sample();
    composition.items[0].motion = {Composition::Motion::Kind::Spin, Composition::Motion::kSlowMs};
    composition.items[3].motion = {Composition::Motion::Kind::Blink, Composition::Motion::kFastMs};
    composition.items[4].motion = {Composition::Motion::Kind::Sway, Composition::Motion::kMediumMs};
    QList<AnimationFrame> frames;
    // Three frames of 120 ms each make one pass of 360 ms. The colours differ entirely, so a
    // picture drawn at the wrong time shows the wrong colour.
    for (const QColor &colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
        frames.append({TestPictures::filled(30, 20, colour), 120});
    Composition::Item gif = picture(15, Encoder::encode(Encoder::Format::Gif, frames));
    gif.left = 300;
    gif.top = 20;
    gif.layer = 1;
    gif.motion = {Composition::Motion::Kind::Bounce, 1500};
    composition.items.insert(3, gif);
    return composition;
}

// An absent entry and an archive that cannot be read both give empty bytes. Parsed as JSON, those
// become an empty object, so callers fail on the values they compare instead of crashing here.
QByteArray entry(const QByteArray &archive, const QString &name)
{
    const ZipArchive::ReadResult read = ZipArchive::read(archive);
    for (const ZipArchive::Entry &e : read.entries) {
        if (e.name == name)
            return e.bytes;
    }
    return {};
}

// The file of `composition` with its composition.json changed by `edit`.
QByteArray edited(const Composition &composition, const std::function<void(QJsonObject &)> &edit)
{
    // Writes a valid file, changes the parsed JSON and packs the entries afresh. The archive
    // around the edit is therefore well formed, and a refusal comes from the changed document and
    // not from a broken container.
    const QByteArray file = CompositionFile::toBytes(composition);
    QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
    edit(root);
    QList<ZipArchive::Entry> entries = ZipArchive::read(file).entries;
    for (ZipArchive::Entry &e : entries) {
        if (e.name == CompositionFile::kDocumentEntry)
            e.bytes = QJsonDocument(root).toJson();
    }
    return ZipArchive::write(entries);
}

// The archive-level counterpart of edited(): the callback may add, drop or alter entries before
// they are packed again. Rows below count on the order the writer uses, with the document at index
// 0 and a picture at index 1.
QByteArray withEntries(const Composition &composition, const std::function<void(QList<ZipArchive::Entry> &)> &edit)
{
    QList<ZipArchive::Entry> entries = ZipArchive::read(CompositionFile::toBytes(composition)).entries;
    edit(entries);
    return ZipArchive::write(entries);
}

// QJson getters return copies, so each level has to be put back: the item into the array, then the
// array into the root. Inserting an undefined value removes the key, which rows use to drop a
// field. The index must exist.
void setItemField(QJsonObject &root, int index, const QString &key, const QJsonValue &value)
{
    QJsonArray items = root.value(QStringLiteral("items")).toArray();
    QJsonObject item = items.at(index).toObject();
    item.insert(key, value);
    items.replace(index, item);
    root.insert(QStringLiteral("items"), items);
}

// The offset of the local header of the entry `name` and of its record in the
// central directory; -1 each when there is none.
QPair<qsizetype, qsizetype> headersOf(const QByteArray &archive, const QByteArray &name)
{
    // Looks for the ZIP signatures byte by byte and takes one only if the entry's name stands
    // where such a header keeps it, 30 bytes in for a local header and 46 for a directory record.
    // That check passes over signature bytes that happen to occur inside packed data.
    QPair<qsizetype, qsizetype> found(-1, -1);
    for (qsizetype at = archive.indexOf("PK\x03\x04"); at >= 0; at = archive.indexOf("PK\x03\x04", at + 1))
        if (archive.mid(at + 30, name.size()) == name)
            found.first = at;
    for (qsizetype at = archive.indexOf("PK\x01\x02"); at >= 0; at = archive.indexOf("PK\x01\x02", at + 1))
        if (archive.mid(at + 46, name.size()) == name)
            found.second = at;
    return found;
}

// ZIP stores numbers lowest byte first whatever the machine does, so the bytes are shifted out one
// at a time: 0x01020304 becomes 04 03 02 01. It overwrites in place, so all four bytes must
// already exist and no offset moves.
void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// The mean difference of two pictures of one size, per channel (0-255).
double meanDifference(const QImage &a, const QImage &b)
{
    // Both pictures are brought to one 32-bit format, which drops alpha and lets each scan line be
    // read as an array of QRgb.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Pictures of different sizes, or null ones, get the largest possible difference, so a
    // comparison against a small threshold fails instead of passing by accident.
    if (x.size() != y.size() || x.isNull())
        return 255;
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            sum += std::abs(qRed(p[column]) - qRed(q[column])) + std::abs(qGreen(p[column]) - qGreen(q[column]))
                + std::abs(qBlue(p[column]) - qBlue(q[column]));
    }
    // Divides by three channels per pixel. If one channel is off by 3 everywhere and the other two
    // match, the result is 1.0.
    return double(sum) / (3.0 * x.width() * x.height());
}

// A file that cannot be opened gives the same empty bytes as an empty one. A test that must tell
// the two apart checks that the file exists first.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The directory comes from a build macro that has to be a string literal, because it is joined to
// the text beside it at compile time.
QString hostileFixture(const QString &name)
{
    return QStringLiteral(PELMORA_FIXTURES_DIR "/hostile/") + name;
}

// A composition.json found by fuzzing, packed as the fuzzer packed it: the
// text up to a line "@@PIC@@" is composition.json, the bytes after it the one
// picture it names. Without them a picture named pictures/red.png is a small
// red one, larger than any size the inputs draw it at.
QByteArray packedFuzzInput(const QByteArray &input)
{
    // The marker includes the line ends around it, so neither ends up in the JSON or in the
    // picture. An input without it is taken as JSON from start to end.
    const QByteArray marker("\n@@PIC@@\n");
    const qsizetype at = input.indexOf(marker);
    const QByteArray json = at < 0 ? input : input.left(at);
    QByteArray picture = at < 0 ? QByteArray() : input.mid(at + marker.size());
    QString pictureName = QStringLiteral("pictures/red.png");
    // Takes the first picture name in the text by pattern instead of parsing it, so that it works
    // on JSON that may not parse. The pattern wants exactly one space after the colon; without a
    // match the default name stays.
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("\"picture\": \"([^\"]*)\"")).match(QString::fromUtf8(json));
    if (named.hasMatch())
        pictureName = named.captured(1);
    // Only the name pictures/red.png gets a substitute. With a different name and no bytes the
    // archive goes without a picture entry, so the reader meets the same input as it did when
    // fuzzed.
    if (picture.isEmpty() && pictureName == QStringLiteral("pictures/red.png"))
        picture = TestPictures::filledPng(64, 32, Qt::red);
    QList<ZipArchive::Entry> entries{{CompositionFile::kDocumentEntry, json, true}};
    if (!picture.isEmpty())
        entries.append({pictureName, picture, false});
    return ZipArchive::write(entries);
}

// A PNG of one bit a pixel: a picture of many pixels in a few bytes.
QByteArray monoPng(int width, int height)
{
    // At one bit a pixel, 8192 x 8192 is 8 MiB of identical bits, which pack down to very little.
    // The same picture drawn at four bytes a pixel takes 256 MiB, and that gap is what the budget
    // test needs.
    QImage image(width, height, QImage::Format_Mono);
    image.fill(1);
    return TestPictures::png(image);
}

// A grey mask: the left half kept, a ramp across the right half dropping to nothing.
QImage rampMask(int width, int height)
{
    // For a width of 120, columns 0 to 60 hold 255, column 90 holds 255 - 127 = 128 and the last
    // one 5. The many grey levels show whether a mask is kept exactly and not reduced to black and
    // white.
    QImage mask(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        // Rows are reached through scanLine() because an image may pad each row, so they cannot be
        // treated as one unbroken block.
        uchar *line = mask.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = x < width / 2 ? 255 : uchar(255 - 255 * (x - width / 2) / std::max(1, width - width / 2));
    }
    return mask;
}

// The sample with two cut-outs: one on a picture of the shared file (at its
// own size), one on the shrunk photo (the mask at the photo's full size).
Composition maskedSample()
{
    // Item 1 draws the same file as item 0 but gets no mask, so tests can see that a mask belongs
    // to an item and not to the shared picture. The photo's mask is 400 x 300 although the photo
    // is drawn at 260 x 195.
    Composition composition = sample();
    composition.items[0].mask = rampMask(120, 80);
    composition.items[2].mask = rampMask(400, 300);
    return composition;
}

// Reads the name from the written JSON, since masks are named by a hash that tests do not know
// beforehand. An item without a mask gives an empty string.
QString maskEntryOf(const QByteArray &file, int index)
{
    const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
    return root.value(QStringLiteral("items")).toArray().at(index).toObject().value(QStringLiteral("mask")).toString();
}

// The sample with two crops (and no mask): a circle on the shared file's
// picture, a rectangle on the shrunk photo.
// The sample as a template: its first picture a round avatar slot, its first
// caption a text slot with default words, its second an empty one.
Composition slottedSample()
{
    Composition composition = sample();
    // A slot has both words and a crop in memory, but just one of them concerns each kind: a
    // picture's slot is written with its crop, a text's with its words. The other member is left
    // at its neutral value here so that the comparison after reading holds.
    composition.items[0].slot = TemplateSlot{QStringLiteral("头像"), QString(), TemplateSlot::Crop::Circle};
    composition.items[4].slot = TemplateSlot{QStringLiteral("上"), QStringLiteral("别催了"), TemplateSlot::Crop::None};
    composition.items[5].slot = TemplateSlot{QStringLiteral("下"), QString(), TemplateSlot::Crop::None};
    composition.templateInfo = Composition::TemplateInfo{QStringLiteral("摸摸"), {QStringLiteral("摸摸"), QStringLiteral("摸头")}};
    return composition;
}

Composition croppedSample()
{
    Composition composition = sample();
    // A centred circle on 120 x 80 spans the height, 80 px, and leaves 20 px at each side. Its
    // left edge as a share of the width is 20 / 120 = 1/6, the value a test below expects in the
    // file.
    composition.items[0].crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(120, 80));
    PictureCrop rectangle;
    // The rectangle is in shares of the picture, not in pixels. On the 400 x 300 photo it starts
    // at (40, 60) and measures 200 x 180.
    rectangle.rect = QRectF(0.1, 0.2, 0.5, 0.6);
    composition.items[2].crop = rectangle;
    return composition;
}

// Gives an empty object when the item has no crop, so a missing crop shows up as a missing shape
// in the comparison.
QJsonObject cropOf(const QByteArray &file, int index)
{
    const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
    return root.value(QStringLiteral("items")).toArray().at(index).toObject().value(QStringLiteral("crop")).toObject();
}

// The masked sample's file with the first mask's entry replaced by `bytes`.
QByteArray withFirstMask(const QByteArray &bytes)
{
    // The replaced bytes stay under the name of the original mask, so the document still points at
    // them and what is examined is the content. Looking the name up in one writing and replacing
    // it in another works because the same composition gives the same file.
    const Composition composition = maskedSample();
    const QString name = maskEntryOf(CompositionFile::toBytes(composition), 0);
    return withEntries(composition, [&name, &bytes](QList<ZipArchive::Entry> &entries) {
        for (ZipArchive::Entry &e : entries)
            if (e.name == name)
                e.bytes = bytes;
    });
}

}  // namespace
// The sample with two text items: one in a box, vertical, with a backdrop;
// one turned, bold and italic, right-aligned, with an outline and a motion.
Composition textSample()
{
    // The two text items go in at 4 and 5, after the card and before the captions, which move to 6
    // and 7. They share the captions' layer 3, so the layers still do not fall along the list.
    // Rows below rely on these indexes.
    Composition composition = sample();
    Composition::Item boxed;
    boxed.id = 15;
    boxed.kind = Composition::ItemKind::Text;
    boxed.text = QStringLiteral("竖排的字，放进框里。\nQt 6");
    boxed.font = TextLayout::textFont(QStringLiteral("Noto Sans CJK SC"), 30, false, false);
    boxed.colour = QColor(0x20, 0x40, 0x60);
    boxed.left = 250;
    boxed.top = 30;
    boxed.layer = 3;
    // This item uses the vertical writing, the box and the backdrop, while the next one leaves all
    // three at their defaults and has an outline, an angle, a zoom and a motion instead. Between
    // them the round trip sees these fields both set and unset.
    boxed.textStyle.writing = Composition::TextStyle::Writing::Vertical;
    boxed.textStyle.align = Composition::TextStyle::Align::Left;
    boxed.textStyle.box = QSize(120, 200);
    boxed.textStyle.lineSpacing = 120;
    boxed.textStyle.backdrop = Composition::TextStyle::Backdrop{QColor(0xff, 0xee, 0x88, 0xc0), 6, 12};
    Composition::Item turned;
    turned.id = 16;
    turned.kind = Composition::ItemKind::Text;
    turned.text = QStringLiteral("表情😂\n第二行");
    turned.font = TextLayout::textFont(QStringLiteral("DejaVu Sans"), 26, true, true);
    turned.colour = Qt::red;
    turned.outline = Composition::Outline{Qt::white, 3};
    turned.left = 40;
    turned.top = 200;
    turned.angle = 20;
    turned.zoomH = 1200;
    turned.zoomV = 1200;
    turned.layer = 3;
    turned.textStyle.align = Composition::TextStyle::Align::Right;
    turned.motion = {Composition::Motion::Kind::Shake, Composition::Motion::kFastMs};
    turned.shapeOutline = Composition::ItemOutline{4, Qt::black};
    composition.items.insert(4, boxed);
    composition.items.insert(5, turned);
    return composition;
}

// Tests writing and reading of composition files. Positive tests build a composition, write it,
// read it back and compare items, pictures and the file's version number. Negative ones change a
// valid file in one respect through the helpers above and check the refusal, its message and that
// no items are handed out. Most tests compare by item index, so the fixtures' order is part of
// their contract.
class TestCompositionFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCompositionComesBackAsItWas()
    {
        const Composition original = sample();
        const QByteArray file = CompositionFile::toBytes(original);
        QVERIFY(!file.isEmpty());

        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("1.pelmora"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        const Composition &back = loaded.composition;
        QCOMPARE(back.canvasSize, original.canvasSize);
        QCOMPARE(back.area, original.area);
        QCOMPARE(back.ground, original.ground);
        QCOMPARE(back.outputSize, original.outputSize);
        QCOMPARE(back.items.size(), original.items.size());
        // Items are compared position by position, so a reader that returned them in another order
        // fails even if all are present. The size check before it keeps at() within range.
        for (qsizetype i = 0; i < original.items.size(); ++i) {
            const Composition::Item &a = original.items.at(i);
            const Composition::Item &b = back.items.at(i);
            QCOMPARE(b.id, a.id);
            QCOMPARE(b.kind, a.kind);
            // The rectangle merely bundles four numbers so that one comparison covers place and
            // both zooms. It is not a shape on the canvas.
            QCOMPARE(QRect(b.left, b.top, b.zoomH, b.zoomV), QRect(a.left, a.top, a.zoomH, a.zoomV));
            QCOMPARE(b.layer, a.layer);
            QCOMPARE(b.angle, a.angle);
            QCOMPARE(b.flipH, a.flipH);
            QCOMPARE(b.flipV, a.flipV);
            QCOMPARE(b.bytes, a.bytes);
            // The file keeps the name of the picture's file, never its folders.
            QCOMPARE(b.source, QFileInfo(a.source).fileName());
            // Compares the pictures as drawn items see them, at their drawn size, and not just the
            // encoded bytes. For the shrunk photo that means the size has to survive as well.
            QCOMPARE(b.picture, a.picture);
            QCOMPARE(b.text, a.text);
            QCOMPARE(b.font, a.font);
            QCOMPARE(b.colour, a.colour);
            QCOMPARE(b.outline, a.outline);
            QCOMPARE(b.motion, a.motion);
        }
        // What matters in the end: the same pictures, on a ground and transparent.
        QCOMPARE(Renderer::render(back, QSize(400, 400), back.ground),
                 Renderer::render(original, QSize(400, 400), original.ground));
        QCOMPARE(Renderer::render(back, QSize(400, 400), Qt::transparent),
                 Renderer::render(original, QSize(400, 400), Qt::transparent));
    }

    // Text items come back with every field of their look, in a file of the
    // version that knows them; without them the file keeps its version.
    void textItemsComeBackAsTheyWere()
    {
        // The item at index 4 is the boxed one. Its raw JSON is checked as well as the loaded
        // result, because a writer and reader that agreed on wrong names would still pass a round
        // trip.
        const Composition original = textSample();
        const QByteArray file = CompositionFile::toBytes(original);
        QVERIFY(!file.isEmpty());
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kTextVersion);
        const QJsonObject boxed = root.value(QStringLiteral("items")).toArray().at(4).toObject();
        QCOMPARE(boxed.value(QStringLiteral("kind")).toString(), QStringLiteral("text"));
        QCOMPARE(boxed.value(QStringLiteral("writing")).toString(), QStringLiteral("vertical"));
        QCOMPARE(boxed.value(QStringLiteral("box")).toObject(),
                 (QJsonObject{{QStringLiteral("width"), 120}, {QStringLiteral("height"), 200}}));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("文字.pelmora"));
        // The last argument forbids replacing an existing file. The directory is new, so the write
        // succeeds, and the test covers the path through the disk as well as the one through
        // memory.
        QVERIFY(CompositionFile::write(path, original, false));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        QCOMPARE(loaded.composition.items.size(), original.items.size());
        for (const int index : {4, 5}) {
            const Composition::Item &a = original.items.at(index);
            const Composition::Item &b = loaded.composition.items.at(index);
            QCOMPARE(b.kind, Composition::ItemKind::Text);
            QCOMPARE(b.id, a.id);
            QCOMPARE(b.text, a.text);
            QCOMPARE(b.font, a.font);
            QCOMPARE(b.colour, a.colour);
            QCOMPARE(b.outline, a.outline);
            QCOMPARE(b.textStyle, a.textStyle);
            QCOMPARE(QRect(b.left, b.top, b.zoomH, b.zoomV), QRect(a.left, a.top, a.zoomH, a.zoomV));
            QCOMPARE(b.angle, a.angle);
            QCOMPARE(b.motion, a.motion);
            QCOMPARE(b.shapeOutline, a.shapeOutline);
            QVERIFY(b.can().text);
        }
        const QImage drawn = Renderer::render(original, original.canvasSize, Qt::transparent);
        QCOMPARE(Renderer::render(loaded.composition, original.canvasSize, Qt::transparent), drawn);
        // Shows that the comparison above means something: without the text items the picture
        // differs, so equal pictures cannot come from a renderer that skips text.
        QVERIFY(Renderer::render(sample(), original.canvasSize, Qt::transparent) != drawn);

        // The same without its text items is written as before.
        QCOMPARE(QJsonDocument::fromJson(entry(CompositionFile::toBytes(sample()), CompositionFile::kDocumentEntry))
                     .object()
                     .value(QStringLiteral("version"))
                     .toInt(),
                 CompositionFile::kStillVersion);
    }

    // Each row spoils one field of the boxed text item and names the refusal it must lead to. Most
    // give BadText. A font size out of range, words that are too long and errors in the document's
    // structure have refusals of their own.
    void badTextItemsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Refusal>("refusal");
        const Composition composition = textSample();
        // Edits the item at index 4. The key and value are copied into the inner callback, which
        // edited() runs before it returns.
        const auto withField = [&composition](const QString &key, const QJsonValue &value) {
            return edited(composition, [key, value](QJsonObject &root) { setItemField(root, 4, key, value); });
        };
        // The parameters are JSON values and not numbers, so that rows can put text or fractions
        // where the reader expects an integer.
        const auto box = [](const QJsonValue &width, const QJsonValue &height) {
            return QJsonObject{{QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
        };
        const auto backdrop = [](const QJsonValue &colour, const QJsonValue &padding, const QJsonValue &radius) {
            return QJsonObject{{QStringLiteral("colour"), colour},
                               {QStringLiteral("padding"), padding},
                               {QStringLiteral("radius"), radius}};
        };
        const QString yellow = QStringLiteral("#ffee88");
        // A control row: it writes the value the item already has. If unpacking and packing again
        // did harm by themselves, this row would fail, and the refusals below would prove nothing.
        QTest::newRow("as written") << withField(QStringLiteral("lineSpacing"), 120) << Refusal::None;
        QTest::newRow("unknown alignment")
            << withField(QStringLiteral("align"), QStringLiteral("justify")) << Refusal::BadText;
        QTest::newRow("alignment in capitals")
            << withField(QStringLiteral("align"), QStringLiteral("Left")) << Refusal::BadText;
        // The undefined value takes the key out of the item, so this row tests an absent field and
        // not one with a null in it.
        QTest::newRow("alignment missing")
            << withField(QStringLiteral("align"), QJsonValue::Undefined) << Refusal::BadText;
        QTest::newRow("unknown writing") << withField(QStringLiteral("writing"), QStringLiteral("diagonal"))
                                         << Refusal::BadText;
        QTest::newRow("writing a number") << withField(QStringLiteral("writing"), 1) << Refusal::BadText;
        // 49 and 301 lie one step outside the spacings that are read, so a limit moved by one on
        // either side shows here.
        QTest::newRow("line spacing too tight") << withField(QStringLiteral("lineSpacing"), 49) << Refusal::BadText;
        QTest::newRow("line spacing too wide") << withField(QStringLiteral("lineSpacing"), 301) << Refusal::BadText;
        QTest::newRow("line spacing a fraction") << withField(QStringLiteral("lineSpacing"), 100.5) << Refusal::BadText;
        QTest::newRow("box of no width") << withField(QStringLiteral("box"), box(0, 100)) << Refusal::BadText;
        QTest::newRow("box too tall") << withField(QStringLiteral("box"),
                                                   box(100, Composition::TextStyle::kMaxBoxSide + 1))
                                      << Refusal::BadText;
        QTest::newRow("box side as text")
            << withField(QStringLiteral("box"), box(QStringLiteral("100"), 100)) << Refusal::BadText;
        // Copies a good box and adds one field to it. The reader has to refuse names it does not
        // know instead of ignoring them.
        QJsonObject boxExtra = box(100, 100);
        boxExtra.insert(QStringLiteral("depth"), 3);
        QTest::newRow("box with a field unknown") << withField(QStringLiteral("box"), boxExtra) << Refusal::BadText;
        QTest::newRow("box a number") << withField(QStringLiteral("box"), 100) << Refusal::BadText;
        QTest::newRow("backdrop of no colour")
            << withField(QStringLiteral("backdrop"), backdrop(QStringLiteral("#zz"), 6, 12)) << Refusal::BadText;
        QTest::newRow("backdrop padding negative")
            << withField(QStringLiteral("backdrop"), backdrop(yellow, -1, 12)) << Refusal::BadText;
        QTest::newRow("backdrop radius too large") << withField(
            QStringLiteral("backdrop"), backdrop(yellow, 6, Composition::TextStyle::Backdrop::kMaxRadius + 1))
                                                   << Refusal::BadText;
        QTest::newRow("backdrop a colour alone") << withField(QStringLiteral("backdrop"), yellow) << Refusal::BadText;
        QTest::newRow("colour not a colour")
            << withField(QStringLiteral("colour"), QStringLiteral("blue-ish")) << Refusal::BadText;
        QTest::newRow("family empty") << withField(QStringLiteral("family"), QString()) << Refusal::BadText;
        QTest::newRow("family too long") << withField(QStringLiteral("family"), QString(201, QLatin1Char('a')))
                                         << Refusal::BadText;
        QTest::newRow("family with a control")
            << withField(QStringLiteral("family"), QStringLiteral("Sans\n")) << Refusal::BadText;
        QTest::newRow("bold as text") << withField(QStringLiteral("bold"), QStringLiteral("yes")) << Refusal::BadText;
        // A whole number outside the range is a font size that cannot be drawn, while a fraction
        // is not a valid value at all. The two therefore get different refusals.
        QTest::newRow("size zero") << withField(QStringLiteral("pixelSize"), 0) << Refusal::FontOutOfRange;
        QTest::newRow("size too large") << withField(QStringLiteral("pixelSize"), CompositionFile::kMaxFontPixels + 1)
                                        << Refusal::FontOutOfRange;
        QTest::newRow("size a fraction") << withField(QStringLiteral("pixelSize"), 20.5) << Refusal::BadText;
        // The item's letters are 30 px high, so an outline of 31 is one past the limit that
        // depends on the font.
        QTest::newRow("outline wider than the letters")
            << withField(QStringLiteral("outline"),
                         QJsonObject{{QStringLiteral("colour"), QStringLiteral("#fff")}, {QStringLiteral("width"), 31}})
            << Refusal::BadText;
        // One character over the limit, so the row fails if the comparison is off by one.
        QTest::newRow("words too long") << withField(QStringLiteral("text"),
                                                     QString(CompositionFile::kMaxCaptionLength + 1, QLatin1Char('x')))
                                        << Refusal::TextTooLong;
        QTest::newRow("a field unknown") << withField(QStringLiteral("shadow"), true) << Refusal::BadText;
        QTest::newRow("a picture's field")
            << withField(QStringLiteral("picture"), QStringLiteral("pictures/x.png")) << Refusal::BadText;
        // Caption 1, at index 6, is taken out first so that its id 9 is free. Otherwise the file
        // could be refused for a repeated id and would not show that a text item may not use a
        // caption's number.
        QTest::newRow("under a caption's id") << edited(composition, [](QJsonObject &root) {
            QJsonArray items = root.value(QStringLiteral("items")).toArray();
            items.removeAt(6);
            root.insert(QStringLiteral("items"), items);
            setItemField(root, 4, QStringLiteral("id"), 9);
        }) << Refusal::Malformed;
        // The content is untouched and just the version number is lowered. A file may not hold a
        // kind that its stated version does not know.
        QTest::newRow("text item in a file of the shaped version") << edited(composition, [](QJsonObject &root) {
            root.insert(QStringLiteral("version"), CompositionFile::kShapedVersion);
        }) << Refusal::Malformed;
    }

    void badTextItemsAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(Refusal, refusal);
        QVERIFY(!file.isEmpty());
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("a.pelmora"));
        QCOMPARE(loaded.refusal, refusal);
        // The control row must load, and the field it rewrote must equal the fixture's. It returns
        // early, because the checks below are for refused files.
        if (refusal == Refusal::None) {
            QCOMPARE(loaded.composition.items.at(4).textStyle, textSample().items.at(4).textStyle);
            return;
        }
        // A refused file gives no items at all, so a caller cannot end up with half of a
        // composition.
        QVERIFY(loaded.composition.items.isEmpty());
        if (refusal == Refusal::BadText)
            QCOMPARE(loaded.reason, QStringLiteral("「a.pelmora」里有一段文字的设置坏了，没有打开"));
    }

    void theArchiveHoldsEachPictureOnceAndAThumbnail()
    {
        const Composition composition = sample();
        const ZipArchive::ReadResult read = ZipArchive::read(CompositionFile::toBytes(composition));
        QVERIFY(read.ok());
        QStringList names;
        for (const ZipArchive::Entry &e : read.entries)
            names.append(e.name);
        // Three different pictures (the shared one once), the document and the thumbnail.
        QCOMPARE(names.size(), 5);
        // The document has to be the first entry, and helpers such as the rows that chop
        // entries[0] depend on it. Forty hex digits in a picture's name are a SHA-1 hash, and the
        // one JPEG keeps its own suffix.
        QCOMPARE(names.first(), CompositionFile::kDocumentEntry);
        QCOMPARE(names.filter(QStringLiteral("pictures/")).size(), 3);
        QCOMPARE(names.filter(QRegularExpression(QStringLiteral("^pictures/[0-9a-f]{40}\\.jpg$"))).size(), 1);
        QImage thumbnail;
        QVERIFY(thumbnail.loadFromData(entry(CompositionFile::toBytes(composition), CompositionFile::kThumbnailEntry),
                                       "PNG"));
        // The canvas here is square, so the thumbnail fills 256 x 256. A wider canvas gives a
        // lower thumbnail, as the 408 x 400 case further down shows.
        QCOMPARE(thumbnail.size(), QSize(256, 256));
        // The sticker drawn small: what the full-size picture shrinks to, up to
        // the resampling (each item is drawn small on its own), every item in its place.
        const QImage shrunk = Renderer::render(composition, QSize(256, 256), composition.ground);
        // Half a level on average: a caption left out, or a picture 8 px off its place, is several times that.
        QVERIFY2(meanDifference(thumbnail, shrunk) < 1.0,
                 qPrintable(QString::number(meanDifference(thumbnail, shrunk))));
        const QJsonObject root =
            QJsonDocument::fromJson(entry(CompositionFile::toBytes(composition), CompositionFile::kDocumentEntry))
                .object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kStillVersion);
    }

    // Motions come back, the animated GIF comes back byte for byte and plays as
    // before, and the file is marked with the version that knows motions.
    void aMovingCompositionComesBackAsItWas()
    {
        // In this fixture the GIF is item 3 and the card item 4. The version number must rise
        // because motions are present.
        const Composition original = movingSample();
        const QByteArray file = CompositionFile::toBytes(original);
        QVERIFY(!file.isEmpty());
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kMovingVersion);
        const QJsonArray items = root.value(QStringLiteral("items")).toArray();
        // The slow spin is stored as a word and a whole number of milliseconds, 2000. An item that
        // does not move has no motion field at all, which the next check confirms.
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("motion")).toObject(),
                 (QJsonObject{{QStringLiteral("kind"), QStringLiteral("spin")}, {QStringLiteral("periodMs"), 2000}}));
        QVERIFY(!items.at(1).toObject().contains(QStringLiteral("motion")));
        QVERIFY(items.at(3).toObject().value(QStringLiteral("picture")).toString().endsWith(QStringLiteral(".gif")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("动.pelmora"));
        QVERIFY(CompositionFile::write(path, original, false));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        const Composition &back = loaded.composition;
        QCOMPARE(back.items.size(), original.items.size());
        for (qsizetype i = 0; i < original.items.size(); ++i) {
            QCOMPARE(back.items.at(i).motion, original.items.at(i).motion);
            QCOMPARE(back.items.at(i).bytes, original.items.at(i).bytes);
        }
        // The loop length depends on the motions and on the GIF's own frames together, so a lost
        // period or a frame delay read wrongly changes it.
        QCOMPARE(Renderer::loopMs(back), Renderer::loopMs(original));
        QVERIFY(Renderer::moves(back));
        // With frames of 120 ms, the times 0, 130 and 260 fall into the GIF's first, second and
        // third frame. 777 and 1500 come after its first pass and catch differences in the repeats
        // and in the other motions.
        for (const qint64 t : {0, 130, 260, 777, 1500})
            QCOMPARE(Renderer::render(back, back.canvasSize, Qt::transparent, t),
                     Renderer::render(original, original.canvasSize, Qt::transparent, t));

        // Stopped again, it is written as a still composition.
        Composition stopped = back;
        // Only the motions are cleared; the animated GIF stays among the items. The version still
        // drops to the still one, so it is motions that raise it and not a picture that plays by
        // itself.
        for (Composition::Item &item : stopped.items)
            item.motion = {};
        const QJsonObject still =
            QJsonDocument::fromJson(entry(CompositionFile::toBytes(stopped), CompositionFile::kDocumentEntry)).object();
        QCOMPARE(still.value(QStringLiteral("version")).toInt(), CompositionFile::kStillVersion);
    }

    // The readable rows include both ends of the permitted period, and the refused ones lie one
    // millisecond beyond each end.
    void badMotionsAreRefused_data()
    {
        QTest::addColumn<QJsonValue>("motion");
        QTest::addColumn<bool>("readable");
        // Builds the object from JSON values so that a row can pass a wrong type. An undefined
        // argument stands for a missing key, which is then removed explicitly.
        const auto motion = [](const QJsonValue &kind, const QJsonValue &period) {
            QJsonObject object{{QStringLiteral("kind"), kind}, {QStringLiteral("periodMs"), period}};
            if (kind.isUndefined())
                object.remove(QStringLiteral("kind"));
            if (period.isUndefined())
                object.remove(QStringLiteral("periodMs"));
            return QJsonValue(object);
        };
        QTest::newRow("fast shake") << motion(QStringLiteral("shake"), 500) << true;
        QTest::newRow("slow breathe") << motion(QStringLiteral("breathe"), 2000) << true;
        QTest::newRow("shortest period") << motion(QStringLiteral("blink"), CompositionFile::kShortestMotionMs) << true;
        QTest::newRow("longest period") << motion(QStringLiteral("spin"), CompositionFile::kLongestMotionMs) << true;
        QTest::newRow("unknown kind") << motion(QStringLiteral("dance"), 1000) << false;
        // Standing still is expressed by leaving the field out. The word for it is refused, so a
        // composition has just one written form.
        QTest::newRow("none written out") << motion(QStringLiteral("none"), 1000) << false;
        QTest::newRow("kind in capitals") << motion(QStringLiteral("Spin"), 1000) << false;
        QTest::newRow("kind a number") << motion(2, 1000) << false;
        QTest::newRow("no kind") << motion(QJsonValue::Undefined, 1000) << false;
        QTest::newRow("no period") << motion(QStringLiteral("spin"), QJsonValue::Undefined) << false;
        QTest::newRow("period zero") << motion(QStringLiteral("spin"), 0) << false;
        QTest::newRow("period negative") << motion(QStringLiteral("spin"), -1000) << false;
        QTest::newRow("period too short")
            << motion(QStringLiteral("spin"), CompositionFile::kShortestMotionMs - 1) << false;
        QTest::newRow("period too long") << motion(QStringLiteral("spin"), CompositionFile::kLongestMotionMs + 1)
                                         << false;
        QTest::newRow("period fractional") << motion(QStringLiteral("spin"), 1000.5) << false;
        QTest::newRow("period as text") << motion(QStringLiteral("spin"), QStringLiteral("1000")) << false;
        QTest::newRow("motion a word") << QJsonValue(QStringLiteral("spin")) << false;
        QTest::newRow("motion null") << QJsonValue(QJsonValue::Null) << false;
        // Starts from a motion that would be read and adds a field, so the unknown name alone
        // causes the refusal.
        QJsonObject extra = motion(QStringLiteral("spin"), 1000).toObject();
        extra.insert(QStringLiteral("speed"), 3);
        QTest::newRow("unknown field") << QJsonValue(extra) << false;
    }

    void badMotionsAreRefused()
    {
        QFETCH(QJsonValue, motion);
        QFETCH(bool, readable);
        // On a picture and on a caption alike.
        for (const int index : {0, 4}) {
            // Index 0 is the first picture and index 4 the first caption. The motion is put into a
            // file that carries the still version number, and the readable rows load nonetheless.
            const QByteArray file = edited(
                sample(), [&](QJsonObject &root) { setItemField(root, index, QStringLiteral("motion"), motion); });
            const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("a.pelmora"));
            if (!readable) {
                QCOMPARE(loaded.refusal, Refusal::Malformed);
                QCOMPARE(loaded.reason, QStringLiteral("「a.pelmora」的内容看不懂，可能已经损坏"));
                QVERIFY(loaded.composition.items.isEmpty());
                // Goes on to the next index instead of returning, so a refused motion is tried on
                // the caption as well.
                continue;
            }
            QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
            const Composition::Motion read = loaded.composition.items.at(index).motion;
            QVERIFY(read.moves());
            // The period is compared with the number in the row, so limits are checked for being
            // kept exactly and not clamped.
            QCOMPARE(read.periodMs, motion.toObject().value(QStringLiteral("periodMs")).toInt());
            // Written again, it is what was read.
            const QJsonObject again =
                QJsonDocument::fromJson(CompositionFile::documentJson(loaded.composition)).object();
            // The document written from what was read must contain the same motion object, so
            // reading and writing agree on names and on number format.
            QCOMPARE(
                again.value(QStringLiteral("items")).toArray().at(index).toObject().value(QStringLiteral("motion")),
                motion);
        }
    }

    // Opening reads each picture's header only; the pixels are decoded when
    // first drawn, the same as a composition decoded at once.
    void picturesAreDecodedWhenFirstDrawn()
    {
        // The original has its pictures decoded by the fixture, while the loaded one starts from
        // bytes. Comparing the two renderings at the end shows that decoding late gives the same
        // pixels.
        const Composition original = sample();
        const CompositionFile::Loaded loaded =
            CompositionFile::fromBytes(CompositionFile::toBytes(original), QStringLiteral("1.pelmora"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        const Composition &back = loaded.composition;
        for (const Composition::Item &item : back.items) {
            // Has to run before the first rendering, which decodes the pictures. Captions are
            // excused because they have no picture and count as decoded, as the last loop of this
            // test confirms.
            QVERIFY(!item.picture.isDecoded() || !item.isPicture());
            // The size is known before decoding, because it comes from the document and the
            // picture's header. Layout can therefore work without the pixels.
            QCOMPARE(item.picture.size(), original.item(item.id)->picture.size());
        }
        // The two items of one file and size share one decoding.
        QCOMPARE(back.items.at(0).picture.cacheKey(), back.items.at(1).picture.cacheKey());
        QCOMPARE(Renderer::render(back, back.canvasSize, Qt::transparent),
                 Renderer::render(original, original.canvasSize, Qt::transparent));
        // Rendering took the composition as const, yet the pictures are decoded afterwards. The
        // decoded pixels are thus kept with the items and need not be made again for the next
        // drawing.
        for (const Composition::Item &item : back.items)
            QVERIFY(item.picture.isDecoded());
    }

    // Each row is a file with one thing wrong, the refusal expected and the message. An empty
    // message means that the row does not fix the wording, and the test then merely asks that
    // there is one.
    void hostileFilesAreRefusedWithAReason_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("reason");
        const Composition composition = sample();

        QTest::newRow("not a zip") << QByteArray("{\"version\": 1}") << Refusal::NotAFile
                                   << QStringLiteral("「a.pelmora」不是 Pelmora 工程文件");
        // A sound archive that lacks the document is reported like something that is no archive:
        // both are simply not a composition file.
        QTest::newRow("no composition.json")
            << ZipArchive::write({{QStringLiteral("x.txt"), "x", true}}) << Refusal::NotAFile << QString();
        QTest::newRow("parent path") << withEntries(composition, [](QList<ZipArchive::Entry> &entries) {
            entries.append({QStringLiteral("../../.bashrc"), "x", true});
        }) << Refusal::UnsafeEntry << QStringLiteral("「a.pelmora」里有不安全的路径，没有打开");
        QTest::newRow("absolute path") << withEntries(composition, [](QList<ZipArchive::Entry> &entries) {
            entries.append({QStringLiteral("/tmp/x"), "x", true});
        }) << Refusal::UnsafeEntry << QString();
        // 65 MB of zeros pack into 64 kB.
        QTest::newRow("bomb") << withEntries(
            composition,
            [](QList<ZipArchive::Entry> &entries) {
                entries.append({QStringLiteral("filler.bin"), QByteArray(65 * 1024 * 1024, '\0'), true});
            }) << Refusal::TooLarge
                              << QStringLiteral("「a.pelmora」解开后太大了，没有打开");
        // Grows a picture past the limit for a single one. The refusal must be the picture's own
        // and not the general one for a file that unpacks too large, as in the row above.
        QTest::newRow("picture over 64 MB") << withEntries(composition, [](QList<ZipArchive::Entry> &entries) {
            entries[1].bytes.append(QByteArray(65 * 1024 * 1024, '\0'));
        }) << Refusal::PictureTooLarge << QString();
        // 16385 is one past the longest permitted side, while the height of 2 keeps the picture
        // tiny. The row thus tests the side limit and not the byte limit.
        QImage wide(16385, 2, QImage::Format_ARGB32);
        wide.fill(Qt::green);
        const QByteArray widePng = TestPictures::png(wide);
        QTest::newRow("picture over 16384 px")
            << withEntries(composition,
                           [&widePng](QList<ZipArchive::Entry> &entries) {
                               // The photo is the one JPEG in the sample, so the suffix picks
                               // exactly one entry. Its bytes become a PNG under the old name, and
                               // the document still refers to it.
                               for (ZipArchive::Entry &e : entries) {
                                   if (e.name.endsWith(QStringLiteral(".jpg")))
                                       e.bytes = widePng;
                               }
                           })
            << Refusal::PictureTooLarge << QStringLiteral("「a.pelmora」里的图片超过 64 MB 或边长超过 16384，没有打开");
        QTest::newRow("picture missing") << withEntries(composition, [](QList<ZipArchive::Entry> &entries) {
            entries.removeAt(1);
        }) << Refusal::MissingPicture << QStringLiteral("「a.pelmora」缺了一张图片，没有打开");
        // The named entry does exist in the archive, but outside the pictures folder. A picture
        // may not be fetched from elsewhere in the archive, so it counts as missing.
        QTest::newRow("picture outside its folder") << edited(composition, [](QJsonObject &root) {
            setItemField(root, 0, QStringLiteral("picture"), QStringLiteral("composition.json"));
        }) << Refusal::MissingPicture << QString();
        // Twenty bytes are too few for the photo's header, so this damage shows as soon as the
        // size is looked up.
        QTest::newRow("picture damaged") << withEntries(composition, [](QList<ZipArchive::Entry> &entries) {
            for (ZipArchive::Entry &e : entries) {
                if (e.name.endsWith(QStringLiteral(".jpg")))
                    e.bytes = e.bytes.left(20);
            }
        }) << Refusal::BadPicture << QStringLiteral("「a.pelmora」里有一张图片坏了，没有打开");
        // Here the header at the front is whole and gives a proper size; it is the end that is
        // gone. Thirty bytes are more than a PNG's closing chunk of 12, so the one before it is
        // cut too. Reading headers alone would not notice this.
        QTest::newRow("picture cut short") << withEntries(composition, [](QList<ZipArchive::Entry> &entries) {
            for (ZipArchive::Entry &e : entries) {
                if (e.name.startsWith(QStringLiteral("pictures/")) && e.name.endsWith(QStringLiteral(".png")))
                    e.bytes.chop(30);
            }
        }) << Refusal::BadPicture << QStringLiteral("「a.pelmora」里有一张图片坏了，没有打开");
        QTest::newRow("picture of words") << withEntries(composition, [](QList<ZipArchive::Entry> &entries) {
            for (ZipArchive::Entry &e : entries) {
                if (e.name.endsWith(QStringLiteral(".jpg")))
                    e.bytes = QByteArray("no picture here, only words").repeated(40);
            }
        }) << Refusal::BadPicture << QString();
        // Ten bytes less cut off the closing brackets, so the text no longer parses as JSON.
        QTest::newRow("json cut short") << withEntries(composition, [](QList<ZipArchive::Entry> &entries) {
            entries[0].bytes.chop(10);
        }) << Refusal::Malformed << QStringLiteral("「a.pelmora」的内容看不懂，可能已经损坏");
        // A version above the known one has its own refusal, checked apart from malformed content,
        // so that the user is told to upgrade and not that the file is damaged.
        QTest::newRow("newer version") << edited(composition, [](QJsonObject &root) {
            root.insert(QStringLiteral("version"), CompositionFile::kVersion + 1);
        }) << Refusal::Newer << QStringLiteral("「a.pelmora」是新版 Pelmora 保存的，请先升级再打开");
        // Adds a row for an edit that must make the document malformed, without fixing the
        // message. The edit runs at once, while the row is built.
        const auto malformed = [&composition](const char *row, const std::function<void(QJsonObject &)> &edit) {
            QTest::newRow(row) << edited(composition, edit) << Refusal::Malformed << QString();
        };
        malformed("no version", [](QJsonObject &root) { root.remove(QStringLiteral("version")); });
        malformed("version as text", [](QJsonObject &root) { root.insert(QStringLiteral("version"), "1"); });
        malformed("other format", [](QJsonObject &root) { root.insert(QStringLiteral("format"), "zip"); });
        malformed("canvas too large", [](QJsonObject &root) {
            root.insert(QStringLiteral("canvas"),
                        QJsonObject{{QStringLiteral("width"), 100000}, {QStringLiteral("height"), 400}});
        });
        malformed("items not a list", [](QJsonObject &root) { root.insert(QStringLiteral("items"), 3); });
        malformed("unknown kind",
                  [](QJsonObject &root) { setItemField(root, 0, QStringLiteral("kind"), QStringLiteral("video")); });
        malformed("zoom zero", [](QJsonObject &root) { setItemField(root, 0, QStringLiteral("zoomH"), 0); });
        // Angles run from 0 to 359. A full turn is refused and not folded back to 0, so each
        // position has one written form.
        malformed("angle 360", [](QJsonObject &root) { setItemField(root, 0, QStringLiteral("angle"), 360); });
        malformed("fractional left", [](QJsonObject &root) { setItemField(root, 0, QStringLiteral("left"), 1.5); });
        malformed("id of the chrome", [](QJsonObject &root) { setItemField(root, 0, QStringLiteral("id"), 3); });
        // Both items are pictures, for which 11 is a valid id, so the repetition is the one thing
        // wrong.
        malformed("same id twice", [](QJsonObject &root) { setItemField(root, 1, QStringLiteral("id"), 11); });
        // Each kind holds the ids of its kind: the captions 9 and 10, the card
        // and the pictures 11 and up.
        const auto takeItem = [](QJsonObject &root, int index) {
            QJsonArray items = root.value(QStringLiteral("items")).toArray();
            items.removeAt(index);
            root.insert(QStringLiteral("items"), items);
        };
        // Caption 2, at index 5, is removed first, which frees id 10. The picture then holds an id
        // that is unique but belongs to another kind, so the refusal cannot come from a duplicate.
        malformed("picture under a caption's id", [&takeItem](QJsonObject &root) {
            takeItem(root, 5);
            setItemField(root, 0, QStringLiteral("id"), 10);
        });
        // Removing caption 1 at index 4 leaves the card at index 3, so the second step still
        // addresses the right item.
        malformed("card under a caption's id", [&takeItem](QJsonObject &root) {
            takeItem(root, 4);
            setItemField(root, 3, QStringLiteral("id"), 9);
        });
        malformed("caption under a picture's id",
                  [](QJsonObject &root) { setItemField(root, 5, QStringLiteral("id"), 20); });
        // The item before the card is on layer 1, so a card on layer 0 would make the layers fall
        // along the list.
        malformed("layers out of order", [](QJsonObject &root) { setItemField(root, 3, QStringLiteral("layer"), 0); });
        malformed("colour not a colour",
                  [](QJsonObject &root) { setItemField(root, 4, QStringLiteral("colour"), QStringLiteral("#zz")); });
        malformed("outline not an object",
                  [](QJsonObject &root) { setItemField(root, 4, QStringLiteral("outline"), QStringLiteral("white")); });

        // Stroking an outline costs the square of its width: none wider than
        // the letters are high, nor than 100 px; zoom up to a hundredfold.
        malformed("outline wider than the letters", [](QJsonObject &root) {
            // The caption's letters are 21 px high, so 22 is one past what its font permits while
            // still far below the general limit of 100.
            setItemField(
                root, 4, QStringLiteral("outline"),
                QJsonObject{{QStringLiteral("colour"), QStringLiteral("#ffffff")}, {QStringLiteral("width"), 22}});
        });
        // The font is first raised to 1000 px, so an outline of 101 is well within the letters'
        // height. What remains to refuse it is the fixed limit of 100 px.
        malformed("outline of 101 px", [](QJsonObject &root) {
            setItemField(root, 4, QStringLiteral("font"), QStringLiteral("Sans,-1,1000,5,400,0,0,0,0,0,0,0,0,0,0,1"));
            setItemField(
                root, 4, QStringLiteral("outline"),
                QJsonObject{{QStringLiteral("colour"), QStringLiteral("#ffffff")}, {QStringLiteral("width"), 101}});
        });
        // Zoom is in thousandths, so a hundredfold is 100000 and this is one past it.
        malformed("zoom over a hundredfold",
                  [](QJsonObject &root) { setItemField(root, 4, QStringLiteral("zoomV"), 100001); });

        // Beyond what a caption can be drawn with; the program writes 21 px and a 3 px outline.
        const auto font = [&composition](const char *row, const char *text, Refusal refusal, const QString &reason) {
            // Puts the font into caption 2, which has no words in the sample. The font is thus
            // refused for what it says, whether or not there is a letter to draw with it.
            QTest::newRow(row) << edited(composition, [text](QJsonObject &root) {
                setItemField(root, 5, QStringLiteral("font"), QString::fromLatin1(text));
            }) << refusal << reason;
        };
        const QString tooLargeFont = QStringLiteral("「a.pelmora」里的文字字号大得画不出来，没有打开");
        font("font of 65536 px", "Sans,-1,65536,5,400,0,0,0,0,0,0,0,0,0,0,1", Refusal::FontOutOfRange, tooLargeFont);
        // In these strings the second field is the size in points and the third the size in
        // pixels, with -1 for the one not in use. 1001 px is one past the limit. At 96 dots per
        // inch 751 pt comes to about 1001 px, so the point sizes are held to a comparable limit.
        font("font of 1001 px", "Sans,-1,1001,5,400,0,0,0,0,0,0,0,0,0,0,1", Refusal::FontOutOfRange, QString());
        font("font of 49200 pt", "Sans,49200,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", Refusal::FontOutOfRange, QString());
        font("font of 751 pt", "Sans,751,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", Refusal::FontOutOfRange, QString());
        // The font size is an ordinary 21 px here. The spacing alone would spread the words beyond
        // what can be drawn, so it is checked along with the size.
        font("letters spaced a billion px", "Sans,-1,21,5,400,0,0,0,0,0,0,1,1000000000,0,0,1", Refusal::FontOutOfRange,
             QString());
        font("words spaced a billion px", "Sans,-1,21,5,400,0,0,0,0,0,0,1,0,1000000000,0,1", Refusal::FontOutOfRange,
             QString());
        QTest::newRow("caption longer than an edit box") << edited(composition, [](QJsonObject &root) {
            setItemField(root, 5, QStringLiteral("text"),
                         QString(CompositionFile::kMaxCaptionLength + 1, QLatin1Char('x')));
        }) << Refusal::TextTooLong << QStringLiteral("「a.pelmora」里的文字太长了，没有打开");
        // The first picture is 120 x 80 of its own.
        const auto drawnAt = [&composition](const char *row, int width, int height) {
            // Sets both sides of the first picture, which is 120 x 80. Asking for more than the
            // picture has would let a tiny file demand a very large decoded image.
            QTest::newRow(row) << edited(composition,
                                         [width, height](QJsonObject &root) {
                                             setItemField(root, 0, QStringLiteral("width"), width);
                                             setItemField(root, 0, QStringLiteral("height"), height);
                                         })
                               << Refusal::PictureOverdrawn
                               << QStringLiteral("「a.pelmora」里有一张图片要画得比原图还大，没有打开");
        };
        // Groups: two or more of the file's items each, no item in two, none inside another.
        const auto grouped = [](const QJsonArray &groups, int version = CompositionFile::kVersion) {
            // Adds groups to the plain sample, whose items have the ids 11, 12, 14, 13, 9 and 10.
            // The version is raised as well, because the sample alone is written with one that
            // knows no groups; a row can pass a lower one to test that.
            return edited(sample(), [groups, version](QJsonObject &root) {
                root.insert(QStringLiteral("version"), version);
                root.insert(QStringLiteral("groups"), groups);
            });
        };
        const auto members = [](const QJsonArray &ids) { return QJsonObject{{QStringLiteral("members"), ids}}; };
        // Item 11 exists and 40 does not, so one unknown member is enough to refuse the file.
        QTest::newRow("a group naming a missing item")
            << grouped({members({11, 40})}) << Refusal::GroupMissingItem
            << QStringLiteral("「a.pelmora」里有一个组合用到了不存在的图层，没有打开");
        // The same refusal covers an id repeated inside one group and, in the next row, an id
        // shared by two groups. In both cases an item would have more than one place in the
        // grouping.
        QTest::newRow("a group naming an item twice")
            << grouped({members({11, 12, 11})}) << Refusal::GroupItemTwice
            << QStringLiteral("「a.pelmora」里有一个图层被组合了两次，没有打开");
        QTest::newRow("an item in two groups")
            << grouped({members({11, 12}), members({14, 12})}) << Refusal::GroupItemTwice << QString();
        // Nesting is recognised in two forms, as a bare list of ids and as a complete group
        // object, and has its own message. Other wrong members, such as text, are merely
        // malformed.
        QTest::newRow("a group inside a group")
            << grouped({members({11, QJsonArray{12, 14}})}) << Refusal::GroupNested
            << QStringLiteral("「a.pelmora」里有组合套在组合里，没有打开");
        QTest::newRow("a group as a member") << grouped({members({11, members({12, 14})})}) << Refusal::GroupNested
                                             << QString();
        // A group needs two members. The writer leaves such a group out, so a file with one was
        // not made by it.
        QTest::newRow("a group of one") << grouped({members({11})}) << Refusal::Malformed << QString();
        QTest::newRow("a member as text") << grouped({members({11, QStringLiteral("12")})}) << Refusal::Malformed
                                          << QString();
        QTest::newRow("a group with a field unknown")
            << grouped({QJsonObject{{QStringLiteral("members"), QJsonArray{11, 12}}, {QStringLiteral("name"), 1}}})
            << Refusal::Malformed << QString();
        QTest::newRow("groups not a list") << edited(composition, [](QJsonObject &root) {
            root.insert(QStringLiteral("version"), CompositionFile::kVersion);
            root.insert(QStringLiteral("groups"), QJsonObject());
        }) << Refusal::Malformed << QString();
        QTest::newRow("groups in a file of the shaped version")
            << grouped({members({11, 12})}, CompositionFile::kShapedVersion) << Refusal::Malformed << QString();
        drawnAt("picture drawn one pixel wider than its own", 121, 80);
        // The width is the picture's own and just the height is more, so each side is checked and
        // not only the two together.
        drawnAt("picture drawn at its own pixels and more", 120, 120);
        drawnAt("picture drawn at the largest size", 16384, 16384);
    }

    void hostileFilesAreRefusedWithAReason()
    {
        QFETCH(QByteArray, file);
        QFETCH(Refusal, refusal);
        QFETCH(QString, reason);
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("a.pelmora"));
        QCOMPARE(loaded.refusal, refusal);
        // Each refusal must come with words for the user, including the rows that do not say
        // which.
        QVERIFY(!loaded.reason.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(loaded.reason, reason);
        QVERIFY(loaded.composition.items.isEmpty());
    }

    // Files made by hand and inputs found by fuzzing: each is refused with its
    // reason before anything is drawn or decoded.
    void hostileCompositionFilesAreRefused_data()
    {
        // These rows read fixture files and not compositions built here. The messages show that a
        // long file name is shortened in the middle, keeping five characters at the front and six
        // at the end.
        QTest::addColumn<QString>("name");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("reason");
        // A caption in a font of 100,000 px and of 70,000 pt crashed Qt's font engine when drawn.
        QTest::newRow("font of 100000 px") << QStringLiteral("caption_font_px100000.pelmora") << Refusal::FontOutOfRange
                                           << QStringLiteral("「capti…elmora」里的文字字号大得画不出来，没有打开");
        QTest::newRow("font of 70000 pt")
            << QStringLiteral("caption_font_pt70000.pelmora") << Refusal::FontOutOfRange << QString();
        QTest::newRow("fuzzed font of 2116384 pt")
            << QStringLiteral("composition_json_caption_font_pt2116384.fuzz") << Refusal::FontOutOfRange << QString();
        // One 1 x 1 PNG drawn at 24 sizes near 16384 x 16384: 24 GB to decode.
        QTest::newRow("one png at 24 sizes")
            << QStringLiteral("one_png_24_sizes.pelmora") << Refusal::PictureOverdrawn
            << QStringLiteral("「one_p…elmora」里有一张图片要画得比原图还大，没有打开");
    }

    void hostileCompositionFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(Refusal, refusal);
        QFETCH(QString, reason);
        const QString path = hostileFixture(name);
        // Checked before reading, because an absent fixture gives empty bytes. The file would then
        // be refused for another reason and the failure would mislead.
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        // A fixture with the program's suffix is a complete file and goes through read(). The
        // others are raw fuzz inputs, which have to be packed into an archive first.
        const CompositionFile::Loaded loaded = name.endsWith(CompositionFile::kSuffix)
            ? CompositionFile::read(path)
            : CompositionFile::fromBytes(packedFuzzInput(contents(path)), name);
        QCOMPARE(loaded.refusal, refusal);
        QVERIFY(!loaded.reason.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(loaded.reason, reason);
        QVERIFY(loaded.composition.items.isEmpty());
    }

    // A picture of many pixels drawn at several sizes: what they would take
    // decoded is counted from the headers, and a file over the budget is
    // refused before anything is decoded.
    void picturesTogetherHaveABudget_data()
    {
        QTest::addColumn<int>("sizes");
        QTest::addColumn<Refusal>("refusal");
        // 8192 x 8192 is 256 MiB drawn: four such fit in the budget, five do not.
        QTest::newRow("four sizes") << 4 << Refusal::None;
        QTest::newRow("five sizes") << 5 << Refusal::PicturesOverBudget;
        QTest::newRow("twelve sizes") << 12 << Refusal::PicturesOverBudget;
    }

    void picturesTogetherHaveABudget()
    {
        QFETCH(int, sizes);
        QFETCH(Refusal, refusal);
        // At four bytes a pixel this side gives 8192 x 8192 x 4 = 256 MiB, so four pictures come
        // to at most 1 GiB and a fifth goes past the budget.
        constexpr int kSide = 8192;
        Composition composition;
        const QByteArray png = monoPng(kSide, kSide);
        for (int i = 0; i < sizes; ++i) {
            Composition::Item item;
            item.id = Composition::kFirstPlacementId + i;
            item.layer = i;
            item.bytes = png;
            // Each item claims a height one pixel less than the one before. The sizes are
            // therefore different and cannot share one decoding, yet none exceeds the picture's
            // own size, which would be refused for another reason.
            item.picture = ItemPicture::deferred(png, QSize(kSide, kSide - i));
            composition.items.append(item);
        }
        // Written through the program's own writer, with the sizes claimed; the
        // pictures are never decoded to write it.
        const QByteArray json = CompositionFile::documentJson(composition);
        // The archive is put together by hand from the document and a single picture. Going
        // through toBytes() would also draw a thumbnail and so decode the large pictures.
        QList<ZipArchive::Entry> entries{{CompositionFile::kDocumentEntry, json, true}};
        // The entry's name is taken from the document, where the writer derived it from the bytes.
        // All items hold the same bytes, so the first item's name serves for all of them.
        const QString pictureName = QJsonDocument::fromJson(json)
                                        .object()
                                        .value(QStringLiteral("items"))
                                        .toArray()
                                        .at(0)
                                        .toObject()
                                        .value(QStringLiteral("picture"))
                                        .toString();
        entries.append({pictureName, png, false});
        const CompositionFile::Loaded loaded =
            CompositionFile::fromBytes(ZipArchive::write(entries), QStringLiteral("b.pelmora"));
        QCOMPARE(loaded.refusal, refusal);
        if (!loaded.ok()) {
            QCOMPARE(loaded.reason, QStringLiteral("「b.pelmora」里的图片加起来太大了，没有打开"));
            return;
        }
        qint64 drawn = 0;
        for (const Composition::Item &item : loaded.composition.items) {
            // Loading has accepted the file on the claimed sizes alone. Nothing may be decoded
            // yet, otherwise the budget would be checked after the memory was already spent.
            QVERIFY(!item.picture.isDecoded());
            drawn += qint64(4) * item.picture.width() * item.picture.height();
            // The picture at its own size and at the drawn one, each with a copy.
            QCOMPARE(item.picture.decodeBytes(),
                     qint64(8) * (qint64(kSide) * kSide + qint64(item.picture.width()) * item.picture.height()));
        }
        QVERIFY(drawn <= CompositionFile::kMaxDrawnBytes);
        // Decoding them all at once would hold 4 GiB: each gets a round of its own.
        const QList<QList<ItemPicture>> rounds = Renderer::decodingRounds(loaded.composition);
        // For the first item, decoding counts 8 x (8192 x 8192 + 8192 x 8192) bytes, which is 1
        // GiB, and the others come close to it. Items that large are not put together, so there
        // are as many rounds as pictures.
        QCOMPARE(rounds.size(), sizes);
        for (const QList<ItemPicture> &round : rounds) {
            QCOMPARE(round.size(), 1);
            QVERIFY(!round.first().isDecoded());
        }
    }

    // Who made a file and where they keep their pictures stays theirs: the
    // file holds each picture's file name alone, and a file that holds more
    // gives the name alone when read.
    void aPictureKeepsOnlyItsFileName_data()
    {
        // The rows cover both kinds of path separator, a bare name and a picture that came from no
        // file. Backslashes have to be split on whichever system the test runs on.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("kept");
        QTest::newRow("home folder") << QStringLiteral("/home/ann/素材/face/笑.png") << QStringLiteral("笑.png");
        QTest::newRow("windows path") << QStringLiteral("C:\\Users\\ann\\cat.gif") << QStringLiteral("cat.gif");
        QTest::newRow("name alone") << QStringLiteral("cat.png") << QStringLiteral("cat.png");
        QTest::newRow("clipboard") << QString() << QString();
    }

    void aPictureKeepsOnlyItsFileName()
    {
        QFETCH(QString, source);
        QFETCH(QString, kept);
        Composition composition = sample();
        composition.items[0].source = source;
        const QByteArray file = CompositionFile::toBytes(composition);
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        // Looks at the written document itself. Checking just the loaded item would not show
        // whether the folders were dropped on writing or only on reading.
        QCOMPARE(
            root.value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("source")).toString(),
            kept);
        QVERIFY(!file.contains(QStringLiteral("ann").toUtf8()));
        QCOMPARE(CompositionFile::fromBytes(file, QStringLiteral("a.pelmora")).composition.items.at(0).source, kept);

        // A file written before kept the whole path.
        const QByteArray older = edited(composition, [&source](QJsonObject &written) {
            // Puts the full path back into the document after the writer has removed it. The
            // reader must shorten the path too, since files that contain one still exist.
            setItemField(written, 0, QStringLiteral("source"), source);
        });
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(older, QStringLiteral("a.pelmora"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        QCOMPARE(loaded.composition.items.at(0).source, kept);
    }

    // A letter that no installed font has is drawn as a box: the caption of a
    // fuzzed file with one crashed the renderer.
    void aCaptionWithALetterNoFontHasIsDrawn()
    {
        const QString name = QStringLiteral("composition_json_letter_without_font.fuzz");
        // The fixture is a fuzz input, so it is packed first. Unlike the refused fixtures it must
        // load, because a letter without a glyph is no error in the file.
        const CompositionFile::Loaded loaded =
            CompositionFile::fromBytes(packedFuzzInput(contents(hostileFixture(name))), name);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        const Composition &composition = loaded.composition;
        // Draws at the output size, 408 x 400 for this composition, and then once more on the
        // canvas at 250 ms. Both the still and the timed way of drawing have to cope with the
        // letter.
        const QImage still = Renderer::render(composition, Renderer::outputPixels(composition), composition.ground);
        QCOMPARE(still.size(), QSize(408, 400));
        const QImage moving = Renderer::render(composition, composition.canvasSize, composition.ground, 250);
        QCOMPARE(moving.size(), composition.canvasSize);
        // The thumbnail keeps the proportions with the longer side at 256: 256 x 400 / 408 is
        // 250.98, taken down to 250.
        QCOMPARE(CompositionFile::thumbnail(composition).size(), QSize(256, 250));
        // The caption's letters are drawn in its colour (green, on white).
        const QImage captionArea = still.copy(30, 320, 378, 80);
        // White has equal channels, so a green lead of 60 over red can come only from the caption.
        // Both loop conditions also test the flag, so the search ends at the first such pixel.
        bool green = false;
        for (int y = 0; y < captionArea.height() && !green; ++y)
            for (int x = 0; x < captionArea.width() && !green; ++x)
                green = captionArea.pixelColor(x, y).green() > captionArea.pixelColor(x, y).red() + 60;
        QVERIFY(green);
    }

    void theStoredEntriesReadBackAsWritten()
    {
        const Composition composition = sample();
        const QByteArray file = CompositionFile::toBytes(composition);
        const ZipArchive::ReadResult read = ZipArchive::read(file);
        QVERIFY(read.ok());
        // Keyed by name so that entries can be looked up whatever their order. The document entry
        // must equal documentJson(), which makes that function a faithful view of what the file
        // contains.
        QHash<QString, QByteArray> entries;
        for (const ZipArchive::Entry &e : read.entries)
            entries.insert(e.name, e.bytes);
        QCOMPARE(entries.value(CompositionFile::kDocumentEntry), CompositionFile::documentJson(composition));
        // Looks up each picture by the hash of its own bytes. The two items that share a file
        // arrive at the same entry, and the filter finding one name shows that it is not stored
        // twice.
        for (const Composition::Item &item : composition.items) {
            if (!item.isPicture())
                continue;
            // Named by the SHA-1 of its bytes, and held as they are: the file holds them verbatim.
            const QString hash =
                QString::fromLatin1(QCryptographicHash::hash(item.bytes, QCryptographicHash::Sha1).toHex());
            const QStringList named = QStringList(entries.keys()).filter(QStringLiteral("pictures/") + hash + u'.');
            QCOMPARE(named.size(), 1);
            QCOMPARE(entries.value(named.first()), item.bytes);
            // Searching the whole file for the picture's bytes shows that they are stored without
            // packing. The size tests below rely on that, since packed and unpacked size are then
            // the same number.
            QVERIFY(file.contains(item.bytes));
        }
        // The same composition makes the same file.
        QCOMPARE(CompositionFile::toBytes(composition), file);
    }

    // Each row tells which size fields to overwrite in the two headers of one stored picture, and
    // by how much the claimed size differs from the true one. A value of -2 stands for both size
    // fields of that header.
    void aStoredPictureThatLiesAboutItsSizeIsRefused_data()
    {
        QTest::addColumn<int>("localField");  // offset of the size field in the local header; -1 leaves it
        QTest::addColumn<int>("centralField");
        QTest::addColumn<int>("change");
        QTest::addColumn<Refusal>("refusal");
        // Packed size at 18 (local) / 20 (central), unpacked size at 22 / 24.
        QTest::newRow("unpacked size one byte short") << 22 << 24 << -1 << Refusal::Damaged;
        QTest::newRow("unpacked size one byte long") << 22 << 24 << 1 << Refusal::Damaged;
        QTest::newRow("both sizes short") << -2 << -2 << -100 << Refusal::Damaged;
        // The two headers disagree: the archive itself is not trusted.
        QTest::newRow("directory alone claims less") << -1 << 24 << -100 << Refusal::NotAFile;
    }

    void aStoredPictureThatLiesAboutItsSizeIsRefused()
    {
        QFETCH(int, localField);
        QFETCH(int, centralField);
        QFETCH(int, change);
        QFETCH(Refusal, refusal);
        const Composition composition = sample();
        QByteArray file = CompositionFile::toBytes(composition);
        // The JPEG at index 2 is stored as it is, so its packed and unpacked sizes both equal the
        // length of its bytes. One claimed number can therefore be written into either field.
        const Composition::Item &jpeg = composition.items.at(2);
        const QByteArray name =
            "pictures/" + QCryptographicHash::hash(jpeg.bytes, QCryptographicHash::Sha1).toHex() + ".jpg";
        // Both headers must be found before patching, as -1 would put the write at a wrong offset.
        // Each field is overwritten in place, so the archive keeps its length and its other
        // offsets stay valid.
        const auto [local, central] = headersOf(file, name);
        QVERIFY(local >= 0 && central >= 0);
        const auto claimed = quint32(jpeg.bytes.size() + change);
        // Turns the row's code into offsets: -2 becomes packed and unpacked size, at 18 and 22 in
        // the local header and at 20 and 24 in the directory record. Other values stand for
        // themselves, and the loop below skips -1.
        const QList<int> localFields = localField == -2 ? QList<int>{18, 22} : QList<int>{localField};
        const QList<int> centralFields = centralField == -2 ? QList<int>{20, 24} : QList<int>{centralField};
        for (int field : localFields)
            if (field >= 0)
                putLe32(file, local + field, claimed);
        // No check for -1 is needed here, because the rows always change the directory record.
        for (int field : centralFields)
            putLe32(file, central + field, claimed);
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("a.pelmora"));
        QCOMPARE(loaded.refusal, refusal);
        QVERIFY(loaded.composition.items.isEmpty());
    }

    void writingReplacesOnlyWhenAsked()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("1.pelmora"));
        const Composition composition = sample();
        QVERIFY(CompositionFile::write(path, composition, false));
        // Read back from the disk and compared with toBytes(), so write() must store exactly those
        // bytes. The copy also serves to show that a refused write leaves the file alone.
        const QByteArray first = contents(path);
        QCOMPARE(first, CompositionFile::toBytes(composition));

        Composition changed = composition;
        changed.items[4].text = QStringLiteral("改过了");
        // The file exists and replacing was not allowed, so the write must fail and the old bytes
        // must remain. The next call differs only in the permission.
        QVERIFY(!CompositionFile::write(path, changed, false));
        QCOMPARE(contents(path), first);
        QVERIFY(CompositionFile::write(path, changed, true));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.composition.items.at(4).text, QStringLiteral("改过了"));
        // Hidden files are listed too, so a temporary file left behind by replacing would show up
        // as a second name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.pelmora")});

        // A picture without its bytes cannot be written: nothing appears.
        Composition broken = composition;
        broken.items[0].bytes.clear();
        // The picture is still decoded in memory, but the file needs the encoded bytes. The
        // failure has to come before anything is created, as the directory listing below confirms.
        QVERIFY(!CompositionFile::write(dir.filePath(QStringLiteral("2.pelmora")), broken, false));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.pelmora")});
    }

    void unreadableFilesAreRefused()
    {
        QTemporaryDir dir;
        // A missing file gives a message with its name. A directory can be named but is no
        // composition file, so it gets a refusal and not a crash or an empty composition.
        QCOMPARE(CompositionFile::read(dir.filePath(QStringLiteral("gone.pelmora"))).reason,
                 QStringLiteral("「gone.pelmora」读不出来，没有打开"));
        QCOMPARE(CompositionFile::read(dir.path()).refusal, Refusal::NotAFile);
    }

    // A cut-out comes back with its mask as it was, drawn as before, in the
    // version that knows masks; without masks the file is what it was.
    void aCutOutComesBackAsItWas()
    {
        // Items 0 and 2 have masks and item 1 has none, although it draws the same picture as item
        // 0. Its JSON must therefore lack the field.
        const Composition original = maskedSample();
        const QByteArray file = CompositionFile::toBytes(original);
        QVERIFY(!file.isEmpty());
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kShapedVersion);
        const QString first = maskEntryOf(file, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^masks/[0-9a-f]{40}\\.png$")).match(first).hasMatch(),
                 qPrintable(first));
        QVERIFY(maskEntryOf(file, 2).startsWith(QStringLiteral("masks/")));
        QVERIFY(!root.value(QStringLiteral("items")).toArray().at(1).toObject().contains(QStringLiteral("mask")));
        QImage stored;
        // Decodes the stored entry and compares it with the mask in memory. A lossy format or a
        // change of pixel format would show here, before the reader is involved.
        QVERIFY(stored.loadFromData(entry(file, first), "PNG"));
        QCOMPARE(stored, original.items.at(0).mask);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("抠图.pelmora"));
        QVERIFY(CompositionFile::write(path, original, false));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        const Composition &back = loaded.composition;
        QCOMPARE(back.items.size(), original.items.size());
        for (qsizetype i = 0; i < original.items.size(); ++i) {
            // Checks first that masks are present on the same items, so that a mask appearing on
            // an item that had none is caught as well.
            QCOMPARE(back.items.at(i).mask.isNull(), original.items.at(i).mask.isNull());
            if (!original.items.at(i).mask.isNull())
                QCOMPARE(back.items.at(i).mask, original.items.at(i).mask);
            QCOMPARE(back.items.at(i).bytes, original.items.at(i).bytes);
        }
        const QImage drawn = Renderer::render(original, original.canvasSize, Qt::transparent);
        QCOMPARE(Renderer::render(back, back.canvasSize, Qt::transparent), drawn);
        // Written again, it is the same document.
        QCOMPARE(CompositionFile::documentJson(back), CompositionFile::documentJson(original));

        // The masks are drawn: without them the sticker differs.
        QVERIFY(Renderer::render(sample(), original.canvasSize, Qt::transparent) != drawn);
        // 还原: masks taken away, the file is a still one again.
        Composition whole = back;
        // Clears the masks on the loaded composition. The version must fall back, and the loop
        // over the entries shows that no mask is left in the archive without an item using it.
        for (Composition::Item &item : whole.items)
            item.mask = QImage();
        const QByteArray wholeFile = CompositionFile::toBytes(whole);
        QCOMPARE(QJsonDocument::fromJson(entry(wholeFile, CompositionFile::kDocumentEntry))
                     .object()
                     .value(QStringLiteral("version"))
                     .toInt(),
                 CompositionFile::kStillVersion);
        for (const ZipArchive::Entry &e : ZipArchive::read(wholeFile).entries)
            QVERIFY(!e.name.startsWith(QStringLiteral("masks/")));
    }

    // The rows fall into two groups. A mask that is absent, in the wrong place or unusable as an
    // image gives BadMask, while a wrong JSON type or a version that knows no masks gives
    // Malformed.
    void badMasksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Refusal>("refusal");
        const Composition composition = maskedSample();
        const QByteArray file = CompositionFile::toBytes(composition);
        const QString name = maskEntryOf(file, 0);
        // The entry goes but the item still names it. The mask may not be dropped quietly, as the
        // picture would then appear uncut.
        QTest::newRow("mask entry missing") << withEntries(composition, [&name](QList<ZipArchive::Entry> &entries) {
            entries.removeIf([&name](const ZipArchive::Entry &e) { return e.name == name; });
        }) << Refusal::BadMask;
        // The picture's entry exists and can be decoded, but it is not a mask. The name must lead
        // into the folder for masks.
        QTest::newRow("mask naming a picture") << edited(composition, [](QJsonObject &root) {
            const QString picture = root.value(QStringLiteral("items"))
                                        .toArray()
                                        .at(0)
                                        .toObject()
                                        .value(QStringLiteral("picture"))
                                        .toString();
            setItemField(root, 0, QStringLiteral("mask"), picture);
        }) << Refusal::BadMask;
        QTest::newRow("mask not a name") << edited(composition, [](QJsonObject &root) {
            setItemField(root, 0, QStringLiteral("mask"), 7);
        }) << Refusal::Malformed;
        QTest::newRow("mask in a file of the moving version") << edited(composition, [](QJsonObject &root) {
            root.insert(QStringLiteral("version"), CompositionFile::kMovingVersion);
        }) << Refusal::Malformed;
        // The picture is 120 x 80 and the mask 60 x 40. The mask is not stretched to fit, although
        // the proportions agree.
        QTest::newRow("mask of another size") << withFirstMask(TestPictures::png(rampMask(60, 40))) << Refusal::BadMask;
        QTest::newRow("mask in colour") << withFirstMask(
            TestPictures::png(rampMask(120, 80).convertToFormat(QImage::Format_RGB32)))
                                        << Refusal::BadMask;
        // These rows test the pixel format: a mask has to be grey with 8 bits. Colour and 16-bit
        // grey are refused and not converted, even though the size is right.
        QImage deep = rampMask(120, 80).convertToFormat(QImage::Format_Grayscale16);
        QTest::newRow("mask of 16 bits") << withFirstMask(TestPictures::png(deep)) << Refusal::BadMask;
        const QByteArray png = entry(file, name);
        // Half a PNG may still have its whole header, so a check of the size alone would let it
        // pass.
        QTest::newRow("mask cut short") << withFirstMask(png.left(png.size() / 2)) << Refusal::BadMask;
        QTest::newRow("mask not a picture") << withFirstMask(QByteArray(300, 'x')) << Refusal::BadMask;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        rampMask(120, 80).save(&buffer, "JPEG");
        // The content is a grey picture of the right size, but encoded as JPEG, which changes
        // values slightly. The format is judged by the bytes, as the entry's name still ends in
        // .png.
        QTest::newRow("mask a JPEG") << withFirstMask(jpeg) << Refusal::BadMask;
    }

    void badMasksAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(Refusal, refusal);
        QVERIFY(!file.isEmpty());
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("a.pelmora"));
        QCOMPARE(loaded.refusal, refusal);
        QVERIFY(loaded.composition.items.isEmpty());
        // The message is compared only for damaged masks. The rows refused as malformed share
        // their message with other errors, which is tested elsewhere.
        if (refusal == Refusal::BadMask)
            QCOMPARE(loaded.reason, QStringLiteral("「a.pelmora」里有一张图片的抠图坏了，没有打开"));
    }
    void aCropComesBackAsItWas()
    {
        const Composition original = croppedSample();
        const QByteArray file = CompositionFile::toBytes(original);
        QVERIFY(!file.isEmpty());
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kShapedVersion);
        QCOMPARE(cropOf(file, 0).value(QStringLiteral("shape")).toString(), QStringLiteral("circle"));
        // 1/6 has no exact binary form, so this also checks that the share is written with enough
        // digits to come back as the same double.
        QCOMPARE(cropOf(file, 0).value(QStringLiteral("left")).toDouble(), 1.0 / 6);
        QCOMPARE(cropOf(file, 2).value(QStringLiteral("shape")).toString(), QStringLiteral("rectangle"));
        QVERIFY(!root.value(QStringLiteral("items")).toArray().at(1).toObject().contains(QStringLiteral("crop")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("裁剪.pelmora"));
        QVERIFY(CompositionFile::write(path, original, false));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        const Composition &back = loaded.composition;
        QCOMPARE(back.items.size(), original.items.size());
        // Compares all items, so those without a crop must come back without one, and item 1 must
        // not take over the crop of the picture it shares with item 0.
        for (qsizetype i = 0; i < original.items.size(); ++i)
            QCOMPARE(back.items.at(i).crop, original.items.at(i).crop);
        const QImage drawn = Renderer::render(original, original.canvasSize, Qt::transparent);
        QCOMPARE(Renderer::render(back, back.canvasSize, Qt::transparent), drawn);
        QCOMPARE(CompositionFile::documentJson(back), CompositionFile::documentJson(original));
        // The crops are drawn: without them the sticker differs.
        QVERIFY(Renderer::render(sample(), original.canvasSize, Qt::transparent) != drawn);

        // 还原: crops taken away, the file is a still one again.
        Composition whole = back;
        // Takes the crops away from what was loaded, not from the original, so nothing left over
        // from reading may keep the version number up.
        for (Composition::Item &item : whole.items)
            item.crop.reset();
        const QByteArray wholeFile = CompositionFile::toBytes(whole);
        QCOMPARE(QJsonDocument::fromJson(entry(wholeFile, CompositionFile::kDocumentEntry))
                     .object()
                     .value(QStringLiteral("version"))
                     .toInt(),
                 CompositionFile::kStillVersion);
    }

    void aMaskAndACropComeBackTogether()
    {
        Composition original = maskedSample();
        // Both act on the same item here. The mask covers the whole 120 x 80 picture and the crop
        // selects a part of it, so neither may replace or cut the other when stored.
        original.items[0].crop = PictureCrop::centred(PictureCrop::Shape::Rounded, QSize(120, 80));
        const CompositionFile::Loaded loaded =
            CompositionFile::fromBytes(CompositionFile::toBytes(original), QStringLiteral("a.pelmora"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        QCOMPARE(loaded.composition.items.at(0).crop, original.items.at(0).crop);
        QCOMPARE(loaded.composition.items.at(0).mask, original.items.at(0).mask);
        QCOMPARE(Renderer::render(loaded.composition, original.canvasSize, Qt::transparent),
                 Renderer::render(original, original.canvasSize, Qt::transparent));
    }

    // An outline of a picture's and of a caption's shape is kept (a version 3
    // file); taken away, the file is a still one again.
    void anOutlineComesBackAsItWas()
    {
        Composition original = croppedSample();
        // Item 0 also has a crop and gets an opaque outline, while item 1 has no crop and gets a
        // partly transparent one at width 20. The file version is that of shaped items in both
        // cases.
        original.items[0].shapeOutline = Composition::ItemOutline{3, Qt::white};
        original.items[1].shapeOutline = Composition::ItemOutline{20, QColor(0x80, 0x20, 0x10, 0x90)};
        const QByteArray file = CompositionFile::toBytes(original);
        QVERIFY(!file.isEmpty());
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kShapedVersion);
        const QJsonArray items = root.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("border")).toObject(),
                 (QJsonObject{{QStringLiteral("width"), 3}, {QStringLiteral("colour"), QStringLiteral("#ffffff")}}));
        QVERIFY(!items.at(2).toObject().contains(QStringLiteral("border")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("描边.pelmora"));
        QVERIFY(CompositionFile::write(path, original, false));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        for (qsizetype i = 0; i < original.items.size(); ++i)
            QCOMPARE(loaded.composition.items.at(i).shapeOutline, original.items.at(i).shapeOutline);
        const QImage drawn = Renderer::render(original, original.canvasSize, Qt::transparent);
        QCOMPARE(Renderer::render(loaded.composition, original.canvasSize, Qt::transparent), drawn);
        // Compared with the cropped sample and not the plain one, so the outlines are the only
        // difference between the two pictures.
        QVERIFY(Renderer::render(croppedSample(), original.canvasSize, Qt::transparent) != drawn);

        Composition bare = sample();
        QCOMPARE(QJsonDocument::fromJson(entry(CompositionFile::toBytes(bare), CompositionFile::kDocumentEntry))
                     .object()
                     .value(QStringLiteral("version"))
                     .toInt(),
                 CompositionFile::kStillVersion);
        // Starts from a composition written with the still version and adds just an outline, which
        // shows that an outline alone raises the version.
        bare.items[1].shapeOutline = Composition::ItemOutline{6, Qt::black};
        QCOMPARE(QJsonDocument::fromJson(entry(CompositionFile::toBytes(bare), CompositionFile::kDocumentEntry))
                     .object()
                     .value(QStringLiteral("version"))
                     .toInt(),
                 CompositionFile::kShapedVersion);
    }

    // Groups are kept as lists of their items (version 4); group numbers
    // are given again from 1 in the order their first items are drawn, and a
    // group of one item is no group.
    void groupsComeBackAsTheyWere()
    {
        Composition original = sample();
        original.items[0].group = 7;  // 11
        original.items[2].group = 7;  // 14
        original.items[1].group = 3;  // 12
        original.items[3].group = 3;  // the card, 13
        original.items[4].group = 5;  // caption 1 alone
        const QByteArray file = CompositionFile::toBytes(original);
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kVersion);
        // The numbers 7 and 3 are not stored, and the lists follow the order in which the groups'
        // first items appear: 7 starts at item 0, so it comes first. Number 5 has one member and
        // is left out.
        QCOMPARE(root.value(QStringLiteral("groups")).toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("members"), QJsonArray{11, 14}}},
                             QJsonObject{{QStringLiteral("members"), QJsonArray{12, 13}}}}));
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("组合.pelmora"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        QList<int> groups;
        for (const Composition::Item &item : loaded.composition.items)
            groups << item.group;
        // On reading, groups are numbered from 1 and 0 means no group. Items 0 and 2 share 1,
        // items 1 and 3 share 2, and the caption that was alone in its group comes back with 0.
        QCOMPARE(groups, QList<int>({1, 2, 1, 2, 0, 0}));

        // Without groups the file is what it was.
        Composition alone = sample();
        alone.items[4].group = 5;
        const QJsonObject still =
            QJsonDocument::fromJson(entry(CompositionFile::toBytes(alone), CompositionFile::kDocumentEntry)).object();
        QCOMPARE(still.value(QStringLiteral("version")).toInt(), CompositionFile::kStillVersion);
        QVERIFY(!still.contains(QStringLiteral("groups")));
    }

    // A soft shadow is kept (a version 4 file, the oldest that knows it);
    // taken away, the file is of the version its other fields ask for.
    void aShadowComesBackAsItWas()
    {
        Composition original = sample();
        original.items[0].shadow = Composition::ItemShadow{-7, 12, 20, QColor(0x20, 0x40, 0x60, 0x50)};
        // A shadow with default values is still a shadow. It must be written and come back as
        // present, and not be mistaken for an item that has none.
        original.items[1].shadow = Composition::ItemShadow{};
        const QByteArray file = CompositionFile::toBytes(original);
        QVERIFY(!file.isEmpty());
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kVersion);
        const QJsonArray items = root.value(QStringLiteral("items")).toArray();
        // The colour is written with its alpha first: red 0x20, green 0x40, blue 0x60 and alpha
        // 0x50 become #50204060. Offsets may be negative and are stored with their sign.
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("shadow")).toObject(),
                 (QJsonObject{{QStringLiteral("dx"), -7},
                              {QStringLiteral("dy"), 12},
                              {QStringLiteral("blur"), 20},
                              {QStringLiteral("colour"), QStringLiteral("#50204060")}}));
        QVERIFY(!items.at(2).toObject().contains(QStringLiteral("shadow")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("阴影.pelmora"));
        QVERIFY(CompositionFile::write(path, original, false));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        for (qsizetype i = 0; i < original.items.size(); ++i)
            QCOMPARE(loaded.composition.items.at(i).shadow, original.items.at(i).shadow);
        const QImage drawn = Renderer::render(original, original.canvasSize, Qt::transparent);
        QCOMPARE(Renderer::render(loaded.composition, original.canvasSize, Qt::transparent), drawn);
        QVERIFY(Renderer::render(sample(), original.canvasSize, Qt::transparent) != drawn);

        Composition outlined = sample();
        // An outline by itself asks for an older version than a shadow does, so the writer takes
        // the lowest version that covers the fields in use.
        outlined.items[1].shapeOutline = Composition::ItemOutline{6, Qt::black};
        QCOMPARE(QJsonDocument::fromJson(entry(CompositionFile::toBytes(outlined), CompositionFile::kDocumentEntry))
                     .object()
                     .value(QStringLiteral("version"))
                     .toInt(),
                 CompositionFile::kShapedVersion);
    }

    // A turned caption is kept with its angle and zoom (the version that
    // turns captions); one that is only zoomed keeps the file's version. A
    // caption's angle in a file of an older version opens upright, as the
    // programs that wrote it drew it.
    void aTurnedCaptionComesBackAsItWas_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("zoomH");
        QTest::addColumn<int>("zoomV");
        QTest::addColumn<int>("version");
        // The angle decides the version. The third row has the same zoom as the second but stands
        // upright, and it stays at the still version.
        QTest::newRow("turned a little") << 30 << 1000 << 1000 << CompositionFile::kVersion;
        QTest::newRow("turned and zoomed") << 275 << 1400 << 900 << CompositionFile::kVersion;
        QTest::newRow("upright and zoomed") << 0 << 1400 << 900 << CompositionFile::kStillVersion;
    }

    void aTurnedCaptionComesBackAsItWas()
    {
        QFETCH(int, angle);
        QFETCH(int, zoomH);
        QFETCH(int, zoomV);
        QFETCH(int, version);
        Composition original = sample();
        original.items[4].angle = angle;
        original.items[4].zoomH = zoomH;
        original.items[4].zoomV = zoomV;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("转.pelmora"));
        QVERIFY(CompositionFile::write(path, original, false));
        // Reads the JSON from the file on the disk, so the version checked is the one that write()
        // really stored.
        const QJsonObject root = QJsonDocument::fromJson(entry(contents(path), CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), version);
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        const Composition::Item &caption = loaded.composition.items.at(4);
        QCOMPARE(caption.kind, Composition::ItemKind::Caption);
        QCOMPARE(caption.angle, angle);
        QCOMPARE(caption.zoomH, zoomH);
        QCOMPARE(caption.zoomV, zoomV);
        QCOMPARE(caption.text, original.items[4].text);

        // The same angle in a file of each older version opens upright, the zoom kept.
        for (const int older : {CompositionFile::kStillVersion, CompositionFile::kMovingVersion,
                                CompositionFile::kShapedVersion}) {
            // Changes the version number and nothing else, so the angle is still in the document
            // and it is the reader that has to set it aside.
            const QByteArray file = edited(original, [older](QJsonObject &json) {
                json.insert(QStringLiteral("version"), older);
            });
            const CompositionFile::Loaded old = CompositionFile::fromBytes(file, QStringLiteral("旧.pelmora"));
            QVERIFY2(old.ok(), qPrintable(old.reason));
            QCOMPARE(old.composition.items.at(4).angle, 0);
            QCOMPARE(old.composition.items.at(4).zoomH, zoomH);
            // Pictures keep their angle in every version.
            QCOMPARE(old.composition.items.at(0).angle, original.items[0].angle);
        }
    }

    void badOutlinesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Refusal>("refusal");
        const Composition composition = croppedSample();
        // Puts a border on item 0, replacing none, as the cropped sample has no outlines. Its
        // crops already need the shaped version, which is also the one that knows borders, so the
        // version number can stay.
        const auto withBorder = [&composition](const QJsonValue &border) {
            return edited(composition,
                          [&border](QJsonObject &root) { setItemField(root, 0, QStringLiteral("border"), border); });
        };
        const auto fields = [](const QJsonValue &width, const QJsonValue &colour) {
            return QJsonObject{{QStringLiteral("width"), width}, {QStringLiteral("colour"), colour}};
        };
        const QString white = QStringLiteral("#ffffff");
        // The widest outline that is read is 20, so 21 is one past it. The last border row shows
        // that 20 itself loads.
        QTest::newRow("too wide") << withBorder(fields(21, white)) << Refusal::BadBorder;
        QTest::newRow("negative") << withBorder(fields(-1, white)) << Refusal::BadBorder;
        QTest::newRow("a fraction") << withBorder(fields(2.5, white)) << Refusal::BadBorder;
        QTest::newRow("width as text") << withBorder(fields(QStringLiteral("3"), white)) << Refusal::BadBorder;
        QTest::newRow("no colour") << withBorder(fields(3, QStringLiteral("nothing"))) << Refusal::BadBorder;
        QTest::newRow("colour as a number") << withBorder(fields(3, 16777215)) << Refusal::BadBorder;
        QJsonObject missing = fields(3, white);
        missing.remove(QStringLiteral("colour"));
        QTest::newRow("colour missing") << withBorder(missing) << Refusal::BadBorder;
        QJsonObject extra = fields(3, white);
        extra.insert(QStringLiteral("soft"), true);
        QTest::newRow("a field unknown") << withBorder(extra) << Refusal::BadBorder;
        QTest::newRow("not an object") << withBorder(3) << Refusal::BadBorder;
        // Uses the plain sample, because the cropped one would be refused in this version for its
        // crops. Here the border alone is out of place.
        QTest::newRow("outline in a file of the moving version") << edited(sample(), [](QJsonObject &root) {
            root.insert(QStringLiteral("version"), CompositionFile::kMovingVersion);
            setItemField(root, 0, QStringLiteral("border"),
                         QJsonObject{{QStringLiteral("width"), 3}, {QStringLiteral("colour"), QStringLiteral("#fff")}});
        }) << Refusal::Malformed;
        QTest::newRow("widest, any colour, read")
            << withBorder(fields(20, QStringLiteral("#80123456"))) << Refusal::None;

        // The soft shadow beside it, in a file of the version that knows it.
        const auto withShadow = [&composition](const QJsonValue &shadow) {
            // Shadows need a newer version than the sample is written with, so the number is
            // raised too. The border is the same as in the accepted border row, which lets the
            // test use one expected outline for both accepted rows.
            return edited(composition, [&shadow](QJsonObject &root) {
                root.insert(QStringLiteral("version"), CompositionFile::kVersion);
                setItemField(root, 0, QStringLiteral("border"),
                             QJsonObject{{QStringLiteral("width"), 20},
                                         {QStringLiteral("colour"), QStringLiteral("#80123456")}});
                setItemField(root, 0, QStringLiteral("shadow"), shadow);
            });
        };
        const auto shadow = [](const QJsonValue &dx, const QJsonValue &dy, const QJsonValue &blur,
                               const QJsonValue &colour) {
            return QJsonObject{{QStringLiteral("dx"), dx},
                               {QStringLiteral("dy"), dy},
                               {QStringLiteral("blur"), blur},
                               {QStringLiteral("colour"), colour}};
        };
        const QString grey = QStringLiteral("#6e000000");
        // An offset may reach 40 either way and the blur 20. These rows go one past on different
        // sides, and the accepted shadow row at the end uses -40, 40 and 20.
        QTest::newRow("shadow offset too far right") << withShadow(shadow(41, 0, 6, grey)) << Refusal::BadShadow;
        QTest::newRow("shadow offset too far up") << withShadow(shadow(0, -41, 6, grey)) << Refusal::BadShadow;
        QTest::newRow("shadow blur too wide") << withShadow(shadow(4, 4, 21, grey)) << Refusal::BadShadow;
        QTest::newRow("shadow blur negative") << withShadow(shadow(4, 4, -1, grey)) << Refusal::BadShadow;
        QTest::newRow("shadow offset a fraction") << withShadow(shadow(1.5, 4, 6, grey)) << Refusal::BadShadow;
        QTest::newRow("shadow blur as text")
            << withShadow(shadow(4, 4, QStringLiteral("6"), grey)) << Refusal::BadShadow;
        QTest::newRow("shadow of no colour")
            << withShadow(shadow(4, 4, 6, QStringLiteral("grey-ish"))) << Refusal::BadShadow;
        QJsonObject noBlur = shadow(4, 4, 6, grey);
        noBlur.remove(QStringLiteral("blur"));
        QTest::newRow("shadow blur missing") << withShadow(noBlur) << Refusal::BadShadow;
        QJsonObject spread = shadow(4, 4, 6, grey);
        spread.insert(QStringLiteral("spread"), 2);
        QTest::newRow("shadow field unknown") << withShadow(spread) << Refusal::BadShadow;
        QTest::newRow("shadow not an object") << withShadow(true) << Refusal::BadShadow;
        // Leaves the version as the sample is written, one that knows borders but no shadows. The
        // shadow is valid in itself, so the refusal is for the version.
        QTest::newRow("shadow in a file of the shaped version") << edited(
            composition, [&shadow, &grey](QJsonObject &root) {
                setItemField(root, 0, QStringLiteral("border"),
                             QJsonObject{{QStringLiteral("width"), 20},
                                         {QStringLiteral("colour"), QStringLiteral("#80123456")}});
                setItemField(root, 0, QStringLiteral("shadow"), shadow(4, 4, 6, grey));
            }) << Refusal::Malformed;
        QTest::newRow("widest shadow, read") << withShadow(shadow(-40, 40, 20, grey)) << Refusal::None;
    }

    void badOutlinesAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(Refusal, refusal);
        QVERIFY(!file.isEmpty());
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("a.pelmora"));
        QCOMPARE(loaded.refusal, refusal);
        if (refusal == Refusal::None) {
            QCOMPARE(loaded.composition.items.at(0).shapeOutline,
                     (Composition::ItemOutline{20, QColor::fromString(QStringLiteral("#80123456"))}));
            // Just one of the two accepted rows has a shadow, so its values are compared only when
            // there is one. Widest offsets have to come back unchanged and not clamped.
            if (loaded.composition.items.at(0).shadow)
                QCOMPARE(*loaded.composition.items.at(0).shadow,
                         (Composition::ItemShadow{-40, 40, 20, QColor::fromString(QStringLiteral("#6e000000"))}));
            return;
        }
        QVERIFY(loaded.composition.items.isEmpty());
        // Borders and shadows have messages of their own, so the user learns which of the two is
        // damaged. Rows refused as malformed are not compared here.
        if (refusal == Refusal::BadBorder)
            QCOMPARE(loaded.reason, QStringLiteral("「a.pelmora」里有一项的描边坏了，没有打开"));
        if (refusal == Refusal::BadShadow)
            QCOMPARE(loaded.reason, QStringLiteral("「a.pelmora」里有一项的阴影坏了，没有打开"));
    }

    void badCropsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Refusal>("refusal");
        const Composition composition = croppedSample();
        // Replaces the circle on item 0, while the rectangle on the photo stays valid. The file is
        // thus refused for the one crop under test.
        const auto withCrop = [&composition](const QJsonValue &crop) {
            return edited(composition,
                          [&crop](QJsonObject &root) { setItemField(root, 0, QStringLiteral("crop"), crop); });
        };
        const auto fields = [](const QString &shape, double left, double top, double width, double height) {
            return QJsonObject{{QStringLiteral("shape"), shape},
                               {QStringLiteral("left"), left},
                               {QStringLiteral("top"), top},
                               {QStringLiteral("width"), width},
                               {QStringLiteral("height"), height}};
        };
        QTest::newRow("unknown shape") << withCrop(fields(QStringLiteral("star"), 0, 0, 1, 1)) << Refusal::BadCrop;
        QTest::newRow("empty") << withCrop(fields(QStringLiteral("circle"), 0.2, 0.2, 0, 0.5)) << Refusal::BadCrop;
        // Each value is within 0 to 1 by itself, but 0.6 + 0.5 = 1.1 passes the right edge. The
        // next row does the same downwards with 0.5 + 0.6.
        QTest::newRow("past the right") << withCrop(fields(QStringLiteral("circle"), 0.6, 0, 0.5, 1))
                                        << Refusal::BadCrop;
        QTest::newRow("past the bottom") << withCrop(fields(QStringLiteral("rounded"), 0, 0.5, 1, 0.6))
                                         << Refusal::BadCrop;
        QTest::newRow("negative") << withCrop(fields(QStringLiteral("rectangle"), -0.1, 0, 0.5, 0.5))
                                  << Refusal::BadCrop;
        QTest::newRow("larger than the picture")
            << withCrop(fields(QStringLiteral("rectangle"), 0, 0, 2, 1)) << Refusal::BadCrop;
        QJsonObject missing = fields(QStringLiteral("circle"), 0, 0, 1, 1);
        missing.remove(QStringLiteral("height"));
        QTest::newRow("a share missing") << withCrop(missing) << Refusal::BadCrop;
        QJsonObject extra = fields(QStringLiteral("circle"), 0, 0, 1, 1);
        extra.insert(QStringLiteral("radius"), 4);
        QTest::newRow("a field unknown") << withCrop(extra) << Refusal::BadCrop;
        // The text reads as the number 1, which would be a valid width. It is the type that is
        // refused.
        QJsonObject text = fields(QStringLiteral("circle"), 0, 0, 1, 1);
        text.insert(QStringLiteral("width"), QStringLiteral("1"));
        QTest::newRow("a share as text") << withCrop(text) << Refusal::BadCrop;
        QTest::newRow("not an object") << withCrop(QStringLiteral("circle")) << Refusal::BadCrop;
        // The cropped sample is unchanged except for its version number, which is lowered to one
        // that knows motions but no crops.
        QTest::newRow("crop in a file of the moving version") << edited(composition, [](QJsonObject &root) {
            root.insert(QStringLiteral("version"), CompositionFile::kMovingVersion);
        }) << Refusal::Malformed;
    }

    void badCropsAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(Refusal, refusal);
        QVERIFY(!file.isEmpty());
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("a.pelmora"));
        QCOMPARE(loaded.refusal, refusal);
        QVERIFY(loaded.composition.items.isEmpty());
        if (refusal == Refusal::BadCrop)
            QCOMPARE(loaded.reason, QStringLiteral("「a.pelmora」里有一张图片的裁剪坏了，没有打开"));
    }
    void aTemplateComesBackAsItWas()
    {
        const Composition original = slottedSample();
        const QByteArray file = CompositionFile::toBytes(original);
        QVERIFY(!file.isEmpty());
        const QJsonObject root = QJsonDocument::fromJson(entry(file, CompositionFile::kDocumentEntry)).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CompositionFile::kVersion);
        const QJsonArray items = root.value(QStringLiteral("items")).toArray();
        // A picture's slot is written without words and a text's without a crop. The reader holds
        // files to the same split, as the rows with a swapped field show further down.
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("slot")).toObject(),
                 (QJsonObject{{QStringLiteral("name"), QStringLiteral("头像")}, {QStringLiteral("crop"), QStringLiteral("circle")}}));
        QCOMPARE(items.at(4).toObject().value(QStringLiteral("slot")).toObject(),
                 (QJsonObject{{QStringLiteral("name"), QStringLiteral("上")}, {QStringLiteral("words"), QStringLiteral("别催了")}}));
        QVERIFY(!items.at(1).toObject().contains(QStringLiteral("slot")));
        QCOMPARE(root.value(QStringLiteral("template")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("摸摸"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("模板.pelmora"));
        QVERIFY(CompositionFile::write(path, original, false));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        QCOMPARE(loaded.composition.items.size(), original.items.size());
        // Compares the slots of all items, so those without one are checked to come back without
        // one. The template's name and keywords belong to the composition and are compared
        // separately.
        for (qsizetype i = 0; i < original.items.size(); ++i)
            QCOMPARE(loaded.composition.items.at(i).slot, original.items.at(i).slot);
        QCOMPARE(loaded.composition.templateInfo, original.templateInfo);

        // Without slots nor a template's name the file is as old as before.
        Composition plain = original;
        plain.templateInfo.reset();
        for (Composition::Item &item : plain.items)
            item.slot.reset();
        QCOMPARE(QJsonDocument::fromJson(entry(CompositionFile::toBytes(plain), CompositionFile::kDocumentEntry))
                     .object()
                     .value(QStringLiteral("version"))
                     .toInt(),
                 CompositionFile::kStillVersion);
        // Adds only the template's name and keywords to a composition without slots. That alone
        // needs the newest version, just as a slot does.
        Composition named = plain;
        named.templateInfo = original.templateInfo;
        QCOMPARE(QJsonDocument::fromJson(entry(CompositionFile::toBytes(named), CompositionFile::kDocumentEntry))
                     .object()
                     .value(QStringLiteral("version"))
                     .toInt(),
                 CompositionFile::kVersion);
    }

    void badSlotsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Refusal>("refusal");
        const Composition composition = slottedSample();
        // Puts a slot on a chosen item of the template fixture. There, items 0, 4 and 5 already
        // have slots, so index 1 adds one and index 4 replaces the first caption's.
        const auto withSlot = [&composition](int index, const QJsonValue &slot) {
            return edited(composition,
                          [index, &slot](QJsonObject &root) { setItemField(root, index, QStringLiteral("slot"), slot); });
        };
        const auto picture = [](const QJsonValue &name, const QJsonValue &crop) {
            return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("crop"), crop}};
        };
        const auto text = [](const QJsonValue &name, const QJsonValue &words) {
            return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("words"), words}};
        };
        const QString none = QStringLiteral("none");
        QTest::newRow("empty name") << withSlot(1, picture(QString(), none)) << Refusal::BadSlot;
        QTest::newRow("blank name") << withSlot(1, picture(QStringLiteral("  "), none)) << Refusal::BadSlot;
        // Item 0 already has this name. The next row repeats it on a caption, so names have to be
        // unique over pictures and texts together.
        QTest::newRow("a name twice, two pictures") << withSlot(1, picture(QStringLiteral("头像"), none))
                                                  << Refusal::BadSlot;
        QTest::newRow("a name twice, a picture and a text") << withSlot(4, text(QStringLiteral("头像"), QString()))
                                                          << Refusal::BadSlot;
        QTest::newRow("a name over 40 characters")
            << withSlot(1, picture(QString(41, QChar(u'字')), none)) << Refusal::BadSlot;
        // The control for the length limit: 40 characters are read and 41 are not. It counts
        // characters and not bytes, since each of these takes three bytes in UTF-8.
        QTest::newRow("a name of 40 characters, read")
            << withSlot(1, picture(QString(40, QChar(u'字')), none)) << Refusal::None;
        QTest::newRow("a name of digits only") << withSlot(1, picture(QStringLiteral("2"), none)) << Refusal::BadSlot;
        QTest::newRow("a name with =") << withSlot(1, picture(QStringLiteral("a=b"), none)) << Refusal::BadSlot;
        QTest::newRow("a name with a line end") << withSlot(1, picture(QStringLiteral("a\nb"), none))
                                              << Refusal::BadSlot;
        QTest::newRow("a name as a number") << withSlot(1, picture(3, none)) << Refusal::BadSlot;
        QTest::newRow("unknown crop") << withSlot(1, picture(QStringLiteral("b"), QStringLiteral("star")))
                                      << Refusal::BadSlot;
        // Both swapped forms are refused, words on a picture and a crop on a text. The field must
        // suit the kind of item that holds the slot.
        QTest::newRow("a picture slot with words")
            << withSlot(1, text(QStringLiteral("b"), QStringLiteral("x"))) << Refusal::BadSlot;
        QTest::newRow("a text slot with a crop") << withSlot(4, picture(QStringLiteral("b"), none)) << Refusal::BadSlot;
        QTest::newRow("words as a number") << withSlot(4, text(QStringLiteral("b"), 3)) << Refusal::BadSlot;
        QJsonObject extra = picture(QStringLiteral("b"), none);
        extra.insert(QStringLiteral("size"), 3);
        QTest::newRow("a field unknown") << withSlot(1, extra) << Refusal::BadSlot;
        QTest::newRow("not an object") << withSlot(1, QStringLiteral("b")) << Refusal::BadSlot;
        // The card is a picture too in its capabilities, and this slot has the form of a
        // picture's. It is refused because of the item's kind.
        QTest::newRow("on the notice card") << withSlot(3, picture(QStringLiteral("b"), none)) << Refusal::BadSlot;
        // The template's name is removed as well, so the slots are the only thing that this
        // version does not know.
        QTest::newRow("slot in a file of the shaped version") << edited(composition, [](QJsonObject &root) {
            root.insert(QStringLiteral("version"), CompositionFile::kShapedVersion);
            root.remove(QStringLiteral("template"));
        }) << Refusal::BadSlot;
        // The reverse case: the plain sample has no slots, so the refusal can come only from the
        // template's name.
        QTest::newRow("template name in a file of the shaped version") << edited(sample(), [](QJsonObject &root) {
            root.insert(QStringLiteral("version"), CompositionFile::kShapedVersion);
            root.insert(QStringLiteral("template"),
                        QJsonObject{{QStringLiteral("name"), QStringLiteral("a")}, {QStringLiteral("keywords"), QJsonArray()}});
        }) << Refusal::BadSlot;
        QTest::newRow("template without a name") << edited(composition, [](QJsonObject &root) {
            root.insert(QStringLiteral("template"),
                        QJsonObject{{QStringLiteral("name"), QString()}, {QStringLiteral("keywords"), QJsonArray()}});
        }) << Refusal::BadSlot;
        QTest::newRow("a keyword that is no word") << edited(composition, [](QJsonObject &root) {
            root.insert(QStringLiteral("template"), QJsonObject{{QStringLiteral("name"), QStringLiteral("a")},
                                                                {QStringLiteral("keywords"), QJsonArray{1}}});
        }) << Refusal::BadSlot;
        QJsonArray many;
        // The loop runs up to and including the limit, so the list is one keyword too long.
        for (int i = 0; i <= Composition::TemplateInfo::kMaxKeywords; ++i)
            many.append(QStringLiteral("w%1").arg(i));
        QTest::newRow("too many keywords") << edited(composition, [&many](QJsonObject &root) {
            root.insert(QStringLiteral("template"),
                        QJsonObject{{QStringLiteral("name"), QStringLiteral("a")}, {QStringLiteral("keywords"), many}});
        }) << Refusal::BadSlot;
    }

    void badSlotsAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(Refusal, refusal);
        QVERIFY(!file.isEmpty());
        const CompositionFile::Loaded loaded = CompositionFile::fromBytes(file, QStringLiteral("a.pelmora"));
        QCOMPARE(loaded.refusal, refusal);
        if (refusal == Refusal::None) {
            // The accepted row put its slot on item 1, which had none before, so a value here
            // proves that the edited slot was read.
            QCOMPARE(loaded.composition.items.at(1).slot->name, QString(40, QChar(u'字')));
            return;
        }
        QVERIFY(loaded.composition.items.isEmpty());
        // Compared for all refused rows, as each of them expects BadSlot. This holds for the two
        // rows with a lowered version as well, unlike crops and masks, which are malformed there.
        QCOMPARE(loaded.reason, QStringLiteral("「a.pelmora」里的模板槽坏了（没有名字、名字重复或太长），没有打开"));
    }
};

// The generated main() sets up the application object before the slots run, which the font and
// rendering code used here needs. The moc output is included last, once the class is fully
// declared.
QTEST_MAIN(TestCompositionFile)
#include "test_composition_file.moc"
