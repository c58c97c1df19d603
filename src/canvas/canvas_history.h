// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_command.h"
#include "document/composition.h"

#include <QUndoStack>

#include <functional>

class CompositionModel;
struct CanvasState;

// The canvas's undo history: one step per user operation, each a command that
// makes its operation when pushed and takes it back when undone. Works on the
// composition alone, without a widget.
class CanvasHistory
{
public:
    // Steps kept; older ones are dropped.
    static constexpr int kStepLimit = 1000;

    CanvasHistory(CanvasState &state, CompositionModel &model);

    // The records of the objects an operation is about to change (or create).
    CanvasCommand::Side capture(const QList<int> &ids) const;
    CanvasCommand::Side capture(int id) const { return capture(QList<int>{id}); }
    // Makes an operation one step: `before` as captured before the operation
    // was tried on the composition, the same ids captured again now as its
    // after state. The composition is put back to `before` and the step pushed,
    // which makes the operation again.
    void record(CanvasCommand::Kind kind, const CanvasCommand::Side &before);

    bool canUndo() const { return m_stack.canUndo(); }
    bool canRedo() const { return m_stack.canRedo(); }
    void undo();
    void redo();
    int count() const { return m_stack.count(); }
    int index() const { return m_stack.index(); }
    const QUndoStack &stack() const { return m_stack; }

    // Milliseconds on a steady clock; tests put their own in.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Replaces the whole composition as one step ("name" is the step's name),
    // made when pushed: undoing it brings back the composition that was there.
    void replaceAll(const Composition &composition, const QString &name);

    // Runs after every undo and redo (the handles follow the selection).
    void setOnApplied(std::function<void()> applied) { m_applied = std::move(applied); }

private:
    CanvasState &m_state;
    CompositionModel &m_model;
    QUndoStack m_stack;
    std::function<qint64()> m_clock;
    std::function<void()> m_applied;
};
