// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The kit's skinned pop-up menu object. Entries are numbered from 1 in the order
// they were added, a separator counting as an entry. The click callback gets the
// chosen entry's number and three further integers that carry nothing here.
// An entry may show its shortcut at its right end, in the quieter second
// colour; a disabled entry is drawn faded and cannot be chosen.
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
    };

    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu &) = delete;
    PopupMenu &operator=(const PopupMenu &) = delete;

    void setStyle(const Style &style);
    const Style &style() const { return m_style; }
    void addItem(const QString &text, bool separator = false, const QString &keys = QString());
    // Entry numbers outside the menu are ignored.
    void setEntryEnabled(int entry, bool enabled);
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

private:
    class Window;
    Style m_style;
    QList<Entry> m_entries;
    std::unique_ptr<Window> m_window;
};
