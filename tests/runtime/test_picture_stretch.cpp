// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/picture_stretch.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <climits>

namespace {

// Four quadrants: red, green / blue, white.
QImage quadrants()
{
    // A new QImage holds undefined pixels; the four 200 x 200 rectangles together cover all of it.
    QImage picture(400, 400, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 200, 200, QColor(255, 0, 0));
    painter.fillRect(200, 0, 200, 200, QColor(0, 255, 0));
    painter.fillRect(0, 200, 200, 200, QColor(0, 0, 255));
    painter.fillRect(200, 200, 200, 200, QColor(255, 255, 255));
    // The painter has to let go of the image before it is handed to the caller.
    painter.end();
    return picture;
}

// Compares red, green and blue one by one and ignores alpha. With the default tolerance, (250, 5,
// 0) counts as red, while (246, 0, 0) is 9 off and does not.
bool near(QRgb a, QRgb b, int tolerance = 8)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

class TestPictureStretch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each side is given on its own: 0 keeps the source's side, a positive number is a size in
    // pixels, a negative one a percentage of the source. The source is 400 x 400 throughout, and a
    // refused size is expected as the invalid QSize().
    void targetSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("own size") << 0 << 0 << QSize(400, 400);
        QTest::newRow("pixels, aspect ignored") << 200 << 100 << QSize(200, 100);
        QTest::newRow("0 keeps own width") << 0 << 300 << QSize(400, 300);
        QTest::newRow("half") << -50 << -50 << QSize(200, 200);
        // Percentages below 10 count as 10, so 5 percent gives 400 * 10 / 100 = 40 rather than 20.
        QTest::newRow("5 percent raised to 10") << -5 << -5 << QSize(40, 40);
        QTest::newRow("1 percent raised to 10") << -1 << -9 << QSize(40, 40);
        QTest::newRow("33 percent rounded") << -33 << -67 << QSize(132, 268);
        QTest::newRow("enlarged by percent") << -250 << -100 << QSize(1000, 400);
        QTest::newRow("one pixel") << 1 << 1 << QSize(1, 1);
        QTest::newRow("longest side allowed") << 65500 << 1 << QSize(65500, 1);
        QTest::newRow("longest height allowed") << 1 << 65500 << QSize(1, 65500);
        QTest::newRow("longer than 16384") << 16385 << 1 << QSize(16385, 1);
        QTest::newRow("side too long") << 65501 << 1 << QSize();
        QTest::newRow("height too long") << 1 << 65501 << QSize();
        QTest::newRow("huge") << 100000 << 100000 << QSize();
        // Both sides are well under 65500, but 9000 * 9000 = 81,000,000 pixels exceeds the limit
        // of 67,108,864. The sides and the area are limited separately.
        QTest::newRow("too many pixels") << 9000 << 9000 << QSize();
        // 100000 percent of 400 would be 400,000 pixels, past the longest side allowed.
        QTest::newRow("percent too large") << -100000 << 0 << QSize();
        // INT_MIN has no positive counterpart in int, so turning this percentage into a positive
        // number in plain int arithmetic would overflow.
        QTest::newRow("INT_MIN") << INT_MIN << INT_MIN << QSize();
        QTest::newRow("INT_MAX") << INT_MAX << 1 << QSize();
    }

    void targetSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, expected);
        const QSize size = PictureStretch::targetSize(QSize(400, 400), width, height);
        QCOMPARE(size, expected);
        // QSize() is -1 x -1 and so counts as empty. Refused sizes stop here, and only accepted
        // ones are really stretched, including the 65500-pixel lines.
        if (expected.isEmpty())
            return;
        const QImage picture = PictureStretch::stretched(quadrants(), size);
        QCOMPARE(picture.size(), expected);
    }

    void sizeRules_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("expected");

        // 50 percent of 401 is 200.5 and of 5 is 2.5; both halves go up, to 201 and 3.
        QTest::newRow("half rounds up") << QSize(401, 5) << -50 << -50 << QSize(201, 3);
        // 10 percent of 3 is 0.3, which rounds to 0. The height stays 3, yet one side of 0 makes
        // the whole size invalid.
        QTest::newRow("ten percent of 3 is 0") << QSize(3, 3) << -10 << 0 << QSize();
        // 8192 * 8192 = 67,108,864 is still accepted; the next row adds one line of 8192 pixels
        // and is refused.
        QTest::newRow("exactly 64 Mi pixels") << QSize(400, 400) << 8192 << 8192 << QSize(8192, 8192);
        QTest::newRow("one pixel more") << QSize(400, 400) << 8192 << 8193 << QSize();
        QTest::newRow("empty source") << QSize(0, 0) << 0 << 0 << QSize();
    }

    void sizeRules()
    {
        QFETCH(QSize, source);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, expected);
        QCOMPARE(PictureStretch::targetSize(source, width, height), expected);
    }

    void contentSurvivesTheStretch_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("own size") << 0 << 0;
        QTest::newRow("stretched") << 300 << 120;
        QTest::newRow("shrunk by percent") << -25 << -25;
    }

    void contentSurvivesTheStretch()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage shot =
            PictureStretch::stretched(quadrants(), PictureStretch::targetSize(QSize(400, 400), width, height));
        QVERIFY(!shot.isNull());
        const int w = shot.width();
        const int h = shot.height();
        // The samples sit in the middle of the quadrants, away from the seams where smoothing
        // mixes colours. For 300 x 120 they are (75, 30), (225, 30), (75, 90) and (225, 90).
        QVERIFY(near(shot.pixel(w / 4, h / 4), qRgb(255, 0, 0)));
        QVERIFY(near(shot.pixel(3 * w / 4, h / 4), qRgb(0, 255, 0)));
        QVERIFY(near(shot.pixel(w / 4, 3 * h / 4), qRgb(0, 0, 255)));
        QVERIFY(near(shot.pixel(3 * w / 4, 3 * h / 4), qRgb(255, 255, 255)));
    }

    void alphaIsKept_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::newRow("own size") << QSize(40, 40);
        QTest::newRow("shrunk") << QSize(20, 20);
        QTest::newRow("enlarged") << QSize(80, 80);
    }

    void alphaIsKept()
    {
        QFETCH(QSize, target);
        QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // The left half stays transparent and the right half becomes opaque red. The temporary
        // painter ends with this statement, before the picture is read.
        QPainter(&picture).fillRect(20, 0, 20, 40, Qt::red);
        const QImage stretched = PictureStretch::stretched(picture, target);
        QCOMPARE(stretched.size(), target);
        QVERIFY(stretched.hasAlphaChannel());
        // Columns 1 and width - 2 lie far from the seam at half width, so exact values can be
        // demanded. For 20 x 20 these are columns 1 and 18 in row 10. On the transparent side only
        // alpha is compared, as colour means nothing there.
        QCOMPARE(qAlpha(stretched.pixel(1, target.height() / 2)), 0);
        QCOMPARE(stretched.pixel(target.width() - 2, target.height() / 2), qRgba(255, 0, 0, 255));
    }
};

int main(int argc, char **argv)
{
    // The application object is created before the test object and outlives it. The result of
    // qExec becomes the exit code, which is 0 when no test failed.
    QGuiApplication app(argc, argv);
    TestPictureStretch test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_picture_stretch.moc"
