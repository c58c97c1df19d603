// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_edit_box.h"

// Shows multi-line text wrapped at the width of the box, with a style sheet built once, in the
// constructor, from a default Skin.
SkinEditBox::SkinEditBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFont(Skin::uiFont(14));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const auto hex = [](const QColor &c) { return c.name(QColor::HexRgb); };
    // %3 colours both the border and the scroll bar's handle; the bar's arrow buttons get height 0
    // and so take no room.
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                 " padding: 6px; selection-background-color: %4; }"
                                 "QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px; }"
                                 "QScrollBar::handle:vertical { background: %3; border-radius: 3px; min-height: 30px; }"
                                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }")
                      .arg(hex(m_skin.panel), hex(m_skin.text), hex(m_skin.panelBorder), hex(m_skin.accent)));
}

void SkinEditBox::setText(const QString &text)
{
    QString plain = text;
    // "a\r\nb" becomes "a\nb"; a CR with no LF after it is passed on unchanged.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(plain);
}
