// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QList>
#include <QUndoCommand>

#include <functional>
#include <optional>

class CompositionModel;

// One user operation on the composition, kept as the whole state of every item
// it touched before and after it. Redo makes the operation: it puts the after
// states in place, undo the before states. A missing state removes the item; an
// item that is not there comes back whole under its own id, at its place in the
// drawing order. An item that is still there takes every field in which the
// two states differ, whatever the field, and keeps the others as they are now,
// so caption words typed meanwhile (outside the history) stay.
//
// The command does its work when pushed (QUndoStack calls redo). Zoom steps and
// nudges of one object less than kMergeWindowMs apart merge into one step.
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
        Crop,
        Outline,
        Slot,
        Group,
        Ungroup,
        Words,     // a text item's words typed where it stands
        TextLook,  // a text item's font, colour, box ... from the 文字 panel
        Shadow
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
    // Puts the items of a side back whole, as it holds them.
    static void restore(CompositionModel &model, const Side &side);
    // Puts the items of `target` in place as undo and redo do: an item still
    // there takes only the fields in which `target` differs from `other`.
    static void restore(CompositionModel &model, const Side &target, const Side &other);
    // The item with every field in which `to` differs from `from` taken from
    // `to`, the others from `now`.
    static Composition::Item changed(const Composition::Item &now, const Composition::Item &from,
                                     const Composition::Item &to);

private:
    void apply(const Side &target, const Side &other);

    Kind m_kind;
    CompositionModel &m_model;
    Side m_before;
    Side m_after;
    qint64 m_time;
    std::function<void()> m_applied;
};
