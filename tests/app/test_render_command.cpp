// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/render_command.h"
#include "document/caption_layout.h"
#include "document/composition.h"
#include "document/composition_file.h"
#include "document/item_shape.h"
#include "document/renderer.h"
#include "document/template_slot.h"
#include "export/animation_frames.h"
#include "export/picture_encoder.h"
#include "export/save_and_copy.h"
#include "export/sticker_export.h"
#include "export/transparent_sticker.h"
#include "kit/font_substitutions.h"
#include "runtime/own_picture.h"
#include "runtime/straight_alpha.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A turned picture, a flipped one and both captions, one with an outline.
Composition sample()
{
    // Other tests and slotted() reach these items by list index: 0 is the turned picture, 1 the
    // flipped one, 2 and 3 the captions. Adding an item in front or changing the order would
    // quietly point masks, crops, slots and shadows at the wrong item.
    Composition composition;
    // The picture differs from left to right and from top to bottom: red for x 0 to 59, blue for x
    // 60 to 119, and a clear 30x20 patch in the top left corner. That lopsidedness makes a wrong
    // turn, flip or mask show up as different pixels.
    QImage marked(120, 90, QImage::Format_ARGB32);
    marked.fill(Qt::red);
    {
        // The inner block ends the painter before the image is encoded below, so that nothing is
        // still painting on it when its bytes are made.
        QPainter painter(&marked);
        painter.fillRect(60, 0, 60, 90, Qt::blue);
        // Source mode replaces pixels, alpha included. In the default mode, painting with a fully
        // transparent colour would leave the red as it was, and the picture would have no clear
        // corner.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 30, 20, Qt::transparent);
    }
    Composition::Item picture;
    picture.id = 11;
    picture.bytes = TestPictures::png(marked);
    // The decoded picture comes from the encoded bytes rather than from marked itself, so the two
    // fields describe the same pixels, as they would for a picture that was read in.
    picture.picture = Composition::decodePicture(picture.bytes);
    picture.left = 60;
    picture.top = 50;
    picture.angle = 30;
    picture.zoomH = 1400;
    picture.zoomV = 1400;
    // The copy keeps the bytes, the decoded picture and the zoom of the first item. What follows
    // changes the id, the place, the angle, the flip and the layer, so this item is drawn upright
    // and mirrored on a layer of its own.
    Composition::Item flipped = picture;
    flipped.id = 12;
    flipped.left = 180;
    flipped.top = 160;
    flipped.angle = 0;
    flipped.flipH = true;
    flipped.layer = 1;
    Composition::Item first;
    first.id = Composition::kFirstCaptionId;
    first.kind = Composition::ItemKind::Caption;
    first.text = QStringLiteral("你好");
    first.font = QFont(QStringLiteral("黑体"));
    // A size in pixels does not depend on the screen's resolution. This process and the program it
    // starts could otherwise disagree on how large the text is, and the pictures compared would
    // differ.
    first.font.setPixelSize(21);
    first.font.setBold(true);
    first.colour = Qt::darkGreen;
    first.outline = Composition::Outline{Qt::white, 2};
    first.left = 30;
    first.top = 320;
    first.layer = 2;
    // The second caption inherits the font, colour, left edge and layer 2 of the first. It then
    // drops the outline and moves 30 down, from 320 to 350, so one composition covers both an
    // outlined and a plain caption.
    Composition::Item second = first;
    second.id = Composition::kSecondCaptionId;
    second.text = QStringLiteral("再见");
    second.outline.reset();
    second.top = 350;
    composition.items = {picture, flipped, first, second};
    return composition;
}

// The sample with its first picture turning once a second.
Composition moving()
{
    Composition composition = sample();
    // The tests of animations expect 25 frames of 40 ms from this composition, which is 1000 ms,
    // one whole turn. Another period here would change the frame counts and the sizes they expect.
    composition.items.first().motion = {Composition::Motion::Kind::Spin, Composition::Motion::kMediumMs};
    return composition;
}

// The sample as a template: its flipped picture a round avatar slot, its
// captions the text slots 上 (with default words) and 下.
Composition slotted()
{
    Composition composition = sample();
    // This is the item with id 12, the one that the slot test fills with TemplateSlot::fillPicture
    // and then looks up again.
    composition.items[1].slot = TemplateSlot{QStringLiteral("头像"), QString(), TemplateSlot::Crop::Circle};
    // The default words differ from the caption's own text, 你好, so a render shows which of the two
    // was used when the command line leaves this slot alone.
    composition.items[2].slot = TemplateSlot{QStringLiteral("上"), QStringLiteral("别催了"), TemplateSlot::Crop::None};
    composition.items[3].slot = TemplateSlot{QStringLiteral("下"), QStringLiteral("在写了"), TemplateSlot::Crop::None};
    return composition;
}

// A picture twice as wide as it is high: a magenta square from x 50 to 149 with a yellow strip of
// 50 px on either side. A round slot filled from the middle therefore has magenta at its centre,
// while a squeezed or shifted picture can bring yellow into view.
QImage avatar()
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::yellow);
    QPainter painter(&image);
    painter.fillRect(50, 0, 100, 100, Qt::magenta);
    return image;
}

// The transparent animation's size: the content of every frame together, with the margin all round.
QSize cutOfAllFrames(const Composition &composition, int frames)
{
    // Starts as a null rectangle, which adds nothing to a union, and grows by the content of each
    // frame. Frame i is drawn at i * 40 ms, so 25 frames sample the times 0, 40, and so on up to
    // 960.
    QRect content;
    for (int i = 0; i < frames; ++i)
        content |= TransparentSticker::contentBounds(
            Renderer::render(composition, composition.canvasSize, Qt::transparent, qint64(i) * 40));
    // The margin is added on both sides of each dimension: content of 300x200 with a margin of m
    // gives 300 + 2m by 200 + 2m. Taking the constant from TransparentSticker keeps this sum in
    // step with the code being tested.
    const int margin = TransparentSticker::kMargin;
    return content.size() + QSize(2 * margin, 2 * margin);
}

// With no format named, Qt looks at the file's header to find the decoder. A file that is missing
// or cannot be read gives a null image, which then fails the size or pixel comparison in the
// calling test.
QImage decoded(const QString &path)
{
    QImage image;
    image.load(path);
    return image;
}

// A picture's pixels as unpremultiplied ARGB, without what a decoder adds
// besides them (the PNG's colour space), so that equal pixels compare equal.
// Unpremultiplied as a saved PNG is, the same on every processor.
QImage pixels(const QImage &picture)
{
    const QImage argb = StraightAlpha::converted(picture, QImage::Format_ARGB32);
    // This QImage constructor only wraps the memory of argb, which is gone once the function
    // returns, so copy() is needed to give the result pixels of its own. Wrapping the raw bytes is
    // also what leaves the colour space behind, since a new image starts without one.
    return QImage(argb.constBits(), argb.width(), argb.height(), argb.bytesPerLine(), QImage::Format_ARGB32).copy();
}

// JPEG loses detail, so a file from the program cannot be compared with a freshly drawn picture.
// The expected picture goes through the program's encoder and back first, and both sides then
// carry the same losses. A failed encoding gives a null image.
QImage jpegOf(const QImage &picture)
{
    QByteArray jpeg;
    if (!PictureEncoder::encodePicture(picture, PictureEncoder::Jpeg, QString(), jpeg, false))
        return {};
    return QImage::fromData(jpeg, "JPEG");
}

// The transparent sticker the program makes of the composition with the size boxes holding width and height.
QImage transparentOf(const Composition &composition, const QString &width, const QString &height)
{
    // Works on a copy, so the caller's composition keeps its own output size.
    Composition sized = composition;
    // An empty width leaves the composition's output size alone, and height is then not looked at,
    // so the two must be given together. Otherwise the text is converted as it stands: "240"
    // becomes 240 and "-50" becomes -50, the value that goes with --size -50x-50.
    if (!width.isEmpty())
        sized.outputSize = {width.toInt(), height.toInt()};
    return TransparentSticker::picture(sized);
}

// The composition is taken by value, so callers can pass sample() or keep using their own. Both
// captions must exist, because the pointers from item() are used without a check. An empty string
// keeps the caption item and takes its words away.
Composition withCaptions(Composition composition, const QString &first, const QString &second)
{
    composition.item(Composition::kFirstCaptionId)->text = first;
    composition.item(Composition::kSecondCaptionId)->text = second;
    return composition;
}

// Lists names in one folder, without going into subfolders. Hidden and System are included so that
// leftover temporary files and links that lead nowhere are seen as well, and sorting by name lets
// the result be compared directly with a written-out list.
QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Each test of the command starts the real program as a child process and compares what it wrote
// with a picture or animation made here by the same document and export classes. The tests share
// one temporary folder, filled once by initTestCase(), and some later rows use files that earlier
// tests left in it, so the order of the slots matters. A few tests at the end and in the middle
// call RenderCommand's functions directly.
class TestRenderCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Stands in for the user's home in the child process, with the data and config folders placed
    // under it. Tests list it after a run and expect it to be empty, so nothing else may be put
    // here.
    QString m_home;
    // The saved sample() as an absolute path. The tables of failures name the same file
    // relatively, which works because the child runs in m_dir.
    QString m_input;
    QString m_moving;

    // Runs `pelmora render ARGS` as a user would, without a display, in a home of its own.
    int render(const QStringList &arguments, QByteArray *errors = nullptr)
    {
        // Returns the exit code, or -1 if the program did not finish in time or crashed. The tests
        // expect the codes 0, 2, 3 and 4, so -1 cannot be mistaken for an expected refusal.
        QProcess process;
        // Starting from the real environment keeps settings such as PATH and the library paths
        // that the program may need. Only the variables changed below differ from the ones this
        // test runs with.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The xcb platform needs an X display, and both display variables have just been removed.
        // If the command let this variable choose its platform, it could not start, so an exit
        // code of 0 shows that it renders without any display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        process.setProcessEnvironment(environment);
        // Relative names on the command line, such as a.jpg or avatar.png, are resolved here, so
        // path() gives the very file that the child wrote or read.
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(PELMORA_EXE), QStringList{QStringLiteral("render")} + arguments);
        // A minute is the longest a render may take. On a timeout the function leaves errors as
        // the caller passed it, and the QProcess kills the child when it is destroyed.
        if (!process.waitForFinished(60000))
            return -1;
        if (errors != nullptr)
            *errors = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Turns a name into an absolute path in the shared folder, so that this process, whose working
    // folder is a different matter, finds what the child wrote there under the bare name.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Qt Test runs this once before the first test. A failed check here keeps the tests from
    // running, which is right because nearly all of them need the files written below.
    void initTestCase()
    {
        // The expected pictures are drawn in this process, so the font substitutions have to be in
        // place here before any caption is laid out. Without them the same composition could be
        // drawn with other fonts than in the program.
        FontSubstitutions::install();
        m_home = m_dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(m_home));
        m_input = path(QStringLiteral("作品.pelmora"));
        QVERIFY(CompositionFile::write(m_input, sample(), false));
        m_moving = path(QStringLiteral("动图.pelmora"));
        QVERIFY(CompositionFile::write(m_moving, moving(), false));
        // Canvases past the still picture's and the animation frame's limits.
        Composition wide = sample();
        // Used by the failure row "canvas over the limit", which renders it to a still picture
        // without --size. The file itself must be writable and readable, since only the drawing is
        // meant to be refused.
        wide.canvasSize = QSize(16384, 9000);
        QVERIFY(CompositionFile::write(path(QStringLiteral("宽画布.pelmora")), wide, false));
        Composition large = moving();
        // The moving composition is used here because the limit being tested is that of an
        // animation's frame. The failure table renders this file to a .gif.
        large.canvasSize = QSize(3000, 3000);
        QVERIFY(CompositionFile::write(path(QStringLiteral("大动图.pelmora")), large, false));
        QVERIFY(CompositionFile::write(path(QStringLiteral("模板.pelmora")), slotted(), false));
        QFile picture(path(QStringLiteral("avatar.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(TestPictures::png(avatar()));
        // Closed here so that the bytes are on disk before any child process opens the file.
        picture.close();
        QFile huge(path(QStringLiteral("huge.png")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One pixel more than the longest side allowed and only one pixel high, so the limit is
        // broken by a file that stays small and quick to make. It serves the row "picture over the
        // limits".
        huge.write(TestPictures::filledPng(OwnPicture::kMaxSide + 1, 1, Qt::red));
    }

    // --text and --picture fill the slots, by name or by place; a slot not
    // given keeps its default words. Read back from disk: the same pixels as
    // the template filled here, the avatar (its middle, magenta) in the round
    // slot, the slot's corner clear.
    void slotsAreFilledFromTheCommandLine_data()
    {
        // arguments are added after the template and the output name. first and second are the
        // words the two captions must end up with, defaults included, so every row states the full
        // result and not only what it changes.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The slot 上 gets nothing on the command line, so its default 别催了 is expected, while 下 is
        // given 好的 in place of its default.
        QTest::newRow("by name") << QStringList{QStringLiteral("--text"), QStringLiteral("下=好的"),
                                                QStringLiteral("--picture"), QStringLiteral("头像=avatar.png")}
                                 << QStringLiteral("别催了") << QStringLiteral("好的");
        // The captions are on one layer: the first is below the second in drawing order.
        QTest::newRow("by place") << QStringList{QStringLiteral("--text"), QStringLiteral("1=一"),
                                                 QStringLiteral("--text"), QStringLiteral("2=二"),
                                                 QStringLiteral("--picture"), QStringLiteral("1=avatar.png")}
                                  << QStringLiteral("一") << QStringLiteral("二");
        // The key ends at the first equals sign, so 上=a=b puts a=b into the slot 上. The second
        // caption is a slot too, and --caption2 replaces its default 在写了 with c.
        QTest::newRow("words with =, caption1 over a slot")
            << QStringList{QStringLiteral("--text"), QStringLiteral("上=a=b"), QStringLiteral("--caption2"),
                           QStringLiteral("c"), QStringLiteral("--picture"), QStringLiteral("头像=avatar.png")}
            << QStringLiteral("a=b") << QStringLiteral("c");
    }

    void slotsAreFilledFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QByteArray errors;
        QCOMPARE(render(QStringList{QStringLiteral("模板.pelmora"), QStringLiteral("-o"), QStringLiteral("filled.png")}
                            + arguments,
                        &errors),
                 0);
        const QImage written = decoded(path(QStringLiteral("filled.png")));
        QVERIFY(!written.isNull());
        // The expected picture is built without the command: the words are written into the
        // captions directly and the avatar is put into the item with id 12. The pixel comparison
        // below then covers the parsing of the options and the filling of the slots together.
        Composition expected = withCaptions(slotted(), first, second);
        const QImage given = avatar();
        QVERIFY(TemplateSlot::fillPicture(expected, 12, given, TestPictures::png(given)));
        QCOMPARE(pixels(written), pixels(TransparentSticker::picture(expected)));
        // What the slot shows, found on the canvas as drawn (the sticker is cut to its content).
        Composition alone = expected;
        // With every other item gone, no caption or neighbouring picture can cover the slot, and
        // the two pixels checked below belong to it alone.
        alone.items = {*expected.item(12)};
        const QImage canvas = Renderer::render(alone, alone.canvasSize, Qt::transparent);
        // The item's rectangle is shifted by the corner of the composition's area to turn it into
        // pixel positions on the canvas image, whose origin is that corner.
        const QRect box = ItemShape(*expected.item(12)).rect().translated(-expected.area.topLeft());
        QCOMPARE(canvas.pixelColor(box.center()), QColor(Qt::magenta));
        // A point three pixels inside the box's corner is inside the rectangle but outside the
        // circle. In a box of 100 px it lies about 66 px from the centre, past the radius of 50,
        // so it must be clear; a picture that was not clipped would be opaque there.
        QCOMPARE(canvas.pixelColor(box.topLeft() + QPoint(3, 3)).alpha(), 0);
        // Guards the comparison above against passing for the wrong reason: the same words without
        // the avatar must give a different picture, so the avatar really did reach the output.
        QVERIFY(pixels(written) != pixels(TransparentSticker::picture(withCaptions(slotted(), first, second))));
        // The rows share one output name. Removing the file makes sure that the next row reads a
        // picture of its own and not the one left by this row.
        QFile::remove(path(QStringLiteral("filled.png")));
    }

    // A valid jpegSize marks a JPEG row and is the exact size expected. The PNG rows leave it
    // invalid, because their size comes from the content, and compare with transparentOf()
    // instead. width and height hold the numbers from --size as text, empty where the option is
    // absent.
    void rendersTheStickerAndTheTransparentSticker_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("jpegSize");
        QTest::newRow("jpg, own size") << QStringList() << QStringLiteral("a.jpg") << QString() << QString()
                                       << QSize(400, 400);
        QTest::newRow("png, cut to its content")
            << QStringList() << QStringLiteral("a.png") << QString() << QString() << QSize();
        QTest::newRow("jpg, 240x180") << QStringList{QStringLiteral("--size"), QStringLiteral("240x180")}
                                      << QStringLiteral("b.jpeg") << QStringLiteral("240") << QStringLiteral("180")
                                      << QSize(240, 180);
        // Two things at once: negative numbers ask for a share of the size, here half, and the
        // suffix is recognised in capitals as well.
        QTest::newRow("png, half") << QStringList{QStringLiteral("--size"), QStringLiteral("-50x-50")}
                                   << QStringLiteral("b.PNG") << QStringLiteral("-50") << QStringLiteral("-50")
                                   << QSize();
    }

    void rendersTheStickerAndTheTransparentSticker()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, output);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, jpegSize);
        QByteArray errors;
        QCOMPARE(render(QStringList{m_input, QStringLiteral("-o"), output} + extra, &errors), 0);
        // A plain render that succeeds says nothing on stderr. Only a render for a platform,
        // tested further down, prints a report.
        QVERIFY2(errors.isEmpty(), errors.constData());
        const Composition composition = sample();
        const QImage made = decoded(path(output));
        if (jpegSize.isValid()) {
            QCOMPARE(made.size(), jpegSize);
            Composition sized = composition;
            if (!width.isEmpty())
                sized.outputSize = {width.toInt(), height.toInt()};
            // Two independent expectations for one file: what SaveAndCopy makes of the
            // composition, and a direct drawing by the renderer at the expected size on the
            // composition's ground. A difference between these two paths fails the test even if
            // the command agrees with one of them.
            QCOMPARE(made, jpegOf(SaveAndCopy::picture(sized)));
            QCOMPARE(made, jpegOf(Renderer::render(sized, jpegSize, sized.ground)));
        } else {
            const QImage expected = transparentOf(composition, width, height);
            // Checked before the pixels because pixels() converts both sides to a format with
            // alpha, which would hide a file written without an alpha channel if the picture
            // happened to be opaque.
            QVERIFY(made.hasAlphaChannel());
            // PNG holds colours apart from their alpha: compared as it holds them.
            QCOMPARE(pixels(made), pixels(expected));
        }
        // Nothing was made in the home or the data folder.
        QCOMPARE(everything(m_home), QStringList());
    }

    // A cut-out picture is drawn through its mask, as on the canvas and in every sticker.
    void aCutOutIsRenderedThroughItsMask()
    {
        Composition cut = sample();
        QImage mask(120, 90, QImage::Format_Grayscale8);
        // A new QImage has undefined contents, so the half that is to be dropped must be set to 0.
        // The loop then writes 255 over the first 60 bytes of each row, going through scanLine()
        // so that any padding at the end of a row does no harm.
        mask.fill(0);
        for (int y = 0; y < 90; ++y)
            std::fill_n(mask.scanLine(y), 60, uchar(255));  // the red half kept, the blue half dropped
        cut.items[0].mask = mask;
        cut.items[1].mask = mask;
        const QString input = path(QStringLiteral("抠图.pelmora"));
        QVERIFY(CompositionFile::write(input, cut, true));
        QByteArray errors;
        QCOMPARE(render(QStringList{input, QStringLiteral("-o"), QStringLiteral("cut.png")}, &errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
        const QImage made = decoded(path(QStringLiteral("cut.png")));
        QCOMPARE(pixels(made), pixels(transparentOf(cut, QString(), QString())));
        // The masked and the unmasked sample must differ. Without this check a mask lost both in
        // the file and in the drawing code would go unnoticed.
        QVERIFY(pixels(made) != pixels(transparentOf(sample(), QString(), QString())));
        // The same input once more as a JPEG, since that output follows another path: it is
        // compared with SaveAndCopy::picture() on its ground and not with the transparent sticker.
        QCOMPARE(render(QStringList{input, QStringLiteral("-o"), QStringLiteral("cut.jpg")}, &errors), 0);
        QCOMPARE(decoded(path(QStringLiteral("cut.jpg"))), jpegOf(SaveAndCopy::picture(cut)));
        // No blue is left of the masked pictures in the sticker.
        const QImage sticker = SaveAndCopy::picture(cut);
        int blue = 0;
        for (int y = 0; y < sticker.height(); ++y)
            for (int x = 0; x < sticker.width(); ++x) {
                const QColor c = sticker.pixelColor(x, y);
                // Counts strongly blue pixels. Pure blue (0, 0, 255) is counted, while white (255,
                // 255, 255) is not because its red and green are high. The margins leave room for
                // the blending along turned edges.
                blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        QCOMPARE(blue, 0);
    }

    // A picture cut out and cropped is drawn through its mask, then its crop, as on the canvas.
    void aCroppedCutOutIsRenderedAsOnTheCanvas()
    {
        Composition cut = sample();
        QImage mask(120, 90, QImage::Format_Grayscale8);
        mask.fill(0);
        for (int y = 0; y < 90; ++y)
            std::fill_n(mask.scanLine(y), 60, uchar(255));
        // The first picture has both a mask and a round crop, the flipped one only a rounded crop,
        // so the test covers a crop on its own and one applied together with a mask.
        cut.items[0].mask = mask;
        cut.items[0].crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(120, 90));
        cut.items[1].crop = PictureCrop::centred(PictureCrop::Shape::Rounded, QSize(120, 90));
        const QString input = path(QStringLiteral("裁剪.pelmora"));
        QVERIFY(CompositionFile::write(input, cut, true));
        QByteArray errors;
        QCOMPARE(render(QStringList{input, QStringLiteral("-o"), QStringLiteral("crop.png")}, &errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
        const QImage made = decoded(path(QStringLiteral("crop.png")));
        QCOMPARE(pixels(made), pixels(transparentOf(cut, QString(), QString())));
        // Only the crops are taken away here and the mask stays, so the difference demanded below
        // can come from nothing but the cropping.
        Composition masked = cut;
        masked.items[0].crop.reset();
        masked.items[1].crop.reset();
        QVERIFY(pixels(made) != pixels(transparentOf(masked, QString(), QString())));
    }

    // Outlines of a cropped picture's and a caption's shapes are drawn as on the canvas.
    void outlinesAreRenderedAsOnTheCanvas()
    {
        Composition outlined = sample();
        outlined.items[0].crop = PictureCrop::centred(PictureCrop::Shape::Circle, QSize(120, 90));
        outlined.items[0].shapeOutline = Composition::ItemOutline{10, Qt::white};
        // Captions are picked by what they can do and not by index, so the loop keeps working if
        // the sample gains another text item. The two pictures get outlines of their own on the
        // lines around it, one following a crop and one a whole picture.
        for (Composition::Item &item : outlined.items)
            if (item.can().text)
                item.shapeOutline = Composition::ItemOutline{3, Qt::black};
        outlined.items[1].shapeOutline = Composition::ItemOutline{6, QColor(0, 0, 255)};
        const QString input = path(QStringLiteral("描边.pelmora"));
        QVERIFY(CompositionFile::write(input, outlined, true));
        QByteArray errors;
        QCOMPARE(render(QStringList{input, QStringLiteral("-o"), QStringLiteral("outline.png")}, &errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
        const QImage made = decoded(path(QStringLiteral("outline.png")));
        QCOMPARE(pixels(made), pixels(transparentOf(outlined, QString(), QString())));
        // The same composition with its crop but without outlines. If the outlines had been
        // dropped on saving or in drawing, the rendered file would equal this one.
        Composition bare = outlined;
        for (Composition::Item &item : bare.items)
            item.shapeOutline.reset();
        QVERIFY(pixels(made) != pixels(transparentOf(bare, QString(), QString())));
    }

    // A turned, zoomed caption is rendered turned, as on the canvas, also
    // with new words from the command line.
    void aTurnedCaptionIsRenderedAsOnTheCanvas()
    {
        Composition turned = sample();
        Composition::Item *caption = turned.caption(1);
        // The pointer leads into turned's own list, so the changes below alter the composition
        // itself. A caption without words would make the test meaningless, since turning it
        // changes no pixel.
        QVERIFY(caption != nullptr && !caption->text.isEmpty());
        caption->angle = 20;
        caption->zoomH = caption->zoomV = 1200;
        const QString input = path(QStringLiteral("转.pelmora"));
        QVERIFY(CompositionFile::write(input, turned, true));
        QByteArray errors;
        QCOMPARE(render(QStringList{input, QStringLiteral("-o"), QStringLiteral("turned.png")}, &errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
        const QImage made = decoded(path(QStringLiteral("turned.png")));
        QCOMPARE(pixels(made), pixels(transparentOf(turned, QString(), QString())));
        // Only the angle is reset and the zoom is kept, which pins the difference on the turning.
        Composition upright = turned;
        upright.caption(1)->angle = 0;
        QVERIFY(pixels(made) != pixels(transparentOf(upright, QString(), QString())));

        QCOMPARE(render(QStringList{input, QStringLiteral("-o"), QStringLiteral("words.png"), QStringLiteral("--caption1"),
                                    QStringLiteral("转一转")},
                        &errors),
                 0);
        // withCaptions() sets both captions, so the second one's present words are read and passed
        // back in. The command was given only --caption1 and must leave the second as it was.
        const QString second = turned.item(Composition::kSecondCaptionId)->text;
        QCOMPARE(pixels(decoded(path(QStringLiteral("words.png")))),
                 pixels(transparentOf(withCaptions(turned, QStringLiteral("转一转"), second), QString(), QString())));
    }

    // A group's items move about the group's bounds in the rendered
    // animation as on the canvas: the same bytes as the program's own GIF
    // of the group, and not those of the same items apart.
    void aGroupMovesAsOneInARender()
    {
        Composition grouped = sample();
        // The flipped picture is made much smaller than the first. With two different sizes, the
        // bounds of the group differ from the bounds of the items, and moving about one or the
        // other gives different frames.
        grouped.items[1].zoomH = grouped.items[1].zoomV = 400;
        for (const int index : {0, 1}) {
            grouped.items[index].group = 1;
            grouped.items[index].angle = 0;
            grouped.items[index].motion = {Composition::Motion::Kind::Bounce, Composition::Motion::kMediumMs};
        }
        const QString input = path(QStringLiteral("组合.pelmora"));
        QVERIFY(CompositionFile::write(input, grouped, true));
        QByteArray errors;
        QCOMPARE(render(QStringList{input, QStringLiteral("-o"), QStringLiteral("group.gif")}, &errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
        QFile file(path(QStringLiteral("group.gif")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Whole files are compared byte for byte, which is possible because both are made from the
        // same frames by the same encoder. Palette, timing and loop data are covered along with
        // the pixels.
        QCOMPARE(bytes, AnimationFrames::encode(grouped, AnimationFrames::Ground::Own, Encoder::Format::Gif));
        // Group 0 means that an item belongs to no group. Both pictures keep the same bounce, so
        // if the bytes matched here, the grouping would have had no effect on the motion.
        Composition apart = grouped;
        for (Composition::Item &item : apart.items)
            item.group = 0;
        QVERIFY(bytes != AnimationFrames::encode(apart, AnimationFrames::Ground::Own, Encoder::Format::Gif));
    }

    // Soft shadows under a picture and under a caption's outline are drawn
    // as on the canvas, at the canvas's size and at twice it.
    void shadowsAreRenderedAsOnTheCanvas_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("output");
        QTest::newRow("canvas size") << QStringList() << QStringLiteral("shadow.png");
        QTest::newRow("twice") << QStringList{QStringLiteral("--size"), QStringLiteral("800x800")}
                               << QStringLiteral("shadow2.png");
    }

    void shadowsAreRenderedAsOnTheCanvas()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, output);
        Composition shaded = sample();
        // The picture's shadow has its values written out, while the captions below take the
        // defaults of ItemShadow. Both kinds have to survive being saved to the file and read back
        // by the command.
        shaded.items[0].shadow = Composition::ItemShadow{5, 3, 8, QColor(0, 0, 0, 140)};
        for (Composition::Item &item : shaded.items)
            if (item.can().text) {
                item.shapeOutline = Composition::ItemOutline{3, Qt::white};
                item.shadow = Composition::ItemShadow{};
            }
        const QString input = path(QStringLiteral("阴影.pelmora"));
        QVERIFY(CompositionFile::write(input, shaded, true));
        QByteArray errors;
        QCOMPARE(render(QStringList{input, QStringLiteral("-o"), output} + extra, &errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
        const QImage made = decoded(path(output));
        // Follows the --size of the row: empty for the canvas's own size, 800 for twice the 400 px
        // canvas. Another size in the table needs a change here too.
        const QString side = extra.isEmpty() ? QString() : QStringLiteral("800");
        QCOMPARE(pixels(made), pixels(transparentOf(shaded, side, side)));
        Composition bare = shaded;
        // Takes away the shadows and leaves the captions' outlines, so the following check looks
        // at the shadows alone.
        for (Composition::Item &item : bare.items)
            item.shadow.reset();
        QVERIFY(pixels(made) != pixels(transparentOf(bare, side, side)));
    }

    // .gif and .webp: one loop of the animation, 25 frames a second, looping
    // forever, as the program's own animated output makes it.
    void rendersAnimations_data()
    {
        // size is the exact frame size for the opaque rows. The transparent rows leave it invalid,
        // and the test then works it out from the content of all 25 frames, because an animation
        // cut frame by frame would jump about.
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QSize>("size");
        QTest::newRow("gif") << QStringList() << QStringLiteral("a.gif") << false << QSize(400, 400);
        QTest::newRow("gif, transparent")
            << QStringList{QStringLiteral("--transparent")} << QStringLiteral("b.GIF") << true << QSize();
        QTest::newRow("webp, 240x180") << QStringList{QStringLiteral("--size"), QStringLiteral("240x180")}
                                       << QStringLiteral("a.webp") << false << QSize(240, 180);
        QTest::newRow("webp, transparent")
            << QStringList{QStringLiteral("--transparent")} << QStringLiteral("b.webp") << true << QSize();
    }

    void rendersAnimations()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, output);
        QFETCH(bool, transparent);
        QFETCH(QSize, size);
        QByteArray errors;
        QCOMPARE(render(QStringList{m_moving, QStringLiteral("-o"), output} + extra, &errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
        QFile file(path(output));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The suffix decides which tool and which checks apply, and b.GIF in the table makes a
        // comparison that ignores case necessary.
        const bool gif = output.endsWith(QStringLiteral("gif"), Qt::CaseInsensitive);
        const QSize expectedSize = size.isValid() ? size : cutOfAllFrames(moving(), 25);

        // Read back by decoders that are not ours.
        QProcess tool;
        if (gif)
            tool.start(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%T %W %H\n"), path(output)});
        else
            tool.start(QStringLiteral("webpmux"), {QStringLiteral("-info"), path(output)});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        const QString info = QString::fromUtf8(tool.readAllStandardOutput());
        if (gif) {
            QVERIFY(bytes.startsWith("GIF89a"));
            const QStringList frames = info.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(frames.size(), 25);
            const QString each = QStringLiteral("4 %1 %2").arg(expectedSize.width()).arg(expectedSize.height());
            QCOMPARE(frames, QStringList(25, each));
            // The application block of this name carries a GIF's loop count. Without it, viewers
            // play the animation once and stop.
            QVERIFY(bytes.contains("NETSCAPE2.0"));
        } else {
            // A WebP file is a RIFF container: the first four bytes are RIFF, the next four hold
            // the length, and bytes 8 to 11 say WEBP.
            QVERIFY(bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
            QVERIFY2(info.contains(
                         QStringLiteral("Canvas size: %1 x %2").arg(expectedSize.width()).arg(expectedSize.height())),
                     qPrintable(info));
            QVERIFY(info.contains(QStringLiteral("Number of frames: 25")));
            // In a WebP animation a loop count of 0 means that it repeats without end.
            QVERIFY(info.contains(QStringLiteral("Loop Count : 0")));
            // No.: width height alpha x_offset y_offset duration dispose blend ...
            QList<QStringList> rows;
            for (const QString &line : info.split(QLatin1Char('\n'))) {
                const QStringList fields = line.simplified().split(QLatin1Char(' '));
                // Picks the rows of the frame table out of the other lines: at least ten fields,
                // the first one a number with a colon, as in 1:. The length is tested first, so
                // that at(0) is not reached for an empty line.
                if (fields.size() >= 10 && fields.first().endsWith(QLatin1Char(':')) && fields.first().at(0).isDigit())
                    rows.append(fields);
            }
            QCOMPARE(rows.size(), 25);
            // Counting from the frame number at index 0, the fields are width, height, alpha, the
            // two offsets and then the duration, which makes index 6 the time in milliseconds.
            for (const QStringList &row : std::as_const(rows))
                QCOMPARE(row.at(6), QStringLiteral("40"));
            // The opaque animation starts with its whole ground; the transparent one has none to store.
            const QStringList whole{QString::number(expectedSize.width()), QString::number(expectedSize.height()),
                                    QStringLiteral("no"), QStringLiteral("0"), QStringLiteral("0")};
            // mid(1, 5) takes width, height, alpha and both offsets of the first frame. For
            // 240x180 that has to read 240 180 no 0 0: a full frame without alpha placed at the
            // origin.
            if (transparent)
                QCOMPARE(rows.first().at(3), QStringLiteral("yes"));
            else
                QCOMPARE(rows.first().mid(1, 5), whole);
        }
        // The same file the program's own output makes of the composition.
        Composition sized = moving();
        // In the transparent rows the composition keeps its own output size, just as the command
        // was run without --size. Setting an invalid size here would ask the encoder for something
        // else.
        if (size.isValid())
            sized.outputSize = {size.width(), size.height()};
        QCOMPARE(bytes,
                 AnimationFrames::encode(
                     sized, transparent ? AnimationFrames::Ground::Transparent : AnimationFrames::Ground::Own,
                     gif ? Encoder::Format::Gif : Encoder::Format::WebP));
        QCOMPARE(everything(m_home), QStringList());
    }

    void captionsAreReplaced()
    {
        // An empty value for --caption2 is a value all the same: it clears the second caption and
        // does not count as a missing option.
        QCOMPARE(render({m_input, QStringLiteral("-o"), QStringLiteral("c.png"), QStringLiteral("--caption1"),
                         QStringLiteral("换了"), QStringLiteral("--caption2"), QString()}),
                 0);
        const QImage expected = transparentOf(withCaptions(sample(), QStringLiteral("换了"), QString()), {}, {});
        QCOMPARE(pixels(decoded(path(QStringLiteral("c.png")))), pixels(expected));
        QVERIFY(expected != transparentOf(sample(), {}, {}));
    }

    void aBatchRendersOnePictureALine()
    {
        const QString list = path(QStringLiteral("list.txt"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Four kinds of line in one list: two columns ending in CRLF, a blank line, a line without
        // a tab that fills the first caption only, and one starting with a tab that fills the
        // second only. The blank line makes no picture and uses up no number, so the files run
        // from 1 to 3.
        file.write("早上好\t吃了吗\r\n\n只有一行\n\t只有第二行\n");
        file.close();
        // The folder has to exist before the run. The command does not create it, as the failure
        // row "output folder missing" shows.
        QVERIFY(QDir().mkpath(path(QStringLiteral("batch"))));
        QCOMPARE(render({m_input, QStringLiteral("--captions"), list, QStringLiteral("-o"),
                         path(QStringLiteral("batch/%d.jpg"))}),
                 0);
        QCOMPARE(everything(path(QStringLiteral("batch"))),
                 (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg")}));
        const QList<QPair<QString, QString>> pairs{{QStringLiteral("早上好"), QStringLiteral("吃了吗")},
                                                   {QStringLiteral("只有一行"), QString()},
                                                   {QString(), QStringLiteral("只有第二行")}};
        for (int i = 0; i < pairs.size(); ++i) {
            const Composition composition = withCaptions(sample(), pairs.at(i).first, pairs.at(i).second);
            // File numbers start at 1 while the list of pairs starts at 0, hence i + 1. Comparing
            // each file with its own pair also catches captions left over from the line before.
            QCOMPARE(decoded(path(QStringLiteral("batch/%1.jpg").arg(i + 1))),
                     jpegOf(Renderer::render(composition, QSize(400, 400), Qt::white)));
        }
    }

    // A picture that cannot be written ends the batch there: those before it
    // are written, none after.
    void aBatchStopsAtThePictureItCannotWrite()
    {
        const QString list = path(QStringLiteral("stops.txt"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Thirty lines, so that plenty of pictures remain after the fifth. If the command only
        // skipped the failing one, or had work on later lines under way and wrote it, files with
        // higher numbers would turn up.
        for (int i = 0; i < 30; ++i)
            file.write(QStringLiteral("停%1\t下\n").arg(i).toUtf8());
        file.close();
        QTemporaryDir out;
        // The fifth output name is already taken by a link that leads to no file. Such a link is
        // refused as an output, which gives a failure at a known place in the middle of the batch.
        QVERIFY(QFile::link(out.filePath(QStringLiteral("nothing")), out.filePath(QStringLiteral("5.jpg"))));
        QByteArray errors;
        QCOMPARE(render({m_input, QStringLiteral("--captions"), list, QStringLiteral("-o"),
                         out.filePath(QStringLiteral("%d.jpg"))},
                        &errors),
                 4);
        QVERIFY2(QString::fromLocal8Bit(errors).contains(QStringLiteral("是个链接")), errors.constData());
        // The entry 5.jpg is the link itself, still listed and still a link, and not a picture.
        // None of 6 to 30 may appear.
        QCOMPARE(everything(out.path()),
                 (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg"),
                              QStringLiteral("4.jpg"), QStringLiteral("5.jpg")}));
        QVERIFY(QFileInfo(out.filePath(QStringLiteral("5.jpg"))).isSymLink());
        // The lines are numbered from 0 and the files from 1, so 4.jpg holds the words 停3. This
        // shows that the last picture before the failure was finished properly.
        QCOMPARE(decoded(out.filePath(QStringLiteral("4.jpg"))),
                 jpegOf(Renderer::render(withCaptions(sample(), QStringLiteral("停3"), QStringLiteral("下")),
                                         QSize(400, 400), Qt::white)));
    }

    // Captions too long for the canvas are laid out by the one renderer, as
    // the canvas and 保存并复制 draw them: shrunk, each on its own line, inside.
    void aBatchKeepsLongCaptionsWhole()
    {
        const QString list = path(QStringLiteral("long.txt"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Twenty full-width characters at 21 px need about 420 px, more than the 400 px canvas, so
        // the caption cannot fit at its own size. The second caption also has twenty characters.
        const QString first(20, QChar(0x5B57));
        const QString second = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
        file.write((first + QLatin1Char('\t') + second + QLatin1Char('\n')).toUtf8());
        file.close();
        QVERIFY(QDir().mkpath(path(QStringLiteral("long"))));
        QCOMPARE(render({m_input, QStringLiteral("--captions"), list, QStringLiteral("-o"),
                         path(QStringLiteral("long/%d.jpg"))}),
                 0);
        const Composition composition = withCaptions(sample(), first, second);
        const QList<Composition::Item> laidOut = CaptionLayout::fitted(composition);
        QCOMPARE(laidOut.size(), 2);
        // The rectangle covers the pixels 1 to 396 in both directions. Each laid-out caption has
        // to lie inside it with everything it paints, its outline included.
        const QRect shown(1, 1, 396, 396);  // the area's pixels on the canvas
        for (const Composition::Item &caption : laidOut)
            QVERIFY(shown.contains(ItemShape(caption).paintedRect()));
        // QRect's bottom() is the last row that belongs to the rectangle, so a strict comparison
        // means that the two captions share no row of pixels.
        QVERIFY(ItemShape(laidOut.at(0)).paintedRect().bottom() < ItemShape(laidOut.at(1)).paintedRect().top());
        QCOMPARE(decoded(path(QStringLiteral("long/1.jpg"))),
                 jpegOf(Renderer::render(composition, QSize(400, 400), Qt::white)));
    }

    // The list is read whole, however long: text after 8 MiB of blank lines
    // still gets its pictures.
    void aLongBatchIsReadToItsEnd_data()
    {
        QTest::addColumn<QByteArray>("list");
        const QByteArray text("hello\tworld\nsecond\tline\n");
        QTest::newRow("after 8 MiB of blank lines") << QByteArray(8 * 1024 * 1024, '\n') + text;
        // Replacing each of the 10 Mi carriage returns by CR and LF doubles the length to 20 MiB
        // and leaves about ten million blank lines in front of the two with text.
        QTest::newRow("after 20 MiB of CRLF lines") << QByteArray(10 * 1024 * 1024, '\r').replace("\r", "\r\n") + text;
    }

    void aLongBatchIsReadToItsEnd()
    {
        QFETCH(QByteArray, list);
        // The name contains a space and still reaches the program as a single argument, because
        // QProcess passes a list and no shell splits it.
        const QString listPath = path(QStringLiteral("long list.txt"));
        QFile file(listPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Checks that the whole list was written. A short write could cut off the text at the end,
        // and the test would then blame the command for missing pictures.
        QCOMPARE(file.write(list), list.size());
        file.close();
        QTemporaryDir out;
        QByteArray errors;
        QCOMPARE(render({m_input, QStringLiteral("--captions"), listPath, QStringLiteral("-o"),
                         out.filePath(QStringLiteral("%d.jpg"))},
                        &errors),
                 0);
        // Exactly two pictures, numbered 1 and 2: the millions of blank lines before them neither
        // produce files nor move the numbering on.
        QCOMPARE(everything(out.path()), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg")}));
        QCOMPARE(decoded(out.filePath(QStringLiteral("2.jpg"))),
                 jpegOf(Renderer::render(withCaptions(sample(), QStringLiteral("second"), QStringLiteral("line")),
                                         QSize(400, 400), Qt::white)));
        QVERIFY(QFile::remove(listPath));
    }

    // A line far longer than any caption is refused with its number, before
    // any picture of the list is written.
    void aLineTooLongIsRefused()
    {
        const QString listPath = path(QStringLiteral("too long.txt"));
        QFile file(listPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("fine\n\n");
        // One byte past the limit. The row "longest line taken" further down covers the other
        // side, a line of exactly the limit, which is accepted.
        file.write(QByteArray(RenderCommand::kMaxCaptionLineBytes + 1, 'x'));
        file.write("\nalso fine\n");
        file.close();
        QTemporaryDir out;
        QByteArray errors;
        QCOMPARE(render({m_input, QStringLiteral("--captions"), listPath, QStringLiteral("-o"),
                         out.filePath(QStringLiteral("%d.png"))},
                        &errors),
                 3);
        QVERIFY2(QString::fromLocal8Bit(errors).contains(QStringLiteral("第 3 行太长")), errors.constData());
        QCOMPARE(everything(out.path()), QStringList());
        QVERIFY(QFile::remove(listPath));
    }

    // Pieces of the file split lines anywhere: the pairs are those of the whole file.
    void captionListsReadInPieces_data()
    {
        QTest::addColumn<QByteArray>("file");
        // 64 KiB, which is 65536 bytes. The rows below build on this length to put line ends on or
        // right beside that boundary.
        const QByteArray piece(64 * 1024, 'a');
        QTest::newRow("line across a piece") << QByteArray("x\t") + piece + "\tb\nlast";
        // 65535 letters put the CR on byte 65536 and the LF on the byte after it. If the two were
        // handled separately, the CR could stay in the caption or an extra line could be counted.
        QTest::newRow("CR at a piece's end") << piece.left(piece.size() - 1) + "\r\nnext\r\n";
        QTest::newRow("newline at a piece's end") << piece.left(piece.size() - 1) + "\n" + piece + "\n";
        QTest::newRow("no line end at all") << QByteArray("only\tone");
        // 196613 line ends and no text: no pair comes out, yet every line has to be counted.
        QTest::newRow("blank only") << QByteArray(3 * 64 * 1024 + 5, '\n');
        QTest::newRow("longest line taken") << QByteArray(RenderCommand::kMaxCaptionLineBytes, 'y') + "\nz";
    }

    void captionListsReadInPieces()
    {
        QFETCH(QByteArray, file);
        // The buffer reads straight from file, which therefore has to stay alive and unchanged
        // until the reading is over.
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QList<QPair<QString, QString>> pairs;
        qint64 line = 0;
        // Collects each pair and returns true to have the reading go on, so the result Done means
        // that the list was read to its end.
        const auto take = [&pairs](const QPair<QString, QString> &pair) {
            pairs.append(pair);
            return true;
        };
        QCOMPARE(RenderCommand::readCaptionPairs(buffer, take, &line), RenderCommand::ListRead::Done);
        // captionPairs() takes the file as a whole and serves as the reference. Reading in pieces
        // must give the same pairs in the same order.
        QCOMPARE(pairs, RenderCommand::captionPairs(file));
        // Every newline ends a line, and text after the last newline counts as one more.
        // "only\tone" has no newline and gives 0 + 1 = 1, while a file ending in a newline gives
        // just the number of newlines.
        QCOMPARE(line, qint64(file.count('\n') + (file.endsWith('\n') ? 0 : 1)));
    }

    // -o naming a link writes the file it points to and keeps the link; a
    // link to nothing or to a folder is refused and left as it was.
    void anOutputLinkIsFollowedToAFileOnly_data()
    {
        QTest::addColumn<QString>("pointsTo");  // relative to the link's folder
        QTest::addColumn<bool>("written");
        // The first two rows reach the same file in the end, the second by way of another link.
        // The last two have no file to write to, so the command must refuse them.
        QTest::newRow("to a file") << QStringLiteral("shared/target.png") << true;
        QTest::newRow("to a link to a file") << QStringLiteral("second link.png") << true;
        QTest::newRow("to nothing") << QStringLiteral("shared/missing.png") << false;
        QTest::newRow("to a folder") << QStringLiteral("shared") << false;
    }

    void anOutputLinkIsFollowedToAFileOnly()
    {
        QFETCH(QString, pointsTo);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shared")));
        const QString target = dir.filePath(QStringLiteral("shared/target.png"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Known contents that are no picture show afterwards whether the target was replaced or
        // left untouched.
        old.write("old picture");
        old.close();
        // A relative link is resolved from the folder the link is in, not from the working folder
        // of whoever opens it. The command runs in another folder, so following these links
        // against its own would miss the target.
        QVERIFY(QFile::link(QStringLiteral("shared/target.png"), dir.filePath(QStringLiteral("second link.png"))));
        const QString link = dir.filePath(QStringLiteral("out.png"));
        QVERIFY(QFile::link(pointsTo, link));
        // The names in both folders, taken before the run. The same list afterwards means that no
        // temporary file was left, and that in the row "to nothing" shared/missing.png was not
        // created through the link.
        const QStringList before = everything(dir.path()) + everything(dir.filePath(QStringLiteral("shared")));

        QByteArray errors;
        QCOMPARE(render({m_input, QStringLiteral("-o"), link}, &errors), written ? 0 : 4);
        // Still a link, and still to the same place. Writing a new file over the link's name would
        // have replaced it with an ordinary picture and left the shared target old.
        QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(dir.filePath(pointsTo)).absoluteFilePath());
        QCOMPARE(everything(dir.path()) + everything(dir.filePath(QStringLiteral("shared"))), before);
        if (written) {
            QCOMPARE(pixels(decoded(target)), pixels(transparentOf(sample(), {}, {})));
        } else {
            QVERIFY2(QString::fromLocal8Bit(errors).contains(QStringLiteral("是个链接")), errors.constData());
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("old picture"));
        }
    }

    // The exit codes fall into three groups: 2 for a command line that is wrong in itself, 3 for
    // an input or its contents that cannot be used, and 4 for an output that cannot be written.
    // said is a part of the message that has to appear on stderr.
    void failuresSayWhyAndLeaveNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        const QString in = QStringLiteral("作品.pelmora");
        QTest::newRow("nothing") << QStringList() << 2 << QStringLiteral("少了工程文件");
        QTest::newRow("no output") << QStringList{in} << 2 << QStringLiteral("少了 -o");
        QTest::newRow("other type") << QStringList{in, QStringLiteral("-o"), QStringLiteral("x.tiff")} << 2
                                    << QStringLiteral(".jpg、.png、.gif、.webp 或 .webm");
        QTest::newRow("transparent still")
            << QStringList{in, QStringLiteral("-o"), QStringLiteral("x.jpg"), QStringLiteral("--transparent")} << 2
            << QStringLiteral("--transparent");
        // Here --size asks for the frames that are too large, so the command line is at fault and
        // the code is 2. The two rows on canvases below fail with the same word but with code 3.
        QTest::newRow("animation over the limit") << QStringList{in, QStringLiteral("-o"), QStringLiteral("x.gif"),
                                                                 QStringLiteral("--size"), QStringLiteral("3000x3000")}
                                                  << 2 << QStringLiteral("太大");
        // Without --size the composition is what cannot be drawn: the input is refused.
        QTest::newRow("canvas over the limit")
            << QStringList{QStringLiteral("宽画布.pelmora"), QStringLiteral("-o"), QStringLiteral("x.jpg")} << 3
            << QStringLiteral("太大");
        QTest::newRow("animated canvas over the limit")
            << QStringList{QStringLiteral("大动图.pelmora"), QStringLiteral("-o"), QStringLiteral("x.gif")} << 3
            << QStringLiteral("太大");
        QTest::newRow("bad size") << QStringList{in, QStringLiteral("-o"), QStringLiteral("x.jpg"),
                                                 QStringLiteral("--size"), QStringLiteral("big")}
                                  << 2 << QStringLiteral("宽x高");
        QTest::newRow("size over the limit") << QStringList{in, QStringLiteral("-o"), QStringLiteral("x.jpg"),
                                                            QStringLiteral("--size"), QStringLiteral("90000x90000")}
                                             << 2 << QStringLiteral("太大");
        QTest::newRow("unknown option") << QStringList{in, QStringLiteral("-o"), QStringLiteral("x.jpg"),
                                                       QStringLiteral("--colour")}
                                        << 2 << QStringLiteral("--colour");
        // Qt's own options are not this command's: none of them reaches Qt.
        const QList<QStringList> qtOptions{{QStringLiteral("-platform"), QStringLiteral("foo")},
                                           {QStringLiteral("--platform"), QStringLiteral("foo")},
                                           {QStringLiteral("-display"), QStringLiteral(":99")},
                                           {QStringLiteral("-style"), QStringLiteral("fusion")},
                                           {QStringLiteral("-reverse")},
                                           {QStringLiteral("-qwindowgeometry"), QStringLiteral("9x9")},
                                           {QStringLiteral("-platformpluginpath"), QStringLiteral("/tmp")},
                                           {QStringLiteral("-plugin"), QStringLiteral("evdevkeyboard")},
                                           {QStringLiteral("-session"), QStringLiteral("s")},
                                           {QStringLiteral("-qwindowtitle"), QStringLiteral("t")}};
        // Each option stands between the input and -o, and the message must name its first word.
        // Had Qt taken the option out of the arguments first, the command would never have seen it
        // and could not have complained about it.
        for (const QStringList &option : qtOptions)
            QTest::newRow(qPrintable(QStringLiteral("Qt's ") + option.first()))
                << QStringList{in} + option + QStringList{QStringLiteral("-o"), QStringLiteral("x.png")} << 2
                << QStringLiteral("不认识的选项 %1").arg(option.first());
        QTest::newRow("batch without %d") << QStringList{in, QStringLiteral("-o"), QStringLiteral("x.jpg"),
                                                         QStringLiteral("--captions"), QStringLiteral("list.txt")}
                                          << 2 << QStringLiteral("%d");
        QTest::newRow("input missing") << QStringList{QStringLiteral("gone.pelmora"), QStringLiteral("-o"),
                                                      QStringLiteral("x.jpg")}
                                       << 3 << QStringLiteral("「gone.pelmora」读不出来");
        // list.txt is the caption list written by aBatchRendersOnePictureALine(), which runs
        // earlier. This row, and the one that passes the same file as a picture, rely on it being
        // there.
        QTest::newRow("input not a composition")
            << QStringList{QStringLiteral("list.txt"), QStringLiteral("-o"), QStringLiteral("x.jpg")} << 3
            << QStringLiteral("不是 Pelmora 工程文件");
        QTest::newRow("caption list missing") << QStringList{in, QStringLiteral("-o"), QStringLiteral("x%d.jpg"),
                                                             QStringLiteral("--captions"), QStringLiteral("gone.txt")}
                                              << 3 << QStringLiteral("gone.txt");
        QTest::newRow("output folder missing")
            << QStringList{in, QStringLiteral("-o"), QStringLiteral("no/x.jpg")} << 4 << QStringLiteral("写不进去");
        // batch.png is a folder that the test function makes before it runs the command, despite a
        // name that looks like a picture.
        QTest::newRow("output is a folder")
            << QStringList{in, QStringLiteral("-o"), QStringLiteral("batch.png")} << 4 << QStringLiteral("写不进去");
        const QString profile = QStringLiteral("--profile");
        QTest::newRow("unknown platform")
            << QStringList{in, profile, QStringLiteral("myspace"), QStringLiteral("-o"), QStringLiteral("x.png")} << 2
            << QStringLiteral("telegram、telegram-emoji");
        QTest::newRow("format the platform refuses")
            << QStringList{in, profile, QStringLiteral("whatsapp"), QStringLiteral("-o"), QStringLiteral("x.png")} << 2
            << QStringLiteral("whatsapp 的贴纸只能是 .webp");
        // The profile already settles the size of the sticker, so a second size on the command
        // line is refused and not silently ignored.
        QTest::newRow("platform and size") << QStringList{in,
                                                          profile,
                                                          QStringLiteral("signal"),
                                                          QStringLiteral("-o"),
                                                          QStringLiteral("x.png"),
                                                          QStringLiteral("--size"),
                                                          QStringLiteral("100x100")}
                                           << 2 << QStringLiteral("--size");
        // 21 is the first value past the permitted range of 0 to 20. The value 0 is valid and is
        // used by theBorderCanBeColouredAndTakenAway() to switch the border off.
        QTest::newRow("border past 20") << QStringList{in,
                                                       profile,
                                                       QStringLiteral("signal"),
                                                       QStringLiteral("-o"),
                                                       QStringLiteral("x.png"),
                                                       QStringLiteral("--border"),
                                                       QStringLiteral("21")}
                                        << 2 << QStringLiteral("0 到 20");
        QTest::newRow("border without a platform") << QStringList{in, QStringLiteral("-o"), QStringLiteral("x.png"),
                                                                  QStringLiteral("--border"), QStringLiteral("4")}
                                                   << 2 << QStringLiteral("--profile");
        // Qt's keyword macros would turn the word slots into nothing and break this line, so the
        // code has to be built with them off (QT_NO_KEYWORDS). That is also why the class says
        // Q_SLOTS.
        const QString slots = QStringLiteral("模板.pelmora");
        // Whether a key exists depends on the template, so a key that is not found gives code 3.
        // An argument that is not of the form key=value is wrong whatever the template holds, and
        // the rows for that expect 2.
        QTest::newRow("unknown text slot") << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"),
                                                          QStringLiteral("--text"), QStringLiteral("nope=x")}
                                           << 3 << QStringLiteral("没有叫「nope」的文字槽");
        QTest::newRow("a picture slot's name for a text")
            << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"), QStringLiteral("--text"),
                           QStringLiteral("头像=x")}
            << 3 << QStringLiteral("没有叫「头像」的文字槽");
        // A number as a key counts the texts from 1. The template has two, so 3 is the first that
        // is missing.
        QTest::newRow("text past the last") << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"),
                                                           QStringLiteral("--text"), QStringLiteral("3=x")}
                                            << 3 << QStringLiteral("没有第 3 段文字");
        QTest::newRow("unknown picture slot")
            << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"), QStringLiteral("--picture"),
                           QStringLiteral("脸=avatar.png")}
            << 3 << QStringLiteral("没有叫「脸」的图片槽");
        QTest::newRow("picture slot past the last")
            << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"), QStringLiteral("--picture"),
                           QStringLiteral("2=avatar.png")}
            << 3 << QStringLiteral("没有第 2 个图片槽");
        QTest::newRow("picture that is none") << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"),
                                                             QStringLiteral("--picture"), QStringLiteral("1=list.txt")}
                                              << 3 << QStringLiteral("「list.txt」不是能用的图片");
        QTest::newRow("picture missing") << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"),
                                                        QStringLiteral("--picture"), QStringLiteral("1=gone.png")}
                                         << 3 << QStringLiteral("gone.png");
        QTest::newRow("picture over the limits")
            << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"), QStringLiteral("--picture"),
                           QStringLiteral("1=huge.png")}
            << 3 << QStringLiteral("边长超过 16384");
        QTest::newRow("text without =") << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"),
                                                       QStringLiteral("--text"), QStringLiteral("上")}
                                        << 2 << QStringLiteral("--text 要写成 键=文字");
        QTest::newRow("picture without a key") << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x.png"),
                                                              QStringLiteral("--picture"), QStringLiteral("=a.png")}
                                               << 2 << QStringLiteral("--picture 要写成 键=图片");
        // three.txt holds a single line of three columns and is written by the test function. The
        // template has only two text items, and the surplus column is an error and not dropped.
        QTest::newRow("more columns than texts")
            << QStringList{slots, QStringLiteral("-o"), QStringLiteral("x%d.png"), QStringLiteral("--captions"),
                           QStringLiteral("three.txt")}
            << 3 << QStringLiteral("这一行有 3 列文字，工程里只有 2 段文字");
        QTest::newRow("unknown border colour") << QStringList{in,
                                                              profile,
                                                              QStringLiteral("whatsapp"),
                                                              QStringLiteral("-o"),
                                                              QStringLiteral("x.webp"),
                                                              QStringLiteral("--border-colour"),
                                                              QStringLiteral("nope")}
                                               << 2 << QStringLiteral("nope");
        // From here on the name hides the function moving() inside this function. It is the file's
        // name relative to the child's working folder.
        const QString moving = QStringLiteral("动图.pelmora");
        QTest::newRow("webm without a platform")
            << QStringList{moving, QStringLiteral("-o"), QStringLiteral("x.webm")} << 2 << QStringLiteral("--profile");
        QTest::newRow("too long without a platform")
            << QStringList{moving, QStringLiteral("-o"), QStringLiteral("x.gif"), QStringLiteral("--too-long"),
                           QStringLiteral("cut")}
            << 2 << QStringLiteral("--profile");
        QTest::newRow("too long, neither cut nor speed") << QStringList{moving,
                                                                        profile,
                                                                        QStringLiteral("telegram"),
                                                                        QStringLiteral("-o"),
                                                                        QStringLiteral("x.webm"),
                                                                        QStringLiteral("--too-long"),
                                                                        QStringLiteral("fast")}
                                                         << 2 << QStringLiteral("cut 或 speed");
        QTest::newRow("webm the platform refuses")
            << QStringList{moving, profile, QStringLiteral("signal"), QStringLiteral("-o"), QStringLiteral("x.webm")}
            << 2 << QStringLiteral("signal 的贴纸只能是 .png、.webp");
        // The sample has no motion, and .webm is the platform's format for moving stickers. The
        // options are in order and the composition does not suit them, hence code 3.
        QTest::newRow("a still composition as webm")
            << QStringList{in, profile, QStringLiteral("telegram"), QStringLiteral("-o"), QStringLiteral("x.webm")} << 3
            << QStringLiteral("不会动");
    }

    // --profile: each platform's sticker read back by decoders that are not
    // ours (ImageMagick's identify, libwebp's dwebp and webpmux): its format,
    // its size, its transparency and its byte limit; the budget's report on stderr.
    void rendersForThePlatforms_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("format");  // identify's name of it
        QTest::addColumn<QSize>("size");      // exact, or the longest side in width (height 0), or at most (height < 0)
        QTest::addColumn<qint64>("limit");
        const qint64 k = 1024;
        // The height of 0 means that only the longer side is fixed, at 512, and the other follows
        // from the content.
        QTest::newRow("telegram png") << "telegram"
                                      << "t.png"
                                      << "PNG" << QSize(512, 0) << 512 * k;
        QTest::newRow("telegram webp") << "telegram"
                                       << "t.webp"
                                       << "WEBP" << QSize(512, 0) << 512 * k;
        QTest::newRow("telegram-emoji") << "telegram-emoji"
                                        << "e.webp"
                                        << "WEBP" << QSize(100, 100) << 512 * k;
        QTest::newRow("whatsapp") << "whatsapp"
                                  << "w.webp"
                                  << "WEBP" << QSize(512, 512) << 100 * k;
        QTest::newRow("whatsapp-tray") << "whatsapp-tray"
                                       << "tray.png"
                                       << "PNG" << QSize(96, 96) << 50 * k;
        QTest::newRow("signal") << "signal"
                                << "s.png"
                                << "PNG" << QSize(512, 512) << 300 * k;
        // The negative height marks upper bounds: at most 370 wide and 320 high. The test then
        // also asks for even numbers in both directions.
        QTest::newRow("line") << "line"
                              << "l.png"
                              << "PNG" << QSize(370, -320) << 1024 * k;
        QTest::newRow("line-main") << "line-main"
                                   << "main.png"
                                   << "PNG" << QSize(240, 240) << 1024 * k;
        QTest::newRow("line-tab") << "line-tab"
                                  << "tab.png"
                                  << "PNG" << QSize(96, 74) << 1024 * k;
        QTest::newRow("discord") << "discord"
                                 << "d.png"
                                 << "PNG" << QSize(320, 320) << 512 * k;
        // A limit of 0 stands for none, and the test skips its check of the file size.
        QTest::newRow("gif240") << "gif240"
                                << "g.gif"
                                << "GIF" << QSize(240, 0) << qint64(0);
    }

    void rendersForThePlatforms()
    {
        QFETCH(QString, profile);
        QFETCH(QString, output);
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(qint64, limit);
        QByteArray errors;
        QCOMPARE(
            render(QStringList{m_input, QStringLiteral("--profile"), profile, QStringLiteral("-o"), output}, &errors),
            0);
        // Unlike a plain render, a successful one for a platform reports on stderr, starting with
        // the profile's name. The text is therefore matched here, where other tests demand that
        // stderr is empty.
        QVERIFY2(QString::fromLocal8Bit(errors).startsWith(QStringLiteral("pelmora render：%1：").arg(profile)),
                 errors.constData());
        const QFileInfo file(path(output));
        QVERIFY(file.isFile());
        if (limit > 0)
            QVERIFY(file.size() < limit);
        QProcess identify;
        identify.start(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%m %w %h %A\n"), file.filePath()});
        QVERIFY(identify.waitForFinished(60000));
        QCOMPARE(identify.exitCode(), 0);
        // identify prints one line of four values for each frame. Joined and split at spaces, a
        // still picture gives exactly four fields; a file with two frames would give eight and
        // fail the next check.
        const QStringList info =
            QString::fromUtf8(identify.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        QCOMPARE(info.size(), 4);
        QCOMPARE(info.at(0), format);
        const QSize made(info.at(1).toInt(), info.at(2).toInt());
        // Reads the three ways in which the table states a size: a positive height is exact, 0
        // compares only the longer side, and a negative one gives upper limits together with the
        // demand for even sides.
        if (size.height() > 0)
            QCOMPARE(made, size);
        else if (size.height() == 0)
            QCOMPARE(std::max(made.width(), made.height()), size.width());
        else
            QVERIFY(made.width() <= size.width() && made.height() <= -size.height() && made.width() % 2 == 0
                    && made.height() % 2 == 0);
        // Every sticker but the GIF keeps its transparency.
        QCOMPARE(info.at(3) != QStringLiteral("False") && info.at(3) != QStringLiteral("Undefined"), format != u"GIF");
        if (format == u"WEBP") {
            QProcess dwebp;
            dwebp.start(QStringLiteral("dwebp"),
                        {file.filePath(), QStringLiteral("-o"), path(output + QStringLiteral(".png"))});
            QVERIFY(dwebp.waitForFinished(60000));
            QCOMPARE(dwebp.exitCode(), 0);
            // dwebp writes its summary to stderr even when it succeeds. The text has to match to
            // the letter, including the two spaces before the bracket.
            QVERIFY(QString::fromUtf8(dwebp.readAllStandardError())
                        .contains(
                            QStringLiteral("Dimensions: %1 x %2  (with alpha)").arg(made.width()).arg(made.height())));
            QVERIFY(QFile::remove(path(output + QStringLiteral(".png"))));
        }
        QCOMPARE(everything(m_home), QStringList());
    }

    void aBatchRendersAPlatformsStickerALine()
    {
        // LINE's stickers of two caption pairs: each the pipeline's own file
        // for that pair, each under LINE's rules.
        const QString list = path(QStringLiteral("line list.txt"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("早上好\t吃了吗\n晚安\t明天见\n");
        file.close();
        QVERIFY(QDir().mkpath(path(QStringLiteral("line"))));
        QCOMPARE(render({m_input, QStringLiteral("--profile"), QStringLiteral("line"), QStringLiteral("--captions"),
                         list, QStringLiteral("-o"), path(QStringLiteral("line/%d.png"))}),
                 0);
        QCOMPARE(everything(path(QStringLiteral("line"))),
                 (QStringList{QStringLiteral("1.png"), QStringLiteral("2.png")}));
        // platform() can come back without a profile for an unknown name, and the result is used
        // here without a check, so the name must be one that the program knows.
        const StickerProfile line = *StickerProfile::platform(QStringLiteral("line"));
        const QList<QPair<QString, QString>> pairs{{QStringLiteral("早上好"), QStringLiteral("吃了吗")},
                                                   {QStringLiteral("晚安"), QStringLiteral("明天见")}};
        for (int i = 0; i < pairs.size(); ++i) {
            QFile made(path(QStringLiteral("line/%1.png").arg(i + 1)));
            QVERIFY(made.open(QIODevice::ReadOnly));
            const QByteArray bytes = made.readAll();
            QVERIFY(bytes.size() < line.byteLimit);
            const Composition composition = withCaptions(sample(), pairs.at(i).first, pairs.at(i).second);
            // The same bytes as StickerExport makes for that pair on its own, so a sticker in a
            // batch does not depend on the ones rendered before it.
            QCOMPARE(bytes, StickerExport::render(composition, line, Encoder::Format::Png).bytes);
        }
    }

    // A moving composition becomes the platform's moving sticker, chosen by
    // the output's suffix, read back by ffprobe and webpmux.
    void movingStickersForThePlatforms_data()
    {
        // An empty codec sends the row to webpmux, the others go to ffprobe. The output's suffix
        // picks the format, and a moving composition saved as .png is expected to be an APNG.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("telegram webm") << "telegram"
                                       << "moving.webm"
                                       << "vp9" << qint64(256 * 1024);
        QTest::newRow("signal apng") << "signal"
                                     << "moving.png"
                                     << "apng" << qint64(300 * 1024);
        QTest::newRow("line apng") << "line"
                                   << "moving-line.png"
                                   << "apng" << qint64(300 * 1024);
        QTest::newRow("whatsapp webp") << "whatsapp"
                                       << "moving.webp"
                                       << "" << qint64(500 * 1024);
    }
    void movingStickersForThePlatforms()
    {
        QFETCH(QString, profile);
        QFETCH(QString, output);
        QFETCH(QString, codec);
        QFETCH(qint64, limit);
        QByteArray errors;
        QCOMPARE(
            render(QStringList{m_moving, QStringLiteral("--profile"), profile, QStringLiteral("-o"), output}, &errors),
            0);
        QVERIFY2(QString::fromLocal8Bit(errors).contains(QStringLiteral("帧动图")), errors.constData());
        const QString file = path(output);
        // Strictly below the limit, and not empty, since an empty file would meet any upper limit.
        QVERIFY(QFileInfo(file).size() > 0 && QFileInfo(file).size() < limit);
        if (codec.isEmpty()) {
            QProcess mux;
            mux.start(QStringLiteral("webpmux"), {QStringLiteral("-info"), file});
            QVERIFY(mux.waitForFinished(60000));
            const QByteArray info = mux.readAllStandardOutput();
            QVERIFY2(info.contains("Features present: animation"), info.constData());
            QVERIFY(info.contains("Canvas size: 512 x 512"));
            return;
        }
        QProcess probe;
        // -count_frames makes ffprobe decode the stream and count what it reads. The csv output is
        // one line of four values in a fixed order: codec, width, height and frames.
        probe.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                     QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                     QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
        QVERIFY(probe.waitForFinished(60000));
        const QStringList fields = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(QLatin1Char(','));
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(0), codec);
        const int width = fields.at(1).toInt();
        const int height = fields.at(2).toInt();
        const int frames = fields.at(3).toInt();
        if (profile == u"line") {
            // These stickers have bounds of 320x270, even sides and between 5 and 20 frames. The
            // 25 frames of the composition's own loop are too many, so the export has to thin them
            // out.
            QVERIFY(width <= 320 && height <= 270 && width % 2 == 0 && height % 2 == 0);
            QVERIFY(frames >= 5 && frames <= 20);
        } else {
            // For the other two platforms only the longer side is fixed. More than one frame
            // proves that the file really is an animation.
            QCOMPARE(std::max(width, height), 512);
            QVERIFY(frames > 1);
        }
    }

    void aMovingStickerBecomesAGifOfTheProfilesSize()
    {
        // gif240 of the sample turning once a second: 25 frames of 40 ms, as
        // the program's own animations, every one 240 px on its longer side.
        QByteArray errors;
        QCOMPARE(render(QStringList{m_moving, QStringLiteral("--profile"), QStringLiteral("gif240"),
                                    QStringLiteral("-o"), QStringLiteral("moving.gif")},
                        &errors),
                 0);
        QVERIFY2(QString::fromLocal8Bit(errors).contains(QStringLiteral("25 帧动图")), errors.constData());
        QProcess identify;
        identify.start(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%T %W %H\n"), path(QStringLiteral("moving.gif"))});
        QVERIFY(identify.waitForFinished(60000));
        QCOMPARE(identify.exitCode(), 0);
        const QStringList frames =
            QString::fromUtf8(identify.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(frames.size(), 25);
        const QStringList first = frames.first().split(QLatin1Char(' '));
        QCOMPARE(first.at(0), QStringLiteral("4"));
        QCOMPARE(std::max(first.at(1).toInt(), first.at(2).toInt()), 240);
        // All 25 lines must equal the first, so no frame has a delay or a canvas size of its own.
        QCOMPARE(frames, QStringList(25, frames.first()));
    }

    void theBorderCanBeColouredAndTakenAway()
    {
        // WhatsApp's sticker with a green border holds many pure green pixels;
        // without a border, none. Read back through dwebp.
        const auto greens = [this](const QStringList &extra) -> int {
            // Renders the sticker with the extra options, decodes it and counts the green pixels.
            // Any failure on the way gives -1, which fails both checks below, as it is neither
            // above 2000 nor equal to 0.
            const QString out = path(QStringLiteral("border.webp"));
            if (render(QStringList{m_input, QStringLiteral("--profile"), QStringLiteral("whatsapp"),
                                   QStringLiteral("-o"), out}
                       + extra)
                != 0)
                return -1;
            QProcess dwebp;
            dwebp.start(QStringLiteral("dwebp"), {out, QStringLiteral("-o"), path(QStringLiteral("border.png"))});
            if (!dwebp.waitForFinished(60000) || dwebp.exitCode() != 0)
                return -1;
            const QImage image = decoded(path(QStringLiteral("border.png"))).convertToFormat(QImage::Format_ARGB32);
            // Both calls use the same two names, so the files are removed to keep the second call
            // from reading the first one's picture.
            QFile::remove(out);
            QFile::remove(path(QStringLiteral("border.png")));
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    // Counts only opaque and nearly pure green, with some room for the losses of
                    // WebP. The sample's captions are Qt::darkGreen, (0, 128, 0), and stay far
                    // below the 230 asked for, so they do not add to the count.
                    count += qAlpha(p) == 255 && qGreen(p) > 230 && qRed(p) < 25 && qBlue(p) < 25 ? 1 : 0;
                }
            return count;
        };
        const int green = greens({QStringLiteral("--border-colour"), QStringLiteral("#00ff00")});
        // The colour is given here as well, so the result of 0 comes from the width of the border
        // and not from a missing colour.
        const int none = greens({QStringLiteral("--border"), QStringLiteral("0"), QStringLiteral("--border-colour"),
                                 QStringLiteral("#00ff00")});
        QVERIFY2(green > 2000, qPrintable(QString::number(green)));
        QCOMPARE(none, 0);
    }

    void failuresSayWhyAndLeaveNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, said);
        // The folder and three.txt are needed by rows of the table and must exist before the
        // listing below is taken, or they would look like something that the command left behind.
        // On later rows mkpath() finds the folder and succeeds again.
        QVERIFY(QDir().mkpath(path(QStringLiteral("batch.png"))));
        QFile three(path(QStringLiteral("three.txt")));
        QVERIFY(three.open(QIODevice::WriteOnly));
        three.write("a\tb\tc\n");
        three.close();
        const QStringList before = everything(m_dir.path());
        QByteArray errors;
        QCOMPARE(render(arguments, &errors), code);
        QVERIFY2(QString::fromLocal8Bit(errors).contains(said), errors.constData());
        // A refused command leaves no output and no temporary file in the working folder. Only
        // names are compared, so this does not show whether a file that was there before has
        // changed.
        QCOMPARE(everything(m_dir.path()), before);
        QCOMPARE(everything(m_home), QStringList());
    }

    void captionLists_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastFirst");
        QTest::addColumn<QString>("lastSecond");
        QTest::newRow("tabs and CRLF") << QByteArray("a\tb\r\nc\td\r\n") << 2 << QStringLiteral("c")
                                       << QStringLiteral("d");
        // Only the first tab separates the captions. The rest of the line, b, a tab and c, goes
        // into the second caption as it is.
        QTest::newRow("second tab stays")
            << QByteArray("a\tb\tc") << 1 << QStringLiteral("a") << QStringLiteral("b\tc");
        // A line of spaces counts as blank too, so the four lines here give one pair.
        QTest::newRow("blank lines skipped") << QByteArray("\n  \nx\n\n") << 1 << QStringLiteral("x") << QString();
        QTest::newRow("nothing") << QByteArray("\n\n") << 0 << QString() << QString();
    }

    void captionLists()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QFETCH(QString, lastFirst);
        QFETCH(QString, lastSecond);
        const auto pairs = RenderCommand::captionPairs(file);
        QCOMPARE(pairs.size(), count);
        // last() must not be called on an empty list, so the row that expects no pairs ends with
        // the count.
        if (count > 0) {
            QCOMPARE(pairs.last().first, lastFirst);
            QCOMPARE(pairs.last().second, lastSecond);
        }
    }
    // A row's first two columns go to captions 1 and 2 as ever; each further
    // column to the next other text item in drawing order (any item that
    // holds words: here a third caption-kind item, as free text items are).
    void rowsFillTheTextItemsInOrder_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QStringList>("words");  // of items 9, 10, 12, 13
        QTest::addColumn<bool>("fits");
        // A row with a single column empties the second caption, whereas the text items beyond the
        // two captions keep their words when the row has no column for them.
        QTest::newRow("one column") << QStringList{QStringLiteral("a")}
                                    << QStringList{QStringLiteral("a"), QString(), QStringLiteral("x"), QStringLiteral("y")}
                                    << true;
        // The third column lands in the item that starts as y and not in the one that starts as x,
        // because y lies lower in drawing order.
        QTest::newRow("three") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                               << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("c")}
                               << true;
        QTest::newRow("four") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}
                              << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c")}
                              << true;
        QTest::newRow("five: one too many") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                           QStringLiteral("d"), QStringLiteral("e")}
                                            << QStringList() << false;
    }

    void rowsFillTheTextItemsInOrder()
    {
        QFETCH(QStringList, row);
        QFETCH(QStringList, words);
        QFETCH(bool, fits);
        Composition composition = sample();
        // Item 13 lies below item 12 in drawing order.
        Composition::Item third = *composition.item(Composition::kFirstCaptionId);
        // The ids become 112 and 113, which keeps them apart from the sample's pictures with ids
        // 11 and 12. item() finds an item by its id, so a shared id would make the lookups below
        // ambiguous.
        third.id = 12 + 100;
        third.text = QStringLiteral("x");
        Composition::Item fourth = third;
        fourth.id = 13 + 100;
        fourth.text = QStringLiteral("y");
        // third keeps layer 2 from the caption it was copied from, so layer 0 puts this item
        // beneath it. Being first in the list as well, it comes before the other by either
        // measure.
        fourth.layer = 0;
        composition.items.prepend(fourth);
        composition.items.append(third);
        // Writes the columns into the composition and returns a message, which is empty if the row
        // fitted. With four text items, four columns fit and a fifth is refused.
        const QString problem = RenderCommand::putRow(composition, row);
        QCOMPARE(problem.isEmpty(), fits);
        if (!fits)
            return;
        QCOMPARE((QStringList{composition.item(9)->text, composition.item(10)->text, composition.item(112)->text,
                              composition.item(113)->text}),
                 words);
    }
};

// Makes the application object that fonts and text drawing need, then runs the test slots in the
// order of their declaration. The .moc file is included below because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_MAIN(TestRenderCommand)
#include "test_render_command.moc"
