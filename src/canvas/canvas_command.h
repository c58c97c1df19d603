// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QList>
#include <QUndoCommand>

#include <functional>
#include <optional>

class CompositionModel;

// One user operation on the composition, kept as the state of every item it
// touched before and after it. Undo puts the before states back, redo the after
// states: a missing state removes the item, a present one restores it under
// its own id, at its place in the drawing order. Only the place, layer, zoom,
// angle, flip, motion and cut-out of an item that is still there are restored, so caption
// texts and colours keep what the user typed meanwhile.
//
// A command is pushed after its operation has been made: its first redo does
// nothing. Zoom steps and nudges of one object less than kMergeWindowMs apart
// merge into one step.
class CanvasCommand : public QUndoCommand
{
public:
    enum Kind {
        Place,
        Drag,
        Rotate,
        Zoom,
        Nudge,
        Raise,
        Lower,
        Delete,
        DeleteAll,
        Flip,
        Duplicate,
        Motion,
        Resize,
        CutOut,
        Crop
    };

    static constexpr qint64 kMergeWindowMs = 1000;

    struct Record
    {
        int id = 0;
        std::optional<Composition::Item> state;  // nullopt: not in the composition
        // The nearest item above it in the drawing order (0: none).
        int beneath = 0;
    };
    struct Side
    {
        QList<Record> records;  // from the bottom of the drawing up
    };

    CanvasCommand(Kind kind, CompositionModel &model, Side before, Side after, qint64 time,
                  std::function<void()> applied);

    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    void undo() override;
    void redo() override;

    Kind kind() const { return m_kind; }

    // The records of the given ids as the composition holds them now, in
    // drawing order (ids not in it last, as missing records).
    static Side capture(const CompositionModel &model, const QList<int> &ids);
    // Puts the items of a side back as it holds them (what undo and redo do).
    static void restore(CompositionModel &model, const Side &side);

private:
    void apply(const Side &side);

    Kind m_kind;
    CompositionModel &m_model;
    Side m_before;
    Side m_after;
    qint64 m_time;
    std::function<void()> m_applied;
    bool m_pushed = false;
};
