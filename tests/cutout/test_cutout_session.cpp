// SPDX-License-Identifier: GPL-3.0-or-later
// The cut-out: how well the proposal and two strokes find the subject of 20
// made photos with a known mask, the same result on any number of threads,
// strokes that keep and drop what they cover and are taken back, the edges,
// transparent pixels, a mask made before, and pictures too small or too plain
// for colour models.

#include "cutout/cutout_photos.h"
#include "cutout/cutout_session.h"

#include <QtTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <thread>

namespace {

// Checks the cut-out against pictures whose right answer is known: a test opens a session, adds
// strokes and measures the mask that comes back. Quality is measured by playing the user: find the
// worst error, dab there, measure again. Other tests hold the session to exact rules: a stroke
// decides what it covers, undo restores the earlier mask, the thread count changes nothing, and
// transparent pixels stay out. The helpers cut masks at 128, so hard and soft ones can be read
// alike. OpenCV's thread count is global, so the test that changes it puts it back.
cv::Mat matOf(const QImage &grey)
{
    const QImage g = grey.convertToFormat(QImage::Format_Grayscale8);
    // The Mat only borrows the pixels of g, which dies at the return, so clone copies them out.
    // The row length has to be passed because QImage pads its rows to a multiple of 4 bytes.
    return cv::Mat(g.height(), g.width(), CV_8UC1, const_cast<uchar *>(g.constBits()), size_t(g.bytesPerLine()))
        .clone();
}

// A dab where the result is most wrong: in the largest wrongly kept or
// wrongly dropped region, at its point farthest from the region's edge, as
// large as fits there.
CutoutSession::Stroke strokeAtLargestError(const QImage &result, const QImage &truth)
{
    // Comparing a Mat gives 255 or 0 per pixel, so ~ and & below act as a logical not and and.
    const cv::Mat got = matOf(result) >= 128;
    const cv::Mat want = matOf(truth) >= 128;
    CutoutSession::Stroke best;
    double bestArea = 0;
    for (const bool missing : {true, false}) {
        const cv::Mat wrong = missing ? (want & ~got) : (got & ~want);
        cv::Mat labels;
        cv::Mat stats;
        cv::Mat centres;
        const int count = cv::connectedComponentsWithStats(wrong, labels, stats, centres, 8, CV_32S);
        for (int label = 1; label < count; ++label) {
            const double area = stats.at<int>(label, cv::CC_STAT_AREA);
            // Equal areas keep the region found first; missing regions are searched before surplus
            // ones, so a tie between the two goes to a Keep dab.
            if (area <= bestArea)
                continue;
            cv::Mat region = labels == label;
            cv::Mat distance;
            cv::distanceTransform(region, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
            double deepest = 0;
            cv::Point where;
            cv::minMaxLoc(distance, nullptr, &deepest, nullptr, &where);
            bestArea = area;
            best.brush = missing ? CutoutSession::Brush::Keep : CutoutSession::Brush::Drop;
            best.points = {QPointF(where.x, where.y)};
            // Four fifths of the depth keeps the dab inside the region: depth 10 gives radius 8,
            // depth 1 is raised from 0.8 to 1, and depth 40 is cut to 24.
            best.radius = std::clamp(deepest * 0.8, 1.0, 24.0);
        }
    }
    return best;
}

// The share of rect where the mask's state, kept or not, equals the one asked for. QRect's right
// and bottom are the last pixels inside, hence <=. rect has to be non-empty and lie within the
// mask.
double fraction(const QImage &mask, const QRect &rect, bool kept)
{
    int hits = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            hits += (qGray(mask.pixel(x, y)) >= 128) == kept;
    return double(hits) / (rect.width() * rect.height());
}

QImage plain(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

}  // namespace

class TestCutoutSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void proposalAndTwoStrokesFindTheSubject();
    void sameResultOnAnyNumberOfThreads();
    void strokesKeepAndDropWhatTheyCover_data();
    void strokesKeepAndDropWhatTheyCover();
    void undoGivesBackTheStepBefore();
    void strokesThatChangeNothingAreNotKept_data();
    void strokesThatChangeNothingAreNotKept();
    void edges();
    void transparentPixelsAreDropped();
    void aLargePictureIsRefinedTileByTileWithoutSeams_data();
    void aLargePictureIsRefinedTileByTileWithoutSeams();
    void startsFromAMaskMadeBefore();
    void picturesTooSmallOrPlain_data();
    void picturesTooSmallOrPlain();
};

void TestCutoutSession::proposalAndTwoStrokesFindTheSubject()
{
    double proposed = 0;
    double stroked = 0;
    for (int index = 0; index < CutoutPhotos::kCount; ++index) {
        const CutoutPhotos::Photo photo = CutoutPhotos::make(index);
        CutoutSession session(photo.picture);
        QImage result = session.mask(CutoutSession::Edge::Hard);
        QCOMPARE(result.size(), photo.picture.size());
        const double first = CutoutPhotos::iou(result, photo.truth);
        for (int stroke = 0; stroke < 2; ++stroke) {
            const CutoutSession::Stroke dab = strokeAtLargestError(result, photo.truth);
            if (dab.points.isEmpty())
                break;  // nothing left to mend
            session.addStroke(dab);
            result = session.mask(CutoutSession::Edge::Hard);
        }
        const double last = CutoutPhotos::iou(result, photo.truth);
        qInfo("photo %2d: proposal %.3f, after strokes %.3f", index, first, last);
        proposed += first;
        stroked += last;
    }
    proposed /= CutoutPhotos::kCount;
    stroked /= CutoutPhotos::kCount;
    qInfo("mean intersection over union: proposal %.3f, proposal and two strokes %.3f", proposed, stroked);
    // Means over all photos are judged, so a single hard photo may fall below 0.9; the log above
    // shows which.
    QVERIFY2(stroked >= 0.9, qPrintable(QString::number(stroked)));
    QVERIFY2(stroked > proposed, qPrintable(QStringLiteral("%1 <= %2").arg(stroked).arg(proposed)));
}

void TestCutoutSession::sameResultOnAnyNumberOfThreads()
{
    const CutoutPhotos::Photo photo = CutoutPhotos::make(3);
    const auto run = [&photo] {
        CutoutSession session(photo.picture);
        CutoutSession::Stroke keep{CutoutSession::Brush::Keep, {QPointF(320, 240), QPointF(330, 200)}, 12};
        session.addStroke(keep);
        CutoutSession::Stroke drop{CutoutSession::Brush::Drop, {QPointF(90, 70)}, 20};
        session.addStroke(drop);
        return session.mask(CutoutSession::Edge::Soft);
    };
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const QImage one = run();
    cv::setNumThreads(7);
    const QImage seven = run();
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the tests after it with 7 threads.
    cv::setNumThreads(threads);
    // Another thread, whose generator has drawn numbers before.
    QImage other;
    // OpenCV keeps a generator for each thread, so this one is moved on first: a result that took
    // its state from there could differ. The join comes before other is read.
    std::thread worker([&other, &run] {
        cv::theRNG().next();
        cv::Mat noise(16, 16, CV_8UC1);
        cv::randu(noise, 0, 255);
        other = run();
    });
    worker.join();
    const QImage again = run();
    QVERIFY(!one.isNull());
    QCOMPARE(seven, one);
    QCOMPARE(other, one);
    QCOMPARE(again, one);
}

void TestCutoutSession::strokesKeepAndDropWhatTheyCover_data()
{
    QTest::addColumn<int>("brush");
    QTest::addColumn<QRect>("region");
    // Photo 2's subject: the proposal's rectangle cuts off the parts outside it.
    QTest::newRow("keep a corner") << int(CutoutSession::Brush::Keep) << QRect(20, 20, 30, 30);
    QTest::newRow("keep the middle") << int(CutoutSession::Brush::Keep) << QRect(300, 220, 40, 40);
    QTest::newRow("drop the middle") << int(CutoutSession::Brush::Drop) << QRect(300, 220, 40, 40);
    // Starts at x 10, outside the proposal's rectangle, which begins at 64 in a photo 640 wide,
    // and ends in the middle, so one stroke has to win on both sides of the border.
    QTest::newRow("keep across the border") << int(CutoutSession::Brush::Keep) << QRect(10, 230, 310, 20);
    QTest::newRow("drop across the subject") << int(CutoutSession::Brush::Drop) << QRect(0, 230, 640, 20);
}

void TestCutoutSession::strokesKeepAndDropWhatTheyCover()
{
    QFETCH(int, brush);
    QFETCH(QRect, region);
    const CutoutPhotos::Photo photo = CutoutPhotos::make(2);
    CutoutSession session(photo.picture);
    CutoutSession::Stroke stroke;
    stroke.brush = CutoutSession::Brush(brush);
    stroke.radius = 6;
    // Rows of the brush over the whole region.
    for (int y = region.top(); y <= region.bottom() + 6; y += 6) {
        // Each row gives its two ends, and the cover rests on the points being joined by lines.
        // Rows 6 apart with a radius of 6 overlap; for a region from 20 to 49 they lie at 20, 26
        // and so on to 50, so the last one reaches past the bottom.
        stroke.points.append(QPointF(region.left(), y));
        stroke.points.append(QPointF(region.right(), y));
    }
    QVERIFY(session.addStroke(stroke));
    QCOMPARE(session.strokeCount(), 1);
    const bool keep = stroke.brush == CutoutSession::Brush::Keep;
    for (const CutoutSession::Edge edge : {CutoutSession::Edge::Hard, CutoutSession::Edge::Soft}) {
        const QImage mask = session.mask(edge);
        // The soft edge fades at the brush's own rim: its inside is what counts.
        QCOMPARE(fraction(mask, region.adjusted(2, 2, -2, -2), keep), 1.0);
    }
    // The working mask need not have the picture's size, so it is scaled before reading; the wider
    // margin of 4 allows for the coarser rim this gives.
    QCOMPARE(fraction(session.workingMask().scaled(photo.picture.size()), region.adjusted(4, 4, -4, -4), keep), 1.0);
}

void TestCutoutSession::undoGivesBackTheStepBefore()
{
    const CutoutPhotos::Photo photo = CutoutPhotos::make(5);
    CutoutSession session(photo.picture);
    QVERIFY(!session.undoStroke());
    const QImage proposal = session.mask(CutoutSession::Edge::Soft);
    const QImage workingProposal = session.workingMask();
    // Photo 5 is an ellipse, which holds the picture's centre: the offset is at most 0.14 / 0.20
    // and 0.12 / 0.24 of the radii, and 0.49 + 0.25 is below 1. So the dab falls on the subject,
    // where dropping should make a visible change.
    QVERIFY(session.addStroke({CutoutSession::Brush::Drop, {QPointF(320, 240)}, 30}));
    const QImage afterOne = session.mask(CutoutSession::Edge::Soft);
    QVERIFY(afterOne != proposal);
    QVERIFY(session.addStroke({CutoutSession::Brush::Keep, {QPointF(40, 40), QPointF(80, 40)}, 10}));
    QCOMPARE(session.strokeCount(), 2);
    QVERIFY(session.undoStroke());
    QCOMPARE(session.strokeCount(), 1);
    QCOMPARE(session.mask(CutoutSession::Edge::Soft), afterOne);
    QVERIFY(session.undoStroke());
    QCOMPARE(session.strokeCount(), 0);
    QCOMPARE(session.mask(CutoutSession::Edge::Soft), proposal);
    QCOMPARE(session.workingMask(), workingProposal);
    QVERIFY(!session.undoStroke());
}

void TestCutoutSession::strokesThatChangeNothingAreNotKept_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<qreal>("radius");
    QTest::newRow("no points") << QList<QPointF>() << qreal(10);
    QTest::newRow("no radius") << QList<QPointF>{QPointF(100, 100)} << qreal(0);
    QTest::newRow("off the picture") << QList<QPointF>{QPointF(-500, -500), QPointF(-400, -600)} << qreal(10);
    // This row and the two after it hold values no int can take: not-a-number, infinity and 1e12.
    // Converting them to int is undefined in C++, so they must be turned away or bounded first.
    QTest::newRow("not a number") << QList<QPointF>{QPointF(qQNaN(), 10)} << qreal(10);
    QTest::newRow("endless radius") << QList<QPointF>{QPointF(10, 10)} << qInf();
    QTest::newRow("far away") << QList<QPointF>{QPointF(1e12, 1e12)} << qreal(10);
    // The corner is dropped already (outside the proposal's rectangle): dropping it again changes nothing.
    QTest::newRow("drop what is dropped") << QList<QPointF>{QPointF(5, 5)} << qreal(3);
}

void TestCutoutSession::strokesThatChangeNothingAreNotKept()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(qreal, radius);
    const CutoutPhotos::Photo photo = CutoutPhotos::make(0);
    CutoutSession session(photo.picture);
    const QImage before = session.workingMask();
    QVERIFY(!session.addStroke({CutoutSession::Brush::Drop, points, radius}));
    // A refused stroke adds no undo step either; otherwise an undo would seem to do nothing.
    QCOMPARE(session.strokeCount(), 0);
    QCOMPARE(session.workingMask(), before);
}

void TestCutoutSession::edges()
{
    const CutoutPhotos::Photo photo = CutoutPhotos::make(1);
    CutoutSession session(photo.picture);
    const QImage hard = session.mask(CutoutSession::Edge::Hard);
    const QImage soft = session.mask(CutoutSession::Edge::Soft);
    QCOMPARE(hard.format(), QImage::Format_Grayscale8);
    QCOMPARE(soft.format(), QImage::Format_Grayscale8);
    QCOMPARE(hard.size(), photo.picture.size());
    QCOMPARE(soft.size(), photo.picture.size());
    int between = 0;
    int farFromHardEdge = 0;
    const cv::Mat hardMat = matOf(hard);
    cv::Mat near;
    cv::Mat edge;
    // On a mask of only 0 and 255 Canny marks just the border; the ellipse 13 wide then widens it
    // by 6 pixels each way, and near is 0 outside that band.
    cv::Canny(hardMat, edge, 100, 200);
    cv::dilate(edge, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(13, 13)));
    for (int y = 0; y < hard.height(); ++y) {
        const uchar *h = hard.constScanLine(y);
        const uchar *s = soft.constScanLine(y);
        for (int x = 0; x < hard.width(); ++x) {
            QVERIFY(h[x] == 0 || h[x] == 255);
            if (s[x] != 0 && s[x] != 255) {
                ++between;
                farFromHardEdge += near.at<uchar>(y, x) == 0;
            }
        }
    }
    // The soft edge is feathered along the border and nowhere else.
    QVERIFY(between > 500);
    QCOMPARE(farFromHardEdge, 0);
    // Both masks are cut at 128 for this, so it says that the feathering leaves the border itself
    // almost where it was.
    QVERIFY(CutoutPhotos::iou(soft, hard) > 0.98);
}

void TestCutoutSession::transparentPixelsAreDropped()
{
    CutoutPhotos::Photo photo = CutoutPhotos::make(4);
    QImage picture = photo.picture.convertToFormat(QImage::Format_ARGB32);
    // A transparent hole in the middle of the subject.
    const QRect hole(300, 220, 40, 40);
    for (int y = hole.top(); y <= hole.bottom(); ++y)
        for (int x = hole.left(); x <= hole.right(); ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    CutoutSession session(picture);
    // Even where a stroke keeps it.
    QVERIFY(session.addStroke({CutoutSession::Brush::Keep, {QPointF(320, 240)}, 40}));
    for (const CutoutSession::Edge edge : {CutoutSession::Edge::Hard, CutoutSession::Edge::Soft}) {
        const QImage mask = session.mask(edge);
        for (int y = hole.top(); y <= hole.bottom(); ++y)
            for (int x = hole.left(); x <= hole.right(); ++x)
                QCOMPARE(qGray(mask.pixel(x, y)), 0);
        // Rows 200 to 214, five rows clear of the hole's top at 220: losing the hole must not eat
        // into the subject beside it.
        QCOMPARE(fraction(mask, QRect(300, 200, 40, 15), true), 1.0);
    }
}

void TestCutoutSession::aLargePictureIsRefinedTileByTileWithoutSeams_data()
{
    QTest::addColumn<int>("edge");
    QTest::newRow("hard") << int(CutoutSession::Edge::Hard);
    QTest::newRow("soft") << int(CutoutSession::Edge::Soft);
}

// A picture of several refinement tiles each way, with a transparent hole
// across a tile's corner: the mask finds the subject, drops the hole, and
// changes no more from one row or column to the next at a tile's edge than
// anywhere else (no seam where two tiles meet).
void TestCutoutSession::aLargePictureIsRefinedTileByTileWithoutSeams()
{
    QFETCH(int, edge);
    constexpr int tile = CutoutSession::kRefinementTile;
    // Two and a half tiles across and a little over one and a half down, so there are borders at x
    // = tile and 2 * tile and at y = tile, with tiles cut short at the far sides.
    const QSize size(2 * tile + tile / 2, tile + tile / 2 + 100);
    CutoutPhotos::Photo photo = CutoutPhotos::make(3, size);
    QImage picture = photo.picture.convertToFormat(QImage::Format_ARGB32);
    // 60 by 60 about the point (tile, tile), so each of the four tiles that meet there gets a 30
    // by 30 corner of it.
    const QRect hole(tile - 30, tile - 30, 60, 60);
    for (int y = hole.top(); y <= hole.bottom(); ++y)
        for (int x = hole.left(); x <= hole.right(); ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    CutoutSession session(picture);
    const QImage mask = session.mask(CutoutSession::Edge(edge));
    QCOMPARE(mask.size(), size);
    // truth still counts the hole as subject where the two overlap, so even an ideal mask can stay
    // below 1.
    QVERIFY2(CutoutPhotos::iou(mask, photo.truth) > 0.85,
             qPrintable(QString::number(CutoutPhotos::iou(mask, photo.truth))));
    for (int y = hole.top(); y <= hole.bottom(); ++y)
        for (int x = hole.left(); x <= hole.right(); ++x)
            QCOMPARE(qGray(mask.pixel(x, y)), 0);
    // How many pixels differ by more than a step of the feathering from the next row's (column's).
    const auto rowChange = [&mask](int y) {
        // Compares row y with row y + 1, so the border between two tiles is asked for as tile - 1.
        int changed = 0;
        for (int x = 0; x < mask.width(); ++x)
            changed += std::abs(int(mask.constScanLine(y)[x]) - int(mask.constScanLine(y + 1)[x])) > 64;
        return changed;
    };
    const auto columnChange = [&mask](int x) {
        int changed = 0;
        for (int y = 0; y < mask.height(); ++y)
            changed += std::abs(int(mask.constScanLine(y)[x]) - int(mask.constScanLine(y)[x + 1])) > 64;
        return changed;
    };
    // The borders are left out of the maxima; otherwise each would be compared with itself and
    // pass whatever it held. They are then judged against the busiest ordinary row or column.
    int rowsMost = 0;
    for (int y = 0; y + 1 < mask.height(); ++y)
        if (y != tile - 1)
            rowsMost = std::max(rowsMost, rowChange(y));
    int columnsMost = 0;
    for (int x = 0; x + 1 < mask.width(); ++x)
        if (x != tile - 1 && x != 2 * tile - 1)
            columnsMost = std::max(columnsMost, columnChange(x));
    QVERIFY2(rowChange(tile - 1) <= rowsMost,
             qPrintable(QStringLiteral("%1 > %2").arg(rowChange(tile - 1)).arg(rowsMost)));
    QVERIFY(columnChange(tile - 1) <= columnsMost);
    QVERIFY(columnChange(2 * tile - 1) <= columnsMost);
}

void TestCutoutSession::startsFromAMaskMadeBefore()
{
    const CutoutPhotos::Photo photo = CutoutPhotos::make(7);
    CutoutSession first(photo.picture);
    first.addStroke(strokeAtLargestError(first.mask(CutoutSession::Edge::Hard), photo.truth));
    const QImage made = first.mask(CutoutSession::Edge::Soft);
    // Reopened with its mask, the cut-out starts where it was left, not from the rectangle.
    CutoutSession again(photo.picture, made);
    // The mask comes in as the starting point and not as a stroke, so there is nothing to undo.
    QCOMPARE(again.strokeCount(), 0);
    QVERIFY(CutoutPhotos::iou(again.mask(CutoutSession::Edge::Hard), made) > 0.97);
    // A mask that keeps only the top-left quarter is not the proposal either.
    QImage quarter(photo.picture.size(), QImage::Format_Grayscale8);
    quarter.fill(0);
    for (int y = 0; y < quarter.height() / 2; ++y)
        std::fill_n(quarter.scanLine(y), quarter.width() / 2, uchar(255));
    // Handed over at 160 by 120 for a 640 by 480 photo: a mask of another size is accepted and
    // applied to the whole picture.
    CutoutSession fromQuarter(photo.picture, quarter.scaled(160, 120));
    const QImage result = fromQuarter.mask(CutoutSession::Edge::Hard);
    // The quarter ends at x 319 and y 239, so this rectangle is far from it and none of it may be
    // kept.
    QCOMPARE(fraction(result, QRect(500, 380, 100, 80), true), 0.0);
}

void TestCutoutSession::picturesTooSmallOrPlain_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QSize>("size");
    QTest::newRow("null") << QImage() << QSize();
    QTest::newRow("one pixel") << plain(QSize(1, 1), Qt::red) << QSize(1, 1);
    QTest::newRow("a line") << plain(QSize(900, 1), Qt::red) << QSize(900, 1);
    QTest::newRow("one colour") << plain(QSize(300, 200), Qt::blue) << QSize(300, 200);
    QTest::newRow("large, one colour") << plain(QSize(1000, 700), Qt::blue) << QSize(1000, 700);
    QImage clear(120, 80, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QTest::newRow("transparent") << clear << QSize(120, 80);
}

void TestCutoutSession::picturesTooSmallOrPlain()
{
    QFETCH(QImage, picture);
    QFETCH(QSize, size);
    CutoutSession session(picture);
    QCOMPARE(session.isNull(), picture.isNull());
    // A null QImage reports 0 by 0, but the session is held to the invalid QSize(), which is -1 by
    // -1.
    QCOMPARE(session.pictureSize(), picture.isNull() ? QSize() : size);
    // What addStroke returns is ignored here: whether a stroke changes anything can differ between
    // these pictures, and what counts is the mask at the end.
    session.addStroke({CutoutSession::Brush::Keep, {QPointF(0, 0)}, 2});
    // A radius of 5000 covers even the largest picture here, 1000 by 700, whose diagonal is about
    // 1221.
    session.addStroke({CutoutSession::Brush::Drop, {QPointF(0, 0), QPointF(2000, 2000)}, 5000});
    const QImage mask = session.mask(CutoutSession::Edge::Soft);
    QCOMPARE(mask.isNull(), picture.isNull());
    if (!picture.isNull()) {
        QCOMPARE(mask.size(), size);
        // The last stroke dropped the whole picture.
        QCOMPARE(fraction(mask, mask.rect(), false), 1.0);
    }
}

QTEST_GUILESS_MAIN(TestCutoutSession)
#include "test_cutout_session.moc"
