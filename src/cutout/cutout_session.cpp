// SPDX-License-Identifier: GPL-3.0-or-later
#include "cutout/cutout_session.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// GrabCut's rounds for the proposal, and for each stroke (which starts from
// the colour models the last step left).
constexpr int kProposalIterations = 3;
constexpr int kStrokeIterations = 1;
// How far past a stroke (working pixels) its update reaches.
constexpr int kStrokeReach = CutoutSession::kWorkingSide / 5;
// GrabCut seeds its colour models with k-means++, which draws from the
// calling thread's generator: seeded alike before each call, a session's
// results never depend on what ran on that thread before.
constexpr quint64 kSeed = 0x5EED'C0DE;

struct State
{
    cv::Mat mask;  // GC_BGD, GC_FGD, GC_PR_BGD, GC_PR_FGD at the working size
    cv::Mat background;
    cv::Mat foreground;
};

// A picture as 8-bit three-channel pixels (the channel order does not matter
// to GrabCut) over `keep`, which holds them, and its alpha when any pixel is
// (nearly) transparent; otherwise `alpha` stays empty, for an opaque photo
// needs none. Read in bands, so no second whole copy is made.
void toMats(const QImage &picture, QImage &keep, cv::Mat &colour, cv::Mat &alpha)
{
    keep = picture.convertToFormat(QImage::Format_RGB888);
    if (keep.isNull())
        return;
    colour = cv::Mat(keep.height(), keep.width(), CV_8UC3, keep.bits(), size_t(keep.bytesPerLine()));
    if (!picture.hasAlphaChannel())
        return;
    constexpr int kBand = 256;
    const bool direct =
        picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied;
    for (int top = 0; top < picture.height(); top += kBand) {
        const int rows = std::min(kBand, picture.height() - top);
        const QImage band =
            direct ? QImage() : picture.copy(0, top, picture.width(), rows).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < rows; ++y) {
            const auto *line =
                reinterpret_cast<const QRgb *>(direct ? picture.constScanLine(top + y) : band.constScanLine(y));
            if (alpha.empty()) {
                int x = 0;
                while (x < picture.width() && qAlpha(line[x]) >= CutoutSession::kTransparentAlpha)
                    ++x;
                if (x == picture.width())
                    continue;
                // The first clear pixel: from here on the alpha is kept, the rows above opaque.
                alpha = cv::Mat(picture.height(), picture.width(), CV_8UC1, cv::Scalar(255));
            }
            auto *out = alpha.ptr<uchar>(top + y);
            for (int x = 0; x < picture.width(); ++x)
                out[x] = uchar(qAlpha(line[x]));
        }
    }
}

// Where `alpha` (possibly empty: nothing clear) marks a (nearly) transparent pixel.
cv::Mat clearOf(const cv::Mat &alpha, const cv::Rect &rect)
{
    if (alpha.empty())
        return cv::Mat(rect.size(), CV_8UC1, cv::Scalar(0));
    return alpha(rect) < CutoutSession::kTransparentAlpha;
}

cv::Mat grey(const QImage &image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    return cv::Mat(g.height(), g.width(), CV_8UC1, const_cast<uchar *>(g.constBits()), size_t(g.bytesPerLine()))
        .clone();
}

QImage toImage(const cv::Mat &grey8)
{
    QImage image(grey8.cols, grey8.rows, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    for (int y = 0; y < grey8.rows; ++y)
        std::copy_n(grey8.ptr<uchar>(y), grey8.cols, image.scanLine(y));
    return image;
}

// 255 where GrabCut's mask says foreground (sure or probable), else 0.
cv::Mat kept(const cv::Mat &mask)
{
    cv::Mat bits;
    cv::bitwise_and(mask, cv::Scalar(1), bits);
    return bits * 255;
}

bool hasBoth(const cv::Mat &mask)
{
    const int foreground = cv::countNonZero(kept(mask));
    return foreground > 0 && foreground < mask.rows * mask.cols;
}

// Runs GrabCut, seeded; false (the mask as it was) when it cannot run, as when
// every pixel is marked one way.
bool grabCut(const cv::Mat &colour, cv::Mat &mask, const cv::Rect &rect, cv::Mat &background, cv::Mat &foreground,
             int iterations, int mode)
{
    if (mode != cv::GC_INIT_WITH_RECT && !hasBoth(mask))
        return false;
    const cv::Mat before = mask.clone();
    cv::theRNG() = cv::RNG(kSeed);
    try {
        cv::grabCut(colour, mask, rect, background, foreground, iterations, mode);
    } catch (const cv::Exception &) {
        before.copyTo(mask);
        return false;
    }
    return true;
}

// Paints a stroke into a GrabCut mask whose pixels are `scale` times the
// stroke's, the mask's top-left corner at `origin` of those.
void paintStroke(cv::Mat &mask, const CutoutSession::Stroke &stroke, double scale, cv::Point origin = cv::Point())
{
    const uchar label = stroke.brush == CutoutSession::Brush::Keep ? cv::GC_FGD : cv::GC_BGD;
    const int radius = std::max(1, int(std::lround(stroke.radius * scale)));
    // Sub-pixel positions: 4 fractional bits.
    constexpr int kShift = 4;
    const auto at = [scale, origin](const QPointF &p) {
        return cv::Point(int(std::lround(p.x() * scale * (1 << kShift))) - (origin.x << kShift),
                         int(std::lround(p.y() * scale * (1 << kShift))) - (origin.y << kShift));
    };
    cv::Point last = at(stroke.points.constFirst());
    cv::circle(mask, last, radius << kShift, cv::Scalar(label), cv::FILLED, cv::LINE_8, kShift);
    for (qsizetype i = 1; i < stroke.points.size(); ++i) {
        const cv::Point next = at(stroke.points.at(i));
        // The line's thickness takes no fractional bits: a round-ended line of the brush's width.
        cv::line(mask, last, next, cv::Scalar(label), 2 * radius, cv::LINE_8, kShift);
        cv::circle(mask, next, radius << kShift, cv::Scalar(label), cv::FILLED, cv::LINE_8, kShift);
        last = next;
    }
}

}  // namespace

struct CutoutSession::Data
{
    QSize pictureSize;
    QImage held;         // the picture's three channels, which `full` shows
    cv::Mat full;        // the picture at full size, three channels
    cv::Mat fullAlpha;   // its alpha; empty when no pixel is (nearly) transparent
    cv::Mat small;       // the working copy
    cv::Mat smallClear;  // the working copy's (nearly) transparent pixels, 255
    double scale = 1;    // working pixels per picture pixel
    QList<Stroke> strokes;
    std::vector<State> states;  // the proposal, then one after each stroke

    void propose(const QImage &given)
    {
        State state;
        state.mask = cv::Mat(small.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
        bool started = false;
        if (!given.isNull() && !given.size().isEmpty()) {
            // A mask made before is shown as it was; GrabCut only learns its
            // colour models from it, for the strokes to come.
            cv::Mat previous;
            cv::resize(grey(given), previous, small.size(), 0, 0, cv::INTER_AREA);
            state.mask.setTo(cv::GC_PR_FGD, previous >= 128);
            state.mask.setTo(cv::GC_BGD, smallClear);
            cv::Mat learning = state.mask.clone();
            if (!grabCut(small, learning, cv::Rect(), state.background, state.foreground, 1, cv::GC_INIT_WITH_MASK)) {
                state.background.release();
                state.foreground.release();
            }
            started = true;
        }
        if (!started) {
            const int width = std::max(1, int(std::lround(small.cols * kProposalShare)));
            const int height = std::max(1, int(std::lround(small.rows * kProposalShare)));
            const cv::Rect rect((small.cols - width) / 2, (small.rows - height) / 2, width, height);
            state.mask.setTo(cv::GC_BGD);
            state.mask(rect).setTo(cv::GC_PR_FGD);
            state.mask.setTo(cv::GC_BGD, smallClear);
            if (!grabCut(small, state.mask, rect, state.background, state.foreground, kProposalIterations,
                         cv::GC_INIT_WITH_MASK)) {
                // Too small or too plain a picture for colour models: the rectangle is the proposal.
                state.background.release();
                state.foreground.release();
            }
        }
        states.push_back(state);
    }
};

CutoutSession::CutoutSession(const QImage &picture, const QImage &mask)
    : m_data(std::make_unique<Data>())
{
    if (picture.isNull() || picture.size().isEmpty())
        return;
    try {
        start(picture, mask);
    } catch (const cv::Exception &) {
        // No memory for the picture's copies: a session with nothing to show.
        m_data = std::make_unique<Data>();
    } catch (const std::bad_alloc &) {
        m_data = std::make_unique<Data>();
    }
}

void CutoutSession::start(const QImage &picture, const QImage &mask)
{
    Data &d = *m_data;
    toMats(picture, d.held, d.full, d.fullAlpha);
    if (d.full.empty())
        return;
    d.pictureSize = picture.size();
    const int longer = std::max(picture.width(), picture.height());
    d.scale = longer > kWorkingSide ? double(kWorkingSide) / longer : 1.0;
    const cv::Size working(std::max(1, int(std::lround(picture.width() * d.scale))),
                           std::max(1, int(std::lround(picture.height() * d.scale))));
    cv::Mat smallAlpha(working, CV_8UC1, cv::Scalar(255));
    if (working == d.full.size()) {
        d.small = d.full;
        if (!d.fullAlpha.empty())
            smallAlpha = d.fullAlpha;
    } else {
        cv::resize(d.full, d.small, working, 0, 0, cv::INTER_AREA);
        if (!d.fullAlpha.empty())
            cv::resize(d.fullAlpha, smallAlpha, working, 0, 0, cv::INTER_AREA);
    }
    d.smallClear = smallAlpha < kTransparentAlpha;
    d.propose(mask);
}

CutoutSession::~CutoutSession() = default;
CutoutSession::CutoutSession(CutoutSession &&) noexcept = default;
CutoutSession &CutoutSession::operator=(CutoutSession &&) noexcept = default;

bool CutoutSession::isNull() const
{
    return m_data->states.empty();
}

QSize CutoutSession::pictureSize() const
{
    return m_data->pictureSize;
}

QSize CutoutSession::workingSize() const
{
    return QSize(m_data->small.cols, m_data->small.rows);
}

bool CutoutSession::addStroke(const Stroke &stroke)
{
    Data &d = *m_data;
    if (isNull() || stroke.points.isEmpty() || !(stroke.radius > 0))
        return false;
    for (const QPointF &point : stroke.points)
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || std::abs(point.x()) > 1e6
            || std::abs(point.y()) > 1e6)
            return false;
    if (!std::isfinite(stroke.radius) || stroke.radius > 1e6)
        return false;
    State state;
    d.states.back().mask.copyTo(state.mask);
    d.states.back().background.copyTo(state.background);
    d.states.back().foreground.copyTo(state.foreground);
    const cv::Mat before = state.mask.clone();
    paintStroke(state.mask, stroke, d.scale);
    state.mask.setTo(cv::GC_BGD, d.smallClear);
    if (cv::countNonZero(state.mask != before) == 0)
        return false;
    const bool models = !state.background.empty() && !state.foreground.empty();
    if (models) {
        // Only the part about the stroke is cut again, so a stroke answers at
        // once; the colour models it learns there stay there, and the next
        // stroke starts from the whole picture's again.
        const cv::Rect painted = cv::boundingRect(state.mask != before);
        const int margin = kStrokeReach;
        const cv::Rect part = (painted + cv::Point(-margin, -margin) + cv::Size(2 * margin, 2 * margin))
            & cv::Rect(0, 0, state.mask.cols, state.mask.rows);
        cv::Mat partMask = state.mask(part).clone();
        cv::Mat background = state.background.clone();
        cv::Mat foreground = state.foreground.clone();
        if (grabCut(d.small(part), partMask, cv::Rect(), background, foreground, kStrokeIterations, cv::GC_EVAL))
            partMask.copyTo(state.mask(part));
    } else {
        grabCut(d.small, state.mask, cv::Rect(), state.background, state.foreground, kProposalIterations,
                cv::GC_INIT_WITH_MASK);
    }
    d.strokes.append(stroke);
    d.states.push_back(std::move(state));
    return true;
}

bool CutoutSession::undoStroke()
{
    Data &d = *m_data;
    if (d.strokes.isEmpty())
        return false;
    d.strokes.removeLast();
    d.states.pop_back();
    return true;
}

qsizetype CutoutSession::strokeCount() const
{
    return m_data->strokes.size();
}

const QList<CutoutSession::Stroke> &CutoutSession::strokes() const
{
    return m_data->strokes;
}

QImage CutoutSession::workingMask() const
{
    if (isNull())
        return {};
    return toImage(kept(m_data->states.back().mask));
}

struct CutoutSession::Refinement::Pieces
{
    cv::Mat full;
    cv::Mat fullAlpha;
    cv::Mat small;
    double scale = 1;
    State last;
    QList<Stroke> strokes;

    QImage refined(Edge edge) const;
};

CutoutSession::Refinement::Refinement() = default;
CutoutSession::Refinement::~Refinement() = default;
CutoutSession::Refinement::Refinement(const Refinement &) = default;
CutoutSession::Refinement &CutoutSession::Refinement::operator=(const Refinement &) = default;

bool CutoutSession::Refinement::isNull() const
{
    return !m_parts;
}

QImage CutoutSession::Refinement::mask(Edge edge) const
{
    if (!m_parts)
        return {};
    try {
        return m_parts->refined(edge);
    } catch (const cv::Exception &) {
        return {};  // no memory for the full-size work
    } catch (const std::bad_alloc &) {
        return {};
    }
}

CutoutSession::Refinement CutoutSession::refinement() const
{
    Refinement refinement;
    if (isNull())
        return refinement;
    const Data &d = *m_data;
    try {
        auto parts = std::make_shared<Refinement::Pieces>();
        // The pictures are never written after the start: shared.
        parts->full = d.full;
        parts->fullAlpha = d.fullAlpha;
        parts->small = d.small;
        parts->scale = d.scale;
        d.states.back().mask.copyTo(parts->last.mask);
        d.states.back().background.copyTo(parts->last.background);
        d.states.back().foreground.copyTo(parts->last.foreground);
        parts->strokes = d.strokes;
        refinement.m_parts = std::move(parts);
    } catch (const cv::Exception &) {
    } catch (const std::bad_alloc &) {
    }
    return refinement;
}

QImage CutoutSession::mask(Edge edge) const
{
    return refinement().mask(edge);
}

QImage CutoutSession::Refinement::Pieces::refined(Edge edge) const
{
    const Pieces &d = *this;
    const State &latest = d.last;
    const cv::Mat smallKept = kept(latest.mask);
    // Feathered over about a working pixel: soft hair and fur instead of a staircase.
    const double sigma = std::max(0.7, 0.75 / d.scale);
    const auto feather = [sigma](const cv::Mat &hard, const cv::Mat &clear) {
        double least = 0;
        double most = 0;
        cv::minMaxLoc(hard, &least, &most);
        // A blur of one value is that value again.
        cv::Mat soft = least == most ? hard.clone() : cv::Mat();
        if (soft.empty())
            cv::GaussianBlur(hard, soft, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
        soft.setTo(0, clear);
        return soft;
    };
    if (d.small.data == d.full.data) {
        const cv::Rect all(0, 0, d.full.cols, d.full.rows);
        return toImage(edge == Edge::Soft ? feather(smallKept, clearOf(d.fullAlpha, all)) : smallKept);
    }
    cv::Mat result(d.full.size(), CV_8UC1);
    // The band the working size cannot tell: two working pixels each side.
    const int reach = std::max(2, int(std::ceil(2 / d.scale)));
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1));
    // The picture is refined tile by tile, so the work holds a few tiles'
    // worth of memory whatever the picture's size. Each tile is worked with
    // a margin that holds all its pixels depend on (the band's reach, GrabCut's
    // neighbours about it and the feathering's kernel), then only the tile kept.
    const int margin = 2 * reach + (edge == Edge::Soft ? int(std::ceil(4 * sigma)) + 2 : 0);
    const cv::Rect picture(0, 0, d.full.cols, d.full.rows);
    const double toSmallX = double(d.small.cols) / d.full.cols;
    const double toSmallY = double(d.small.rows) / d.full.rows;
    const bool models = !latest.background.empty() && !latest.foreground.empty();
    for (int top = 0; top < picture.height; top += kRefinementTile) {
        for (int left = 0; left < picture.width; left += kRefinementTile) {
            const cv::Rect tile = cv::Rect(left, top, kRefinementTile, kRefinementTile) & picture;
            const cv::Rect area = (tile + cv::Point(-margin, -margin) + cv::Size(2 * margin, 2 * margin)) & picture;
            // The working result enlarged smoothly (as a whole-picture resize
            // would, pixel centre to pixel centre) and cut at half: a border
            // without the working size's staircase, to be refined.
            const cv::Matx23d toSmall(toSmallX, 0, (area.x + 0.5) * toSmallX - 0.5, 0, toSmallY,
                                      (area.y + 0.5) * toSmallY - 0.5);
            cv::Mat enlarged;
            cv::warpAffine(smallKept, enlarged, toSmall, area.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                           cv::BORDER_REPLICATE);
            const cv::Mat guess = enlarged >= 128;
            cv::Mat inner;
            cv::Mat outer;
            double least = 0;
            double most = 0;
            cv::minMaxLoc(guess, &least, &most);
            if (least == most) {
                // Wholly inside or outside the subject: no border here, and the
                // band's wide kernel would only give the same pixels back.
                inner = guess;
                outer = guess;
            } else {
                cv::erode(guess, inner, kernel);
                cv::dilate(guess, outer, kernel);
            }
            cv::Mat labels(area.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
            labels.setTo(cv::GC_PR_BGD, outer);
            labels.setTo(cv::GC_PR_FGD, guess);
            labels.setTo(cv::GC_FGD, inner);
            // What the brushes marked stays marked, at full precision.
            for (const Stroke &stroke : d.strokes)
                paintStroke(labels, stroke, 1.0, area.tl());
            const cv::Mat clear = clearOf(d.fullAlpha, area);
            labels.setTo(cv::GC_BGD, clear);
            // Only the band goes through GrabCut again, within the rectangle
            // round it; the rest keeps its label.
            const cv::Mat band = outer & ~inner;
            const cv::Rect box = cv::boundingRect(band);
            if (!box.empty() && models) {
                const cv::Rect grown = (box + cv::Point(-reach, -reach) + cv::Size(2 * reach, 2 * reach))
                    & cv::Rect(0, 0, labels.cols, labels.rows);
                cv::Mat part = labels(grown).clone();
                cv::Mat background = latest.background.clone();
                cv::Mat foreground = latest.foreground.clone();
                // The working copy's colour models describe the whole picture:
                // kept as they are, the band is cut in one round.
                if (grabCut(d.full(area)(grown), part, cv::Rect(), background, foreground, 1, cv::GC_EVAL_FREEZE_MODEL))
                    part.copyTo(labels(grown));
            }
            cv::Mat done = kept(labels);
            if (edge == Edge::Soft)
                done = feather(done, clear);
            done(tile - area.tl()).copyTo(result(tile));
        }
    }
    return toImage(result);
}
