// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"
#include "kit/skin_window.h"

#include <QColor>
#include <QList>

class QAbstractButton;
class SkinCheckBox;
class SkinComboBox;

// The 文字 panel: the look of the selected text item, in our skin. 字体 (the
// installed families), 字号, 粗体 and 斜体, 颜色 (a row of swatches), 描边,
// 底框, 对齐, 行距, 横排 or 竖排, and 文字框 (the words fit a box of the size
// they have now, or take the room they need). It only shows an item and
// reports the look chosen; the canvas window makes each choice one step.
class TextPanel : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 470;

    // The sizes 字号 offers, the colours of the swatches, the edges of 描边 and
    // the faces of 底框 (none first).
    static QList<int> pixelSizes();
    static QList<QColor> colours();
    static QList<int> lineSpacings();

    explicit TextPanel(QWidget *parent = nullptr);

    // Shows the look of `item` in the controls, raising nothing.
    void showItem(const Composition::Item &item, QSize drawnSize);
    // The item shown.
    int itemId() const { return m_item.id; }

    SkinComboBox *families() const { return m_families; }
    SkinComboBox *sizes() const { return m_sizes; }
    SkinCheckBox *bold() const { return m_bold; }
    SkinCheckBox *italic() const { return m_italic; }
    QAbstractButton *swatch(int index) const { return m_swatches.value(index); }
    SkinComboBox *outline() const { return m_outline; }
    SkinComboBox *backdrop() const { return m_backdrop; }
    SkinComboBox *align() const { return m_align; }
    SkinComboBox *spacing() const { return m_spacing; }
    SkinComboBox *writing() const { return m_writing; }
    SkinCheckBox *box() const { return m_box; }

Q_SIGNALS:
    // The item with the look the user chose in a control.
    void lookChosen(const Composition::Item &look);

private:
    void choose(const std::function<void(Composition::Item &)> &change);

    Composition::Item m_item;
    QSize m_drawnSize;
    SkinComboBox *m_families = nullptr;
    SkinComboBox *m_sizes = nullptr;
    SkinCheckBox *m_bold = nullptr;
    SkinCheckBox *m_italic = nullptr;
    QList<QAbstractButton *> m_swatches;
    SkinComboBox *m_outline = nullptr;
    SkinComboBox *m_backdrop = nullptr;
    SkinComboBox *m_align = nullptr;
    SkinComboBox *m_spacing = nullptr;
    SkinComboBox *m_writing = nullptr;
    SkinCheckBox *m_box = nullptr;
};
