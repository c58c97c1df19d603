// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cutout/cutout_session.h"
#include "kit/skin_window.h"

#include <QImage>
#include <QPointF>
#include <QTimer>

#include <memory>

class QButtonGroup;
class SkinButton;
class SkinCheckBox;
class SkinLabel;

// The 抠图 window of one picture: the picture large, its cut-out shown as the
// result will look over a checkerboard (the proposal at once, or the mask it
// had), brushes of 保留 and 去掉 with a size, 撤销一笔 (Ctrl+Z), an edge 柔和
// or 锐利, 还原 (the whole picture back), 完成 (Enter) and 取消 (Escape).
// 完成 and 还原 raise finished() with the mask (null for 还原) and close the
// window; 取消, Escape and the close button close it without. It deletes
// itself when closed.
//
// A stroke shows at once through the working mask enlarged; once the user
// pauses (kPauseMs without a change), the mask 完成 would give is refined at
// full size on a worker thread and, when it comes back for the cut-out still
// shown, the view shows it at its own size instead (and 完成 takes it as it is).
class CutoutWindow : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 780;
    static constexpr int kHeight = 560;
    // Where the picture is shown, fitted and centred.
    static constexpr QRect kViewRect{16, 48, 580, 496};
    static constexpr int kSmallestBrush = 2;
    static constexpr int kLargestBrush = 80;
    static constexpr int kFirstBrush = 14;  // in shown pixels
    // How long the cut-out stands unchanged before its full-size mask is made.
    static constexpr int kPauseMs = 300;

    // `picture` at its full size (the item's bytes decoded whole), `mask` the
    // one it has (null for none).
    CutoutWindow(const QImage &picture, const QImage &mask, QWidget *parent = nullptr);
    ~CutoutWindow() override;

    // Shows the window over `over`'s window, active.
    void open(QWidget *over);

    CutoutSession &session() { return m_session; }
    CutoutSession::Brush brush() const { return m_brush; }
    void setBrush(CutoutSession::Brush brush);
    CutoutSession::Edge edge() const { return m_edge; }
    void setEdge(CutoutSession::Edge edge);
    // The brush's radius in shown pixels.
    int brushSize() const { return m_brushSize; }
    void setBrushSize(int size);
    // The shown picture's rectangle in the window, and the scale from picture
    // pixels to shown ones.
    QRectF shownRect() const;
    // What the view shows now: the picture cut out over the checkerboard.
    QImage shown() const { return m_shown; }
    // Whether it shows the full-size mask of the cut-out as it stands (not the
    // working mask enlarged).
    bool showsRefined() const { return m_showsRefined; }
    // Starts making the full-size mask now, as a pause would.
    void refineNow();

    void undoStroke();
    void finish();
    void restoreWhole();

Q_SIGNALS:
    // The cut-out chosen: its mask at the picture's full size, or null for the whole picture.
    void finished(const QImage &mask);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF toPicture(QPointF windowPoint) const;
    void updateShown();
    void updateControls();
    // The cut-out changed: shown from the working mask, refined after a pause.
    void changed();
    void refined(quint64 generation, CutoutSession::Edge edge, const QImage &mask);

    QSize m_pictureSize;
    QImage m_fitted;  // the picture at its shown size
    CutoutSession m_session;
    CutoutSession::Brush m_brush = CutoutSession::Brush::Keep;
    CutoutSession::Edge m_edge = CutoutSession::Edge::Soft;
    int m_brushSize = kFirstBrush;
    QImage m_shown;
    bool m_showsRefined = false;
    QTimer m_pause;
    // Counts the cut-out's changes; a refinement of an older one is dropped.
    quint64 m_generation = 0;
    quint64 m_refining = 0;  // the generation being refined, 0 for none
    QImage m_refinedMask;    // the full-size mask of the generation shown, when known
    bool m_painting = false;
    QList<QPointF> m_stroke;  // window points of the stroke being drawn

    SkinCheckBox *m_keep = nullptr;
    SkinCheckBox *m_drop = nullptr;
    SkinLabel *m_sizeLabel = nullptr;
    SkinButton *m_smaller = nullptr;
    SkinButton *m_larger = nullptr;
    SkinButton *m_undo = nullptr;
    SkinCheckBox *m_soft = nullptr;
    SkinCheckBox *m_hard = nullptr;
    SkinButton *m_whole = nullptr;
    SkinButton *m_done = nullptr;
    SkinButton *m_cancel = nullptr;
    SkinButton *m_close = nullptr;
    SkinLabel *m_hint = nullptr;
};
