/*
 * Checks a widget's snapshot, both as BMP bytes and as a QImage, against pictures whose colours
 * are known beforehand. Two small widgets paint those pictures, and little-endian readers pick
 * header fields out of the bytes. Slots ending in _data fill a table, and QTest runs the slot of
 * the same name once for each row. main() sets the scale factor before it creates the application,
 * so a logical pixel covers two device pixels each way while sizes are expected in logical ones.
 */
#include "runtime/window_snapshot.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QtEndian>
#include <QWidget>

#include <climits>

namespace {

// Paints every pixel a colour made from its coordinates, so each byte of a
// snapshot can be predicted.
class CoordinateWidget : public QWidget
{
public:
    explicit CoordinateWidget(const QSize &size)
    {
        setFixedSize(size);
    }

    // The channels differ from each other and change with the coordinates, so swapped channels or
    // rows show up. Pixel (4, 2) is red 90, green 65, blue 194. Red stays within a byte up to x =
    // 12 and green up to y = 8.
    static QRgb colourAt(int x, int y) { return qRgb(x * 20 + 10, y * 30 + 5, 200 - x - y); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x)
                painter.fillRect(x, y, 1, 1, QColor(colourAt(x, y)));
        }
    }
};

// Four quadrants and a small child "handle" in the top-left corner.
class QuadrantWidget : public QWidget
{
public:
    QuadrantWidget()
    {
        setFixedSize(400, 400);
        handle = new QWidget(this);
        // Covers pixels 10 to 21 in both directions, so it holds pixel (15, 15) but stays clear of
        // the quadrant's centre, which contentAsDisplayed() samples.
        handle->setGeometry(10, 10, 12, 12);
        // Without this the child would leave its background unpainted and the red below would show
        // through.
        handle->setAutoFillBackground(true);
        QPalette palette = handle->palette();
        palette.setColor(QPalette::Window, QColor(0, 255, 255));
        handle->setPalette(palette);
    }
    QWidget *handle = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, 200, 200, QColor(255, 0, 0));
        painter.fillRect(200, 0, 200, 200, QColor(0, 255, 0));
        painter.fillRect(0, 200, 200, 200, QColor(0, 0, 255));
        painter.fillRect(200, 200, 200, 200, QColor(255, 255, 255));
    }
};

// The offset need not be aligned, but it is not checked: the caller makes sure that four bytes
// follow it.
quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

QSize bmpSize(const QByteArray &bmp)
{
    // The 14-byte file header and the 40-byte info header make 54 bytes. Anything shorter yields
    // an invalid QSize, which equals no real size.
    if (bmp.size() < 54)
        return {};
    return {static_cast<int>(le32(bmp, 18)), static_cast<int>(le32(bmp, 22))};
}

bool near(QRgb a, QRgb b, int tolerance = 8)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

class TestWindowSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsAtDevicePixelRatioTwo()
    {
        // main() scales the screen by 2: the snapshot must still use logical pixels.
        QuadrantWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Guards the test itself: at a ratio of 1 logical and physical sizes coincide and the next
        // check would prove nothing. Here a physical snapshot would measure 800 by 800.
        QCOMPARE(widget.devicePixelRatio(), 2.0);
        QCOMPARE(bmpSize(WindowSnapshot::windowSnapshot(&widget)), QSize(400, 400));
    }

    void bmpLayoutByteByByte()
    {
        // Width 5: 15 bytes of pixels and one byte of padding per row.
        CoordinateWidget widget(QSize(5, 3));
        const QByteArray bmp = WindowSnapshot::windowSnapshot(&widget);
        const int stride = 16;
        QCOMPARE(bmp.size(), 54 + stride * 3);

        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(le32(bmp, 2), quint32(bmp.size()));  // file size
        QCOMPARE(le16(bmp, 6), quint16(0));            // reserved
        QCOMPARE(le16(bmp, 8), quint16(0));
        QCOMPARE(le32(bmp, 10), 54u);                  // pixel data offset
        QCOMPARE(le32(bmp, 14), 40u);                  // BITMAPINFOHEADER
        QCOMPARE(le32(bmp, 18), 5u);                   // width
        QCOMPARE(qint32(le32(bmp, 22)), 3);            // positive height: bottom-up
        QCOMPARE(le16(bmp, 26), quint16(1));           // planes
        QCOMPARE(le16(bmp, 28), quint16(24));          // bits per pixel
        QCOMPARE(le32(bmp, 30), 0u);                   // BI_RGB
        QCOMPARE(le32(bmp, 34), quint32(stride * 3));  // image size
        QCOMPARE(le32(bmp, 38), 0u);                   // resolution
        QCOMPARE(le32(bmp, 42), 0u);
        QCOMPARE(le32(bmp, 46), 0u);                   // no colour table
        QCOMPARE(le32(bmp, 50), 0u);

        for (int row = 0; row < 3; ++row) {
            const int y = 2 - row;  // the first stored row is the bottom one
            const char *line = bmp.constData() + 54 + row * stride;
            for (int x = 0; x < 5; ++x) {
                const QRgb expected = CoordinateWidget::colourAt(x, y);
                // Pixels are stored as blue, green, red. The casts keep a plain char, which may be
                // signed, from turning 194 into a negative number. For row 0 and x = 4 the bytes
                // 12 to 14 are 194, 65, 90.
                QCOMPARE(quint8(line[x * 3]), quint8(qBlue(expected)));
                QCOMPARE(quint8(line[x * 3 + 1]), quint8(qGreen(expected)));
                QCOMPARE(quint8(line[x * 3 + 2]), quint8(qRed(expected)));
            }
            QCOMPARE(quint8(line[15]), quint8(0));
        }
        // Qt reads it as the same picture.
        const QImage back = QImage::fromData(bmp, "BMP");
        QCOMPARE(back.size(), QSize(5, 3));
        QCOMPARE(back.pixel(4, 0), CoordinateWidget::colourAt(4, 0));
    }

    // Positive values are pixels, negative ones percent of the widget's 400 by 400, and 0 keeps
    // that side. An empty expected size means that no snapshot may be produced.
    void targetSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("own size") << 0 << 0 << QSize(400, 400);
        QTest::newRow("pixels, aspect ignored") << 200 << 100 << QSize(200, 100);
        QTest::newRow("0 keeps own width") << 0 << 300 << QSize(400, 300);
        QTest::newRow("half") << -50 << -50 << QSize(200, 200);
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
        // Each side is below 65500, but 81,000,000 pixels exceed the limit of 67,108,864 that
        // sizeRules_data() pins down.
        QTest::newRow("too many pixels") << 9000 << 9000 << QSize();
        QTest::newRow("percent too large") << -100000 << 0 << QSize();
        // INT_MIN has no positive counterpart in an int, so negating it to get a percentage would
        // overflow.
        QTest::newRow("INT_MIN") << INT_MIN << INT_MIN << QSize();
        QTest::newRow("INT_MAX") << INT_MAX << 1 << QSize();
    }

    void targetSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, expected);
        QuadrantWidget widget;
        const QByteArray bmp = WindowSnapshot::windowSnapshot(&widget, width, height);
        if (expected.isEmpty()) {
            QVERIFY(bmp.isEmpty());
            return;
        }
        QCOMPARE(bmpSize(bmp), expected);
        // Rounds a row up to a multiple of four bytes: width 1 needs 3 bytes and takes 4, width
        // 132 needs 396 and takes just that.
        const int stride = (expected.width() * 3 + 3) & ~3;
        QCOMPARE(bmp.size(), 54 + stride * expected.height());
    }

    void sizeRules_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("half rounds up") << QSize(401, 5) << -50 << -50 << QSize(201, 3);
        // Ten percent of 3 is 0.3, which rounds to 0, and a side of 0 makes the whole result
        // invalid although the height stays 3.
        QTest::newRow("ten percent of 3 is 0") << QSize(3, 3) << -10 << 0 << QSize();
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
        // Calls the size rule directly, so other source sizes and the 64 Mi pixel border are tried
        // without rendering a picture. The comparison is exact: where QSize() is expected, 0 by 0
        // would fail.
        QCOMPARE(WindowSnapshot::targetSize(source, width, height), expected);
    }

    void contentAsDisplayed_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("own size") << 0 << 0;
        QTest::newRow("stretched") << 300 << 120;
        QTest::newRow("shrunk by percent") << -25 << -25;
    }

    void contentAsDisplayed()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QuadrantWidget widget;
        const QImage shot = QImage::fromData(WindowSnapshot::windowSnapshot(&widget, width, height), "BMP");
        QVERIFY(!shot.isNull());
        const int w = shot.width();
        const int h = shot.height();
        // Samples the middle of each quadrant, away from the borders where scaling blends colours.
        // At 300 by 120 the points are (75, 30), (225, 30), (75, 90) and (225, 90).
        QVERIFY(near(shot.pixel(w / 4, h / 4), qRgb(255, 0, 0)));
        QVERIFY(near(shot.pixel(3 * w / 4, h / 4), qRgb(0, 255, 0)));
        QVERIFY(near(shot.pixel(w / 4, 3 * h / 4), qRgb(0, 0, 255)));
        QVERIFY(near(shot.pixel(3 * w / 4, 3 * h / 4), qRgb(255, 255, 255)));
    }

    void childrenAreIncludedWhenShown()
    {
        QuadrantWidget widget;
        QImage shot = QImage::fromData(WindowSnapshot::windowSnapshot(&widget), "BMP");
        QCOMPARE(shot.pixel(15, 15), qRgb(0, 255, 255));
        widget.handle->hide();
        shot = QImage::fromData(WindowSnapshot::windowSnapshot(&widget), "BMP");
        QCOMPARE(shot.pixel(15, 15), qRgb(255, 0, 0));
    }

    void pictureAndBytesAgree_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("own size") << 0 << 0;
        QTest::newRow("enlarged") << 1200 << 1000;
        QTest::newRow("shrunk") << -30 << -30;
        QTest::newRow("wider, lower") << 600 << 100;
        QTest::newRow("impossible") << 100000 << 100000;
    }

    void pictureAndBytesAgree()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QuadrantWidget widget;
        const QImage picture = WindowSnapshot::snapshotPicture(&widget, width, height);
        const QByteArray bytes = WindowSnapshot::windowSnapshot(&widget, width, height);
        QCOMPARE(picture.isNull(), bytes.isEmpty());
        if (picture.isNull())
            return;
        QVERIFY(!picture.hasAlphaChannel());
        // QImage also compares the pixel format, so both sides are brought to RGB32 before their
        // pixels are compared.
        QCOMPARE(QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32),
                 picture.convertToFormat(QImage::Format_RGB32));
    }

    void nullWidgetGivesNothing()
    {
        QVERIFY(WindowSnapshot::windowSnapshot(nullptr).isEmpty());
        QVERIFY(WindowSnapshot::snapshotPicture(nullptr).isNull());
        QVERIFY(WindowSnapshot::toBmp(QImage()).isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Qt reads this variable while the application object is built, so setting it later would
    // leave the ratio unchanged.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestWindowSnapshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_snapshot.moc"
