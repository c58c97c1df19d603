#pragma once

#include "kit/animation_scene.h"

#include <QList>
#include <QUndoCommand>

#include <functional>
#include <optional>

struct CanvasState;

// One user operation on the canvas, kept as the state of every object it
// touched before and after it. Undo puts the before states back, redo the after
// states: a missing state removes the object, a present one restores it under
// its own id, at its place in the drawing order. Only the place, layer, zoom,
// angle and flip of an object that is still there are restored, so caption
// texts and colours keep what the user typed meanwhile.
//
// A command is pushed after its operation has been made: its first redo does
// nothing. Zoom steps and nudges of one object less than kMergeWindowMs apart
// merge into one step.
class CanvasCommand : public QUndoCommand
{
public:
    enum Kind { Place, Drag, Rotate, Zoom, Nudge, Raise, Lower, Delete, DeleteAll, Flip, Duplicate };

    static constexpr qint64 kMergeWindowMs = 1000;

    struct Record
    {
        int id = 0;
        std::optional<AnimationScene::ObjectState> state;  // nullopt: not in the scene
        // The nearest selectable object above it in the drawing order (0: none).
        // Handles are passed over: they follow the selection, not the user's steps.
        int beneath = 0;
    };
    struct Side
    {
        QList<Record> records;        // from the bottom of the drawing up
        std::optional<int> zoomSize;  // the wheel zoom, for zoom steps
    };

    CanvasCommand(Kind kind, AnimationScene &scene, CanvasState &state, Side before, Side after, qint64 time,
                  std::function<void()> applied);

    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    void undo() override;
    void redo() override;

    Kind kind() const { return m_kind; }

    // The records of the given ids as the scene holds them now, in drawing order
    // (ids not in the scene last, as missing records).
    static Side capture(const AnimationScene &scene, const QList<int> &ids);

private:
    void apply(const Side &side);

    Kind m_kind;
    AnimationScene &m_scene;
    CanvasState &m_state;
    Side m_before;
    Side m_after;
    qint64 m_time;
    std::function<void()> m_applied;
    bool m_pushed = false;
};
