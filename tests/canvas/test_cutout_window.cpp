// SPDX-License-Identifier: GPL-3.0-or-later
// 抠图 driven as the user drives it: K or the layer menu opens the window on
// the selected picture with the proposal shown over a checkerboard, a stroke
// of the mouse keeps or drops, Ctrl+Z takes it back, Enter gives the picture
// its mask at full size as one step of the canvas's history, Escape leaves it
// as it was, 还原 brings the whole picture back, and the window opened again
// starts from the mask the picture has.

#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "canvas/checkerboard.h"
#include "canvas/cutout_window.h"
#include "cutout/cutout_photos.h"
#include "document/composition_model.h"
#include "document/picture_mask.h"
#include "kit/popup_menu.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kPicture = 12;

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A shown pixel is the checkerboard's when it is one of its two greys.
bool checker(QRgb pixel)
{
    return pixel == qRgb(0xFF, 0xFF, 0xFF) || pixel == qRgb(0xD8, 0xD8, 0xD8);
}

// The mean difference of the alpha of two pictures of one size, per pixel.
double alphaDistance(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            sum += std::abs(qAlpha(x.pixel(column, row)) - qAlpha(y.pixel(column, row)));
    return double(sum) / (qint64(x.width()) * x.height());
}

int kept(const QImage &mask)
{
    int count = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            count += qGray(mask.pixel(x, y)) >= 128;
    return count;
}

}  // namespace

class TestCutoutWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_photo = CutoutPhotos::make(0);
        m_owner = std::make_unique<QWidget>();
        m_canvas = new CanvasWindow(m_owner.get());
        m_canvas->bodyPick(pngOf(QImage(200, 200, QImage::Format_RGB32)));  // the notice card
        m_canvas->bodyPick(pngOf(m_photo.picture));                         // 12, in the middle
        m_canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
        QTest::mouseClick(m_canvas->view(), Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(m_canvas->manipulation().selectedObject(), kPicture);
    }

    void cleanup()
    {
        if (QWidget *menu = m_canvas ? m_canvas->layerMenuCommands().menu().window() : nullptr)
            menu->hide();
        m_owner.reset();
    }

    void kOpensTheProposalOverACheckerboard()
    {
        QTest::keyClick(m_canvas, Qt::Key_K);
        CutoutWindow *window = m_canvas->cutOutWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(CutoutWindow::kWidth, CutoutWindow::kHeight));
        QCOMPARE(window->session().pictureSize(), m_photo.picture.size());
        QCOMPARE(window->session().strokeCount(), 0);
        const QImage shown = window->shown();
        QCOMPARE(shown.size(), window->shownRect().size().toSize());
        // The subject in the middle; the corners (outside the proposal's rectangle) dropped.
        QVERIFY(!checker(shown.pixel(shown.width() / 2, shown.height() / 2)));
        QVERIFY(checker(shown.pixel(3, 3)));
        QVERIFY(checker(shown.pixel(shown.width() - 3, shown.height() - 3)));
        // Asked again, the same window comes back.
        QTest::keyClick(m_canvas, Qt::Key_K);
        QCOMPARE(m_canvas->cutOutWindow(), window);
    }

    void nothingToCutOutWithoutAPicture()
    {
        m_canvas->manipulation().select(0);
        QTest::keyClick(m_canvas, Qt::Key_K);
        QVERIFY(!m_canvas->cutOutWindow());
        m_canvas->layerMenuCommands().popUp(QPoint(10, 10));
        QVERIFY(!m_canvas->layerMenuCommands().menu().entries().at(LayerMenuCommands::CutOut - 1).enabled);
        m_canvas->layerMenuCommands().menu().window()->hide();
        // The layer menu's entry opens it like K.
        m_canvas->manipulation().select(kPicture);
        m_canvas->layerMenuCommands().run(LayerMenuCommands::CutOut);
        QVERIFY(m_canvas->cutOutWindow());
    }

    void aStrokeOfTheMouseAndItsUndo()
    {
        m_canvas->layerMenuCommands().run(LayerMenuCommands::CutOut);
        CutoutWindow *window = m_canvas->cutOutWindow();
        QVERIFY(window);
        const QRectF shown = window->shownRect();
        const QPoint middle = shown.center().toPoint();
        const QImage before = window->shown();
        const QPoint inShown = middle - shown.topLeft().toPoint();
        QVERIFY(!checker(before.pixel(inShown)));
        window->setBrush(CutoutSession::Brush::Drop);
        QTest::mousePress(window, Qt::LeftButton, {}, middle - QPoint(30, 0));
        QTest::mouseMove(window, middle);
        QTest::mouseMove(window, middle + QPoint(30, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, middle + QPoint(30, 0));
        QCOMPARE(window->session().strokeCount(), 1);
        const CutoutSession::Stroke &stroke = window->session().strokes().constFirst();
        QCOMPARE(stroke.brush, CutoutSession::Brush::Drop);
        // In the picture's own pixels: the shown brush over the shown scale.
        const qreal scale = shown.width() / m_photo.picture.width();
        QCOMPARE(stroke.radius, window->brushSize() / scale);
        QVERIFY(std::abs(stroke.points.constFirst().x() - (middle.x() - 30 - shown.left()) / scale) < 1);
        QVERIFY(checker(window->shown().pixel(inShown)));

        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window->session().strokeCount(), 0);
        QCOMPARE(window->shown(), before);
        // A press beside the picture paints nothing.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(CutoutWindow::kWidth - 20, CutoutWindow::kHeight / 2));
        QCOMPARE(window->session().strokeCount(), 0);
    }

    void brushSizeKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("size");
        QTest::newRow("larger") << int(Qt::Key_BracketRight) << 1 << CutoutWindow::kFirstBrush * 3 / 2 + 1;
        QTest::newRow("smaller") << int(Qt::Key_BracketLeft) << 1 << CutoutWindow::kFirstBrush * 2 / 3;
        QTest::newRow("largest") << int(Qt::Key_BracketRight) << 20 << CutoutWindow::kLargestBrush;
        QTest::newRow("smallest") << int(Qt::Key_BracketLeft) << 20 << CutoutWindow::kSmallestBrush;
    }

    void brushSizeKeys()
    {
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(int, size);
        m_canvas->openCutOut(kPicture);
        CutoutWindow *window = m_canvas->cutOutWindow();
        QVERIFY(window);
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(window, Qt::Key(key));
        QCOMPARE(window->brushSize(), size);
    }

    void enterGivesTheMaskAsOneStep_data()
    {
        QTest::addColumn<int>("edge");
        QTest::newRow("soft") << int(CutoutSession::Edge::Soft);
        QTest::newRow("hard") << int(CutoutSession::Edge::Hard);
    }

    void enterGivesTheMaskAsOneStep()
    {
        QFETCH(int, edge);
        const QImage drawnBefore = m_canvas->view()->grab().toImage();
        const int steps = m_canvas->history().stack().count();
        m_canvas->openCutOut(kPicture);
        QPointer<CutoutWindow> window = m_canvas->cutOutWindow();
        QVERIFY(window);
        window->setEdge(CutoutSession::Edge(edge));
        QSignalSpy finished(window.data(), &CutoutWindow::finished);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);

        const QImage mask = m_canvas->model().itemMask(kPicture);
        QCOMPARE(mask.size(), m_photo.picture.size());
        QVERIFY(CutoutPhotos::iou(mask, m_photo.truth) > 0.9);
        bool onlyWhole = true;
        for (int y = 0; y < mask.height() && onlyWhole; ++y)
            for (int x = 0; x < mask.width() && onlyWhole; ++x)
                onlyWhole = qGray(mask.pixel(x, y)) == 0 || qGray(mask.pixel(x, y)) == 255;
        QCOMPARE(onlyWhole, CutoutSession::Edge(edge) == CutoutSession::Edge::Hard);
        // One step; the canvas shows the ground where the mask drops the picture.
        QCOMPARE(m_canvas->history().stack().count(), steps + 1);
        QCOMPARE(m_canvas->history().stack().undoText(), QStringLiteral("抠图"));
        const QImage drawn = m_canvas->view()->grab().toImage();
        QVERIFY(drawn != drawnBefore);
        const QRect rect = m_canvas->model().itemRect(kPicture);
        // Near white (the picture's next pixels bleed a little into its shrunk
        // corner), where the photo's background showed before.
        const auto whiteness = [](QRgb pixel) { return std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}); };
        const QPoint corner = rect.topLeft() + QPoint(3, 3);
        QVERIFY2(whiteness(drawn.pixel(corner)) >= 240, qPrintable(QString::number(drawn.pixel(corner), 16)));
        QVERIFY2(whiteness(drawnBefore.pixel(corner)) < 200,
                 qPrintable(QString::number(drawnBefore.pixel(corner), 16)));

        m_canvas->layerMenuCommands().run(LayerMenuCommands::Undo);
        QVERIFY(m_canvas->model().itemMask(kPicture).isNull());
        QCOMPARE(m_canvas->view()->grab().toImage(), drawnBefore);
        m_canvas->layerMenuCommands().run(LayerMenuCommands::Redo);
        QCOMPARE(m_canvas->model().itemMask(kPicture), mask);
    }

    // Once the user pauses, the view shows the full-size mask 完成 gives,
    // brought to the shown size, instead of the working mask enlarged: closer
    // to the subject's true edge. A stroke shows at once, enlarged, and is
    // refined again after it; 完成 takes the refined mask as it is.
    void thePreviewShowsTheFullSizeMaskOnceRefined_data()
    {
        QTest::addColumn<int>("photo");
        QTest::addColumn<int>("edge");
        QTest::newRow("ellipse, soft") << 0 << int(CutoutSession::Edge::Soft);
        QTest::newRow("ellipse, hard") << 0 << int(CutoutSession::Edge::Hard);
        QTest::newRow("another, soft") << 5 << int(CutoutSession::Edge::Soft);
    }

    void thePreviewShowsTheFullSizeMaskOnceRefined()
    {
        QFETCH(int, photo);
        QFETCH(int, edge);
        const CutoutPhotos::Photo made = CutoutPhotos::make(photo, QSize(960, 720));
        QPointer<CutoutWindow> window = new CutoutWindow(made.picture, QImage(), m_canvas);
        window->setEdge(CutoutSession::Edge(edge));
        QVERIFY(!window->showsRefined());
        const QImage enlarged = window->shown();
        QTRY_VERIFY_WITH_TIMEOUT(window->showsRefined(), 120000);

        const QImage mask = window->session().mask(CutoutSession::Edge(edge));
        const QSize size = window->shownRect().size().toSize();
        const QImage fitted = made.picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage expected = Checkerboard::make(size);
        {
            QPainter painter(&expected);
            painter.drawImage(0, 0, PictureMask::apply(fitted, mask));
        }
        QCOMPARE(window->shown(), expected);
        QVERIFY(window->shown() != enlarged);

        // Sharper: nearer the truth at the shown size than the working mask enlarged.
        const QImage truth = PictureMask::apply(fitted, made.truth);
        const QImage working = PictureMask::apply(
            fitted, window->session().workingMask().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const double refinedOff = alphaDistance(PictureMask::apply(fitted, mask), truth);
        const double enlargedOff = alphaDistance(working, truth);
        QVERIFY2(refinedOff < enlargedOff,
                 qPrintable(QStringLiteral("%1 against %2").arg(refinedOff).arg(enlargedOff)));

        // A stroke shows at once, from the working mask.
        window->setBrush(CutoutSession::Brush::Drop);
        const QPoint middle = window->shownRect().center().toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(window, Qt::LeftButton, {}, middle);
        QCOMPARE(window->session().strokeCount(), 1);
        QVERIFY(!window->showsRefined());
        QVERIFY(checker(window->shown().pixel(middle - window->shownRect().topLeft().toPoint())));
        QTRY_VERIFY_WITH_TIMEOUT(window->showsRefined(), 120000);
        const QImage stroked = window->session().mask(CutoutSession::Edge(edge));
        QSignalSpy finished(window.data(), &CutoutWindow::finished);
        window->finish();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<QImage>(), stroked);
    }

    void escapeLeavesThePictureAsItWas()
    {
        const int steps = m_canvas->history().stack().count();
        m_canvas->openCutOut(kPicture);
        QPointer<CutoutWindow> window = m_canvas->cutOutWindow();
        QVERIFY(window);
        window->setBrush(CutoutSession::Brush::Drop);
        const QPoint middle = window->shownRect().center().toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(window, Qt::LeftButton, {}, middle);
        QSignalSpy finished(window.data(), &CutoutWindow::finished);
        QTest::keyClick(window, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QCOMPARE(finished.count(), 0);
        QVERIFY(m_canvas->model().itemMask(kPicture).isNull());
        QCOMPARE(m_canvas->history().stack().count(), steps);
    }

    void openedAgainItStartsFromItsMaskAndRestoresTheWhole()
    {
        m_canvas->openCutOut(kPicture);
        QPointer<CutoutWindow> first = m_canvas->cutOutWindow();
        QVERIFY(first);
        // Keep the top-left corner too, which the proposal dropped.
        first->setBrush(CutoutSession::Brush::Keep);
        const QPoint corner = first->shownRect().topLeft().toPoint() + QPoint(12, 12);
        QTest::mousePress(first, Qt::LeftButton, {}, corner);
        QTest::mouseRelease(first, Qt::LeftButton, {}, corner);
        first->finish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        const QImage mask = m_canvas->model().itemMask(kPicture);
        QVERIFY(qGray(mask.pixel(8, 8)) >= 128);

        m_canvas->openCutOut(kPicture);
        QPointer<CutoutWindow> again = m_canvas->cutOutWindow();
        QVERIFY(again);
        QCOMPARE(again->session().strokeCount(), 0);
        QVERIFY(!checker(again->shown().pixel(6, 6)));
        QVERIFY(CutoutPhotos::iou(again->session().mask(CutoutSession::Edge::Hard), mask) > 0.95);

        // 还原: the whole picture again, one more step.
        const int steps = m_canvas->history().stack().count();
        QSignalSpy finished(again.data(), &CutoutWindow::finished);
        again->restoreWhole();
        QCOMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).value<QImage>().isNull());
        QVERIFY(m_canvas->model().itemMask(kPicture).isNull());
        QCOMPARE(m_canvas->history().stack().count(), steps + 1);
        QVERIFY(kept(mask) < mask.width() * mask.height());
    }

private:
    CutoutPhotos::Photo m_photo;
    std::unique_ptr<QWidget> m_owner;
    CanvasWindow *m_canvas = nullptr;
};

QTEST_MAIN(TestCutoutWindow)
#include "test_cutout_window.moc"
