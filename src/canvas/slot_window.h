// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/template_slot.h"

#include "kit/skin_window.h"

#include <QString>

#include <functional>

class QLineEdit;
class SkinButton;
class SkinComboBox;
class SkinLabel;

// The 设为模板槽 window: names the selected item as a template slot. 名字 for
// every slot, then 默认文字 for a text item or 头像裁剪 (无, 圆形, 圆角) for a
// picture. 确定 (or Enter) raises accepted() with the slot when its name is
// usable and closes the window; otherwise the window says what is wrong with
// the name and stays. 取消, Escape and the close button close it without. It
// deletes itself when closed.
class SlotWindow : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 262;

    // `text`: the item holds words (默认文字), otherwise a picture (头像裁剪).
    // `taken` says whether another slot of the composition has a name already.
    SlotWindow(bool text, const TemplateSlot &proposed, std::function<bool(const QString &)> taken,
               QWidget *parent = nullptr);

    QLineEdit *nameLine() const { return m_name; }
    QLineEdit *wordsLine() const { return m_words; }
    SkinComboBox *cropBox() const { return m_crop; }
    SkinLabel *problemLabel() const { return m_problem; }
    // Shows the window in the middle of `over`'s window, active, with the keyboard in the name.
    void ask(QWidget *over);
    // What 确定 does.
    void accept();

Q_SIGNALS:
    void accepted(const TemplateSlot &slot);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_text = false;
    std::function<bool(const QString &)> m_taken;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_words = nullptr;
    SkinComboBox *m_crop = nullptr;
    SkinLabel *m_problem = nullptr;
};
