// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>

#include <memory>

// Lifting a picture's subject out of its background (抠图), without widgets.
//
// A session starts from the picture at its full resolution (decoded from its
// original bytes) and at once proposes a cut-out: what GrabCut finds inside
// the picture's centre 80 %. Strokes of 保留 (keep) and 去掉 (drop), given in
// the picture's own pixels with a brush radius, mark what surely belongs to
// the subject or to the background; each is one step that undoStroke() takes
// back. While strokes are given the work runs on a copy of the picture no
// longer than kWorkingSide on its longer side, so a stroke answers at once;
// mask() refines the result at full size, along the subject's border only,
// and gives a soft (feathered) or a hard edge.
//
// The result is always a mask beside the picture (8-bit alpha at its full
// size, 255 keeps a pixel), never pixels changed. An animated picture is cut
// out on its first frame; the one mask serves every frame.
//
// Results depend on nothing but the picture, the strokes and their order: the
// same on any number of processors.
class CutoutSession
{
public:
    enum class Brush {
        Keep,  // 保留
        Drop,  // 去掉
    };
    enum class Edge {
        Soft,  // 柔和: feathered over a pixel or two of the working size
        Hard,  // 锐利: every pixel kept or dropped
    };
    struct Stroke
    {
        Brush brush = Brush::Keep;
        // The brush's path and radius in the picture's full-size pixels; one
        // point is a dab.
        QList<QPointF> points;
        qreal radius = 8;
    };

    // The working copy's longer side.
    static constexpr int kWorkingSide = 400;
    // How much of the picture the proposal's rectangle takes, per side.
    static constexpr double kProposalShare = 0.8;
    // Pixels whose alpha is below this are background whatever the strokes say.
    static constexpr int kTransparentAlpha = 8;
    // The full-size refinement works on tiles of this side (each with the
    // margin it depends on), so it holds a few tiles' worth of memory beside
    // the picture and the mask, whatever their size.
    static constexpr int kRefinementTile = 1024;

    // `picture` at its full size; `mask` (optional) a mask made before for
    // it, at any size, which the session starts from as it is, instead of the
    // proposal.
    // A null or empty picture (or one there is no memory to copy) makes a
    // session whose masks are null.
    explicit CutoutSession(const QImage &picture, const QImage &mask = QImage());
    ~CutoutSession();
    CutoutSession(CutoutSession &&) noexcept;
    CutoutSession &operator=(CutoutSession &&) noexcept;
    CutoutSession(const CutoutSession &) = delete;
    CutoutSession &operator=(const CutoutSession &) = delete;

    bool isNull() const;
    QSize pictureSize() const;
    QSize workingSize() const;

    // Adds a stroke and updates the working mask. A stroke without points,
    // with a radius not above 0 or wholly off the picture changes nothing and
    // is not kept (false).
    bool addStroke(const Stroke &stroke);
    // Takes the last stroke back; false when there is none.
    bool undoStroke();
    qsizetype strokeCount() const;
    const QList<Stroke> &strokes() const;

    // The cut-out at the working size, as it stands (0 or 255), Grayscale8.
    QImage workingMask() const;
    // The cut-out at the picture's full size, refined along the border,
    // Grayscale8 (255 keeps the pixel); null when there is no memory for it.
    QImage mask(Edge edge) const;

    // What mask() works from, taken as the session stands: a plain value that
    // may make the mask on any thread while the session takes more strokes
    // (the pictures are shared, never written again; the rest is copied).
    class Refinement
    {
    public:
        Refinement();
        ~Refinement();
        Refinement(const Refinement &);
        Refinement &operator=(const Refinement &);
        bool isNull() const;
        // mask(edge) of the session when this was taken.
        QImage mask(Edge edge) const;

    private:
        friend class CutoutSession;
        struct Pieces;
        std::shared_ptr<const Pieces> m_parts;
    };
    Refinement refinement() const;

private:
    void start(const QImage &picture, const QImage &mask);

    struct Data;
    std::unique_ptr<Data> m_data;
};
