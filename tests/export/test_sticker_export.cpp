// SPDX-License-Identifier: GPL-3.0-or-later
// The sticker pipeline: the platforms' profiles with their figures, every
// platform's file read back (its format, size rule, ground and byte limit),
// the content drawn at the profile's size from the originals, the border,
// and the program's own outputs drawn through the same pipeline.

#include "document/renderer.h"
#include "export/save_and_copy.h"
#include "export/sticker_export.h"
#include "export/transparent_sticker.h"
#include "kit/font_substitutions.h"
#include "support/test_pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

using Fit = StickerProfile::Fit;
using Format = Encoder::Format;
using Ground = StickerProfile::Ground;

// The bytes stay encoded, because an item keeps both its file's bytes and the picture decoded from
// them. A missing fixture ends the whole run through qFatal, so it can't be mistaken for a wrong
// sticker.
QByteArray material(const QString &name)
{
    QFile file(QStringLiteral(PELMORA_FIXTURES_DIR "/sticker_pixels/material_") + name + QStringLiteral(".png"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no material %s", qPrintable(file.fileName()));
    return file.readAll();
}

// A wide sticker: a turned body, a face, and a caption, off the canvas's centre.
Composition sample()
{
    Composition c;
    Composition::Item body;
    body.id = 11;
    body.bytes = material(QStringLiteral("body"));
    body.picture = Composition::decodePicture(body.bytes);
    body.left = 30;
    body.top = 120;
    body.angle = 15;
    body.zoomH = body.zoomV = 800;
    c.items.append(body);
    // The face starts as a copy of the body, so whatever isn't set again below carries over. That
    // is why the angle goes back to 0 and the bytes and picture are both replaced.
    Composition::Item face = body;
    face.id = 12;
    face.bytes = material(QStringLiteral("face"));
    face.picture = Composition::decodePicture(face.bytes);
    face.left = 200;
    face.top = 150;
    face.angle = 0;
    face.zoomH = face.zoomV = 500;
    face.layer = 1;
    c.items.append(face);
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QStringLiteral("好的");
    caption.font = QFont(QStringLiteral("黑体"));
    caption.font.setPixelSize(30);
    caption.colour = QColor(200, 30, 30);
    caption.left = 120;
    caption.top = 300;
    caption.layer = 2;
    c.items.append(caption);
    return c;
}

// Pictures read back from a file come in whatever pixel format the decoder chose, so they are
// brought to one format before being measured.
QRect alphaBounds(const QImage &picture)
{
    return TransparentSticker::contentBounds(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// These strings name the test rows and are also the format hint for QImage::fromData, so changing
// one can break the reading back and not just a row's label.
QString suffixOf(Format format)
{
    switch (format) {
    case Format::Png:
        return QStringLiteral("PNG");
    case Format::WebP:
        return QStringLiteral("WEBP");
    case Format::Gif:
        return QStringLiteral("GIF");
    case Format::Jpeg:
        return QStringLiteral("JPEG");
    case Format::Apng:
        return QStringLiteral("APNG");
    case Format::Webm:
        return QStringLiteral("WEBM");
    }
    return {};
}

// Looks at the raw bytes, so a file in the wrong format is caught even if Qt could still decode
// it. WebP's own mark comes at byte 8, after RIFF and a four-byte size. In an APNG the signature
// (8 bytes) and the IHDR chunk (25) end at byte 33, and after the next chunk's four-byte length
// its type stands at 37. The Png case accepts an APNG too.
bool startsAs(const QByteArray &bytes, Format format)
{
    switch (format) {
    case Format::Png:
        return bytes.startsWith("\x89PNG\r\n\x1a\n");
    case Format::WebP:
        return bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
    case Format::Gif:
        return bytes.startsWith("GIF89a");
    case Format::Jpeg:
        return bytes.startsWith("\xff\xd8");
    case Format::Apng:
        return bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.mid(37, 4) == "acTL";
    case Format::Webm:
        return bytes.startsWith("\x1a\x45\xdf\xa3");
    }
    return false;
}

}  // namespace

// Qt Test runs the private slots in turn, and a slot with a _data partner runs once for each row
// the partner adds.
class TestStickerExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots, so the font substitutions are in place before the sample's
    // caption is drawn.
    void initTestCase() { FontSubstitutions::install(); }

    // The figures are written out here and not taken from the table, so a changed figure in the
    // table fails until its row is changed too.
    void theTableHoldsThePlatformsFigures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("even");
        QTest::addColumn<QList<Format>>("formats");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("border");
        QTest::addColumn<bool>("transparent");
        // As a qint64 it makes each product a qint64, the limit column's type; Qt Test refuses a
        // value streamed in another type. So 100 * k is 102400 bytes, and the plain zero of gif240
        // needs its cast.
        const qint64 k = 1024;
        const QList<Format> png{Format::Png};
        const QList<Format> pngWebp{Format::Png, Format::WebP};
        QTest::newRow("telegram") << "telegram" << int(Fit::LongerSide) << QSize(512, 512) << false << pngWebp << 512 * k << 0 << true;
        QTest::newRow("telegram-emoji") << "telegram-emoji" << int(Fit::Exact) << QSize(100, 100) << false << pngWebp << 512 * k << 0 << true;
        QTest::newRow("whatsapp") << "whatsapp" << int(Fit::Exact) << QSize(512, 512) << false << QList<Format>{Format::WebP} << 100 * k << 8 << true;
        QTest::newRow("whatsapp-tray") << "whatsapp-tray" << int(Fit::Exact) << QSize(96, 96) << false << png << 50 * k << 0 << true;
        QTest::newRow("signal") << "signal" << int(Fit::Exact) << QSize(512, 512) << false << pngWebp << 300 * k << 0 << true;
        QTest::newRow("line") << "line" << int(Fit::AtMost) << QSize(370, 320) << true << png << 1024 * k << 0 << true;
        QTest::newRow("line-main") << "line-main" << int(Fit::Exact) << QSize(240, 240) << false << png << 1024 * k << 0 << true;
        QTest::newRow("line-tab") << "line-tab" << int(Fit::Exact) << QSize(96, 74) << false << png << 1024 * k << 0 << true;
        QTest::newRow("discord") << "discord" << int(Fit::Exact) << QSize(320, 320) << false << png << 512 * k << 0 << true;
        QTest::newRow("gif240") << "gif240" << int(Fit::LongerSide) << QSize(240, 240) << false << QList<Format>{Format::Gif} << qint64(0) << 0 << false;
    }

    void theTableHoldsThePlatformsFigures()
    {
        QFETCH(QString, name);
        QFETCH(int, fit);
        QFETCH(QSize, box);
        QFETCH(bool, even);
        QFETCH(QList<Format>, formats);
        QFETCH(qint64, limit);
        QFETCH(int, border);
        QFETCH(bool, transparent);
        const std::optional<StickerProfile> profile = StickerProfile::platform(name);
        // Leaves the slot when the name is unknown, before the optional is dereferenced below.
        QVERIFY(profile);
        QCOMPARE(profile->name, name);
        QCOMPARE(int(profile->fit), fit);
        QCOMPARE(profile->box, box);
        QCOMPARE(profile->evenSides, even);
        QCOMPARE(profile->formats, formats);
        QCOMPARE(profile->byteLimit, limit);
        QCOMPARE(profile->border, border);
        // White is expected in every row, including those whose border width is 0.
        QCOMPARE(profile->borderColour, QColor(Qt::white));
        QCOMPARE(profile->ground == Ground::Transparent, transparent);
    }

    void theTableHasNoOtherNames()
    {
        // Ten is the number of rows above, so a platform added to the table without a row of
        // figures fails here. The lookup minds upper and lower case.
        QCOMPARE(StickerProfile::platforms().size(), 10);
        QVERIFY(!StickerProfile::platform(QStringLiteral("Telegram")));
        QVERIFY(!StickerProfile::platform(QString()));
    }

    void everyPlatformGetsAFileThatKeepsItsRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Format>("format");
        // The rows come from the table itself, so a new platform or format is tested without a
        // change here. Name and format together keep the row names distinct, as in "signal PNG"
        // and "signal WEBP".
        for (const StickerProfile &profile : StickerProfile::platforms())
            for (const Format format : profile.formats)
                QTest::newRow(qPrintable(profile.name + QLatin1Char(' ') + suffixOf(format))) << profile.name << format;
    }

    void everyPlatformGetsAFileThatKeepsItsRules()
    {
        QFETCH(QString, name);
        QFETCH(Format, format);
        const StickerProfile profile = *StickerProfile::platform(name);
        const StickerExport::Result result = StickerExport::render(sample(), profile, format);
        QVERIFY(!result.bytes.isEmpty());
        QVERIFY(startsAs(result.bytes, format));
        // A limit of 0 means none, as for gif240. Otherwise the file must be strictly smaller: at
        // WhatsApp's 102400 bytes it already fails.
        if (profile.byteLimit > 0)
            QVERIFY(result.bytes.size() < profile.byteLimit);
        QVERIFY(!result.report.isEmpty());
        // Decoding WebP needs Qt's image plugin for it; without the plugin the picture is null and
        // the next check fails although the bytes may be right.
        const QImage back = QImage::fromData(result.bytes, qPrintable(suffixOf(format)));
        QVERIFY(!back.isNull());
        const QSize size = back.size();
        switch (profile.fit) {
        case Fit::Exact:
            QCOMPARE(size, profile.box);
            break;
        case Fit::LongerSide:
            // The box's width can stand for both sides because the boxes with this rule, 512 x 512
            // and 240 x 240, are square.
            QCOMPARE(std::max(size.width(), size.height()), profile.box.width());
            QVERIFY(std::min(size.width(), size.height()) <= profile.box.width());
            break;
        case Fit::AtMost:
            // Only LINE's 370 x 320 has this rule. Together with the even sides checked below, the
            // pixel of slack leaves just a width of 370 or a height of 320 as passing.
            QVERIFY(size.width() <= profile.box.width() && size.height() <= profile.box.height());
            // As large as fits: one side reaches the box.
            QVERIFY(size.width() >= profile.box.width() - 1 || size.height() >= profile.box.height() - 1);
            break;
        case Fit::SizeBoxes:
        case Fit::SizeBoxesCut:
            // The table's rows use only the three rules above, so getting here means a platform
            // was given a size-box rule.
            QFAIL("not a platform's rule");
        }
        if (profile.evenSides)
            QVERIFY(size.width() % 2 == 0 && size.height() % 2 == 0);
        if (profile.ground == Ground::Transparent) {
            // Two opposite corners show that transparency survived the encoding. The sample has to
            // leave both free.
            QCOMPARE(qAlpha(back.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(back.pixel(size.width() - 1, size.height() - 1)), 0);
        } else {
            // QColor made from a QRgb drops the alpha, so this compares red, green and blue only.
            QCOMPARE(QColor(back.pixel(0, 0)), QColor(Qt::white));
        }
        // The content fills the rule's space along its limiting side: it
        // ends within the border, the rim's room and a pixel of the edge.
        if (profile.ground == Ground::Transparent) {
            const QRect content = alphaBounds(back);
            const int room = profile.border + StickerExport::kEdge + 1;
            // One of the two is enough: content wider than the box's shape comes near the left
            // edge and leaves spare space above, and taller content does the reverse. For WhatsApp
            // the room is 8 + kEdge + 1.
            QVERIFY2(content.left() <= room || content.top() <= room,
                     qPrintable(QStringLiteral("content %1,%2 %3x%4")
                                    .arg(content.left())
                                    .arg(content.top())
                                    .arg(content.width())
                                    .arg(content.height())));
        }
    }

    void theContentIsDrawnAtTheStickersSizeNotEnlarged()
    {
        // Signal's 512 x 512 sticker of a 200 x 200 one-pixel checker shrunk
        // to 100 x 100 on the canvas (a picture of the user's own): drawn from
        // its own bytes its squares survive, where the canvas's picture
        // enlarged has greyed them.
        QImage checker(200, 200, QImage::Format_ARGB32);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                checker.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        Composition c;
        Composition::Item item;
        item.id = 11;
        item.bytes = TestPictures::png(checker);
        // The decoded picture is only 100 x 100 while the bytes still hold all 200 x 200 pixels.
        // This difference lets the test tell which of the two the sticker was drawn from.
        item.picture = Composition::decodePicture(item.bytes, QSize(100, 100));
        item.left = 100;
        item.top = 100;
        c.items.append(item);
        const StickerProfile signal = *StickerProfile::platform(QStringLiteral("signal"));
        const QImage sticker = StickerExport::picture(c, signal);
        QCOMPARE(sticker.size(), QSize(512, 512));
        // The content (canvas pixels 99-198) fills 508 of the 512 pixels.
        // At the centre of each of the checker's pixels along a row the
        // sticker shows that pixel's own colour, nearly; the canvas's picture
        // enlarged is grey there (its 100 x 100 pixels averaged the squares).
        const double scale = 508.0 / 100.0;
        int near = 0;
        for (int i = 0; i < 200; ++i) {
            // Two checker pixels share a canvas pixel, and 149 is the content's middle, which
            // lands on 256. For i = 0 canvasX is 99.25 and x is floor(256 - 252.73) = 3; for i =
            // 199 x is 508. The row sampled is y = 257.
            const double canvasX = 99 + (i + 0.5) / 2;
            const int x = int(std::floor(256 + (canvasX - 149) * scale));
            const int y = int(std::floor(256 + (99 + (100 + 0.5) / 2 - 149) * scale));
            // Red alone is enough for black and white. An averaged grey of about 128 is some 127
            // away from either, so it doesn't count as near.
            near += std::abs(qRed(sticker.pixel(x, y)) - qRed(checker.pixel(i, 100))) < 100 ? 1 : 0;
        }
        // Up to 20 of the 200 samples may miss, which leaves room for blending where squares meet.
        QVERIFY2(near >= 180, qPrintable(QString::number(near)));
    }

    void whatsappProposesAWhiteBorderThatCanBeChanged()
    {
        const StickerProfile whatsapp = *StickerProfile::platform(QStringLiteral("whatsapp"));
        const Composition c = sample();
        const QImage bordered = StickerExport::picture(c, whatsapp);
        StickerExport::Options none;
        none.border = 0;
        const QImage bare = StickerExport::picture(c, whatsapp, 0, none);
        StickerExport::Options red;
        // Only the colour is set; the counting below relies on the width staying the profile's 8,
        // so that both stickers have their border at the same pixels.
        red.borderColour = QColor(230, 0, 0);
        const QImage redBordered = StickerExport::picture(c, whatsapp, 0, red);
        QCOMPARE(bordered.size(), QSize(512, 512));
        // The bare sticker's content is drawn larger by the border's room.
        const QRect withBorder = alphaBounds(bordered);
        const QRect without = alphaBounds(bare);
        // The bordered bounds include 8 pixels of border on each side, so taking off 16 leaves the
        // width of the sticker's own content, which the bare one must exceed.
        QVERIFY(without.width() > withBorder.width() - 2 * whatsapp.border);
        // At the outermost column of the bordered sticker lies the border
        // alone: opaque white, red when asked for.
        int white = 0;
        int redPixels = 0;
        int counted = 0;
        for (int y = withBorder.top(); y <= withBorder.bottom(); ++y) {
            const int x = withBorder.left() + 3;  // within the border's 8 pixels of the outermost shape
            // Partly covered pixels on the border's smooth outer rim are skipped, since their
            // colour needn't be exact.
            if (qAlpha(bordered.pixel(x, y)) == 255) {
                ++counted;
                white += QColor(bordered.pixel(x, y)) == QColor(Qt::white) ? 1 : 0;
                redPixels += QColor(redBordered.pixel(x, y)) == QColor(230, 0, 0) ? 1 : 0;
            }
        }
        // Without this, a column with no opaque pixel would pass the two comparisons below as 0 ==
        // 0.
        QVERIFY(counted > 0);
        QCOMPARE(white, counted);
        QCOMPARE(redPixels, counted);
    }

    void aFormatTheProfileRefusesGivesNothing()
    {
        const StickerProfile whatsapp = *StickerProfile::platform(QStringLiteral("whatsapp"));
        // WhatsApp's profile lists WebP alone. A refused format shows as empty bytes, so a caller
        // has to check for them.
        QVERIFY(StickerExport::render(sample(), whatsapp, Format::Png).bytes.isEmpty());
    }

    void theProgramsOwnOutputsAreProfilesOfThePipeline_data()
    {
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<std::optional<int>>("height");
        QTest::newRow("boxes empty") << std::optional<int>() << std::optional<int>();
        QTest::newRow("300 x 200") << std::optional<int>(300) << std::optional<int>(200);
        // A negative value is a percentage, so -150 asks for 150 %, while a positive one is in
        // pixels and an empty optional is a box left blank.
        QTest::newRow("150 %") << std::optional<int>(-150) << std::optional<int>(-150);
        QTest::newRow("one box") << std::optional<int>(250) << std::optional<int>();
    }

    void theProgramsOwnOutputsAreProfilesOfThePipeline()
    {
        // 保存并复制's JPEG and the transparent sticker's PNG are the
        // pipeline's files for their profiles, byte for byte, and keep the
        // size boxes' stretch of the canvas.
        QFETCH(std::optional<int>, width);
        QFETCH(std::optional<int>, height);
        Composition c = sample();
        c.outputSize = {width, height};
        const QImage saved = SaveAndCopy::picture(c);
        // Equal bytes need the same pixels and the same encoder settings on both paths, so a
        // change to either one alone fails here.
        QCOMPARE(StickerExport::render(c, StickerProfile::saveAndCopy(), Format::Jpeg).bytes,
                 Encoder::encode(Format::Jpeg, {AnimationFrame{saved, 0}}));
        // Compared before encoding, so JPEG's losses play no part: the saved picture must equal
        // the canvas rendered directly at the output size on its own ground.
        QVERIFY(saved == Renderer::render(c, Renderer::outputPixels(c), c.ground));
        QCOMPARE(StickerExport::render(c, StickerProfile::transparentSticker(), Format::Png).bytes,
                 TransparentSticker::encodePng(TransparentSticker::picture(c)));
    }
};

// Supplies main with the Qt application object that fonts need. The moc file follows because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestStickerExport)
#include "test_sticker_export.moc"
