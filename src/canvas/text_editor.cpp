// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/text_editor.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

// Runs one editing session at a time, from open() until close() or finish(). The open flag ties
// the methods together: edits are reported only while it is set, and finish() clears it so that a
// session ends with a single report. Keys and loss of focus both lead to finish(), while close()
// ends the session silently.
TextEditor::TextEditor(QWidget *parent)
    : SkinEditBox(parent)
{
    setObjectName(QStringLiteral("文字编辑框"));
    setAccessibleName(QStringLiteral("文字"));
    setAccessibleDescription(QStringLiteral("回车换行，Ctrl+回车或点别处完成，Esc 取消"));
    setTabChangesFocus(true);
    hide();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_open)
            Q_EMIT wordsEdited(text());
    });
}

void TextEditor::open(const QString &words, const QRect &item, const QString &family)
{
    // Keeps the text change caused by setText() below from being reported as the user's edit.
    m_open = false;
    QFont shown = font();
    shown.setFamilies({family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    shown.setPixelSize(kPixels);
    setFont(shown);
    setText(words);
    selectAll();
    follow(item);
    m_open = true;
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void TextEditor::follow(const QRect &item)
{
    const int lines = std::max(1, static_cast<int>(text().count(QLatin1Char('\n'))) + 1);
    // Three lines with a spacing of 20 give 20 * 3 + 28 = 88; more lines stop at kMaxHeight.
    const int height = std::min(kMaxHeight, fontMetrics().lineSpacing() * lines + 28);
    QRect place(item.left(), item.bottom() + 1 + kGap, std::max(item.width(), kMinWidth), height);
    place.moveLeft(item.center().x() - place.width() / 2);
    if (const QWidget *room = parentWidget()) {
        if (place.bottom() >= room->height())
            place.moveBottom(item.top() - kGap);  // above the item
        // The width is limited first, so the upper bound of the clamp below cannot fall under 0.
        place.setWidth(std::min(place.width(), room->width()));
        place.moveLeft(std::clamp(place.left(), 0, room->width() - place.width()));
        place.moveTop(std::clamp(place.top(), 0, std::max(0, room->height() - place.height())));
    }
    setGeometry(place);
}

void TextEditor::close()
{
    m_open = false;
    hide();
}

void TextEditor::finish(bool commit)
{
    if (!m_open)
        return;
    // Cleared before hide(), because hiding a focused box can bring focusOutEvent(), which would
    // otherwise commit an edit being cancelled.
    m_open = false;
    hide();
    if (commit)
        Q_EMIT committed();
    else
        Q_EMIT cancelled();
}

void TextEditor::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape) {
        finish(false);
        event->accept();
        return;
    }
    if (enter && event->modifiers().testFlag(Qt::ControlModifier)) {
        finish(true);
        event->accept();
        return;
    }
    SkinEditBox::keyPressEvent(event);
}

void TextEditor::focusOutEvent(QFocusEvent *event)
{
    SkinEditBox::focusOutEvent(event);
    // A pop-up of the box's own (its context menu) keeps it open.
    if (event->reason() != Qt::PopupFocusReason)
        finish(true);
}
