// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/replace_command.h"

#include "document/composition_model.h"

// Swaps whole compositions in the model for the undo stack: both directions go through one helper,
// which sets the composition first and then runs the optional callback, so the callback finds the
// model already changed.
ReplaceCommand::ReplaceCommand(CompositionModel &model, const QString &name, Composition before, Composition after,
                               std::function<void()> applied)
    : QUndoCommand(name)
    , m_model(model)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_applied(std::move(applied))
{
}

void ReplaceCommand::undo()
{
    apply(m_before);
}

void ReplaceCommand::redo()
{
    apply(m_after);
}

void ReplaceCommand::apply(const Composition &composition)
{
    m_model.setComposition(composition);
    if (m_applied)
        m_applied();
}
