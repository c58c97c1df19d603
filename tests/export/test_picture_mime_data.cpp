// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/clipboard_copy.h"
#include "export/encoder.h"
#include "export/picture_mime_data.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

// Four flat quadrants: JPEG keeps them within a few levels, so any decoder
// mix-up (wrong size, channels swapped, a blank picture) shows.
QImage quadrants(int width, int height)
{
    // The pixels start uninitialised, so the four fills together have to cover the whole picture.
    // The right and lower ones take width - width / 2 and height - height / 2: at 123 x 77 that is
    // 61 + 62 columns and 38 + 39 rows, with no strip left unpainted.
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 30, 30));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 200, 40));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(20, 40, 210));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::white);
    return picture;
}

// Encodes in memory through a QBuffer, so the tests get the bytes of a picture file without
// touching the disk.
QByteArray bytesOf(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

// The largest and the mean difference of the channels of two pictures of one size.
struct Difference
{
    // Worst single channel of a single pixel, from 0 to 255. One wrong pixel is enough to raise
    // it, which makes it the check for lossless types.
    int largest = 0;
    double mean = 0;
};

// Walks the pixels of the first picture only, so the second must be at least as large; callers
// that are unsure compare the sizes first.
Difference difference(const QImage &a, const QImage &b)
{
    // Both go to RGB32 so that pictures of different formats compare by colour alone; alpha plays
    // no part in the result.
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    Difference result;
    qint64 total = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            for (const int d : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))}) {
                result.largest = std::max(result.largest, d);
                total += d;
            }
        }
    }
    // Averages over channels, not pixels: 123 x 77 pixels give 28413 values, so a mean below 3.0
    // allows a total difference of up to 85239. An empty picture would give 0 / 0, which is not a
    // number and fails a "less than" check.
    result.mean = static_cast<double>(total) / (3.0 * first.width() * first.height());
    return result;
}

// Each name starts with the six characters "image/"; the test below cuts them off to get the
// format name.
const QStringList kNamedTypes{QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/bmp")};

}  // namespace

class TestPictureMimeData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row makes one of the three named types the file's own, so the other two have to be
    // converted from it.
    void offersTheImageAndEachTypeByName_data()
    {
        QTest::addColumn<QByteArray>("sourceFormat");
        QTest::newRow("from jpeg") << QByteArray("jpeg");
        QTest::newRow("from png") << QByteArray("png");
        QTest::newRow("from bmp") << QByteArray("bmp");
    }

    // Through the real clipboard, as another program's paste would ask.
    void offersTheImageAndEachTypeByName()
    {
        QFETCH(QByteArray, sourceFormat);
        const QImage source = quadrants(123, 77);
        const QByteArray bytes = bytesOf(source, sourceFormat.constData());
        ClipboardCopy::copyPictureToClipboard(bytes);
        // The clipboard owns this object, so the test must not delete it.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);

        const QStringList formats = data->formats();
        QVERIFY(formats.contains(QStringLiteral("application/x-qt-image")));
        QVERIFY(data->hasImage());
        // A program that takes the first type it knows gets the lossless one. indexOf gives -1 for
        // a missing type, so this line alone would pass without PNG; the loop below checks that
        // each type is there.
        QVERIFY(formats.indexOf(QStringLiteral("image/png")) < formats.indexOf(QStringLiteral("image/jpeg")));
        // The yardstick is the decoded file, not the source: a JPEG has already lost detail before
        // it is copied, and the lossless types can only repeat what is left.
        const QImage decoded = QImage::fromData(bytes);
        for (const QString &type : kNamedTypes) {
            QVERIFY2(formats.contains(type), qPrintable(type));
            QVERIFY2(data->hasFormat(type), qPrintable(type));
            const QByteArray offered = data->data(type);
            const QByteArray format = type.mid(6).toLatin1();
            // The file's own bytes when they already are of that type.
            if (format == sourceFormat)
                QCOMPARE(offered, bytes);
            const QImage back = QImage::fromData(offered, format.constData());
            QVERIFY2(!back.isNull(), qPrintable(type));
            // Has to come before difference(), which takes the size of its first picture for both.
            QCOMPARE(back.size(), source.size());
            // Lossless types give exactly the decoded picture; JPEG is near it (its
            // colours blur a little at the quadrants' edges).
            const Difference d = difference(back, decoded);
            if (format == "jpeg")
                QVERIFY2(d.mean < 3.0, qPrintable(QStringLiteral("%1: %2").arg(type).arg(d.mean)));
            else
                QVERIFY2(d.largest == 0, qPrintable(type));
        }
        // Asked again, the same bytes.
        QCOMPARE(data->data(QStringLiteral("image/bmp")), data->data(QStringLiteral("image/bmp")));
        // Takes the image route instead of a named type; here even a JPEG source must match
        // exactly, as no second encoding may come between.
        QCOMPARE(difference(QGuiApplication::clipboard()->image(), decoded).largest, 0);
    }

    void otherTypesAreNotOffered()
    {
        // Built directly, without the clipboard, from a still PNG, so neither a GIF nor a file
        // address has a reason to appear.
        PictureMimeData data(bytesOf(quadrants(10, 10), "png"));
        for (const QString &type : {QStringLiteral("image/gif"), QStringLiteral("text/plain"),
                                    QStringLiteral("text/uri-list"), QStringLiteral("image/webp")}) {
            QVERIFY2(!data.hasFormat(type), qPrintable(type));
            QVERIFY2(data.data(type).isEmpty(), qPrintable(type));
        }
        QVERIFY(!data.hasText());
        QVERIFY(!data.hasUrls());
    }

    // An animated file keeps its own bytes under its own type, and a saved file
    // is offered as a file too, as file managers copy one.
    void offersAnAnimationAndItsFileAsTheyAre_data()
    {
        QTest::addColumn<QString>("filePath");
        // Nothing creates this file: only its address matters. The blank and the Chinese
        // characters make the address differ from the plain path.
        QTest::newRow("saved file") << QStringLiteral("/tmp/图片 1/2.gif");
        QTest::newRow("no file") << QString();
    }

    void offersAnAnimationAndItsFileAsTheyAre()
    {
        QFETCH(QString, filePath);
        QList<AnimationFrame> frames;
        for (int i = 0; i < 3; ++i) {
            QImage frame = quadrants(40, 30);
            // The black square moves 10 pixels per frame, so no two frames are equal. The
            // temporary painter is gone at the end of the statement, before the frame is copied
            // into the list.
            QPainter(&frame).fillRect(10 * i, 5, 8, 8, Qt::black);
            frames.append({frame, 40});
        }
        const QByteArray gif = Encoder::encode(Encoder::Format::Gif, frames);
        QVERIFY(gif.startsWith("GIF89a"));
        ClipboardCopy::copyPictureFile(gif, filePath);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);

        const QStringList formats = data->formats();
        QCOMPARE(formats.first(), QStringLiteral("image/gif"));
        QCOMPARE(data->data(QStringLiteral("image/gif")), gif);
        // Programs that ask for a still picture get the first frame.
        const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
        // A GIF palette may shift colours a little, hence a mean. It still tells the frames apart:
        // against the second frame, 128 pixels would differ by 280 over their channels, 35840 /
        // 3600, or about 10.
        QVERIFY(difference(png, frames.first().image).mean < 3.0);
        const bool offersFile = !filePath.isEmpty();
        for (const QString &type : {QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files")}) {
            QCOMPARE(formats.contains(type), offersFile);
            QCOMPARE(data->hasFormat(type), offersFile);
        }
        if (offersFile) {
            const QByteArray address = QUrl::fromLocalFile(filePath).toEncoded();
            QVERIFY(address.startsWith("file:///tmp/"));
            QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(filePath)});
            // Trimmed because a line break may follow an address in a URI list. The next check
            // does not trim: there the text must end right after the address.
            QCOMPARE(data->data(QStringLiteral("text/uri-list")).trimmed(), address);
            QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + address);
        } else {
            QVERIFY(!data->hasUrls());
        }
    }
};

QTEST_MAIN(TestPictureMimeData)
#include "test_picture_mime_data.moc"
