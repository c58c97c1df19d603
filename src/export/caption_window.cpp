// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/caption_window.h"

#include "export/color_swatch_button.h"
#include "export/save_and_copy.h"
#include "kit/popup_menu.h"

#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// Builds the small tool window where the user types two caption lines, picks their colours and
// outlines, and sets the output size. Edits flow out through two sinks: updateCaption() sends a
// whole caption, and the size boxes send both sizes together. showComposition() carries data the
// other way, and m_showing mutes the sinks meanwhile so that a shown value is not sent back as an
// edit. The widgets themselves hold the current values, which the getters read from them. Captions
// are numbered 1 and 2 throughout.
const QString kInitialCaption = QStringLiteral("输入文字");

// HexRgb leaves out the alpha, so a half-transparent white comes out as #ffffff and is opaque in
// the style sheet.
QString cssColour(const QColor &colour)
{
    return colour.name(QColor::HexRgb);
}

}  // namespace

// Creates the widgets at fixed positions, then connects them, then builds the outline menu. The
// initial texts are set before the connections exist, so they cause no signals here; the sinks get
// them when they are set.
CaptionWindow::CaptionWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CaptionWindow"));
    setWindowTitle(QStringLiteral("文字与输出"));
    setFixedSize(kWidth, kHeight);

    const QFont labelFont = Skin::uiFont(12);
    const QFont buttonFont = Skin::uiFont(13);

    auto makePicker = [this](const QString &name, const QRect &geometry, const QString &title) {
        auto *picker = new ColorSwatchButton(this);
        picker->setObjectName(name);
        picker->setGeometry(geometry);
        picker->setSkin(m_skin);
        picker->setColor(Qt::black);
        picker->setDialogTitle(title);
        return picker;
    };
    auto makeCaptionEdit = [this](const QString &name, const QRect &geometry) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setGeometry(geometry);
        // This font is more than looks: updateCaption() sends the edit's font along with the text.
        edit->setFont(captionFont());
        edit->setText(kInitialCaption);
        return edit;
    };
    auto makeSizeEdit = [this, labelFont](const QString &name, const QRect &geometry, const QString &tip) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setGeometry(geometry);
        edit->setFont(labelFont);
        edit->setAlignment(Qt::AlignCenter);
        edit->setToolTip(tip);
        return edit;
    };
    auto makeLabel = [this, labelFont](const QString &name, const QRect &geometry, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        label->setGeometry(geometry);
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    auto makeButton = [this, buttonFont](const QString &name, const QRect &geometry, const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setGeometry(geometry);
        button->setFont(buttonFont);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        return button;
    };

    // Creation order is the tab order.
    m_picker1 =
        makePicker(QStringLiteral("颜色选择器1_透明标签1"), QRect(8, 7, 55, 24), QStringLiteral("第一行文字的颜色"));
    m_caption1 = makeCaptionEdit(QStringLiteral("编辑框1_透明标签1"), QRect(80, 7, 328, 25));
    m_picker2 =
        makePicker(QStringLiteral("颜色选择器1_透明标签2"), QRect(8, 42, 55, 24), QStringLiteral("第二行文字的颜色"));
    m_caption2 = makeCaptionEdit(QStringLiteral("编辑框1_透明标签2"), QRect(80, 38, 328, 25));
    m_widthLabel = makeLabel(QStringLiteral("标签2"), QRect(10, 71, 104, 24), QStringLiteral("输出像素大小  宽："));
    const QString sizeTip = QStringLiteral("留空：与画布同大；负数：百分比（如 -50 为一半）");
    m_widthEdit = makeSizeEdit(QStringLiteral("编辑框1"), QRect(121, 71, 46, 24), sizeTip);
    m_heightLabel = makeLabel(QStringLiteral("标签1"), QRect(176, 70, 24, 24), QStringLiteral("高："));
    m_heightEdit = makeSizeEdit(QStringLiteral("编辑框2"), QRect(197, 70, 46, 24), sizeTip);
    // applyStyle() picks this button out by its object name to fill it with the accent colour, so
    // a new name must be changed there too.
    m_saveButton = makeButton(QStringLiteral("按钮2"), QRect(247, 70, 80, 24), QStringLiteral("保存并复制"));
    m_openButton = makeButton(QStringLiteral("按钮1"), QRect(331, 70, 80, 24), QStringLiteral("打开文件夹"));

    // Names read by a screen reader; the buttons are read by their texts.
    m_picker1->setAccessibleName(QStringLiteral("颜色"));
    m_picker1->setAccessibleDescription(QStringLiteral("第一行文字的颜色，右键或菜单键选描边"));
    m_caption1->setAccessibleName(QStringLiteral("文字一"));
    m_picker2->setAccessibleName(QStringLiteral("颜色"));
    m_picker2->setAccessibleDescription(QStringLiteral("第二行文字的颜色，右键或菜单键选描边"));
    m_caption2->setAccessibleName(QStringLiteral("文字二"));
    m_widthEdit->setAccessibleName(QStringLiteral("宽"));
    m_widthEdit->setAccessibleDescription(sizeTip);
    m_heightEdit->setAccessibleName(QStringLiteral("高"));
    m_heightEdit->setAccessibleDescription(sizeTip);
    m_widthLabel->setBuddy(m_widthEdit);
    m_heightLabel->setBuddy(m_heightEdit);

    // textChanged also fires on setText(), not just on typing, which is why updateCaption() checks
    // m_showing.
    connect(m_caption1, &QLineEdit::textChanged, this, [this] { updateCaption(1); });
    connect(m_caption2, &QLineEdit::textChanged, this, [this] { updateCaption(2); });
    connect(m_picker1, &ColorSwatchButton::colorPicked, this, [this] { updateCaption(1); });
    connect(m_picker2, &ColorSwatchButton::colorPicked, this, [this] { updateCaption(2); });
    connect(m_picker1, &ColorSwatchButton::outlineMenuRequested, this,
            [this](const QPoint &at) { showOutlineMenu(1, at); });
    connect(m_picker2, &ColorSwatchButton::outlineMenuRequested, this,
            [this](const QPoint &at) { showOutlineMenu(2, at); });
    // Either box sends both sizes, read afresh from the texts, so the sink gets a complete output
    // size from a change to one of them.
    connect(m_widthEdit, &QLineEdit::textChanged, this, [this] {
        if (m_outputSizeSink && !m_showing)
            m_outputSizeSink(outputSize());
    });
    connect(m_heightEdit, &QLineEdit::textChanged, this, [this] {
        if (m_outputSizeSink && !m_showing)
            m_outputSizeSink(outputSize());
    });
    connect(m_saveButton, &QPushButton::clicked, this, &CaptionWindow::saveRequested);
    connect(m_openButton, &QPushButton::clicked, this, &CaptionWindow::openFolderRequested);

    // One menu serves both captions; m_outlineMenuCaption tells which one it was opened for. The
    // entries are added in the order of the cases in chooseOutline(), and the two must be kept in
    // step.
    m_outlineMenu = std::make_unique<PopupMenu>();
    PopupMenu::Style style;
    style.onClick = [this](int entry, int, int, int) { chooseOutline(m_outlineMenuCaption, entry); };
    m_outlineMenu->setStyle(style);
    m_outlineMenu->addItem(QStringLiteral("无描边"));
    m_outlineMenu->addItem(QStringLiteral("白色描边"));
    m_outlineMenu->addItem(QStringLiteral("黑色描边"));
    m_outlineMenu->addItem(QStringLiteral("描边颜色…"));

    applyStyle();
}

// Defined here, where PopupMenu is a complete type, as the std::unique_ptr holding the menu needs
// that to delete it.
CaptionWindow::~CaptionWindow() = default;

// The size is in pixels, so it does not change with the screen's DPI as a point size would.
QFont CaptionWindow::captionFont()
{
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(21);
    font.setWeight(QFont::Bold);  // 700
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// Sends both captions at once, so the receiver starts with what the window shows instead of
// waiting for the first edit. An empty sink turns the reports off.
void CaptionWindow::setCaptionSink(CaptionSink sink)
{
    m_sink = std::move(sink);
    updateCaption(1);
    updateCaption(2);
}

// As with the captions, the current size is sent straight away.
void CaptionWindow::setOutputSizeSink(OutputSizeSink sink)
{
    m_outputSizeSink = std::move(sink);
    if (m_outputSizeSink)
        m_outputSizeSink(outputSize());
}

Composition::OutputSize CaptionWindow::outputSize() const
{
    return outputSizeFromTexts(m_widthEdit->text(), m_heightEdit->text());
}

// An empty text leaves its side unset, which is different from a side of 0: an empty width with
// "200" as height sets the height alone. The test is for no characters at all, so a single blank
// already counts as filled and goes to leadingInteger().
Composition::OutputSize CaptionWindow::outputSizeFromTexts(const QString &width, const QString &height)
{
    Composition::OutputSize size;
    if (!width.isEmpty())
        size.width = SaveAndCopy::leadingInteger(width);
    if (!height.isEmpty())
        size.height = SaveAndCopy::leadingInteger(height);
    return size;
}

// Brings the widgets in line with the composition, touching those that differ. Setting an
// unchanged text again would move the cursor to the end and drop the undo history while the user
// is typing.
void CaptionWindow::showComposition(const Composition &composition)
{
    // The former value is put back at the end, so a call nested in another one does not switch the
    // sinks on too early.
    const bool wasShowing = m_showing;
    m_showing = true;
    for (int caption = 1; caption <= 2; ++caption) {
        const Composition::Item *item = composition.item(caption == 1 ? kCaption1ObjectId : kCaption2ObjectId);
        // A caption the composition lacks, or whose id belongs to another kind of item, leaves its
        // row as it was.
        if (item == nullptr || item->kind != Composition::ItemKind::Caption)
            continue;
        QLineEdit *edit = captionEdit(caption);
        ColorSwatchButton *picker = captionPicker(caption);
        if (edit->text() != item->text)
            edit->setText(item->text);
        if (picker->color() != item->colour)
            picker->setColor(item->colour);
        const std::optional<QColor> outline =
            item->outline ? std::optional<QColor>(item->outline->colour) : std::nullopt;
        if (picker->outlineColor() != outline)
            picker->setOutlineColor(outline);
    }
    const Composition::OutputSize &size = composition.outputSize;
    // Compares the size the text stands for, not its characters, so a text that already gives this
    // value stays as typed. The other side is passed empty because just the width is looked at.
    if (outputSizeFromTexts(m_widthEdit->text(), QString()).width != size.width)
        m_widthEdit->setText(size.width ? QString::number(*size.width) : QString());
    if (outputSizeFromTexts(QString(), m_heightEdit->text()).height != size.height)
        m_heightEdit->setText(size.height ? QString::number(*size.height) : QString());
    m_showing = wasShowing;
}

QString CaptionWindow::initialCaption()
{
    return kInitialCaption;
}

// The common way out for text, colour and outline changes. It sends the caption as a whole, read
// from the widgets, so a caller must update the widget first. Nothing is sent without a sink,
// during showComposition(), or for a number other than 1 and 2.
void CaptionWindow::updateCaption(int caption)
{
    QLineEdit *edit = captionEdit(caption);
    ColorSwatchButton *picker = captionPicker(caption);
    if (edit == nullptr || picker == nullptr || !m_sink || m_showing)
        return;
    const int objectId = caption == 1 ? kCaption1ObjectId : kCaption2ObjectId;
    m_sink(objectId, Caption{edit->text(), edit->font(), picker->color(), picker->outlineColor()});
}

// Puts the outline in the picker first, because updateCaption() reads it from there. An empty
// optional takes the outline away.
void CaptionWindow::setCaptionOutline(int caption, const std::optional<QColor> &outline)
{
    ColorSwatchButton *picker = captionPicker(caption);
    if (picker == nullptr)
        return;
    picker->setOutlineColor(outline);
    updateCaption(caption);
}

std::optional<QColor> CaptionWindow::captionOutline(int caption) const
{
    const ColorSwatchButton *picker = captionPicker(caption);
    return picker != nullptr ? picker->outlineColor() : std::nullopt;
}

void CaptionWindow::showOutlineMenu(int caption, const QPoint &screenPoint)
{
    if (captionPicker(caption) == nullptr)
        return;
    // Noted before the menu opens, since a click reports the entry but not the caption it was
    // meant for.
    m_outlineMenuCaption = caption;
    m_outlineMenu->popup(screenPoint);
}

void CaptionWindow::chooseOutline(int caption, int entry)
{
    switch (entry) {
    case NoOutline:
        setCaptionOutline(caption, std::nullopt);
        break;
    case WhiteOutline:
        setCaptionOutline(caption, QColor(Qt::white));
        break;
    case BlackOutline:
        setCaptionOutline(caption, QColor(Qt::black));
        break;
    case OutlineColour:
        // Unlike the other entries this one changes nothing yet; the outline is set when a colour
        // is accepted in the dialog.
        openOutlineDialog(caption);
        break;
    default:
        break;
    }
}

QColorDialog *CaptionWindow::outlineDialog() const
{
    return m_outlineDialog.data();
}

void CaptionWindow::openOutlineDialog(int caption)
{
    ColorSwatchButton *picker = captionPicker(caption);
    if (picker == nullptr)
        return;
    // Removes a dialog still open from before, so that there are never two, perhaps for different
    // captions.
    delete m_outlineDialog.data();
    // Starts from the caption's present outline colour, or from black when it has none.
    auto *dialog = new QColorDialog(picker->outlineColor().value_or(QColor(Qt::black)), this);
    dialog->setObjectName(QStringLiteral("描边颜色对话框"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setWindowTitle(caption == 1 ? QStringLiteral("第一行文字的描边颜色")
                                        : QStringLiteral("第二行文字的描边颜色"));
    // The caption number is captured by value, so the colour goes to the line the dialog was
    // opened for even if m_outlineMenuCaption changes meanwhile. Cancelling emits no colorSelected
    // and leaves the outline alone.
    connect(dialog, &QColorDialog::colorSelected, this, [this, caption](const QColor &colour) {
        if (colour.isValid())
            setCaptionOutline(caption, colour);
    });
    m_outlineDialog = dialog;
    // open() returns at once and blocks just the parent window; the answer arrives through the
    // connection above.
    dialog->open();
}

QString CaptionWindow::widthText() const
{
    return m_widthEdit->text();
}

QString CaptionWindow::heightText() const
{
    return m_heightEdit->text();
}

QString CaptionWindow::captionText(int caption) const
{
    const QLineEdit *edit = captionEdit(caption);
    return edit != nullptr ? edit->text() : QString();
}

// An unknown caption number gives an invalid QColor, as captionText() gives an empty text.
QColor CaptionWindow::captionColour(int caption) const
{
    const ColorSwatchButton *picker = captionPicker(caption);
    return picker != nullptr ? picker->color() : QColor();
}

// Gives null for a number other than 1 and 2, which callers taking a number from outside must
// check. showComposition() goes without the check because its loop runs from 1 to 2.
QLineEdit *CaptionWindow::captionEdit(int caption) const
{
    return caption == 1 ? m_caption1 : caption == 2 ? m_caption2 : nullptr;
}

ColorSwatchButton *CaptionWindow::captionPicker(int caption) const
{
    return caption == 1 ? m_picker1 : caption == 2 ? m_picker2 : nullptr;
}

void CaptionWindow::applyStyle()
{
    // Fills the nine placeholders from the skin; the order of the arguments is the numbering, so
    // %4 is the accent and %9 the pressed colour. A focused edit trades padding for border, 2 + 3
    // pixels instead of 1 + 4, so its text does not shift sideways. The sheet copies the colours
    // as they are now, so a change to m_skin shows after another call.
    const QString sheet =
        QStringLiteral(
            "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
            "  padding: 0px 4px; selection-background-color: %4; selection-color: %5; }"
            "QLineEdit:hover { border-color: %6; }"
            "QLineEdit:focus { border: 2px solid %4; padding: 0px 3px; }"
            "QLabel { color: %2; background: transparent; }"
            "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; padding: 0px; }"
            "QPushButton:hover { border-color: %4; color: %4; }"
            "QPushButton:pressed { background: %7; }"
            "QPushButton:focus { border: 2px solid %4; }"
            "QPushButton#按钮2 { background: %4; color: %5; border-color: %4; }"
            "QPushButton#按钮2:hover { background: %8; border-color: %8; color: %5; }"
            "QPushButton#按钮2:pressed { background: %9; border-color: %9; }"
            "QPushButton#按钮2:focus { border: 2px solid %9; }")
            .arg(cssColour(m_skin.panel), cssColour(m_skin.text), cssColour(m_skin.panelBorder),
                 cssColour(m_skin.accent), cssColour(m_skin.accentText), cssColour(m_skin.border),
                 cssColour(m_skin.backgroundShade), cssColour(m_skin.accent.lighter(108)), cssColour(m_skin.pressed));
    setStyleSheet(sheet);
}

void CaptionWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_skin.paintWindow(painter, rect(), QString());
    // A hairline between the caption rows and the output row.
    painter.setPen(QPen(m_skin.panelBorder, 1));
    // The second caption's picker ends at y = 42 + 24 = 66 and the output row starts at 70, so 67
    // is free. Ending at width() - 9 leaves 8 pixels on the right, the same as on the left.
    painter.drawLine(QPoint(8, 67), QPoint(width() - 9, 67));
}
