// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/encoder.h"
#include "export/picture_encoder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>


namespace {

// Four flat colour blocks and a diagonal gradient strip: lossless formats must
// give it back exactly, and it has few enough colours for a GIF palette.
QImage blocksPicture(int width = 64, int height = 48)
{
    // The new image is not cleared, so the four fills must cover it fully. The right and lower
    // blocks take what the halving leaves over: a width of 5 splits into 2 and 3, with no
    // unpainted column between.
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 30, 40));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(20, 160, 60));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(30, 60, 200));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(250, 250, 250));
    // Ends painting before the picture is returned, so no painter is still active on the image
    // when the caller gets it.
    painter.end();
    return picture;
}

// Left half opaque red, right half fully transparent, bottom row half-transparent blue.
QImage translucentPicture()
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // The order matters: the blue row is written last and runs over all 40 columns, so it also
    // replaces the red in the left half of row 19.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, qRgba(255, 0, 0, 255));
    }
    for (int x = 0; x < 40; ++x)
        picture.setPixel(x, 19, qRgba(0, 0, 255, 128));
    return picture;
}

// Makes the input files for the tests. GIF goes through the project's own encoder as a single
// frame, because Qt reads GIF but cannot write it; the other formats come from Qt's writer at its
// default settings.
QByteArray encodeAs(const QImage &picture, const char *format)
{
    if (qstrcmp(format, "gif") == 0)
        return Encoder::encode(Encoder::Format::Gif, {AnimationFrame{picture, 0}});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A fixture that cannot be made ends the whole run, so a missing image plugin is not mistaken
    // for a failing conversion.
    if (!writer.write(picture))
        qFatal("cannot make %s fixture", format);
    return bytes;
}

// No format is given, so Qt finds it from the content. Bytes that cannot be decoded give a null
// image.
QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller must know
// that it expects some bytes.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Walks over the size of the first picture, so both must be equally large; the caller compares the
// sizes beforehand. Alpha is ignored, only the three colours count.
int maxChannelDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            worst = qMax(worst, qAbs(qRed(p) - qRed(q)));
            worst = qMax(worst, qAbs(qGreen(p) - qGreen(q)));
            worst = qMax(worst, qAbs(qBlue(p) - qBlue(q)));
        }
    }
    return worst;
}

// Put into the output before a call that should fail. It is not empty, so a call that clears the
// output is told apart from one that leaves it alone.
const QByteArray kSentinel("untouched output");

}  // namespace

class TestPictureEncoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesEveryCodeFromEveryInput_data()
    {
        QTest::addColumn<QByteArray>("inputFormat");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("tolerance");  // largest channel difference after the round trip

        // Five input formats times five codes make 25 rows, so each decoder is paired with each
        // encoder.
        const QList<QByteArray> inputs = {"bmp", "png", "jpeg", "gif", "tiff"};
        struct Output
        {
            int code;
            QByteArray magic;
            int tolerance;
        };
        // The signatures tie each code to its format. Lengths are given where it matters: "II*\0"
        // ends in a zero byte, which a plain C string would drop. Only JPEG, code 2, is lossy
        // here; the block picture has four colours, so even the GIF must be exact.
        const QList<Output> outputs = {
            {1, QByteArray("BM"), 0},
            {2, QByteArray("\xFF\xD8\xFF", 3), 12},
            {3, QByteArray("GIF89a"), 0},
            {4, QByteArray("II*\0", 4), 0},
            {5, QByteArray("\x89PNG\r\n\x1A\n", 8), 0},
        };
        for (const QByteArray &input : inputs) {
            for (const Output &output : outputs) {
                // A decoded JPEG has many colours more than a GIF palette holds.
                const int tolerance = input == "jpeg" && output.code == 3 ? 12 : output.tolerance;
                QTest::addRow("%s to code %d", input.constData(), output.code)
                    << input << output.code << output.magic << tolerance;
            }
        }
    }

    void encodesEveryCodeFromEveryInput()
    {
        QFETCH(QByteArray, inputFormat);
        QFETCH(int, code);
        QFETCH(QByteArray, magic);
        QFETCH(int, tolerance);

        const QByteArray input = encodeAs(blocksPicture(), inputFormat.constData());
        // The reference is the decoded input and not the picture it was made from. A JPEG input
        // has already lost something, and that loss must not be charged to the conversion under
        // test.
        const QImage source = decoded(input);
        QVERIFY(!source.isNull());

        // Starts with other content, so the signature check also proves that the output is
        // replaced and not appended to.
        QByteArray output = kSentinel;
        QVERIFY(PictureEncoder::convertPicture(input, code, QString(), output, false));
        QVERIFY2(output.startsWith(magic), output.left(8).toHex(' ').constData());

        const QImage back = decoded(output);
        QCOMPARE(back.size(), source.size());
        if (tolerance == 0) {
            // Both go to RGB32 because the decoded formats differ, a GIF being indexed for
            // instance, and images are to be compared by colour here.
            QCOMPARE(back.convertToFormat(QImage::Format_RGB32), source.convertToFormat(QImage::Format_RGB32));
            return;
        }
        // Lossy: the middle of each colour block, away from the edges' ringing.
        for (const QPoint &at : {QPoint(16, 12), QPoint(48, 12), QPoint(16, 36), QPoint(48, 36)}) {
            const QRgb got = back.pixel(at);
            const QRgb want = source.pixel(at);
            const int worst = qMax(qAbs(qRed(got) - qRed(want)),
                                   qMax(qAbs(qGreen(got) - qGreen(want)), qAbs(qBlue(got) - qBlue(want))));
            QVERIFY2(worst <= tolerance, QByteArray::number(worst).constData());
        }
    }

    void pictureInMemoryEncodesLikeItsFile_data()
    {
        QTest::addColumn<int>("code");
        // These are the same five codes as in the table above.
        for (int code = 1; code <= 5; ++code)
            QTest::addRow("code %d", code) << code;
    }

    void pictureInMemoryEncodesLikeItsFile()
    {
        QFETCH(int, code);
        const QImage picture = blocksPicture(120, 90);
        QByteArray fromBytes;
        QByteArray fromPicture;
        // BMP is lossless, so both ways start from the same pixels. Equal bytes then mean that the
        // two entry points use the same format, quality and options, which comparing decoded
        // pictures would not show.
        QVERIFY(PictureEncoder::convertPicture(encodeAs(picture, "bmp"), code, QString(), fromBytes, false));
        QVERIFY(PictureEncoder::encodePicture(picture, code, QString(), fromPicture, false));
        QCOMPARE(fromPicture, fromBytes);

        // A null picture must be refused for each code, with the output left as it was.
        QByteArray untouched = kSentinel;
        QVERIFY(!PictureEncoder::encodePicture(QImage(), code, QString(), untouched, false));
        QCOMPARE(untouched, kSentinel);
    }

    void jpegUsesTheDefaultQuality()
    {
        // Quality 75 is the default of both Qt's writer and the encoder the files
        // used to come from; a changed quality changes the bytes.
        const QByteArray input = encodeAs(blocksPicture(200, 120), "png");
        QByteArray output;
        QVERIFY(PictureEncoder::convertPicture(input, PictureEncoder::Jpeg, QString(), output, false));

        // The reference is written from the same decoded pixels by the same Qt writer, so the
        // quality is the only thing that could make the bytes differ.
        QByteArray at75;
        QBuffer buffer(&at75);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(75);
        QVERIFY(writer.write(decoded(input)));
        QCOMPARE(output, at75);
    }

    void flattenComposesOntoWhite_data()
    {
        // Formats that can store alpha or are lossless, so the exact colours below can be checked
        // after the round trip.
        QTest::addColumn<int>("code");
        QTest::newRow("png") << int(PictureEncoder::Png);
        QTest::newRow("bmp") << int(PictureEncoder::Bmp);
        QTest::newRow("tiff") << int(PictureEncoder::Tiff);
    }

    void flattenComposesOntoWhite()
    {
        QFETCH(int, code);
        // PNG carries the alpha into the conversion unchanged; the last argument, true, asks for
        // flattening.
        const QByteArray input = encodeAs(translucentPicture(), "png");
        QByteArray output;
        QVERIFY(PictureEncoder::convertPicture(input, code, QString(), output, true));
        const QImage flat = decoded(output).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(flat.size(), QSize(40, 20));
        // Every pixel is checked, since one hole left anywhere means the picture was not fully
        // composed.
        for (int y = 0; y < flat.height(); ++y) {
            for (int x = 0; x < flat.width(); ++x)
                QCOMPARE(qAlpha(flat.pixel(x, y)), 255);
        }
        // Opaque red must not be touched by the flattening. qRgb includes full alpha, so these
        // comparisons cover opacity as well.
        QCOMPARE(flat.pixel(5, 5), qRgb(255, 0, 0));
        QCOMPARE(flat.pixel(30, 5), qRgb(255, 255, 255));    // transparent became white
        // Blue at alpha 128 over white leaves 255 * 127 / 255 = 127 in red and green. Blue is 255
        // in both layers and stays exact, while the other two may round differently.
        const QRgb half = flat.pixel(30, 19);                 // half blue over white
        QVERIFY(qAbs(qRed(half) - 127) <= 2 && qAbs(qGreen(half) - 127) <= 2 && qBlue(half) == 255);
    }

    // The counterpart of the flatten test: the same picture with the flag off. PNG must keep 0 and
    // 128 exactly. GIF knows only transparent or opaque, so just the clear pixel and the solid red
    // are checked there.
    void withoutFlattenAlphaSurvives()
    {
        const QByteArray input = encodeAs(translucentPicture(), "png");
        QByteArray png;
        QVERIFY(PictureEncoder::convertPicture(input, PictureEncoder::Png, QString(), png, false));
        const QImage back = decoded(png).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(back.pixel(30, 5)), 0);
        QCOMPARE(qAlpha(back.pixel(30, 19)), 128);

        QByteArray gif;
        QVERIFY(PictureEncoder::convertPicture(input, PictureEncoder::Gif, QString(), gif, false));
        const QImage gifBack = decoded(gif).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(gifBack.pixel(30, 5)), 0);
        QCOMPARE(gifBack.pixel(5, 5), qRgba(255, 0, 0, 255));
    }

    void gifReducesManyColoursToAPalette()
    {
        // A smooth gradient has far more than 256 colours: the GIF must still come
        // out close to it, not with banding worse than a 5-bit channel step.
        QImage gradient(256, 64, QImage::Format_RGB32);
        for (int y = 0; y < gradient.height(); ++y) {
            for (int x = 0; x < gradient.width(); ++x)
                gradient.setPixel(x, y, qRgb(x, (y * 4) & 0xFF, 255 - x));
        }
        QByteArray gif;
        QVERIFY(PictureEncoder::convertPicture(encodeAs(gradient, "png"), PictureEncoder::Gif, QString(), gif,
                                               false));
        const QImage back = decoded(gif);
        QCOMPARE(back.size(), gradient.size());
        QVERIFY(back.colorCount() <= 256);
        // The sizes were compared above, which the pixel walk relies on. The worst single channel
        // of any pixel counts, so one badly chosen palette entry is enough to fail.
        QVERIFY2(maxChannelDifference(back, gradient) <= 40,
                 QByteArray::number(maxChannelDifference(back, gradient)).constData());
    }

    void failuresLeaveOutputAndDiskUntouched_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");

        // The rows with a bad code use this sound BMP, so the code is the only possible reason for
        // refusal. The rows with bad bytes use the valid code 2 for the same reason.
        const QByteArray bmp = encodeAs(blocksPicture(), "bmp");
        QTest::newRow("empty input") << QByteArray() << 2;
        QTest::newRow("two bytes") << QByteArray("BM") << 2;
        QTest::newRow("undecodable bytes") << QByteArray(500, 'x') << 2;
        // The two BMP headers take 54 bytes together, so 20 bytes begin with a right signature but
        // end inside the second header.
        QTest::newRow("truncated bmp header") << bmp.left(20) << 2;
        QTest::newRow("code 0") << bmp << 0;
        QTest::newRow("code 6") << bmp << 6;
        QTest::newRow("negative code") << bmp << -2;
    }

    void failuresLeaveOutputAndDiskUntouched()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QTemporaryDir dir;
        // The folder exists and can be written to, so a missing file afterwards means that nothing
        // was attempted, not that writing failed.
        const QString path = dir.filePath(QStringLiteral("out.jpg"));
        QByteArray output = kSentinel;
        // Starts as true, so the check below passes only if the failing call sets it to false
        // itself.
        bool written = true;
        QVERIFY(!PictureEncoder::convertPicture(input, code, path, output, false, &written));
        QCOMPARE(output, kSentinel);
        QVERIFY(!written);
        QVERIFY(!QFile::exists(path));
    }

    void blankPathsWriteNothing_data()
    {
        QTest::addColumn<QString>("path");
        // Blank covers the empty path, plain spaces, the full-width space U+3000 and mixtures of
        // them. All must count as no path given.
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii spaces") << QStringLiteral("   ");
        QTest::newRow("full-width space") << QStringLiteral("\u3000");
        QTest::newRow("mixed spaces") << QStringLiteral(" \u3000 \u3000");
    }

    void blankPathsWriteNothing()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        // A name made of spaces would be a relative path, so a file created by mistake would land
        // in the current folder. Making that an empty temporary one lets the listing catch it.
        QVERIFY(QDir::setCurrent(dir.path()));
        QByteArray output;
        bool written = true;
        const bool ok = PictureEncoder::convertPicture(encodeAs(blocksPicture(), "bmp"), PictureEncoder::Jpeg,
                                                       path, output, false, &written);
        // Hidden entries are included so that no stray file goes unnoticed.
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The old folder is restored before the first check on the result, because a failing
        // QVERIFY returns at once and would leave the following tests in a folder that is about to
        // be deleted.
        QDir::setCurrent(previous);
        // A blank path is no error: the conversion succeeds and gives its bytes, and only the
        // written flag says that no file was made.
        QVERIFY(ok);
        QVERIFY(output.startsWith("\xFF\xD8\xFF"));
        QVERIFY(!written);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u',')));
    }

    void fileHoldsExactlyTheReturnedBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("jpeg") << QStringLiteral("1.jpg") << 2;
        QTest::newRow("gif") << QStringLiteral("p.gif") << 3;
        QTest::newRow("tiff") << QStringLiteral("p.tif") << 4;
        // The path is used as given: surrounding spaces are part of the name.
        QTest::newRow("name with surrounding spaces") << QStringLiteral(" spaced.png ") << 5;
        QTest::newRow("chinese name") << QStringLiteral("贴纸.bmp") << 1;
    }

    void fileHoldsExactlyTheReturnedBytes()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString path = dir.path() + u'/' + name;
        // A longer file already there must be replaced whole, not overwritten in part.
        {
            // The old file is 1 MiB, far longer than any of the outputs, so leftover bytes would
            // make the comparison fail. The block closes it, and so flushes it, before the
            // conversion writes to the same path.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(1 << 20, 'z'));
        }
        QByteArray output;
        bool written = false;
        QVERIFY(PictureEncoder::convertPicture(encodeAs(blocksPicture(), "png"), code, path, output, false,
                                               &written));
        QVERIFY(written);
        // Checked before the comparison, because fileContents() returns an empty array for an
        // unreadable file and two empty arrays would match.
        QVERIFY(!output.isEmpty());
        QCOMPARE(fileContents(path), output);
        // Exactly one file may remain, so a helper file left beside the target would fail here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    void failedWriteStillGivesTheBytes()
    {
        QTemporaryDir dir;
        // The parent folder does not exist, so the file cannot be created although the picture
        // itself is fine.
        const QString path = dir.filePath(QStringLiteral("missing folder/1.jpg"));
        QByteArray picture = encodeAs(blocksPicture(), "bmp");
        bool written = true;
        // Input and output are one variable, as save-and-copy passes them.
        QVERIFY(PictureEncoder::convertPicture(picture, PictureEncoder::Jpeg, path, picture, false, &written));
        QVERIFY(!written);
        QVERIFY(picture.startsWith("\xFF\xD8\xFF"));
        QVERIFY(!QFile::exists(path));
    }
};

// A core application without a GUI is enough: the tests only use QImage and paint plain rectangles
// on it, which needs no window system.
QTEST_GUILESS_MAIN(TestPictureEncoder)
#include "test_picture_encoder.moc"
