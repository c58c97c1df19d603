// SPDX-License-Identifier: GPL-3.0-or-later
// 自定义裁剪 driven as the user drives it: the last row of 裁剪 opens the
// window on the selected picture with its crop (or the whole picture), a drag
// of a corner or of the frame moves it, the shape and the square lock change
// it, Enter gives the picture the crop as one step of the canvas's history,
// Escape leaves it as it was.

#include "canvas/canvas_window.h"
#include "canvas/crop_window.h"
#include "document/composition_model.h"
#include "kit/popup_menu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs a real CanvasWindow and its CropWindow through mouse, keyboard and menu, then reads the
// outcome from the canvas's model and undo history. Each test gets a new canvas from init, with
// the picture under test already selected, and cleanup drops it. A crop travels from the window's
// frame, through finish or Enter, into the model as a PictureCrop. An accepted or cancelled window
// is deleted later, not at once, so tests hold it in a QPointer and deliver the deferred delete
// before checking that it is gone.
constexpr int kPicture = 12;

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// A 240 x 160 picture: red left half, blue right half.
QImage halves()
{
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Columns 0 to 119 stay red and 120 to 239 turn blue; the pixel check on the grabbed window
    // relies on this split.
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, so no crop or undo step carries
// over.
class TestCropWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_owner = std::make_unique<QWidget>();
        m_canvas = new CanvasWindow(m_owner.get());
        // The order of the two picks matters: the second one is what becomes object kPicture.
        m_canvas->bodyPick(pngOf(QImage(200, 200, QImage::Format_RGB32)));  // the notice card
        m_canvas->bodyPick(pngOf(halves()));                                // 12, in the middle
        m_canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
        // The crop menu acts on the selected object, so tests that go through the menu depend on
        // this selection.
        m_canvas->manipulation().select(kPicture);
        QCOMPARE(m_canvas->manipulation().selectedObject(), kPicture);
        // Taken from the model, not from the 240 x 160 source, so expectations follow the size the
        // canvas really holds.
        m_size = m_canvas->model().item(kPicture)->picture.size();
        QVERIFY(!m_size.isEmpty());
    }

    void cleanup()
    {
        // The menu is looked up through the canvas, so it has to be hidden before the owner is
        // reset. The null check covers a canvas that was never made.
        if (QWidget *menu = m_canvas ? m_canvas->layerMenuCommands().menu().window() : nullptr)
            menu->hide();
        m_owner.reset();
    }

    void theLastRowOfCropOpensItOnTheWholePicture()
    {
        m_canvas->layerMenuCommands().menu().submenu(LayerMenuCommands::Crop)->choose(LayerMenuCommands::CropCustom);
        CropWindow *window = m_canvas->cropWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(CropWindow::kWidth, CropWindow::kHeight));
        QCOMPARE(window->frame().pictureSize(), m_size);
        QCOMPARE(window->frame().rect(), QRectF(QPointF(0, 0), QSizeF(m_size)));
        // Both are in window coordinates, so an uncropped picture has its frame exactly around the
        // shown picture.
        QCOMPARE(window->shownFrame(), window->shownRect());
        // The picture large, fitted to the view, its aspect kept.
        const QRectF shown = window->shownRect();
        QVERIFY(QRectF(CropWindow::kViewRect).contains(shown));
        // A fitted picture fills the view in at least one direction; which one depends on the two
        // aspects.
        QVERIFY(shown.width() == CropWindow::kViewRect.width() || shown.height() == CropWindow::kViewRect.height());
        QVERIFY(std::abs(shown.width() / shown.height() - qreal(m_size.width()) / m_size.height()) < 0.01);
        // Asked again, the same window comes back.
        m_canvas->openCrop(kPicture);
        QCOMPARE(m_canvas->cropWindow(), window);
    }

    void aDraggedCornerAndEnterCropAsOneStep()
    {
        // Counted before the window opens, so any step added by opening or dragging would also
        // show in the later comparison.
        const int steps = m_canvas->history().stack().count();
        m_canvas->openCrop(kPicture);
        QPointer<CropWindow> window = m_canvas->cropWindow();
        QVERIFY(window);
        const QRectF shown = window->shownRect();
        // Window pixels per picture pixel, used to turn a mouse error into picture pixels.
        const qreal scale = shown.width() / m_size.width();
        // The bottom-right corner dragged in by half the picture's width and height.
        const QPoint corner = shown.bottomRight().toPoint() - QPoint(1, 1);
        // Halving in whole window pixels can cut off a fraction, which the tolerances below allow
        // for.
        const QPoint to = corner - QPoint(int(shown.width() / 2), int(shown.height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, corner);
        QTest::mouseMove(window, corner - QPoint(20, 20));
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        const QRectF frame = window->frame().rect();
        QCOMPARE(frame.topLeft(), QPointF(0, 0));
        // Being off by up to one window pixel means 1 / scale picture pixels: at a scale of 2.5,
        // 0.4 of a pixel. The 1e-9 only absorbs floating-point noise.
        QVERIFY(std::abs(frame.width() - m_size.width() / 2.0) <= 1 / scale + 1e-9);
        QVERIFY(std::abs(frame.height() - m_size.height() / 2.0) <= 1 / scale + 1e-9);
        // Then the whole frame dragged right by a quarter of the picture.
        const QPoint inside = window->shownFrame().center().toPoint();
        // The frame is half the picture wide and starts at the left, so a quarter to the right
        // ends at three quarters and no edge stops it.
        const QPoint right = inside + QPoint(int(shown.width() / 4), 0);
        QTest::mousePress(window, Qt::LeftButton, {}, inside);
        QTest::mouseMove(window, right);
        QTest::mouseRelease(window, Qt::LeftButton, {}, right);
        QVERIFY(std::abs(window->frame().rect().left() - m_size.width() / 4.0) <= 1 / scale + 1e-9);
        QCOMPARE(window->frame().rect().size(), frame.size());

        // Inside the frame the picture shows as it is, outside it is shaded.
        const QImage grabbed = window->grab().toImage();
        // A quarter into the frame: the red half of the picture.
        const QPointF in(window->shownFrame().left() + window->shownFrame().width() / 4,
                         window->shownFrame().center().y());
        // Bottom left of the picture, below the frame, which covers only the upper half. This spot
        // is red too, so a lower red value can only come from the shading.
        const QPointF out(shown.left() + 4, shown.bottom() - 4);
        // The frame now runs from 1/4 to 3/4 of the width, so a quarter into it is 3/8 of the
        // picture, still red. Its centre would fall on the border between red and blue.
        QCOMPARE(grabbed.pixel(in.toPoint()), qRgb(255, 0, 0));
        QVERIFY(qRed(grabbed.pixel(out.toPoint())) < 200);

        QSignalSpy finished(window.data(), &CropWindow::finished);
        // Copied out now, because the window is gone by the time the model is compared with it.
        const std::optional<PictureCrop> chosen = window->frame().crop();
        QVERIFY(chosen);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        // No event loop returns here to carry out the deferred delete, so it is delivered by hand;
        // the QPointer then turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QCOMPARE(m_canvas->model().itemCrop(kPicture), chosen);
        // Two separate drags still add just one step, since only accepting the window touches the
        // history.
        QCOMPARE(m_canvas->history().stack().count(), steps + 1);
        QCOMPARE(m_canvas->history().stack().undoText(), QStringLiteral("裁剪"));
        // Opened again it starts from that crop.
        m_canvas->openCrop(kPicture);
        QVERIFY(m_canvas->cropWindow());
        QCOMPARE(m_canvas->cropWindow()->frame().crop(), chosen);
        m_canvas->cropWindow()->close();

        m_canvas->layerMenuCommands().run(LayerMenuCommands::Undo);
        QVERIFY(!m_canvas->model().itemCrop(kPicture));
        m_canvas->layerMenuCommands().run(LayerMenuCommands::Redo);
        QCOMPARE(m_canvas->model().itemCrop(kPicture), chosen);
    }

    void theShapeAndTheSquareLock()
    {
        using Shape = PictureCrop::Shape;
        m_canvas->layerMenuCommands().menu().submenu(LayerMenuCommands::Crop)->choose(LayerMenuCommands::CropRounded);
        QCOMPARE(m_canvas->model().itemCrop(kPicture)->shape, Shape::Rounded);
        m_canvas->openCrop(kPicture);
        QPointer<CropWindow> window = m_canvas->cropWindow();
        QVERIFY(window);
        QCOMPARE(window->frame().shape(), Shape::Rounded);
        // The stored crop goes to pixels and back to shares unchanged, so opening the window
        // alters nothing.
        QCOMPARE(window->frame().crop(), m_canvas->model().itemCrop(kPicture));

        // The check boxes of the column: 圆形, then the square let go and the frame made wide.
        auto *circle = window->findChild<QAbstractButton *>(QStringLiteral("选择框EX2"));
        auto *square = window->findChild<QAbstractButton *>(QStringLiteral("选择框EX4"));
        QVERIFY(circle && square);
        // The object names do not tell the boxes apart by role, so their texts confirm that the
        // right ones were found.
        QCOMPARE(circle->text(), QStringLiteral("圆形"));
        QCOMPARE(square->text(), QStringLiteral("锁定正方形"));
        // The centred rounded square opens held square.
        QVERIFY(window->frame().squareLocked());
        QVERIFY(square->isChecked());
        QTest::mouseClick(circle, Qt::LeftButton);
        QCOMPARE(window->frame().shape(), Shape::Circle);
        QTest::mouseClick(square, Qt::LeftButton);
        QVERIFY(!window->frame().squareLocked());
        // Full width and half height is only possible with the lock off; locked, setRect would
        // square it at once.
        window->frame().setRect(QRectF(0, 0, m_size.width(), m_size.height() / 2.0));
        QCOMPARE(window->frame().rect().width(), qreal(m_size.width()));
        QTest::mouseClick(square, Qt::LeftButton);
        QVERIFY(window->frame().squareLocked());
        QCOMPARE(window->frame().rect().width(), window->frame().rect().height());
        // Locking again takes the shorter side: a 240 x 80 frame becomes 80 x 80.
        QCOMPARE(window->frame().rect().height(), m_size.height() / 2.0);
        window->finish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        const PictureCrop crop = *m_canvas->model().itemCrop(kPicture);
        QCOMPARE(crop.shape, Shape::Circle);
        // Equal pixels, not equal shares, make it square: 80 of 240 is 1/3 while 80 of 160 is 1/2.
        QCOMPARE(crop.rect.width() * m_size.width(), crop.rect.height() * m_size.height());
    }

    void theWholePictureAsARectangleTakesTheCropAway()
    {
        m_canvas->layerMenuCommands().menu().submenu(LayerMenuCommands::Crop)->choose(LayerMenuCommands::CropCircle);
        QVERIFY(m_canvas->model().itemCrop(kPicture));
        m_canvas->openCrop(kPicture);
        CropWindow *window = m_canvas->cropWindow();
        QVERIFY(window);
        window->setShape(PictureCrop::Shape::Rectangle);
        // Must come before setRect: a locked frame would shrink a 240 x 160 rectangle to 160 x
        // 160, which is still a crop. The shape matters as well, since a whole-picture circle also
        // counts as one.
        window->setSquareLocked(false);
        window->frame().setRect(QRectF(QPointF(0, 0), QSizeF(m_size)));
        window->finish();
        QVERIFY(!m_canvas->model().itemCrop(kPicture));
    }

    void escapeLeavesThePictureAsItWas()
    {
        const int steps = m_canvas->history().stack().count();
        m_canvas->openCrop(kPicture);
        QPointer<CropWindow> window = m_canvas->cropWindow();
        QVERIFY(window);
        // Gives Escape a real change to discard; with an untouched frame the test would prove
        // little.
        window->frame().setRect(QRectF(10, 10, 40, 40));
        QSignalSpy finished(window.data(), &CropWindow::finished);
        QTest::keyClick(window, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        // The spy keeps its own record, so it can be read after the window is deleted.
        QCOMPARE(finished.count(), 0);
        QVERIFY(!m_canvas->model().itemCrop(kPicture));
        QCOMPARE(m_canvas->history().stack().count(), steps);
    }

    void nothingToCropWithoutAPicture()
    {
        m_canvas->manipulation().select(0);
        // Calls the command directly instead of choosing the menu row, so it is the command itself
        // that must do nothing without a selection.
        m_canvas->layerMenuCommands().runCrop(LayerMenuCommands::CropCustom);
        QVERIFY(!m_canvas->cropWindow());
    }

private:
    std::unique_ptr<QWidget> m_owner;
    // Handed m_owner when made and never deleted directly here; init sets it anew for each test.
    CanvasWindow *m_canvas = nullptr;
    QSize m_size;
};

// Widgets need a full QApplication, unlike the frame's geometry tests.
QTEST_MAIN(TestCropWindow)
#include "test_crop_window.moc"
