// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include "kit/skin_window.h"

#include <QColorDialog>
#include <QList>
#include <QPointer>

#include <optional>

class QAbstractButton;
class SkinButton;
class SkinCheckBox;
class SkinComboBox;

// What the 自定义描边 window edits: the outline of an item's shape and its
// soft shadow. The shadow's settings are kept while it is off, so turning it
// on again brings them back.
struct OutlineLook
{
    Composition::ItemOutline outline;  // white 6 px unless the item has its own
    bool shadowOn = false;
    Composition::ItemShadow shadow;
    bool operator==(const OutlineLook &) const = default;

    // The look of an item with that outline and shadow (none: the defaults).
    static OutlineLook of(const std::optional<Composition::ItemOutline> &outline,
                          const std::optional<Composition::ItemShadow> &shadow);
    // Every value brought into its range: width 0-20, offsets -40..40, blur 0-20.
    OutlineLook clamped() const;
    // What the item gets: a width of 0 is no outline; a shadow only when on.
    std::optional<Composition::ItemOutline> chosenOutline() const;
    std::optional<Composition::ItemShadow> chosenShadow() const;
    // 浓淡: the shadow colour's opacity in percent, 0-100.
    int strength() const;
    void setStrength(int percent);
};

// The 自定义描边 window: 粗细 (0-20 px), 颜色 (the 文字 panel's swatches or
// 其他颜色…), 阴影 on or off with 偏移 (right, down), 模糊, 阴影颜色 and
// 浓淡. 完成 (or Enter) raises accepted() with the look and closes the
// window; 取消, Escape and the close button close it without. It deletes
// itself when closed.
class OutlineWindow : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 392;
    // The steps of 浓淡, in percent.
    static constexpr int kStrengthStep = 5;

    explicit OutlineWindow(const OutlineLook &look, QWidget *parent = nullptr);

    // The look as the controls have it now.
    OutlineLook look() const { return m_look; }

    SkinComboBox *widthBox() const { return m_width; }
    QAbstractButton *colourSwatch(int index) const { return m_colours.value(index); }
    SkinCheckBox *shadowBox() const { return m_shadowOn; }
    SkinComboBox *dxBox() const { return m_dx; }
    SkinComboBox *dyBox() const { return m_dy; }
    SkinComboBox *blurBox() const { return m_blur; }
    QAbstractButton *shadowSwatch(int index) const { return m_shadowColours.value(index); }
    SkinComboBox *strengthBox() const { return m_strength; }
    // The 其他颜色… dialog while it is open (null otherwise).
    QColorDialog *colourDialog() const { return m_dialog.data(); }
    // 其他颜色… for the outline (false) or the shadow (true).
    void pickOtherColour(bool shadow);

    // Shows the window in the middle of `over`'s window, active.
    void ask(QWidget *over);
    // What 完成 does.
    void accept();

Q_SIGNALS:
    void accepted(const OutlineLook &look);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showLook();

    OutlineLook m_look;
    SkinComboBox *m_width = nullptr;
    QList<QAbstractButton *> m_colours;
    SkinCheckBox *m_shadowOn = nullptr;
    SkinComboBox *m_dx = nullptr;
    SkinComboBox *m_dy = nullptr;
    SkinComboBox *m_blur = nullptr;
    QList<QAbstractButton *> m_shadowColours;
    SkinComboBox *m_strength = nullptr;
    QPointer<QColorDialog> m_dialog;
};
