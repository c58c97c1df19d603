// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition_model.h"
#include "document/renderer.h"
#include "export/caption_window.h"
#include "export/transparent_sticker.h"
#include "kit/font_substitutions.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The toast callback passes four values; init() keeps just the timeout and the last string here,
// which is all the tests compare.
struct ToastCall
{
    int timeout;
    QString message;
};

// The canvas's arrangement: 400 x 400 with the items' area at (-1, -1), 397 x 397.
const QRect kBoxGeometry(-1, -1, 397, 397);
// Because the items' area starts at (-1, -1), an item at area position x lands on canvas column x
// - 1. Tests place pictures at 101 or 151 so that they begin at canvas 100 or 150.
const QSize kCanvasSize(400, 400);

QImage opaque(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A picture item at an area position.
int addPicture(CompositionModel &model, const QImage &picture, int x, int y, int angle = 0)
{
    Composition::Item item;
    item.picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    item.left = x;
    item.top = y;
    const int id = model.addItem(item);
    // The angle is set through the model, which needs the id from addItem(). The turn keeps the
    // item's centre, so a 60 x 20 picture turned by 90 occupies 20 x 60 around the same middle.
    if (angle != 0)
        model.setItemAngle(id, angle);
    return id;
}

QImage renderCanvas(const CompositionModel &model)
{
    // Rendering on Qt::transparent leaves alpha 0 wherever no item was drawn, and the cutting
    // tests rely on that to tell content from ground.
    return Renderer::render(model.composition(), kCanvasSize, Qt::transparent);
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// alike. Callers compare with non-empty content or decode the result.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any earlier content, because WriteOnly truncates. A failure to open ends the whole run
// through qFatal, as the test that asked for the file would prove nothing without it.
void touch(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// Naming the format and turning content detection off means that bytes in another image format
// give a null image, even if Qt could decode them. The conversion to ARGB32 gives both sides of a
// comparison the same, non-premultiplied layout.
QImage decodedPng(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TestTransparentSticker : public QObject
{
    Q_OBJECT

private:
    // Qt Test runs every function and data row on one instance of this class, so these objects are
    // made anew in init() and deleted in cleanup(). Nothing carries over from one row to the next.
    QTemporaryDir *m_run = nullptr;
    CompositionModel *m_model = nullptr;
    CaptionWindow *m_captions = nullptr;
    TransparentSticker *m_sticker = nullptr;
    QList<ToastCall> m_toasts;

    // The folder lies under the run path handed to TransparentSticker, and saveAndCopy() is
    // expected to number its files in exactly this place.
    QString pictureFolder() const { return m_run->path() + QStringLiteral("/cache/My picture"); }
    QString picture(const QString &name) const { return pictureFolder() + u'/' + name; }
    CompositionModel &scene() { return *m_model; }

    // Finds the two boxes by object name, so renaming them in the caption window breaks this
    // helper. The text reaches the model through the output size sink set in init(), which must
    // therefore be in place first.
    void typeSize(const QString &width, const QString &height)
    {
        m_captions->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(width);
        m_captions->findChild<QLineEdit *>(QStringLiteral("编辑框2"))->setText(height);
    }

private Q_SLOTS:
    // Runs once, before the first init(), so the substitutions are in force before a caption
    // window is built or a caption is measured.
    void initTestCase()
    {
        FontSubstitutions::install();
    }

    void init()
    {
        m_run = new QTemporaryDir;
        QVERIFY(QDir().mkpath(pictureFolder()));
        m_model = new CompositionModel;
        // The size boxes feed the composition's output size, as in the program.
        m_captions = new CaptionWindow;
        m_captions->setOutputSizeSink([this](const Composition::OutputSize &size) { m_model->setOutputSize(size); });
        m_sticker = new TransparentSticker(m_run->path(), m_model);
        m_toasts.clear();
        m_sticker->setToastCallback(
            [this](int timeout, const QString &, const QString &, const QString &message) {
                m_toasts.append({timeout, message});
            });
        // A known text on the clipboard lets a test prove that a failed export left the clipboard
        // alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void cleanup()
    {
        // The sticker was given the model's pointer and the window's sink writes into the model,
        // so both go before it. The temporary folder goes last and takes the written files with
        // it.
        delete m_sticker;
        delete m_captions;
        delete m_model;
        delete m_run;
    }

    // The first column picks the scene that cutToContent() builds. Where the cut depends on the
    // turn or on font metrics, the rectangle is left empty and worked out from the scene at run
    // time.
    void cutToContent_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QRect>("expected");  // the cut in canvas pixels; empty: about a caption

        // Nothing drawn: the whole canvas.
        QTest::newRow("empty canvas") << "" << QRect(0, 0, 400, 400);
        // Box (101, 51) is canvas (100, 50); 40 x 30 plus 4 px all round.
        QTest::newRow("one picture") << "picture" << QRect(96, 46, 48, 38);
        // Area (-19, -19) is canvas (-20, -20), so only 20 x 20 of the 40 x 40 picture is visible.
        // The 4 px margin is added beyond the canvas edge instead of being clipped: 20 + 8 = 28
        // each way, starting at -4.
        QTest::newRow("picture at the edge") << "edge" << QRect(-4, -4, 28, 28);
        QTest::newRow("a turned picture") << "turned" << QRect();
        QTest::newRow("a caption only") << "caption" << QRect();
    }

    void cutToContent()
    {
        QFETCH(QString, content);
        QFETCH(QRect, expected);
        int id = 0;
        if (content == QStringLiteral("picture"))
            id = addPicture(scene(), opaque(40, 30, Qt::red), 101, 51);
        else if (content == QStringLiteral("edge"))
            id = addPicture(scene(), opaque(40, 40, Qt::red), -19, -19);
        else if (content == QStringLiteral("turned"))
            id = addPicture(scene(), opaque(60, 20, Qt::red), 101, 101, 90);
        else if (content == QStringLiteral("caption")) {
            Composition::Item caption;
            caption.kind = Composition::ItemKind::Caption;
            caption.text = QStringLiteral("输入文字");
            caption.font = CaptionWindow::captionFont();
            caption.left = 170;
            caption.top = 350;
            id = scene().addItem(caption);
        }

        const QImage canvas = renderCanvas(scene());
        QCOMPARE(canvas.size(), kCanvasSize);
        // A default OutputSize stands for empty size boxes, which is the case where the sticker is
        // cut to its content and not scaled.
        const QImage sticker =
            TransparentSticker::sizedSticker(canvas, Composition::OutputSize()).convertToFormat(QImage::Format_ARGB32);

        // With nothing drawn the content bounds are empty, yet the sticker must be the full canvas
        // and not an image of no size.
        if (content.isEmpty()) {
            QCOMPARE(sticker.size(), kCanvasSize);
            QVERIFY(TransparentSticker::contentBounds(canvas).isEmpty());
            QCOMPARE(qAlpha(sticker.pixel(1, 1)), 0);
            return;
        }
        QRect cut = expected;
        if (content == QStringLiteral("turned")) {
            // Turned a quarter round about its centre: 20 x 60 in the middle of the old 60 x 20.
            const QRect object = scene().itemRect(id).translated(kBoxGeometry.topLeft());
            QCOMPARE(object.size(), QSize(20, 60));
            cut = object.adjusted(-4, -4, 4, 4);
        } else if (content == QStringLiteral("caption")) {
            // The letters, not the whole text box, plus the margin.
            const QRect box = scene().itemRect(id).translated(kBoxGeometry.topLeft());
            const QRect letters = TransparentSticker::contentBounds(canvas);
            QVERIFY(box.contains(letters));
            // These minimums show that the caption was really drawn. Without them, empty bounds
            // could satisfy the later comparison, since the expected cut is derived from the same
            // contentBounds() call.
            QVERIFY(letters.width() > 60 && letters.height() > 12);
            cut = letters.adjusted(-4, -4, 4, 4);
        }
        // An image carries no position, so only the size of the cut is compared here. That it was
        // taken from the right place follows from the margin and edge checks below.
        QCOMPARE(sticker.size(), cut.size());
        // The margin is transparent and the content reaches it on every side.
        auto alphaAt = [&](int x, int y) { return qAlpha(sticker.pixel(x, y)); };
        const int w = sticker.width();
        const int h = sticker.height();
        int edgeLeft = 0, edgeRight = 0, edgeTop = 0, edgeBottom = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // For a width of 48 the margin is columns 0 to 3 and 44 to 47, which makes columns
                // 4 and w - 5 = 43 the outermost content.
                const bool inMargin = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
                if (inMargin)
                    QCOMPARE(alphaAt(x, y), 0);
            }
            // The strongest alpha along each border line is kept, as a turned or lettered shape
            // need not fill the line. A single touched pixel is enough to show that the cut is
            // tight.
            edgeLeft = std::max(edgeLeft, alphaAt(4, y));
            edgeRight = std::max(edgeRight, alphaAt(w - 5, y));
        }
        for (int x = 0; x < w; ++x) {
            edgeTop = std::max(edgeTop, alphaAt(x, 4));
            edgeBottom = std::max(edgeBottom, alphaAt(x, h - 5));
        }
        QVERIFY(edgeLeft > 0 && edgeRight > 0 && edgeTop > 0 && edgeBottom > 0);
        // A caption is left out because the middle of its box may fall between strokes.
        if (content != QStringLiteral("caption")) {
            QCOMPARE(sticker.pixel(w / 2, h / 2), qRgba(255, 0, 0, 255));
        }
    }

    void transparentGroundAndPictureAlpha()
    {
        // A picture whose left half is transparent and right half half-transparent green.
        QImage picture(40, 40, QImage::Format_ARGB32);
        // A QImage made from a size has uninitialised pixels, so it has to be cleared before parts
        // of it are painted.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.fillRect(20, 0, 20, 40, QColor(0, 255, 0, 128));
        // This leaves three bands: columns 0 to 9 clear, 10 to 19 opaque black, 20 to 39 green at
        // alpha 128. The checks sample columns 5, 15 and 30, one in each.
        painter.fillRect(10, 0, 10, 40, QColor(0, 0, 0, 255));
        painter.end();
        addPicture(scene(), picture, 101, 101);
        const QImage canvas = renderCanvas(scene()).convertToFormat(QImage::Format_ARGB32);
        // The white ground is not drawn: nor the strip right of the box.
        QCOMPARE(qAlpha(canvas.pixel(50, 300)), 0);
        // The area spans canvas -1 to 395, so pixel 398 lies outside it and tests the strip that
        // no item area covers.
        QCOMPARE(qAlpha(canvas.pixel(398, 398)), 0);
        QCOMPARE(qAlpha(canvas.pixel(100 + 5, 110)), 0);
        QCOMPARE(canvas.pixel(100 + 15, 110), qRgba(0, 0, 0, 255));
        // The picture passes through premultiplied storage and back, which may shift the alpha by
        // one step.
        QVERIFY(qAbs(qAlpha(canvas.pixel(100 + 30, 110)) - 128) <= 1);
        QCOMPARE(qGreen(canvas.pixel(100 + 30, 110)), 255);
    }

    void writtenFileAndClipboardKeepTheAlpha()
    {
        addPicture(scene(), opaque(100, 100, QColor(200, 30, 30)), 151, 151);
        const QString path = m_sticker->saveAndCopy();
        QCOMPARE(path, picture(QStringLiteral("1.png")));
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.at(0).timeout, 500);
        QCOMPARE(m_toasts.at(0).message, QStringLiteral("亲~ 透明贴纸已经保存好啦~"));

        const QByteArray bytes = contents(path);
        QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage saved = decodedPng(bytes);
        // 100 px of picture plus 4 px on each side make 108. Column 3 is thus the last one of the
        // left margin.
        QCOMPARE(saved.size(), QSize(108, 108));
        QVERIFY(saved.hasAlphaChannel());
        QCOMPARE(qAlpha(saved.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(saved.pixel(3, 54)), 0);
        QCOMPARE(saved.pixel(54, 54), qRgba(200, 30, 30, 255));

        // The clipboard's image/png is the same picture, alpha and all.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        QVERIFY(data->hasFormat(QStringLiteral("image/png")));
        const QImage clipped = decodedPng(data->data(QStringLiteral("image/png")));
        QCOMPARE(clipped, saved);
        // The picture for programs without transparency is flattened on white.
        const QImage flat = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(flat.size(), QSize(108, 108));
        QCOMPARE(flat.pixel(0, 0), qRgba(255, 255, 255, 255));
        QCOMPARE(flat.pixel(54, 54), qRgba(200, 30, 30, 255));
    }

    void bothSizeBoxesScaleTheWholeCanvas_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("expected");  // empty: nothing made
        QTest::newRow("pixels") << "200" << "100" << QSize(200, 100);
        // A negative number is a percentage of the canvas: -50 gives half of 400, which is 200.
        // The row below shows that a "px" suffix is accepted.
        QTest::newRow("percent") << "-50" << "-50" << QSize(200, 200);
        QTest::newRow("enlarged") << "800px" << "600" << QSize(800, 600);
        // One filled box does not scale, but it does turn off the cut to content: the result is
        // 400 x 400, although the picture alone would give a smaller sticker.
        QTest::newRow("one box: the canvas as it is") << "200" << "" << QSize(400, 400);
        QTest::newRow("beyond the limits") << "20000" << "20000" << QSize();
    }

    void bothSizeBoxesScaleTheWholeCanvas()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, expected);
        addPicture(scene(), opaque(100, 100, Qt::red), 1, 1);
        typeSize(width, height);
        const QString path = m_sticker->saveAndCopy();
        QCOMPARE(m_toasts.size(), 1);
        // A refused size must leave no trace but the toast: no path, the old clipboard text, and a
        // folder without even a partial file.
        if (expected.isEmpty()) {
            QVERIFY(path.isEmpty());
            QVERIFY(m_toasts.at(0).message.contains(QStringLiteral("保存失败")));
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            QVERIFY(QDir(pictureFolder()).isEmpty());
            return;
        }
        const QImage saved = decodedPng(contents(path));
        QCOMPARE(saved.size(), expected);
        // The whole canvas: the picture in the top-left quarter, the rest transparent.
        QCOMPARE(qAlpha(saved.pixel(expected.width() / 8, expected.height() / 8)), 255);
        QCOMPARE(qAlpha(saved.pixel(expected.width() * 3 / 4, expected.height() * 3 / 4)), 0);
    }

    void numbering_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        // The rows fit a number that starts one above the count of PNG files and then moves up
        // past taken names. With 1.png and 3.png the count gives 3, which is taken, so 4.png is
        // written.
        QTest::newRow("empty folder") << QStringList() << "1.png";
        QTest::newRow("JPEGs do not count") << QStringList{"1.jpg", "2.jpg", "3.JPG"} << "1.png";
        QTest::newRow("beside JPEGs") << QStringList{"1.jpg", "2.jpg", "1.png"} << "2.png";
        QTest::newRow("1 and 3") << QStringList{"1.png", "3.png"} << "4.png";
        // Three PNGs give 4, which is free. The unused 1.png is not filled in, so numbering does
        // not look for the lowest gap.
        QTest::newRow("gap below the count") << QStringList{"2.png", "5.png", "6.png"} << "4.png";
        // Both files count although one suffix is in capitals, giving 3; 3.PNG then blocks 3.png,
        // even on a file system that would keep the two apart.
        QTest::newRow("upper-case name is taken") << QStringList{"a.png", "3.PNG"} << "4.png";
    }

    void numbering()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        // Each file holds its own name as content, so an overwritten or swapped file shows up in
        // the comparison after the export.
        for (const QString &name : present)
            touch(picture(name), "old " + name.toUtf8());
        addPicture(scene(), opaque(10, 10, Qt::red), 11, 11);
        QCOMPARE(m_sticker->saveAndCopy(), picture(expected));
        QCOMPARE(decodedPng(contents(picture(expected))).size(), QSize(18, 18));
        for (const QString &name : present)
            QCOMPARE(contents(picture(name)), "old " + name.toUtf8());
        // Exactly one more file may exist, which also rules out a temporary file left beside the
        // sticker.
        QCOMPARE(QDir(pictureFolder()).entryList(QDir::Files).size(), present.size() + 1);
    }

    void takenNamesAreNeverReused()
    {
        // A folder and a dangling link hold the names the count points at.
        QVERIFY(QDir().mkpath(picture(QStringLiteral("1.png"))));
        // The link's target does not exist, so an existence test that follows links would call the
        // name free. Writing through it would create "nowhere", which is checked below.
        QVERIFY(::symlink("nowhere", QFile::encodeName(picture(QStringLiteral("2.png"))).constData()) == 0);
        QCOMPARE(TransparentSticker::writeNextSticker(pictureFolder(), "sticker"), picture(QStringLiteral("3.png")));
        QCOMPARE(contents(picture(QStringLiteral("3.png"))), QByteArray("sticker"));
        QVERIFY(QFileInfo(picture(QStringLiteral("2.png"))).isSymLink());
        QVERIFY(!QFileInfo::exists(pictureFolder() + QStringLiteral("/nowhere")));
        QCOMPARE(TransparentSticker::writeNextSticker(pictureFolder(), "next"), picture(QStringLiteral("4.png")));
    }

    void unwritableFolderStillCopiesAndSaysSo()
    {
        QVERIFY(QDir(pictureFolder()).removeRecursively());
        // A plain file under the folder's name stops the folder from being made whoever runs the
        // test; removed permissions would not stop root.
        touch(pictureFolder(), "in the way");
        addPicture(scene(), opaque(10, 10, Qt::red), 11, 11);
        QVERIFY(m_sticker->saveAndCopy().isEmpty());
        QCOMPARE(contents(pictureFolder()), QByteArray("in the way"));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.at(0).message, QStringLiteral("保存失败了，图片已复制到剪贴板"));
        // The failure message must stay longer than the 500 of a successful save.
        QVERIFY(m_toasts.at(0).timeout > 500);
    }
};

QTEST_MAIN(TestTransparentSticker)
#include "test_transparent_sticker.moc"
