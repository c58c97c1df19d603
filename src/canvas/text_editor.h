// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin_edit_box.h"

#include <QRect>

// The box in which a text item's words are typed where the item stands: a
// skinned edit box laid over the canvas. Enter makes a new line; Ctrl+Enter
// or a click elsewhere (the box losing the keyboard) commits, Escape cancels.
// It only reports: the canvas window keeps the words and the steps.
class TextEditor : public SkinEditBox
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 140;
    static constexpr int kMinHeight = 48;
    static constexpr int kMaxPixels = 24;

    explicit TextEditor(QWidget *parent = nullptr);

    // Shows the box over `over` (the parent's coordinates, grown to the least
    // size and kept inside the parent) holding `words`, all of them selected,
    // in `family` at a size that reads well, and takes the keyboard.
    void open(const QString &words, const QRect &over, const QString &family);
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
