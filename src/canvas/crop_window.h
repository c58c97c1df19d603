// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/crop_frame.h"
#include "kit/skin_window.h"

#include <QImage>

#include <optional>

class SkinButton;
class SkinCheckBox;
class SkinLabel;

// The 自定义裁剪 window of one picture: the picture large over a
// checkerboard, a frame over it that is dragged whole or by its edges and
// corners (a CropFrame), what the crop leaves out shaded, the shape 矩形,
// 圆形 or 圆角, 锁定正方形 (the frame's sides kept equal), 完成 (Enter) and
// 取消 (Escape). It opens with the picture's crop when it has one (held
// square when that is a square circle or rounded square). 完成 raises
// finished() with the crop (none: the whole picture) and closes the window;
// 取消, Escape and the close button close it without. It deletes itself when closed.
class CropWindow : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 780;
    static constexpr int kHeight = 560;
    // Where the picture is shown, fitted and centred.
    static constexpr QRect kViewRect{16, 48, 580, 496};
    // How far from an edge or corner of the frame a press takes it, in shown pixels.
    static constexpr int kGripReach = 8;

    // `picture` as it is drawn (its mask applied); `size` the drawn size the
    // crop's shares and the square refer to; `crop` the one it has.
    CropWindow(const QImage &picture, QSize size, const std::optional<PictureCrop> &crop, QWidget *parent = nullptr);
    ~CropWindow() override;

    // Shows the window over `over`'s window, active.
    void open(QWidget *over);

    CropFrame &frame() { return m_frame; }
    const CropFrame &frame() const { return m_frame; }
    void setShape(PictureCrop::Shape shape);
    void setSquareLocked(bool locked);
    // The shown picture's rectangle in the window.
    QRectF shownRect() const;
    // The frame's rectangle in the window.
    QRectF shownFrame() const;
    void finish();

Q_SIGNALS:
    // The crop chosen: in shares of the picture; none for the whole picture.
    void finished(const std::optional<PictureCrop> &crop);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF toPicture(QPointF windowPoint) const;
    void updateControls();

    QImage m_shown;  // the picture at its shown size over the checkerboard
    CropFrame m_frame;

    SkinCheckBox *m_rectangle = nullptr;
    SkinCheckBox *m_circle = nullptr;
    SkinCheckBox *m_rounded = nullptr;
    SkinCheckBox *m_square = nullptr;
    SkinButton *m_done = nullptr;
    SkinButton *m_cancel = nullptr;
    SkinButton *m_close = nullptr;
};
