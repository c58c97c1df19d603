// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// The kit's skinned pop-up menu object. Entries are numbered from 1 in the order
// they were added, a separator counting as an entry. The click callback gets the
// chosen entry's number and three further integers that carry nothing here.
// An entry may show its shortcut at its right end, in the quieter second
// colour; a disabled entry is drawn faded and cannot be chosen. An entry may
// carry a check mark (drawn in a gutter before the texts once any entry of the
// menu has been given a check state), or open a submenu: a menu of its own,
// drawn alike, that opens beside the entry (pointer over it, a click, Right,
// Enter or Space) and closes again with Left or Escape. A choice in a submenu
// closes the whole chain and goes to the submenu's own callback.
class PopupMenu
{
public:
    using ClickCallback = std::function<void(int entry, int, int, int)>;

    struct Style
    {
        ClickCallback onClick;
        QColor firstColour = QColor(0x00, 0x00, 0x00);
        QColor secondColour = QColor(0x60, 0x60, 0x60);
        int entryHeight = 25;
    };

    struct Entry
    {
        QString text;
        bool separator = false;
        QString keys;
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
        PopupMenu *submenu = nullptr;  // owned by the menu; null for a plain entry
        QString toolTip;               // shown while the pointer rests on the entry; none when empty
    };

    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu &) = delete;
    PopupMenu &operator=(const PopupMenu &) = delete;

    void setStyle(const Style &style);
    const Style &style() const { return m_style; }
    void addItem(const QString &text, bool separator = false, const QString &keys = QString());
    // Adds an entry opening a submenu and returns that submenu (owned by this
    // menu), styled as this menu but with no callback of its own yet.
    PopupMenu &addSubmenu(const QString &text);
    // The submenu entry n opens, or null.
    PopupMenu *submenu(int entry) const;
    // Gives the entry a check state; the menu then keeps a gutter for the marks.
    void setEntryChecked(int entry, bool checked);
    bool entryChecked(int entry) const;
    // Entry numbers outside the menu are ignored.
    void setEntryEnabled(int entry, bool enabled);
    void setEntryToolTip(int entry, const QString &text);
    // The font the entries are written in, for texts fitted to a width.
    static QFont font();
    bool entryEnabled(int entry) const;
    const QList<Entry> &entries() const { return m_entries; }

    // Shows the menu at a screen point, whole on the screen (turned to the point's
    // other side where it has no room); returns at once. A choice calls the callback.
    void popup(const QPoint &screenPoint);
    // The menu's window while it is shown, for tests; null otherwise.
    QWidget *window() const;
    // Where entry number n lies in the shown menu's window; empty when not shown.
    QRect entryRect(int entry) const;
    // Runs the callback as a choice of the given entry would; a disabled entry does nothing.
    void choose(int entry);
    // Closes the menu and any submenu open from it.
    void close();

private:
    class Window;
    // Shows this submenu beside entry `entry` of the parent's window.
    void popupBeside(int entry, bool highlightFirst);
    PopupMenu *root();
    bool anyCheckable() const;

    Style m_style;
    QList<Entry> m_entries;
    std::unique_ptr<Window> m_window;
    PopupMenu *m_parent = nullptr;
    std::vector<std::unique_ptr<PopupMenu>> m_submenus;
};
