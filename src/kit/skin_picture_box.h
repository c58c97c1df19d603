// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

// A skinned picture box: shows a picture scaled into its box, aspect kept, centred.
class SkinPictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit SkinPictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    QImage picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
