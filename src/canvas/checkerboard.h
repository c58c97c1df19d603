// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

// The checkerboard the 抠图 and 自定义裁剪 windows show under a picture, so
// what is transparent reads as such: squares of kSquare pixels, light first.
namespace Checkerboard {

constexpr int kSquare = 10;
constexpr QColor kLight(0xFF, 0xFF, 0xFF);
constexpr QColor kDark(0xD8, 0xD8, 0xD8);

QImage make(QSize size);

}  // namespace Checkerboard
