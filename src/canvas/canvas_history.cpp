// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_history.h"

#include "canvas/canvas_state.h"
#include "canvas/replace_command.h"
#include "document/composition_model.h"

#include <QElapsedTimer>

// Turns canvas operations into steps on a QUndoStack. An operation passed to record has already
// been carried out, while replaceAll pushes its composition untried; in both cases the push itself
// runs the command's redo. The callbacks given to the commands read m_applied when they run, so a
// hook set later still takes effect.
CanvasHistory::CanvasHistory(CanvasState &state, CompositionModel &model)
    : m_state(state)
    , m_model(model)
{
    m_stack.setUndoLimit(kStepLimit);
    m_clock = [] {
        // Static, so histories using this default clock share one timer, started by the first
        // reading.
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
}

CanvasCommand::Side CanvasHistory::capture(const QList<int> &ids) const
{
    return CanvasCommand::capture(m_model, ids);
}

void CanvasHistory::record(CanvasCommand::Kind kind, const CanvasCommand::Side &before)
{
    QList<int> ids;
    for (const CanvasCommand::Record &record : before.records)
        ids << record.id;
    // Has to be captured before the restore below, which removes the tried result.
    CanvasCommand::Side after = capture(ids);
    // The operation was tried on the composition to learn where it leads; it
    // is taken back, and the step makes it when pushed.
    CanvasCommand::restore(m_model, before, after);
    m_stack.push(new CanvasCommand(kind, m_model, before, std::move(after), m_clock(), [this] {
        if (m_applied)
            m_applied();
    }));
}

void CanvasHistory::undo()
{
    m_stack.undo();
}

void CanvasHistory::redo()
{
    m_stack.redo();
}

void CanvasHistory::replaceAll(const Composition &composition, const QString &name)
{
    m_stack.push(new ReplaceCommand(m_model, name, m_model.composition(), composition, [this] {
        if (m_applied)
            m_applied();
    }));
}
