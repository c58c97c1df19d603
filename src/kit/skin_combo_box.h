// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin.h"

#include <QComboBox>

// A skinned combo box. Items are numbered from 1. Writing the current text shows
// it without raising selectionChanged, which only a choice of the user raises
// (with the mouse, or the arrow keys while it has the focus). Keys with Ctrl go on
// to the window.
class SkinComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit SkinComboBox(QWidget *parent = nullptr);

    // Appends an item; returns its number.
    int addItemText(const QString &text);
    // Text of item number (1-based); empty when out of range.
    QString itemTextAt(int number) const;
    QString text() const;
    void setTextSilently(const QString &text);

    void setSkin(const Skin &skin);
    Skin skin() const { return m_skin; }

Q_SIGNALS:
    // The user picked another item; its number (1-based).
    void selectionChanged(int number);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applySkin();

    Skin m_skin;
    int m_shownIndex = -1;
};
