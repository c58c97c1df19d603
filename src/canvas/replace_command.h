// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QUndoCommand>

#include <functional>

class CompositionModel;

// One step that put a whole other composition in place (a file opened, the
// canvas emptied): undo puts the earlier one back whole, captions and output
// size included; redo (also when pushed) puts the later one in place.
class ReplaceCommand : public QUndoCommand
{
public:
    ReplaceCommand(CompositionModel &model, const QString &name, Composition before, Composition after,
                   std::function<void()> applied);

    void undo() override;
    void redo() override;

private:
    void apply(const Composition &composition);

    CompositionModel &m_model;
    Composition m_before;
    Composition m_after;
    std::function<void()> m_applied;
};
