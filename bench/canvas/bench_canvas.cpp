// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas with 40 placed pictures, 10 of them turned: how long one frame of
// a drag, a rotation and a wheel step takes to paint, and how long finding the
// object under the mouse takes, and undo and redo of a drag. The target is
// under 4 ms per frame, and under 2 ms for an undo or a redo with its repaint.

#include "canvas/canvas_window.h"
#include "canvas/canvas_view.h"
#include "document/composition_model.h"
#include "bench_timing.h"
#include "sticker_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using BenchTiming::Figures;
using BenchTiming::measure;

void report(const char *what, const Figures &figures, const char *unit = "ms")
{
    std::printf("%-52s mean %8.3f %s   median %8.3f %s   worst %8.3f %s\n", what, figures.mean, unit,
                figures.median, unit, figures.worst, unit);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget owner;
    CanvasWindow canvas(&owner);
    CanvasView &box = *canvas.view();
    CompositionModel &scene = canvas.model();

    QList<QByteArray> bodyPictures;
    QList<QByteArray> facePictures;
    for (int i = 0; i < 20; ++i)
        bodyPictures << StickerFixture::pngOf(StickerFixture::disc(i));
    for (int i = 0; i < 20; ++i)
        facePictures << StickerFixture::pngOf(StickerFixture::disc(100 + i));
    canvas.bodyPick(bodyPictures.at(0)); // the notice card
    scene.removeItem(11);
    QRandomGenerator random(7);
    for (int i = 0; i < 40; ++i) {
        if (i % 2 == 0)
            canvas.bodyPick(bodyPictures.at(i / 2));
        else
            canvas.facePick(facePictures.at(i / 2));
        const int id = 12 + i;
        scene.moveItem(id, random.bounded(-40, 330), random.bounded(-40, 330));
        if (i % 4 == 1)
            scene.setItemAngle(id, random.bounded(1, 359));
    }
    const int dragged = 12 + 38;
    std::printf("items: %d, placed pictures: %d (10 turned), box %dx%d\n", scene.itemCount(), 40,
                box.width(), box.height());

    // Select the dragged picture as a click would, so the handles are shown.
    canvas.manipulation().press(scene.itemRect(dragged).center().x(), scene.itemRect(dragged).center().y());
    canvas.manipulation().objectPress(dragged);
    canvas.manipulation().objectRelease(dragged);

    QImage frame(box.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QElapsedTimer first;
        first.start();
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        scene.paint(painter, frame.rect());
        std::printf("first paint, drawn pictures built: %.3f ms\n", static_cast<double>(first.nsecsElapsed()) / 1e6);
    }

    // Paints go through the window's backing store, so wait until it is shown.
    canvas.show();
    QElapsedTimer shown;
    shown.start();
    while (!(canvas.windowHandle() && canvas.windowHandle()->isExposed()) && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    int paints = 0;
    struct PaintCounter : QObject
    {
        int &count;
        explicit PaintCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } counter(paints);
    box.installEventFilter(&counter);
    const int rounds = 600;

    report("drag: move + repaint of the box (dirty area)", measure(rounds, [&](int i) {
        scene.moveItem(dragged, 40 + (i * 3) % 300, 60 + (i * 2) % 280);
        box.repaint(box.visibleRegion() & QRegion(scene.itemRect(dragged).adjusted(-8, -8, 8, 8)));
    }));

    report("drag: move + full repaint of the box", measure(rounds, [&](int i) {
        scene.moveItem(dragged, 40 + (i * 3) % 300, 60 + (i * 2) % 280);
        box.repaint();
    }));

    report("composition paint alone, whole box, into an image", measure(rounds, [&](int i) {
        scene.moveItem(dragged, 40 + (i * 3) % 300, 60 + (i * 2) % 280);
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        scene.paint(painter, frame.rect());
    }));

    const int turned = 12 + 37;
    canvas.manipulation().objectPress(turned);
    report("rotate mode: new angle + full repaint", measure(rounds, [&](int i) {
        canvas.manipulation().mouseMove(200 + (i % 100), 50 + (i % 37), 0);
        scene.setItemAngle(turned, i % 360);
        box.repaint();
    }));

    report("wheel step: zoom about the centre + full repaint", measure(200, [&](int i) {
        canvas.manipulation().wheel(i % 2 == 0 ? 1 : -1);
        box.repaint();
    }));

    // One drag of a picture as a step, then undo and redo of it, each with the
    // repaint it causes. The target is under 2 ms each.
    {
        CanvasManipulation &manipulation = canvas.manipulation();
        const QRect start = scene.itemRect(dragged);
        const QPoint grab = start.center();
        manipulation.press(grab.x(), grab.y());
        manipulation.objectPress(dragged);
        manipulation.mouseMove(grab.x() + 60, grab.y() + 40, dragged);
        manipulation.objectRelease(dragged);
        box.repaint();
        CanvasHistory &history = canvas.history();
        report("undo of a drag + repaint of the box", measure(rounds, [&](int) {
            history.undo();
            box.repaint();
            history.redo();
        }));
        report("redo of a drag + repaint of the box", measure(rounds, [&](int) {
            history.undo();
            history.redo();
            box.repaint();
        }));
        // Each of the above includes the other step without its repaint; alone:
        report("undo + redo of a drag, no repaint", measure(rounds, [&](int) {
            history.undo();
            history.redo();
        }));
    }

    std::printf("box paints run: %d\n", paints);

    std::vector<QPoint> points;
    for (int i = 0; i < 20000; ++i)
        points.emplace_back(random.bounded(0, 397), random.bounded(0, 397));
    int found = 0;
    const Figures hit = measure(static_cast<int>(points.size()), [&](int i) {
        found += scene.itemAt(points[static_cast<size_t>(i)]) != 0;
    });
    std::printf("%-52s mean %8.2f us   median %8.2f us   worst %8.2f us   (%d of %zu points hit)\n",
                "hit test: item under a point", hit.mean * 1000, hit.median * 1000, hit.worst * 1000, found,
                points.size());
    return 0;
}
