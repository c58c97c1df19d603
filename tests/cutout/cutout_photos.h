// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

// Photos made for the cut-out's tests and benchmark: a subject (an ellipse, a
// blob or a face with ears) in colours of its own, shaded and noisy, over a
// textured, noisy background (gradient, stripes, waves or checks), with the
// subject's true mask. The same index and size give the same pixels on every
// machine: all integer arithmetic from one seeded generator.
namespace CutoutPhotos {

struct Photo
{
    QImage picture;  // RGB32
    QImage truth;    // Grayscale8, 255 on the subject
};

constexpr int kCount = 20;

Photo make(int index, QSize size = QSize(640, 480));

// Intersection over union of two masks of one size, each cut at 128.
double iou(const QImage &a, const QImage &b);

}  // namespace CutoutPhotos
