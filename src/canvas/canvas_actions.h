// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <functional>

// The canvas's commands, each once: its name, the layer-menu entry that shows
// it, the entry's text and shortcut, the keys that run it on the canvas,
// whether it can act now and what it does. The layer menu, the canvas's keys
// and the windows above the canvas read them from here.
class CanvasActions
{
public:
    struct Action
    {
        QString name;      // how code and tests call it: "delete", "nudge-left" ...
        int entry = 0;     // its layer-menu entry number (LayerMenuCommands::Entry); 0: in no menu
        QString text;      // the entry's text
        QString keysText;  // the shortcut the entry shows; empty for none
        // The keys that run it while the canvas has the keyboard, each with
        // its exact modifiers (the keypad's keys count as the main ones).
        QList<QKeyCombination> keys;
        std::function<bool()> enabled;  // whether it can act now; null: always
        std::function<void()> run;

        bool canAct() const { return !enabled || enabled(); }
    };

    // Adds an action; a name, an entry or a key already taken is a fault of the caller.
    void add(Action action);
    const QList<Action> &actions() const { return m_actions; }

    // The action of that name, entry or key; null when there is none.
    const Action *named(const QString &name) const;
    const Action *atEntry(int entry) const;
    const Action *forKey(int key, Qt::KeyboardModifiers modifiers) const;

    // Runs the action of that name or entry; false when there is none. Runs
    // it whether or not it can act: a command that cannot act does nothing.
    bool run(const QString &name) const;
    bool runEntry(int entry) const;

private:
    QList<Action> m_actions;
};
