// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QColor>

// A square of one colour, ringed when it is the colour chosen (the 文字
// panel's 颜色 row, the 自定义描边 window's colours).
class ColourSwatch : public QAbstractButton
{
public:
    ColourSwatch(const QColor &colour, QWidget *parent);

    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};
