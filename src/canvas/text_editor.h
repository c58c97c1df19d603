// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin_edit_box.h"

#include <QRect>

// The box in which a text item's words are typed where the item stands: a
// skinned edit box laid over the canvas just below the item (above it when
// there is no room below), so the item is seen drawn anew at each key; it
// follows the item as the words change its size. Enter makes a new line; Ctrl+Enter
// or a click elsewhere (the box losing the keyboard) commits, Escape cancels.
// It only reports: the canvas window keeps the words and the steps.
class TextEditor : public SkinEditBox
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 160;
    static constexpr int kMaxHeight = 150;
    static constexpr int kPixels = 16;
    static constexpr int kGap = 6;

    explicit TextEditor(QWidget *parent = nullptr);

    // Shows the box by `item` (the item's bounds in the parent's coordinates)
    // holding `words`, all of them selected, in `family`, and takes the keyboard.
    void open(const QString &words, const QRect &item, const QString &family);
    // Places the box by the item's bounds again, tall enough for its lines.
    void follow(const QRect &item);
    // Hides the box without a report.
    void close();
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    void wordsEdited(const QString &words);
    void committed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void finish(bool commit);

    bool m_open = false;
};
