// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

// A picture item's crop: a rectangle, circle or rounded square that keeps
// part of the picture, kept beside its bytes like the mask and applied after
// it whenever the picture or any of its frames is drawn, never burnt in. The
// picture keeps its size and place; what the crop leaves out is transparent.
struct PictureCrop
{
    enum class Shape {
        Rectangle,  // 矩形
        Circle,     // 圆形: the ellipse filling `rect`
        Rounded,    // 圆角: `rect` with corners of kRoundedShare of its shorter side
    };
    // The rounded square's corner radius as a share of its shorter side.
    static constexpr qreal kRoundedShare = 0.2;

    Shape shape = Shape::Rectangle;
    // In shares of the picture's width and height (0-1), so the crop holds at
    // any size the picture is drawn; never empty, never past the picture.
    QRectF rect{0, 0, 1, 1};

    bool operator==(const PictureCrop &) const = default;

    // Whether the rectangle is non-empty and inside the picture.
    bool valid() const;

    // The largest square (a circle's or a rounded square's) centred in a
    // picture of `own` size, in shares.
    static PictureCrop centred(Shape shape, QSize own);

    // `picture` with everything outside the crop made transparent (its edge
    // antialiased): premultiplied ARGB. The picture itself for an invalid crop.
    static QImage apply(const QImage &picture, const PictureCrop &crop);
};
