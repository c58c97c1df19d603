// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/clipboard_copy.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QTest>

namespace {

// Puts pictures on the system clipboard, from encoded bytes or from an image in memory, and reads
// them back through Qt. quadrants() paints a picture whose corners can be told apart, and
// bytesOf() encodes it. Before each row init() leaves a known text on the clipboard, so a copy has
// to replace something. Input that holds no picture must leave the clipboard empty.
QImage quadrants(int side)
{
    // A new QImage is not cleared, so the four rectangles must cover it fully. For an odd side of
    // 5 they split it into 2 and 3.
    QImage picture(side, side, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, side / 2, side / 2, Qt::red);
    painter.fillRect(side / 2, 0, side - side / 2, side / 2, Qt::green);
    painter.fillRect(0, side / 2, side / 2, side - side / 2, Qt::blue);
    painter.fillRect(side / 2, side / 2, side - side / 2, side - side / 2, Qt::white);
    return picture;
}

// Encodes in memory. The buffer writes straight into the returned array and has to be open before
// the writer uses it.
QByteArray bytesOf(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

}  // namespace

class TestClipboardCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier text"));
        // If the clipboard does not take the text, the row fails here and the test itself is not
        // run.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier text"));
    }

    void pictureReplacesEverything_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << QByteArray("jpeg");
        QTest::newRow("bmp") << QByteArray("bmp");
        QTest::newRow("png") << QByteArray("png");
    }

    void pictureReplacesEverything()
    {
        QFETCH(QByteArray, format);
        const QImage source = quadrants(400);
        const QByteArray bytes = bytesOf(source, format.constData());
        ClipboardCopy::copyPictureToClipboard(bytes);

        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        QVERIFY(data->hasImage());
        // The text from init() must be gone: the picture replaces the content and is not added
        // beside it.
        QVERIFY(!data->hasText());
        const QImage pasted = QGuiApplication::clipboard()->image();
        QCOMPARE(pasted.size(), QSize(400, 400));
        // The picture as decoded from the bytes, compression included.
        QCOMPARE(pasted.convertToFormat(QImage::Format_RGB32),
                 QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32));
    }

    void undecodableBytesEmptyTheClipboard_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray(300, '\x42');
        // The first four bytes of a real JPEG: it begins like a picture but has no picture data.
        QTest::newRow("truncated jpeg") << bytesOf(quadrants(40), "jpeg").left(4);
    }

    void undecodableBytesEmptyTheClipboard()
    {
        QFETCH(QByteArray, bytes);
        // A picture goes in first, so the checks below show that the failed copy cleared it rather
        // than that none was there.
        ClipboardCopy::copyPictureToClipboard(bytesOf(quadrants(20), "png"));
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());

        ClipboardCopy::copyPictureToClipboard(bytes);
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }

    void pictureInMemory()
    {
        ClipboardCopy::copyImageToClipboard(quadrants(48));
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(48, 48));
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        // A null image clears the clipboard, just as undecodable bytes do.
        ClipboardCopy::copyImageToClipboard(QImage());
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
    }

    void contentOutlivesTheCallersObjects()
    {
        {
            QByteArray bytes = bytesOf(quadrants(64), "png");
            ClipboardCopy::copyPictureToClipboard(bytes);
            bytes.fill('\0');  // the caller's buffer is reused...
        }                      // ...and released
        // Lets pending clipboard events run after the caller's bytes are gone, so content that
        // still depended on them would show up wrong.
        QCoreApplication::processEvents();
        const QImage pasted = QGuiApplication::clipboard()->image();
        QCOMPARE(pasted.size(), QSize(64, 64));
        // PNG is lossless, so exact colours can be expected. The quadrants meet at 32: (5, 5) is
        // in the red one and (60, 60) in the white one.
        QCOMPARE(pasted.pixel(5, 5), qRgb(255, 0, 0));
        QCOMPARE(pasted.pixel(60, 60), qRgb(255, 255, 255));

        // A second call replaces the first picture.
        ClipboardCopy::copyPictureToClipboard(bytesOf(quadrants(32), "bmp"));
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(32, 32));
    }
};

QTEST_MAIN(TestClipboardCopy)
#include "test_clipboard_copy.moc"
