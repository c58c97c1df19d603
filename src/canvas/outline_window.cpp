// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/outline_window.h"

#include "canvas/colour_swatch.h"
#include "canvas/text_panel.h"
#include "kit/skin_button.h"
#include "kit/skin_check_box.h"
#include "kit/skin_combo_box.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

#include <QColorDialog>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

using Outline = Composition::ItemOutline;
using Shadow = Composition::ItemShadow;

// Row n of the form starts at kFirstRow + n * kRow, so row 6, the last one, starts at 50 + 6 * 40
// = 290 and leaves room for the buttons at kHeight - 48 = 344.
constexpr int kLabelLeft = 20;
constexpr int kControlLeft = 100;
constexpr int kRow = 40;
constexpr int kFirstRow = 50;

// Compares red, green and blue only. The shadow's colour carries its opacity in the alpha, so a
// plain comparison would miss the matching swatch whenever the shadow is not opaque.
bool sameHue(const QColor &a, const QColor &b)
{
    return a.rgb() == b.rgb();
}

}  // namespace

// A missing shadow still fills `shadow` with the defaults; only `shadowOn` records that there was
// none, so ticking 阴影 has settings to start from.
OutlineLook OutlineLook::of(const std::optional<Composition::ItemOutline> &outline,
                            const std::optional<Composition::ItemShadow> &shadow)
{
    OutlineLook look;
    look.outline = outline.value_or(Outline{});
    look.shadowOn = shadow.has_value();
    look.shadow = shadow.value_or(Shadow{});
    return look.clamped();
}

// Works on a copy and leaves this look as it is. The window's boxes use these values as list
// positions, so a value out of range would have no entry to select. An invalid colour falls back
// to the default one.
OutlineLook OutlineLook::clamped() const
{
    OutlineLook look = *this;
    look.outline.width = std::clamp(outline.width, 0, Outline::kMaxWidth);
    if (!look.outline.colour.isValid())
        look.outline.colour = Outline{}.colour;
    look.shadow.dx = std::clamp(shadow.dx, -Shadow::kMaxOffset, Shadow::kMaxOffset);
    look.shadow.dy = std::clamp(shadow.dy, -Shadow::kMaxOffset, Shadow::kMaxOffset);
    look.shadow.blur = std::clamp(shadow.blur, 0, Shadow::kMaxBlur);
    if (!look.shadow.colour.isValid())
        look.shadow.colour = Shadow{}.colour;
    return look;
}

std::optional<Composition::ItemOutline> OutlineLook::chosenOutline() const
{
    // Clamping comes before the test, so a negative width also counts as no outline: -3 becomes 0
    // and gives none.
    const OutlineLook look = clamped();
    if (look.outline.width == 0)
        return std::nullopt;
    return look.outline;
}

std::optional<Composition::ItemShadow> OutlineLook::chosenShadow() const
{
    if (!shadowOn)
        return std::nullopt;
    return clamped().shadow;
}

int OutlineLook::strength() const
{
    // Rounds to the nearest percent: an alpha of 128 is 50.2 and reads as 50.
    return int(std::lround(shadow.colour.alpha() * 100.0 / 255.0));
}

// Changes the alpha alone and keeps the hue. One percent is 2.55 alpha units, so strength() reads
// back the same percent: 50 gives 127.5, stored as 128, which reads as 50.
void OutlineLook::setStrength(int percent)
{
    shadow.colour.setAlpha(int(std::lround(std::clamp(percent, 0, 100) * 255.0 / 100.0)));
}

// Builds the controls, connects them to m_look and lastly fills them from it. The local helpers
// capture their counters by reference and may only run inside the constructor; the connected
// lambdas outlive it, so they capture just `this` and copies.
OutlineWindow::OutlineWindow(const OutlineLook &look, QWidget *parent)
    : SkinWindow(parent, Qt::Tool)
    , m_look(look.clamped())
{
    setObjectName(QStringLiteral("OutlineWindow"));
    // close() leads to the window's deletion, so it must be created with new and not be used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);
    new WindowSkin(this, QStringLiteral("信息框皮肤"), QRect(8, 344, 28, 28));
    setTitle(QStringLiteral("自定义描边"));
    setWindowTitle(QStringLiteral("自定义描边"));
    setAccessibleName(QStringLiteral("自定义描边"));

    const QFont font = Skin::uiFont(14, QStringLiteral("微软雅黑"));
    int labels = 0;
    const auto label = [this, &font, &labels](const QString &caption, int row) {
        ++labels;
        SkinLabel::create(this, QStringLiteral("标签EX%1").arg(labels),
                          QRect(kLabelLeft, kFirstRow + row * kRow + 4, 76, 24), caption, font, skin().text);
    };
    int combos = 0;
    // Entry i, counted from 0, stands for from + i * step. showLook and the selectionChanged
    // handlers below repeat this arithmetic, so a changed range or step must be changed there too.
    const auto combo = [this, &font, &combos](const QString &name, const QRect &place, int from, int to, int step,
                                              const QString &unit) {
        ++combos;
        auto *made = new SkinComboBox(this);
        made->setObjectName(QStringLiteral("组合框EX%1").arg(combos));
        made->setAccessibleName(name);
        made->setGeometry(place);
        made->setFont(font);
        made->setSkin(skin());
        for (int value = from; value <= to; value += step)
            made->addItemText(unit.arg(value));
        return made;
    };
    int swatches = 0;
    // Makes one swatch per colour of TextPanel::colours(), in that order, which showLook relies on
    // to match swatches to colours. The name counter runs on from the outline's row into the
    // shadow's.
    const auto swatchRow = [this, &swatches](int row, QList<QAbstractButton *> &into, bool shadow) {
        const QList<QColor> colours = TextPanel::colours();
        for (int i = 0; i < colours.size(); ++i) {
            ++swatches;
            auto *swatch = new ColourSwatch(colours.at(i), this);
            swatch->setObjectName(QStringLiteral("颜色块EX%1").arg(swatches));
            swatch->setGeometry(kControlLeft + i * 26, kFirstRow + row * kRow + 2, 26, 26);
            into.append(swatch);
            connect(swatch, &QAbstractButton::clicked, this, [this, colour = colours.at(i), shadow] {
                if (shadow) {
                    // Assigning the swatch's colour replaces the alpha as well, so the opacity
                    // chosen in 浓淡 is saved first and put back.
                    const int alpha = m_look.shadow.colour.alpha();
                    m_look.shadow.colour = colour;
                    m_look.shadow.colour.setAlpha(alpha);
                } else {
                    m_look.outline.colour = colour;
                }
                showLook();
            });
        }
    };
    // Starts at 1 because the close button takes the name 按钮EX1 itself; the first button made here
    // is 按钮EX2.
    int buttons = 1;
    const auto button = [this, &buttons](const QString &caption, const QRect &place) {
        ++buttons;
        auto *made = new SkinButton(this);
        made->setObjectName(QStringLiteral("按钮EX%1").arg(buttons));
        made->setGeometry(place);
        made->setSkin(skin());
        made->setText(caption);
        return made;
    };
    // Just right of the last swatch. Eight colours still fit: 100 + 8 * 26 + 8 = 316, and the 96
    // px button ends at 412 of 420; a ninth would push it past the edge.
    const int otherLeft = kControlLeft + int(TextPanel::colours().size()) * 26 + 8;

    label(QStringLiteral("粗细"), 0);
    m_width = combo(QStringLiteral("粗细"), QRect(kControlLeft, kFirstRow, 130, 30), 0, Outline::kMaxWidth, 1,
                    QStringLiteral("%1 像素"));
    label(QStringLiteral("颜色"), 1);
    swatchRow(1, m_colours, false);
    SkinButton *other = button(QStringLiteral("其他颜色…"), QRect(otherLeft, kFirstRow + kRow, 96, 30));
    m_shadowOn = new SkinCheckBox(this);
    m_shadowOn->setObjectName(QStringLiteral("选择框EX1"));
    m_shadowOn->setGeometry(kLabelLeft, kFirstRow + 2 * kRow, 200, 30);
    m_shadowOn->setFont(font);
    m_shadowOn->setText(QStringLiteral("阴影"));
    m_shadowOn->setAccessibleName(QStringLiteral("阴影"));
    label(QStringLiteral("偏移"), 3);
    m_dx = combo(QStringLiteral("向右偏移"), QRect(kControlLeft, kFirstRow + 3 * kRow, 130, 30), -Shadow::kMaxOffset,
                 Shadow::kMaxOffset, 1, QStringLiteral("右 %1"));
    m_dy = combo(QStringLiteral("向下偏移"), QRect(kControlLeft + 140, kFirstRow + 3 * kRow, 130, 30),
                 -Shadow::kMaxOffset, Shadow::kMaxOffset, 1, QStringLiteral("下 %1"));
    label(QStringLiteral("模糊"), 4);
    m_blur = combo(QStringLiteral("模糊"), QRect(kControlLeft, kFirstRow + 4 * kRow, 130, 30), 0, Shadow::kMaxBlur, 1,
                   QStringLiteral("%1 像素"));
    label(QStringLiteral("阴影颜色"), 5);
    swatchRow(5, m_shadowColours, true);
    SkinButton *otherShadow = button(QStringLiteral("其他颜色…"), QRect(otherLeft, kFirstRow + 5 * kRow, 96, 30));
    label(QStringLiteral("浓淡"), 6);
    m_strength = combo(QStringLiteral("浓淡"), QRect(kControlLeft, kFirstRow + 6 * kRow, 130, 30), 0, 100,
                       kStrengthStep, QStringLiteral("%1%"));
    SkinButton *cancel = button(QStringLiteral("取消"), QRect(kWidth - 172, kHeight - 48, 72, 32));
    SkinButton *done = button(QStringLiteral("完成"), QRect(kWidth - 88, kHeight - 48, 72, 32));
    SkinButton *closer = SkinButton::headerButton(this, QStringLiteral("按钮EX1"), QRect(kWidth - 39, 11, 20, 20),
                                                  SkinButton::Glyph::Close, QStringLiteral("关闭"), skin());

    // The signal counts entries from 1 while setCurrentIndex counts from 0, so entry 7 is 6 px.
    connect(m_width, &SkinComboBox::selectionChanged, this, [this](int number) { m_look.outline.width = number - 1; });
    connect(m_shadowOn, &QAbstractButton::clicked, this, [this] {
        m_look.shadowOn = m_shadowOn->isChecked();
        showLook();
    });
    // The list begins at -kMaxOffset, so with a limit of 40 entry 1 is -40 and entry 41 is no
    // offset.
    connect(m_dx, &SkinComboBox::selectionChanged, this,
            [this](int number) { m_look.shadow.dx = number - 1 - Shadow::kMaxOffset; });
    connect(m_dy, &SkinComboBox::selectionChanged, this,
            [this](int number) { m_look.shadow.dy = number - 1 - Shadow::kMaxOffset; });
    connect(m_blur, &SkinComboBox::selectionChanged, this, [this](int number) { m_look.shadow.blur = number - 1; });
    // Entry 11 gives (11 - 1) * 5 = 50 percent.
    connect(m_strength, &SkinComboBox::selectionChanged, this,
            [this](int number) { m_look.setStrength((number - 1) * kStrengthStep); });
    connect(other, &SkinButton::clicked, this, [this] { pickOtherColour(false); });
    connect(otherShadow, &SkinButton::clicked, this, [this] { pickOtherColour(true); });
    connect(done, &SkinButton::clicked, this, &OutlineWindow::accept);
    connect(cancel, &SkinButton::clicked, this, &QWidget::close);
    connect(closer, &SkinButton::clicked, this, &QWidget::close);
    showLook();
}

// Copies m_look into the controls, never the other way. Code that changes m_look other than
// through a box calls this afterwards.
void OutlineWindow::showLook()
{
    // Without the blockers, filling a box could run its handler and write back into m_look. For 浓淡
    // that would lose precision: 52 percent shows as entry (52 + 2) / 5 = 10, which would store
    // 50. The check box needs none, as its handler listens to clicked, which setChecked does not
    // emit.
    const QSignalBlocker blockWidth(m_width), blockDx(m_dx), blockDy(m_dy), blockBlur(m_blur),
        blockStrength(m_strength);
    m_width->setCurrentIndex(m_look.outline.width);
    m_shadowOn->setChecked(m_look.shadowOn);
    m_dx->setCurrentIndex(m_look.shadow.dx + Shadow::kMaxOffset);
    m_dy->setCurrentIndex(m_look.shadow.dy + Shadow::kMaxOffset);
    m_blur->setCurrentIndex(m_look.shadow.blur);
    // The nearest step; the item's own opacity stays until another is chosen.
    m_strength->setCurrentIndex((m_look.strength() + kStrengthStep / 2) / kStrengthStep);
    const QList<QColor> colours = TextPanel::colours();
    // A colour taken from the dialog that matches no swatch leaves the whole row unchecked.
    for (int i = 0; i < m_colours.size(); ++i)
        m_colours.at(i)->setChecked(sameHue(colours.at(i), m_look.outline.colour));
    for (int i = 0; i < m_shadowColours.size(); ++i)
        m_shadowColours.at(i)->setChecked(sameHue(colours.at(i), m_look.shadow.colour));
    // Disabling leaves the values in place, so they are there again when the shadow is turned on.
    for (QWidget *shadowControl : {static_cast<QWidget *>(m_dx), static_cast<QWidget *>(m_dy),
                                   static_cast<QWidget *>(m_blur), static_cast<QWidget *>(m_strength)})
        shadowControl->setEnabled(m_look.shadowOn);
    for (QAbstractButton *swatch : std::as_const(m_shadowColours))
        swatch->setEnabled(m_look.shadowOn);
}

void OutlineWindow::pickOtherColour(bool shadow)
{
    // Keeps one dialog at a time; m_dialog is a QPointer and turns null by itself once a closed
    // dialog is deleted.
    if (m_dialog)
        m_dialog->close();
    QColor now = shadow ? m_look.shadow.colour : m_look.outline.colour;
    // The dialog is given the hue alone; the shadow's opacity stays in m_look and is put back onto
    // the picked colour.
    now.setAlpha(255);
    m_dialog = new QColorDialog(now, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    m_dialog->setWindowTitle(shadow ? QStringLiteral("阴影颜色") : QStringLiteral("描边颜色"));
    connect(m_dialog, &QColorDialog::colorSelected, this, [this, shadow](const QColor &picked) {
        if (!picked.isValid())
            return;
        if (shadow) {
            const int alpha = m_look.shadow.colour.alpha();
            m_look.shadow.colour = picked;
            m_look.shadow.colour.setAlpha(alpha);
        } else {
            m_look.outline.colour = picked;
            m_look.outline.colour.setAlpha(255);
        }
        showLook();
    });
    // open() returns at once, and the choice arrives later through colorSelected, which a
    // cancelled dialog does not emit.
    m_dialog->open();
}

void OutlineWindow::ask(QWidget *over)
{
    centreOver(over);
    setTopmost(true);
    show();
    raise();
    activateWindow();
    // Puts the keyboard on 粗细 once the window is shown and active.
    m_width->setFocus(Qt::OtherFocusReason);
}

void OutlineWindow::accept()
{
    // Emitted before close(), which leads to deletion. The look goes out whole, with the shadow's
    // settings even when it is off; chosenOutline and chosenShadow turn it into what the item
    // gets.
    Q_EMIT accepted(m_look.clamped());
    close();
}

// Receives the keys that the focused control leaves unhandled. Both Enter keys act as 完成, and
// Escape closes without raising accepted().
void OutlineWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    SkinWindow::keyPressEvent(event);
}
