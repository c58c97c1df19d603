// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/text_panel.h"

#include "canvas/colour_swatch.h"
#include "document/text_layout.h"
#include "kit/skin_check_box.h"
#include "kit/skin_combo_box.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

#include <QAbstractButton>
#include <QFontDatabase>

#include <functional>

namespace {

using Style = Composition::TextStyle;

constexpr int kLabelLeft = 16;
constexpr int kLabelWidth = 52;
constexpr int kControlLeft = 72;
constexpr int kControlWidth = 212;
constexpr int kRow = 36;
constexpr int kFirstRow = 52;
constexpr int kOutlineWidth = 3;

// The edges of 描边 and the faces of 底框, in row order after 无.
const QList<QColor> kEdges{QColor(Qt::white), QColor(Qt::black)};
// Row numbers start at 1 and row 1 is 无, so row n stands for index n - 2: row 4 is index 2, the
// yellow face. The combo's texts must keep this order.
const QList<QColor> kFaces{QColor(Qt::white), QColor(Qt::black), QColor(0xFF, 0xE0, 0x66)};

}  // namespace

// This list both fills the rows and turns a chosen row number back into a size, so a size added
// here needs no second change.
QList<int> TextPanel::pixelSizes()
{
    return {12, 16, 20, 24, 28, 32, 36, 42, 48, 56, 64, 72, 96, 128};
}

QList<QColor> TextPanel::colours()
{
    return {Qt::black,
            Qt::white,
            QColor(0xE5, 0x39, 0x35),
            QColor(0xFB, 0x8C, 0x00),
            QColor(0xFD, 0xD8, 0x35),
            QColor(0x43, 0xA0, 0x47),
            QColor(0x1E, 0x88, 0xE5),
            QColor(0x8E, 0x24, 0xAA)};
}

QList<int> TextPanel::lineSpacings()
{
    return {80, 100, 120, 150, 200};
}

TextPanel::TextPanel(QWidget *parent)
    : SkinWindow(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TextPanel"));
    setAttribute(Qt::WA_QuitOnClose, false);
    // It comes and goes with the selection; the canvas keeps the keys.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFixedSize(kWidth, kHeight);
    new WindowSkin(this, QStringLiteral("信息框皮肤"), QRect(8, 148, 28, 28));
    setTitle(QStringLiteral("文字"));
    setWindowTitle(QStringLiteral("文字"));
    setAccessibleName(QStringLiteral("文字"));
    setAccessibleDescription(QStringLiteral("所选文字的字体、字号、颜色、描边、底框、对齐、行距和排法"));

    const QFont font = Skin::uiFont(14, QStringLiteral("微软雅黑"));
    // Shared by the helpers below. combo() moves it on by itself, but label() and check() do not,
    // so a row built by hand must advance it. Row 2, for example, starts at 52 + 2 * 36 = 124.
    int row = 0;
    const auto label = [this, &font, &row](const QString &caption) {
        SkinLabel::create(this, QStringLiteral("标签EX%1").arg(row + 1),
                          QRect(kLabelLeft, kFirstRow + row * kRow + 4, kLabelWidth, 24), caption, font, skin().text);
    };
    const auto combo = [this, &font, &label, &row](const QString &caption, const QStringList &texts) {
        label(caption);
        auto *made = new SkinComboBox(this);
        made->setObjectName(QStringLiteral("组合框EX%1").arg(row + 1));
        made->setAccessibleName(caption);
        made->setGeometry(kControlLeft, kFirstRow + row * kRow, kControlWidth, 30);
        made->setFont(font);
        for (const QString &text : texts)
            made->addItemText(text);
        ++row;
        return made;
    };
    const auto check = [this, &font](const QString &name, const QString &text, const QRect &place) {
        auto *made = new SkinCheckBox(this);
        made->setObjectName(name);
        made->setGeometry(place);
        made->setFont(font);
        made->setText(text);
        return made;
    };

    QStringList families;
    // Families that Qt marks as private to the font system are left out of the choice.
    for (const QString &family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            families << family;
    m_families = combo(QStringLiteral("字体"), families);
    QStringList sizes;
    for (const int size : pixelSizes())
        sizes << QStringLiteral("%1 像素").arg(size);
    m_sizes = combo(QStringLiteral("字号"), sizes);
    label(QStringLiteral("字形"));
    m_bold =
        check(QStringLiteral("选择框EX1"), QStringLiteral("粗体"), QRect(kControlLeft, kFirstRow + row * kRow, 90, 30));
    m_italic = check(QStringLiteral("选择框EX2"), QStringLiteral("斜体"),
                     QRect(kControlLeft + 100, kFirstRow + row * kRow, 90, 30));
    ++row;
    label(QStringLiteral("颜色"));
    const QList<QColor> swatchColours = colours();
    for (int i = 0; i < swatchColours.size(); ++i) {
        auto *swatch = new ColourSwatch(swatchColours.at(i), this);
        swatch->setObjectName(QStringLiteral("颜色块EX%1").arg(i + 1));
        // Eight swatches of 26 take 208 pixels, which fits the control width of 212; a ninth would
        // not.
        swatch->setGeometry(kControlLeft + i * 26, kFirstRow + row * kRow + 2, 26, 26);
        m_swatches.append(swatch);
        // The index is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(swatch, &QAbstractButton::clicked, this, [this, i] {
            const QColor colour = colours().at(i);
            choose([colour](Composition::Item &item) { item.colour = colour; });
        });
    }
    ++row;
    m_outline = combo(QStringLiteral("描边"), {QStringLiteral("无"), QStringLiteral("白色"), QStringLiteral("黑色")});
    m_backdrop = combo(QStringLiteral("底框"),
                       {QStringLiteral("无"), QStringLiteral("白色"), QStringLiteral("黑色"), QStringLiteral("黄色")});
    m_align =
        combo(QStringLiteral("对齐"), {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    QStringList spacings;
    for (const int spacing : lineSpacings())
        spacings << QStringLiteral("%1%").arg(spacing);
    m_spacing = combo(QStringLiteral("行距"), spacings);
    m_writing = combo(QStringLiteral("排法"), {QStringLiteral("横排"), QStringLiteral("竖排")});
    // The last row, so the counter is not advanced. It is row 9 and ends at 52 + 9 * 36 + 30 =
    // 406, inside the panel's height of 470.
    label(QStringLiteral("文字框"));
    m_box = check(QStringLiteral("选择框EX3"), QStringLiteral("放进框里，自动缩小换行"),
                  QRect(kControlLeft, kFirstRow + row * kRow, kControlWidth, 30));

    connect(m_families, &SkinComboBox::selectionChanged, this, [this](int number) {
        const QString family = m_families->itemTextAt(number);
        // Rebuilds the font from the new family together with the old size, bold and italic, so
        // that changing one keeps the others.
        choose([family](Composition::Item &item) {
            item.font =
                TextLayout::textFont(family, TextLayout::pixelSizeOf(item.font), item.font.bold(), item.font.italic());
        });
    });
    connect(m_sizes, &SkinComboBox::selectionChanged, this, [this](int number) {
        // Row 3 gives index 2, which is 20 pixels. A number outside the list falls back to 36.
        const int size = pixelSizes().value(number - 1, 36);
        choose([size](Composition::Item &item) {
            item.font = TextLayout::textFont(item.font.family(), size, item.font.bold(), item.font.italic());
        });
    });
    // clicked comes from the user and arrives after the box has toggled, so isChecked() is already
    // the new state. The setChecked() calls in showItem() do not raise it, so showing an item
    // causes no report.
    connect(m_bold, &QAbstractButton::clicked, this, [this] {
        const bool on = m_bold->isChecked();
        choose([on](Composition::Item &item) { item.font.setBold(on); });
    });
    connect(m_italic, &QAbstractButton::clicked, this, [this] {
        const bool on = m_italic->isChecked();
        choose([on](Composition::Item &item) { item.font.setItalic(on); });
    });
    connect(m_outline, &SkinComboBox::selectionChanged, this, [this](int number) {
        choose([number](Composition::Item &item) {
            // Row 1 removes the outline. Row 2 gives kEdges index 0, white, and row 3 gives index
            // 1, black; a further row in the combo would need an entry there too.
            if (number <= 1)
                item.outline.reset();
            else
                item.outline = Composition::Outline{kEdges.at(number - 2), kOutlineWidth};
        });
    });
    connect(m_backdrop, &SkinComboBox::selectionChanged, this, [this](int number) {
        choose([number](Composition::Item &item) {
            if (number <= 1) {
                item.textStyle.backdrop.reset();
                return;
            }
            // Starts from the backdrop the item already has, so a new colour keeps its other
            // settings; an item without one gets the defaults.
            Style::Backdrop backdrop = item.textStyle.backdrop.value_or(Style::Backdrop{});
            backdrop.colour = kFaces.at(number - 2);
            item.textStyle.backdrop = backdrop;
        });
    });
    connect(m_align, &SkinComboBox::selectionChanged, this, [this](int number) {
        // The row less one is cast straight to the enum, so the rows must follow the order of its
        // values. 排法 below relies on the same rule.
        choose([number](Composition::Item &item) { item.textStyle.align = Style::Align(number - 1); });
    });
    connect(m_spacing, &SkinComboBox::selectionChanged, this, [this](int number) {
        const int spacing = lineSpacings().value(number - 1, 100);
        choose([spacing](Composition::Item &item) { item.textStyle.lineSpacing = spacing; });
    });
    connect(m_writing, &SkinComboBox::selectionChanged, this, [this](int number) {
        choose([number](Composition::Item &item) { item.textStyle.writing = Style::Writing(number - 1); });
    });
    connect(m_box, &QAbstractButton::clicked, this, [this] {
        const bool on = m_box->isChecked();
        // The size passed to the latest showItem() is copied here, so the change works from what
        // was on show at the click.
        const QSize room = m_drawnSize;
        choose([on, room](Composition::Item &item) {
            if (!on) {
                // A default QSize is empty, which is how showItem() recognises that there is no
                // box.
                item.textStyle.box = QSize();
                return;
            }
            // The box the words have now, in their own pixels.
            const auto own = [](int drawn, int zoom) {
                // Zoom is in thousandths: 300 drawn pixels at a zoom of 1500 are 200 of the item's
                // own. The divisor is at least 1 to avoid dividing by zero, and the result is at
                // least 1 so that the box never counts as empty.
                return std::clamp(drawn * 1000 / std::max(1, zoom), 1, Style::kMaxBoxSide);
            };
            item.textStyle.box = QSize(own(room.width(), item.zoomH), own(room.height(), item.zoomV));
        });
    });
}

// Applies the change to a copy and reports that copy. m_item is left alone, so the panel's idea of
// the item moves on only when showItem() is called again.
void TextPanel::choose(const std::function<void(Composition::Item &)> &change)
{
    Composition::Item look = m_item;
    change(look);
    // Choosing what the item already has raises no signal. Only these four fields are compared, so
    // a control that changes some other field would need it added here.
    if (look.font == m_item.font && look.colour == m_item.colour && look.outline == m_item.outline
        && look.textStyle == m_item.textStyle)
        return;
    Q_EMIT lookChosen(look);
}

// Must be called again after the item changes, since later choices start from the copy stored here
// and the box size from `drawnSize`.
void TextPanel::showItem(const Composition::Item &item, QSize drawnSize)
{
    m_item = item;
    m_drawnSize = drawnSize;
    m_families->setTextSilently(item.font.family());
    // The text has to match the pattern used for the rows in the constructor. The same holds for
    // the percent sign of 行距 below.
    m_sizes->setTextSilently(QStringLiteral("%1 像素").arg(TextLayout::pixelSizeOf(item.font)));
    m_bold->setChecked(item.font.bold());
    m_italic->setChecked(item.font.italic());
    const QList<QColor> swatchColours = colours();
    // Both lists come from colours(), so the indexes agree. A colour outside the palette matches
    // no swatch.
    for (int i = 0; i < m_swatches.size(); ++i)
        m_swatches.at(i)->setChecked(swatchColours.at(i) == item.colour);
    const qsizetype edge = item.outline ? kEdges.indexOf(item.outline->colour) : -1;
    // The reverse of the row rule in the constructor: no outline is row 1, white is 0 + 2 = 2 and
    // black is 1 + 2 = 3. A colour not in kEdges gives -1 and is shown as row 2.
    m_outline->setTextSilently(m_outline->itemTextAt(item.outline ? (edge < 0 ? 2 : int(edge) + 2) : 1));
    const qsizetype face = item.textStyle.backdrop ? kFaces.indexOf(item.textStyle.backdrop->colour) : -1;
    m_backdrop->setTextSilently(m_backdrop->itemTextAt(item.textStyle.backdrop ? (face < 0 ? 2 : int(face) + 2) : 1));
    // Adds back the one that the selection handler takes off, since enum values start at 0 and
    // rows at 1.
    m_align->setTextSilently(m_align->itemTextAt(int(item.textStyle.align) + 1));
    m_spacing->setTextSilently(QStringLiteral("%1%").arg(item.textStyle.lineSpacing));
    m_writing->setTextSilently(m_writing->itemTextAt(int(item.textStyle.writing) + 1));
    // isEmpty() is true when either side is zero or less, so the check needs both sides positive.
    m_box->setChecked(!item.textStyle.box.isEmpty());
}
