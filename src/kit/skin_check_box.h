// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin.h"

#include <QAbstractButton>

// A skinned check box. checked() reads 1 or 0; clicked() comes after the state changed.
class SkinCheckBox : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SkinCheckBox(QWidget *parent = nullptr);

    int checkedValue() const { return isChecked() ? 1 : 0; }
    void setCheckedValue(int value) { setChecked(value != 0); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Skin m_skin;
    bool m_hovered = false;
};
