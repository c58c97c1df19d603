// SPDX-License-Identifier: GPL-3.0-or-later
// The cut-out of a 1200 x 900 photo (one of the tests' made photos, at that
// size): the proposal, one stroke's update, the refinement at full size with
// each edge, and cv::grabCut run directly on the whole photo at full size with
// the same rectangle and rounds, as medians of several runs.
//   taskset -c 0-1 ./bench/cutout/bench_cutout

#include "bench_timing.h"
#include "cutout/cutout_photos.h"
#include "cutout/cutout_session.h"
#include "document/composition.h"
#include "document/renderer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QBuffer>

#include <cstdio>
#include <optional>

int main()
{
    const QSize size(1200, 900);
    const CutoutPhotos::Photo photo = CutoutPhotos::make(2, size);
    std::printf("cut-out of a %d x %d photo, OpenCV on %d threads, working side %d px\n", size.width(), size.height(),
                cv::getNumThreads(), CutoutSession::kWorkingSide);

    std::optional<CutoutSession> session;
    const BenchTiming::Figures proposal = BenchTiming::measure(7, [&] { session.emplace(photo.picture); });
    std::printf("proposal (centre 80 %%):         median %7.1f ms, worst %7.1f ms  (target < 300 ms)\n",
                proposal.median, proposal.worst);

    // Each stroke on the proposal, taken back afterwards: ten places about the picture.
    const BenchTiming::Figures stroke = BenchTiming::measure(10, [&](int round) {
        const bool keep = round % 2 == 0;
        const QPointF at(120 + 96 * round, keep ? 450 : 60 + 8 * round);
        session->addStroke(
            {keep ? CutoutSession::Brush::Keep : CutoutSession::Brush::Drop, {at, at + QPointF(40, 25)}, 14});
        session->undoStroke();
    });
    std::printf("one stroke's update:             median %7.1f ms, worst %7.1f ms  (target < 30 ms)\n", stroke.median,
                stroke.worst);

    session->addStroke({CutoutSession::Brush::Keep, {QPointF(600, 450), QPointF(640, 420)}, 20});
    session->addStroke({CutoutSession::Brush::Drop, {QPointF(60, 60)}, 30});
    double iou = 0;
    const BenchTiming::Figures soft = BenchTiming::measure(
        3, [&] { iou = CutoutPhotos::iou(session->mask(CutoutSession::Edge::Soft), photo.truth); });
    const BenchTiming::Figures hard = BenchTiming::measure(3, [&] { session->mask(CutoutSession::Edge::Hard); });
    std::printf("refinement at full size, soft:   median %7.1f ms, worst %7.1f ms  (target < 1500 ms), IoU %.3f\n",
                soft.median, soft.worst, iou);
    std::printf("refinement at full size, hard:   median %7.1f ms, worst %7.1f ms\n", hard.median, hard.worst);

    // The same proposal without the working size: GrabCut on every pixel.
    const QImage rgb = photo.picture.convertToFormat(QImage::Format_RGB888);
    const cv::Mat colour(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                         size_t(rgb.bytesPerLine()));
    const cv::Rect rect(size.width() / 10, size.height() / 10, size.width() * 8 / 10, size.height() * 8 / 10);
    const BenchTiming::Figures direct = BenchTiming::measure(3, [&] {
        cv::Mat mask;
        cv::Mat background;
        cv::Mat foreground;
        cv::grabCut(colour, mask, rect, background, foreground, 3, cv::GC_INIT_WITH_RECT);
    });
    const BenchTiming::Figures directStroke = BenchTiming::measure(3, [&] {
        cv::Mat mask(colour.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
        mask(rect).setTo(cv::GC_PR_FGD);
        cv::circle(mask, cv::Point(600, 450), 20, cv::Scalar(cv::GC_FGD), cv::FILLED);
        cv::Mat background;
        cv::Mat foreground;
        cv::grabCut(colour, mask, rect, background, foreground, 1, cv::GC_INIT_WITH_MASK);
    });
    std::printf("cv::grabCut at full size, 3 rounds (a proposal): median %7.1f ms  (%.0fx the working size's)\n",
                direct.median, direct.median / proposal.median);
    std::printf("cv::grabCut at full size, 1 round (a stroke):    median %7.1f ms  (%.0fx the working size's)\n",
                directStroke.median, directStroke.median / stroke.median);

    // A sticker of three cut-out photos (their masks made), rendered at 512 x 512 as a save does.
    Composition sticker;
    for (int i = 0; i < 3; ++i) {
        const CutoutPhotos::Photo small = CutoutPhotos::make(i, QSize(640, 480));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.picture.save(&buffer, "PNG");
        Composition::Item item;
        item.id = Composition::kFirstPlacementId + i;
        item.bytes = png;
        item.picture = Composition::decodePicture(png, QSize(260, 195));
        item.mask = CutoutSession(small.picture).mask(CutoutSession::Edge::Soft);
        item.left = 20 + 60 * i;
        item.top = 30 + 90 * i;
        item.angle = 15 * i;
        sticker.items.append(item);
    }
    Renderer::render(sticker, QSize(512, 512), Qt::white);  // the first render makes the drawn pictures
    const BenchTiming::Figures render =
        BenchTiming::measure(20, [&] { Renderer::render(sticker, QSize(512, 512), Qt::white); });
    std::printf("render of three cut-out photos at 512 x 512:     median %7.2f ms  (target < 10 ms)\n", render.median);

    // The same photos cropped round as well; a crop changes the look, so the
    // first render of each copy cuts its pictures afresh.
    Composition cropped = sticker;
    for (Composition::Item &item : cropped.items)
        item.crop = PictureCrop::centred(PictureCrop::Shape::Circle, item.picture.size());
    const BenchTiming::Figures cold = BenchTiming::measure(5, [&] {
        Composition fresh = cropped;
        for (Composition::Item &item : fresh.items)
            item.mask = item.mask.copy();  // a new mask: nothing cut is reused
        Renderer::render(fresh, QSize(512, 512), Qt::white);
    });
    Renderer::render(cropped, QSize(512, 512), Qt::white);
    const BenchTiming::Figures croppedRender =
        BenchTiming::measure(20, [&] { Renderer::render(cropped, QSize(512, 512), Qt::white); });
    std::printf("the same, cropped round, first render:            median %7.2f ms\n", cold.median);
    std::printf("the same, cropped round, once cut:                median %7.2f ms  (target < 10 ms)\n",
                croppedRender.median);

    // Outlined as well (粗, 10 px): each outline is taken afresh on every
    // render, at the output's pixels, 1x and 2x.
    Composition outlined = cropped;
    for (Composition::Item &item : outlined.items)
        item.shapeOutline = Composition::ItemOutline{10, Qt::white};
    Renderer::render(outlined, QSize(512, 512), Qt::white);
    const BenchTiming::Figures outlinedRender =
        BenchTiming::measure(20, [&] { Renderer::render(outlined, QSize(512, 512), Qt::white); });
    const QRectF whole(QPointF(0, 0), QSizeF(outlined.canvasSize));
    const BenchTiming::Figures outlinedLarge =
        BenchTiming::measure(5, [&] { Renderer::renderAt(outlined, whole, QSize(800, 800), Qt::white); });
    std::printf("the same, outlined 10 px, at 512 x 512:           median %7.2f ms  (target < 30 ms)\n",
                outlinedRender.median);
    std::printf("the same, outlined 20 px, drawn at 800 x 800:     median %7.2f ms\n", outlinedLarge.median);
    return 0;
}
