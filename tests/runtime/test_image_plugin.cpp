// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/image_plugin.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QtTest>

namespace {

// The image plugins this process has mapped, by their file names.
QStringList mappedPlugins()
{
    // Linux lists one mapping per line here, with the file's path last. If it cannot be opened the
    // list is empty, which fails the exact comparison in the first test instead of passing it.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList names;
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at < 0)
            continue;
        // 14 is the length of "/imageformats/", so a line ending in "/imageformats/libqjpeg.so"
        // gives "libqjpeg.so".
        const QString name = QString::fromUtf8(line.mid(at + 14));
        // A shared library is normally mapped in several segments, each on its own line, so
        // repeats are dropped.
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QImage picture(const QSize &size, QImage::Format format)
{
    QImage image(size, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 40, 90, 180));
    painter.drawEllipse(QRectF(QPointF(0, 0), QSizeF(size) * 0.8));
    // The + 1 keeps the band at least one pixel wide: a 1 x 1 picture gets x 0 and width 1, a 400
    // wide one x 200 and width 101.
    painter.fillRect(QRect(QPoint(size.width() / 2, 0), QSize(size.width() / 4 + 1, size.height())), Qt::darkCyan);
    return image;
}

// The reference encoding. A failed write gives an empty array, so partial output never reaches a
// comparison.
QByteArray byQt(const QImage &image, const QByteArray &format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

// Mirrors byQt() step for step, so that a difference in the bytes can only come from the writer
// called.
QByteArray byPlugin(const QImage &image, const QByteArray &format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return ImagePlugin::write(image, &buffer, format, quality) ? bytes : QByteArray();
}

}  // namespace

// Qt Test runs the slots in the order they are declared, in one process, so a plugin loaded by one
// test can still be mapped in the next.
class TestImagePlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, before anything here has used QImageWriter: a JPEG takes its
    // own plugin and none of the others.
    void writingAJpegLoadsOnlyItsPlugin()
    {
        QVERIFY(!mappedPlugins().contains(QStringLiteral("libqjpeg.so")));
        const QByteArray bytes = byPlugin(picture(QSize(64, 48), QImage::Format_RGB32), "jpeg", 90);
        QVERIFY(bytes.startsWith("\xff\xd8\xff"));
        // Compares the whole list, so one more image plugin mapped during the write fails the
        // test.
        QCOMPARE(mappedPlugins(), QStringList{QStringLiteral("libqjpeg.so")});
    }

    void sameBytesAsQImageWriter_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        // Carried as an int and cast back to QImage::Format in the test.
        QTest::addColumn<int>("imageFormat");
        QTest::addColumn<int>("quality");
        QTest::newRow("jpeg opaque q90") << QByteArray("jpeg") << QSize(400, 400) << int(QImage::Format_RGB32) << 90;
        QTest::newRow("jpeg with alpha") << QByteArray("jpeg") << QSize(97, 33)
                                         << int(QImage::Format_ARGB32_Premultiplied) << 75;
        QTest::newRow("jpeg default quality") << QByteArray("jpeg") << QSize(40, 40) << int(QImage::Format_RGB32) << -1;
        QTest::newRow("jpeg one pixel") << QByteArray("jpeg") << QSize(1, 1) << int(QImage::Format_RGB32) << 100;
        QTest::newRow("jpeg grey") << QByteArray("jpeg") << QSize(31, 17) << int(QImage::Format_Grayscale8) << 50;
        QTest::newRow("webp") << QByteArray("webp") << QSize(120, 80) << int(QImage::Format_ARGB32) << 80;
        // No plugin file of that name: QImageWriter's own PNG writer.
        QTest::newRow("png, built in") << QByteArray("png") << QSize(50, 50) << int(QImage::Format_ARGB32) << -1;
    }
    void sameBytesAsQImageWriter()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(int, imageFormat);
        QFETCH(int, quality);
        const QImage image = picture(size, QImage::Format(imageFormat));
        const QByteArray expected = byQt(image, format, quality);
        // Both helpers return an empty array on failure; without this check, two failures would
        // compare as equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(byPlugin(image, format, quality), expected);
    }

    void aNullPictureIsNotWritten() { QCOMPARE(byPlugin(QImage(), "jpeg", 90), QByteArray()); }
};

QTEST_MAIN(TestImagePlugin)
#include "test_image_plugin.moc"
