// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_ids.h"
#include "canvas/canvas_window.h"
#include "export/caption_window.h"
#include "export/save_and_copy.h"
#include "export/transparent_sticker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include <memory>

// The pictures 保存并复制 and the transparent sticker make of a few canvases,
// compared pixel for pixel with the pictures the program made of the same
// canvases when it still photographed the canvas window. The selection's
// handles are showing when the pictures are made: they never get into them. A canvas is built only
// through the canvas's own operations (picks, the rotate handle, the wheel,
// the layer menu, pasting), as the user builds it.
//
// With PELMORA_RECORD_FIXTURES set the pictures are written to the fixtures
// folder instead: do that only for a change of the pictures that is meant.
namespace {

const QString kFolder = QStringLiteral(PELMORA_FIXTURES_DIR "/sticker_pixels");

// A picture with every kind of pixel a sticker holds: a gradient ellipse with
// a black edge, a half-transparent white band across, a fully transparent
// corner, a sharp dark green bar. The four were painted once (QPainter into
// ARGB32, antialiased) and are kept as files: painting them afresh would round
// their half-transparent pixels as each processor's division does.
QByteArray material(const QString &name)
{
    QFile file(kFolder + QStringLiteral("/material_") + name + QStringLiteral(".png"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no material %s", qPrintable(file.fileName()));
    return file.readAll();
}

// What the caption window sends for a caption.
void setCaption(CanvasWindow &canvas, int id, const QString &text, const QColor &colour,
                const std::optional<QColor> &outline)
{
    std::optional<Composition::Outline> edge;
    if (outline)
        edge = Composition::Outline{*outline, CaptionWindow::kOutlineWidth};
    canvas.model().setCaption(id, text, CaptionWindow::captionFont(), colour, edge);
}

// Drags the rotate handle of the selection to a box point.
void turnSelectionTowards(CanvasWindow &canvas, QPoint to)
{
    CanvasManipulation &manipulation = canvas.manipulation();
    manipulation.press(to.x(), to.y());
    manipulation.objectPress(CanvasIds::kRotateHandle);
    manipulation.mouseMove(to.x(), to.y(), CanvasIds::kRotateHandle);
    manipulation.objectRelease(0);
    manipulation.settleGestures();
}

// The zoom per mille, about the item's centre, as the wheel sets it.
void selectAndZoom(CanvasWindow &canvas, int id, int zoom)
{
    canvas.manipulation().select(id);
    canvas.manipulation().zoomSelection(zoom);
}

// Card, a body picture turned and zoomed, a face flipped and turned the other
// way, both captions coloured with outlines.
void buildTurnedZoomedFlipped(CanvasWindow &canvas)
{
    canvas.bodyPick(material(QStringLiteral("card")));  // 120 x 90, yellow to magenta: the card, 11
    canvas.bodyPick(material(QStringLiteral("body")));  // 240 x 200, cyan to red: 12
    selectAndZoom(canvas, 12, 750);
    turnSelectionTowards(canvas, QPoint(330, 120));
    canvas.facePick(material(QStringLiteral("face")));  // 300 x 300, blue to yellow: 13
    canvas.manipulation().select(13);
    canvas.layerMenuCommands().run(LayerMenuCommands::FlipHorizontal);
    turnSelectionTowards(canvas, QPoint(60, 150));
    canvas.manipulation().nudge(-40, 25);
    setCaption(canvas, CanvasIds::kFirstCaption, QStringLiteral("你好呀"), Qt::red, QColor(Qt::white));
    setCaption(canvas, CanvasIds::kSecondCaption, QStringLiteral("Pelmora"), QColor(20, 90, 200), QColor(Qt::black));
    // Both captions above the card, the second one dragged up a little.
    for (const int caption : {CanvasIds::kFirstCaption, CanvasIds::kSecondCaption}) {
        canvas.manipulation().select(caption);
        canvas.layerMenuCommands().run(LayerMenuCommands::Raise);
    }
    canvas.manipulation().nudge(0, -30);
}

// A picture of the user's own, shrunk to fit, flipped upside down, raised,
// duplicated; the captions as the canvas starts them.
void buildOwnPicture(CanvasWindow &canvas)
{
    QMimeData offered;
    // 520 x 300, green to dark blue.
    offered.setData(QStringLiteral("image/png"), material(QStringLiteral("own")));
    canvas.placeOwnPictures(offered, QPoint(180, 160));  // 11, selected
    canvas.layerMenuCommands().run(LayerMenuCommands::FlipVertical);
    turnSelectionTowards(canvas, QPoint(300, 300));
    canvas.layerMenuCommands().run(LayerMenuCommands::Duplicate);  // 12, selected
    canvas.layerMenuCommands().run(LayerMenuCommands::Lower);
    setCaption(canvas, CanvasIds::kFirstCaption, QStringLiteral("早上好"), QColor(250, 120, 0), std::nullopt);
}

struct Case
{
    QString name;
    void (*build)(CanvasWindow &);
    QString width;
    QString height;
};

QList<Case> cases()
{
    return {
        {QStringLiteral("turned"), buildTurnedZoomedFlipped, QString(), QString()},
        {QStringLiteral("turned_300x200"), buildTurnedZoomedFlipped, QStringLiteral("300"), QStringLiteral("200")},
        {QStringLiteral("turned_150pct"), buildTurnedZoomedFlipped, QStringLiteral("-150"), QStringLiteral("-150")},
        {QStringLiteral("own"), buildOwnPicture, QString(), QString()},
        {QStringLiteral("own_one_box"), buildOwnPicture, QStringLiteral("250"), QString()},
    };
}

// 保存并复制's picture before it is encoded.
QImage saveAndCopyPicture(CanvasWindow &canvas, const QString &width, const QString &height)
{
    canvas.model().setOutputSize(CaptionWindow::outputSizeFromTexts(width, height));
    return SaveAndCopy::picture(canvas.composition());
}

QImage transparentStickerPicture(CanvasWindow &canvas, const QString &width, const QString &height)
{
    canvas.model().setOutputSize(CaptionWindow::outputSizeFromTexts(width, height));
    return TransparentSticker::picture(canvas.composition());
}

// The first pixel where two pictures differ, for the failure message.
QString firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
    return QString();
}

}  // namespace

class TestStickerPixels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameAsBefore_data();
    void sameAsBefore();
};

void TestStickerPixels::sameAsBefore_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("transparent");
    const QList<Case> all = cases();
    for (int i = 0; i < all.size(); ++i) {
        QTest::newRow(qPrintable(all[i].name + QStringLiteral(" jpeg"))) << i << false;
        QTest::newRow(qPrintable(all[i].name + QStringLiteral(" sticker"))) << i << true;
    }
}

void TestStickerPixels::sameAsBefore()
{
    QFETCH(int, index);
    QFETCH(bool, transparent);
    const Case c = cases().at(index);
    QWidget owner;
    auto *canvas = new CanvasWindow(&owner);
    c.build(*canvas);
    QVERIFY(canvas->handles().shown());
    const QImage picture = transparent ? transparentStickerPicture(*canvas, c.width, c.height)
                                       : saveAndCopyPicture(*canvas, c.width, c.height);
    QVERIFY(!picture.isNull());
    const QString path = kFolder + QLatin1Char('/') + c.name + (transparent ? u"_sticker.png"_qs : u"_jpeg.png"_qs);
    // The transparent sticker is compared as it is saved, its alpha straight. 保存并复制's
    // picture is opaque: it has nothing to unpremultiply.
    const QByteArray saved = transparent ? TransparentSticker::encodePng(picture) : QByteArray();
    QVERIFY(!transparent || !saved.isEmpty());
    QVERIFY(transparent || !picture.hasAlphaChannel());
    if (qEnvironmentVariableIsSet("PELMORA_RECORD_FIXTURES")) {
        QDir().mkpath(kFolder);
        if (transparent) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(saved), saved.size());
        } else {
            QVERIFY(picture.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"));
        }
        return;
    }
    const QImage expected(path);
    QVERIFY2(!expected.isNull(), qPrintable(path));
    const QImage actual = transparent ? QImage::fromData(saved, "PNG").convertToFormat(QImage::Format_ARGB32)
                                      : picture.convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!actual.isNull());
    const QString difference = firstDifference(actual, expected.convertToFormat(QImage::Format_ARGB32));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(TestStickerPixels)
#include "test_sticker_pixels.moc"
