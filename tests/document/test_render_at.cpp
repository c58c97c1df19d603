// SPDX-License-Identifier: GPL-3.0-or-later
// Renderer::renderAt: a composition drawn at another size from its pictures'
// own bytes and its captions' fonts, against the canvas's picture enlarged.

#include "document/renderer.h"
#include "support/test_pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// One-pixel black and white squares: any resampling of it shows at once.
QImage checker(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

Composition::Item pictureOf(int id, const QByteArray &bytes, const QSize &drawnSize, int left, int top)
{
    Composition::Item item;
    item.id = id;
    item.bytes = bytes;
    item.picture = Composition::decodePicture(bytes, drawnSize);
    item.left = left;
    item.top = top;
    item.layer = id;
    return item;
}

// A turned, zoomed, flipped picture and two captions, one outlined.
Composition sample()
{
    QImage blob(160, 120, QImage::Format_ARGB32);
    blob.fill(Qt::transparent);
    {
        QPainter painter(&blob);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(0, 0, 160, 120);
        shade.setColorAt(0, QColor(30, 200, 220));
        shade.setColorAt(1, QColor(220, 40, 60));
        painter.setBrush(shade);
        painter.setPen(QPen(Qt::black, 4));
        painter.drawEllipse(QRectF(4, 4, 152, 112));
    }
    Composition c;
    Composition::Item turned = pictureOf(11, TestPictures::png(blob), QSize(), 60, 80);
    turned.angle = 25;
    turned.zoomH = turned.zoomV = 1300;
    c.items.append(turned);
    Composition::Item flipped = pictureOf(12, TestPictures::png(blob), QSize(), 200, 200);
    flipped.flipH = true;
    flipped.zoomH = 700;
    c.items.append(flipped);
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QStringLiteral("你好 Pelmora");
    caption.font = QFont(QStringLiteral("黑体"));
    caption.font.setPixelSize(30);
    caption.colour = QColor(200, 20, 20);
    caption.outline = Composition::Outline{Qt::white, 2};
    caption.left = 80;
    caption.top = 20;
    caption.layer = 20;
    c.items.append(caption);
    return c;
}

double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size())
        return 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int i = 0; i < x.width(); ++i) {
            const int d[] = {qRed(p[i]) - qRed(q[i]), qGreen(p[i]) - qGreen(q[i]), qBlue(p[i]) - qBlue(q[i]),
                             qAlpha(p[i]) - qAlpha(q[i])};
            for (const int v : d)
                sum += double(v) * v;
        }
    }
    const double mse = sum / (4.0 * x.width() * x.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

const QRectF kCanvas(0, 0, 400, 400);

}  // namespace

class TestRenderAt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void atTheCanvasSizeItIsTheCanvasPicture_data();
    void atTheCanvasSizeItIsTheCanvasPicture();
    void aPictureIsDrawnFromItsOwnBytes();
    void aMaterialPictureIsScaledOnceNotTwice();
    void everyItemLandsWhereTheCanvasHasIt_data();
    void everyItemLandsWhereTheCanvasHasIt();
    void aRectangleIsCentredAndScaledAlike();
    void sizesPastTheLimitsGiveNothing();
    void aTurnedCaptionIsDrawnAsTheCanvasHasIt_data();
    void aTurnedCaptionIsDrawnAsTheCanvasHasIt();
};

void TestRenderAt::atTheCanvasSizeItIsTheCanvasPicture_data()
{
    QTest::addColumn<QColor>("ground");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("transparent") << QColor(Qt::transparent);
}

void TestRenderAt::atTheCanvasSizeItIsTheCanvasPicture()
{
    QFETCH(QColor, ground);
    const Composition c = sample();
    const QImage at = Renderer::renderAt(c, kCanvas, QSize(400, 400), ground);
    const QImage canvas = Renderer::render(c, QSize(400, 400), ground);
    QVERIFY(!at.isNull());
    QCOMPARE(at.format(), canvas.format());
    QVERIFY(at == canvas);
}

void TestRenderAt::aPictureIsDrawnFromItsOwnBytes()
{
    // A 200 x 200 picture shrunk to 100 x 100 on the canvas, as a picture of
    // the user's own is: drawn at twice the canvas's size, its 200 x 200
    // pixels come back one for one.
    const QImage original = checker(200);
    Composition c;
    c.items.append(pictureOf(11, TestPictures::png(original), QSize(100, 100), 51, 51));
    const QImage at = Renderer::renderAt(c, kCanvas, QSize(800, 800), Qt::white);
    QCOMPARE(at.size(), QSize(800, 800));
    // The area starts at (-1, -1): the item's corner is canvas pixel (50, 50).
    const QImage region = at.copy(100, 100, 200, 200).convertToFormat(QImage::Format_RGB32);
    QVERIFY(region == original.convertToFormat(QImage::Format_RGB32));

    // The canvas's picture enlarged has lost the squares for good.
    const QImage stretched = Renderer::render(c, QSize(800, 800), Qt::white).copy(100, 100, 200, 200);
    QVERIFY(psnr(stretched, original) < 10);
}

void TestRenderAt::aMaterialPictureIsScaledOnceNotTwice()
{
    // A picture zoomed to 150 %: drawn at 2x its 100 x 100 squares are scaled
    // 3x once (each pixel a 3 x 3 block, inside untouched by its neighbours),
    // not 1.5x and then 2x again.
    const QImage original = checker(100);
    Composition c;
    Composition::Item item = pictureOf(11, TestPictures::png(original), QSize(), 51, 51);
    item.zoomH = item.zoomV = 1500;
    c.items.append(item);
    const QImage at = Renderer::renderAt(c, kCanvas, QSize(800, 800), Qt::white).convertToFormat(QImage::Format_RGB32);
    int exact = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            exact += qRed(at.pixel(100 + 3 * x + 1, 100 + 3 * y + 1)) == qRed(original.pixel(x, y)) ? 1 : 0;
    // Smooth scaling of a 1-pixel checker still leaves each block's centre
    // nearest its own colour; a double stretch blurs them into grey.
    int near = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            near += std::abs(qRed(at.pixel(100 + 3 * x + 1, 100 + 3 * y + 1)) - qRed(original.pixel(x, y))) < 64 ? 1 : 0;
    QVERIFY2(near == 100 * 100, qPrintable(QStringLiteral("%1 of 10000 block centres near their colour, %2 exact")
                                               .arg(near)
                                               .arg(exact)));
}

void TestRenderAt::everyItemLandsWhereTheCanvasHasIt_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("100") << 100;
    QTest::newRow("240") << 240;
    QTest::newRow("512") << 512;
    QTest::newRow("800") << 800;
    QTest::newRow("1024") << 1024;
}

void TestRenderAt::everyItemLandsWhereTheCanvasHasIt()
{
    // Brought to the same size, the picture drawn at another size is the
    // canvas's picture but for the detail only a finer drawing has.
    QFETCH(int, side);
    const Composition c = sample();
    const QImage at = Renderer::renderAt(c, kCanvas, QSize(side, side), Qt::transparent);
    QCOMPARE(at.size(), QSize(side, side));
    QCOMPARE(at.devicePixelRatio(), 1.0);
    const QImage canvas = Renderer::render(c, QSize(400, 400), Qt::transparent);
    const double figure = side < 400
        ? psnr(at, canvas.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
        : psnr(at.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), canvas);
    QVERIFY2(figure > 26, qPrintable(QString::number(figure)));
}

void TestRenderAt::aTurnedCaptionIsDrawnAsTheCanvasHasIt_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("side");
    QTest::newRow("30 degrees at 400") << 30 << 400;
    QTest::newRow("30 degrees at 240") << 30 << 240;
    QTest::newRow("30 degrees at 1024") << 30 << 1024;
    QTest::newRow("quarter turn at 800") << 90 << 800;
    QTest::newRow("200 degrees, zoomed, at 512") << 200 << 512;
}

void TestRenderAt::aTurnedCaptionIsDrawnAsTheCanvasHasIt()
{
    QFETCH(int, angle);
    QFETCH(int, side);
    Composition c = sample();
    Composition::Item &caption = c.items.last();
    QCOMPARE(caption.kind, Composition::ItemKind::Caption);
    caption.angle = angle;
    if (angle == 200)
        caption.zoomH = caption.zoomV = 1300;
    const QImage canvas = Renderer::render(c, QSize(400, 400), Qt::transparent);
    // The turn shows: the canvas differs from the upright caption's.
    Composition upright = c;
    upright.items.last().angle = 0;
    QVERIFY(canvas != Renderer::render(upright, QSize(400, 400), Qt::transparent));
    const QImage at = Renderer::renderAt(c, kCanvas, QSize(side, side), Qt::transparent);
    QCOMPARE(at.size(), QSize(side, side));
    if (side == 400) {
        QVERIFY(at == canvas);
        return;
    }
    const double figure = side < 400
        ? psnr(at, canvas.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
        : psnr(at.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), canvas);
    QVERIFY2(figure > 26, qPrintable(QString::number(figure)));
}

void TestRenderAt::aRectangleIsCentredAndScaledAlike()
{
    // A 40 x 20 blue bar drawn as a 200 x 200 picture of the rectangle
    // around it: scaled 5x alike in both directions, centred, the rest ground.
    Composition c;
    c.items.append(pictureOf(11, TestPictures::filledPng(40, 20, Qt::blue), QSize(), 101, 101));
    const QImage at = Renderer::renderAt(c, QRectF(100, 100, 40, 20), QSize(200, 200), Qt::white);
    QCOMPARE(at.size(), QSize(200, 200));
    QCOMPARE(Renderer::scaleOf(QRectF(100, 100, 40, 20), QSize(200, 200)), 5.0);
    QCOMPARE(QColor(at.pixel(100, 100)), QColor(Qt::blue));
    QCOMPARE(QColor(at.pixel(1, 51)), QColor(Qt::blue));
    QCOMPARE(QColor(at.pixel(198, 148)), QColor(Qt::blue));
    QCOMPARE(QColor(at.pixel(100, 45)), QColor(Qt::white));
    QCOMPARE(QColor(at.pixel(100, 155)), QColor(Qt::white));
}

void TestRenderAt::sizesPastTheLimitsGiveNothing()
{
    const Composition c = sample();
    QVERIFY(Renderer::renderAt(c, kCanvas, QSize(0, 100), Qt::white).isNull());
    QVERIFY(Renderer::renderAt(c, QRectF(), QSize(100, 100), Qt::white).isNull());
    QVERIFY(Renderer::renderAt(c, kCanvas, QSize(40000, 40000), Qt::white).isNull());
}

QTEST_MAIN(TestRenderAt)
#include "test_render_at.moc"
