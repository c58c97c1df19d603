// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/slot_window.h"

#include "kit/skin_button.h"
#include "kit/skin_combo_box.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace {

// The rows of 头像裁剪, in TemplateSlot::Crop's order.
const char *const kCropTexts[] = {"无", "圆形", "圆角"};

}  // namespace

// `text` decides which second field is built. The pointer of the other one stays null, and
// accept() tests these pointers, not the flag, to know which value to read.
SlotWindow::SlotWindow(bool text, const TemplateSlot &proposed, std::function<bool(const QString &)> taken,
                       QWidget *parent)
    : SkinWindow(parent, Qt::Tool)
    , m_text(text)
    , m_taken(std::move(taken))
{
    setObjectName(QStringLiteral("SlotWindow"));
    // The window must therefore be created with new, and a pointer kept to it dangles after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Closing this window does not count as closing the last one, so it cannot end the
    // application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);
    new WindowSkin(this, QStringLiteral("信息框皮肤"), QRect(8, 214, 28, 28));
    setTitle(QStringLiteral("设为模板槽"));
    const auto label = [this](const QString &name, const QString &caption, const QRect &geometry) {
        auto *made = new SkinLabel(this);
        made->setObjectName(name);
        made->setGeometry(geometry);
        made->setFont(Skin::uiFont(15, QStringLiteral("微软雅黑")));
        made->setTextColour(skin().text);
        made->setCaption(caption);
        return made;
    };
    const auto hex = [](const QColor &c) { return c.name(QColor::HexRgb); };
    // The accent colour fills %4 in both places, the selection and the border of the focused line,
    // because arg() replaces every occurrence of a marker.
    const QString lineStyle =
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 6px; padding: 2px 8px; selection-background-color: %4; }"
                       "QLineEdit:focus { border-color: %4; }")
            .arg(hex(skin().panel), hex(skin().text), hex(skin().panelBorder), hex(skin().accent));
    const auto line = [this, &lineStyle](const QString &name, const QRect &geometry, int length) {
        auto *made = new QLineEdit(this);
        made->setObjectName(name);
        made->setGeometry(geometry);
        made->setMaxLength(length);
        made->setFont(Skin::uiFont(14));
        made->setStyleSheet(lineStyle);
        return made;
    };
    label(QStringLiteral("标签EX1"), QStringLiteral("名字"), QRect(24, 52, 80, 28));
    // The length limit is set before any text goes in, so a proposed name longer than
    // kMaxNameLength is cut to fit.
    m_name = line(QStringLiteral("编辑框EX1"), QRect(110, 48, 246, 34), TemplateSlot::kMaxNameLength);
    m_name->setText(proposed.name);
    m_name->setAccessibleName(QStringLiteral("名字"));
    if (m_text) {
        label(QStringLiteral("标签EX2"), QStringLiteral("默认文字"), QRect(24, 100, 80, 28));
        m_words = line(QStringLiteral("编辑框EX2"), QRect(110, 96, 246, 34), 1000);
        m_words->setText(proposed.words);
        m_words->setAccessibleName(QStringLiteral("默认文字"));
    } else {
        label(QStringLiteral("标签EX2"), QStringLiteral("头像裁剪"), QRect(24, 100, 80, 28));
        m_crop = new SkinComboBox(this);
        m_crop->setObjectName(QStringLiteral("组合框EX1"));
        m_crop->setGeometry(110, 96, 120, 34);
        m_crop->setSkin(skin());
        for (const char *row : kCropTexts)
            m_crop->addItemText(QString::fromUtf8(row));
        // The enum value is used directly as the row index, and accept() casts the index back, so
        // the rows must keep the enum's order.
        m_crop->setCurrentIndex(int(proposed.crop));
        m_crop->setAccessibleName(QStringLiteral("头像裁剪"));
    }
    // Starts empty and gets a caption only when accept() refuses a name. It is tall enough for a
    // message of more than one line.
    m_problem = label(QStringLiteral("标签EX3"), QString(), QRect(24, 140, 332, 56));
    m_problem->setFont(Skin::uiFont(13, QStringLiteral("微软雅黑")));
    // Replaces the skin's text colour that the label helper has just set.
    m_problem->setTextColour(QColor(0xd0, 0x40, 0x40));
    const auto button = [this](const QString &name, const QString &caption, const QRect &geometry) {
        auto *made = new SkinButton(this);
        made->setObjectName(name);
        made->setGeometry(geometry);
        made->setSkin(skin());
        made->setText(caption);
        return made;
    };
    SkinButton *cancel = button(QStringLiteral("按钮EX4"), QStringLiteral("取消"), QRect(199, 208, 72, 32));
    SkinButton *ok = button(QStringLiteral("按钮EX3"), QStringLiteral("确定"), QRect(285, 208, 72, 32));
    SkinButton *closer = SkinButton::headerButton(this, QStringLiteral("按钮EX1"), QRect(341, 11, 20, 20),
                                                  SkinButton::Glyph::Close, QStringLiteral("关闭"), skin());
    connect(ok, &SkinButton::clicked, this, &SlotWindow::accept);
    connect(cancel, &SkinButton::clicked, this, &QWidget::close);
    connect(closer, &SkinButton::clicked, this, &QWidget::close);
    // Enter in a line takes the same path as the button, so the name is checked either way.
    connect(m_name, &QLineEdit::returnPressed, this, &SlotWindow::accept);
    if (m_words != nullptr)
        connect(m_words, &QLineEdit::returnPressed, this, &SlotWindow::accept);
}

void SlotWindow::ask(QWidget *over)
{
    centreOver(over);
    setTopmost(true);
    show();
    raise();
    activateWindow();
    // Focus goes to the name once the window is shown and activated. With the text selected, the
    // first key typed replaces the proposed name.
    m_name->setFocus(Qt::OtherFocusReason);
    m_name->selectAll();
}

// Checks the name in two stages, its form first and then whether it is in use. Either failure sets
// the message and returns before the signal, so the window stays open with the input untouched.
void SlotWindow::accept()
{
    // Starts from the defaults, not from the proposed slot: a text item leaves `crop` at its
    // default, and a picture leaves `words` at its default.
    TemplateSlot slot;
    // Both checks and the signal use the trimmed name, so " logo " is compared and delivered as
    // "logo".
    slot.name = m_name->text().trimmed();
    const TemplateSlot::NameProblem problem = TemplateSlot::nameProblem(slot.name);
    if (problem != TemplateSlot::NameProblem::None) {
        m_problem->setCaption(TemplateSlot::nameProblemText(problem));
        return;
    }
    // The callback is optional. Calling an empty std::function would throw, so without one the
    // check for duplicates is skipped.
    if (m_taken && m_taken(slot.name)) {
        m_problem->setCaption(QStringLiteral("已经有一个叫「%1」的槽了，换个名字吧").arg(slot.name));
        return;
    }
    // The words are taken as typed, untrimmed, since spaces can be part of the text.
    if (m_words != nullptr)
        slot.words = m_words->text();
    // Clamping keeps the cast within the three rows: an index of -1, for instance, becomes 0.
    if (m_crop != nullptr)
        slot.crop = static_cast<TemplateSlot::Crop>(std::clamp(m_crop->currentIndex(), 0, 2));
    // Emitted before close(), so directly connected receivers run while the window and the local
    // `slot` still exist.
    Q_EMIT accepted(slot);
    close();
}

void SlotWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape is dealt with here and does not reach the base class; other keys do.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    SkinWindow::keyPressEvent(event);
}
