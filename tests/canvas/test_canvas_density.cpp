// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_handles.h"
#include "canvas/canvas_view.h"
#include "document/composition_model.h"
#include "document/renderer.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <memory>

using TestPictures::filled;
using TestPictures::png;

// Runs on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2): the canvas
// shows its items at the screen's pixels, while the saved pictures stay the
// same pixels they are on any screen.
Q_DECLARE_METATYPE(Composition::Item)

namespace {

// One-pixel black and white checks: any softening or 2x2 blocking shows.
QImage checker(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    return image;
}

Composition::Item pictureItem(const QImage &image, int x, int y, int zoom)
{
    Composition::Item item;
    item.picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    item.bytes = png(image);
    item.left = x;
    item.top = y;
    item.zoomH = zoom;
    item.zoomV = zoom;
    return item;
}

Composition::Item captionItem(const QString &text, int x, int y, int pixelSize, bool outlined)
{
    Composition::Item item;
    item.kind = Composition::ItemKind::Caption;
    item.text = text;
    QFont font;
    font.setPixelSize(pixelSize);
    item.font = font;
    item.colour = Qt::black;
    if (outlined)
        item.outline = Composition::Outline{QColor(Qt::yellow), 2};
    item.left = x;
    item.top = y;
    return item;
}

// Aligned 2x2 device-pixel blocks inside `area` (area pixels) that are not one
// colour: none at all when a 1x drawing was stretched to the screen.
int mixedBlocks(const QImage &shot, const QRect &area)
{
    int mixed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb first = shot.pixel(2 * x, 2 * y);
            if (shot.pixel(2 * x + 1, 2 * y) != first || shot.pixel(2 * x, 2 * y + 1) != first
                || shot.pixel(2 * x + 1, 2 * y + 1) != first)
                ++mixed;
        }
    return mixed;
}

}  // namespace

class TestCanvasDensity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_model = std::make_unique<CompositionModel>();
        m_handles = std::make_unique<CanvasHandles>(png(filled(25, 25, Qt::darkCyan)), QFont());
        m_view = std::make_unique<CanvasView>(*m_model, *m_handles);
        m_view->resize(300, 300);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCOMPARE(m_view->devicePixelRatioF(), 2.0);
    }

    void cleanup()
    {
        m_view.reset();
        m_handles.reset();
        m_model.reset();
    }

    // A picture drawn at half its size shows every one of its own pixels on a
    // screen of ratio 2; a 1x drawing would have averaged the checks to grey.
    void pictureShowsItsOwnPixels_data()
    {
        QTest::addColumn<bool>("turned");
        QTest::newRow("upright") << false;
        QTest::newRow("mirrored") << true;
    }
    void pictureShowsItsOwnPixels()
    {
        QFETCH(bool, turned);
        Composition::Item item = pictureItem(checker(80), 20, 30, 500);
        item.flipH = turned;
        m_model->addItem(item);
        const QImage shot = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), QSize(600, 600));
        const QImage expected = turned ? checker(80).mirrored(true, false) : checker(80);
        QImage shown = shot.copy(40, 60, 80, 80);
        shown.setDevicePixelRatio(1);
        QCOMPARE(shown, expected.convertToFormat(QImage::Format_RGB32));
    }

    // Captions, plain and outlined, and a turned picture are drawn at the
    // screen's pixels: their edges fall inside the 2x2 blocks a stretched 1x
    // drawing is made of. The same items at ratio 1 still make whole blocks
    // when stretched, which shows the count measures the drawing's density.
    void edgesAreDrawnAtScreenPixels_data()
    {
        QTest::addColumn<Composition::Item>("item");
        QTest::newRow("caption") << captionItem(QStringLiteral("字幕 Abc"), 10, 10, 24, false);
        QTest::newRow("outlined caption") << captionItem(QStringLiteral("字幕 Abc"), 10, 10, 24, true);
        Composition::Item turnedPicture = pictureItem(filled(60, 40, Qt::red), 10, 10, 1000);
        turnedPicture.angle = 30;
        QTest::newRow("turned picture") << turnedPicture;
    }
    void edgesAreDrawnAtScreenPixels()
    {
        QFETCH(Composition::Item, item);
        const int id = m_model->addItem(item);
        const QRect area = m_model->itemRect(id);
        QVERIFY(!area.isEmpty());
        const QImage shot = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int dense = mixedBlocks(shot, area);

        QImage single(300, 300, QImage::Format_RGB32);
        single.fill(Qt::white);
        {
            QPainter painter(&single);
            m_model->paint(painter, QRect(0, 0, 300, 300));
        }
        const QImage stretched = single.scaled(600, 600);
        QCOMPARE(mixedBlocks(stretched, area), 0);
        // The edge runs all round the item; at least one block in ten of it mixed.
        const int edge = area.width() + area.height();
        QVERIFY2(dense > edge / 5,
                 qPrintable(QStringLiteral("%1 mixed blocks along an edge of %2").arg(dense).arg(edge)));
    }

    // What is saved never depends on the screen: after the canvas has shown
    // the items at ratio 2, the model still paints a 1x picture exactly as the
    // renderer makes the saved one, and the renderer gives what it gave before.
    void savedPictureIgnoresScreen()
    {
        m_model->addItem(pictureItem(checker(80), 20, 30, 500));
        m_model->addItem(captionItem(QStringLiteral("贴图"), 60, 120, 30, true));
        Composition::Item turnedPicture = pictureItem(checker(50), 150, 150, 700);
        turnedPicture.angle = 45;
        m_model->addItem(turnedPicture);
        const Composition &composition = m_model->composition();
        const QImage before = Renderer::render(composition, composition.canvasSize, Qt::white);
        QVERIFY(!before.isNull());
        (void)m_view->grab();
        const QImage after = Renderer::render(composition, composition.canvasSize, Qt::white);
        QCOMPARE(after.devicePixelRatio(), 1.0);
        QCOMPARE(after, before);

        QImage single(composition.canvasSize, QImage::Format_RGB32);
        single.fill(Qt::white);
        {
            QPainter painter(&single);
            painter.setClipRect(composition.area);
            painter.translate(composition.area.topLeft());
            m_model->paint(painter, QRect(QPoint(0, 0), composition.area.size()));
        }
        QCOMPARE(single, after);
    }

private:
    std::unique_ptr<CompositionModel> m_model;
    std::unique_ptr<CanvasHandles> m_handles;
    std::unique_ptr<CanvasView> m_view;
};


QTEST_MAIN(TestCanvasDensity)
#include "test_canvas_density.moc"
