// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_hit.h"

#include <QPoint>
#include <QString>
#include <Qt>

#include <optional>

class CanvasManipulation;

// What the canvas's pointer does: the editor hands each press, move, release
// and wheel turn to its current tool, with what they hit. A tool that works
// on an item's own pixels (a mask brush) maps the points through
// CanvasEditor::itemTransform.
class CanvasTool
{
public:
    virtual ~CanvasTool() = default;

    // How code and tests call it: "select" ...
    virtual QString name() const = 0;
    // A left press at `at` (area pixels) on `hit`.
    virtual void press(QPoint at, CanvasHit hit, Qt::KeyboardModifiers modifiers) = 0;
    // The pointer at `at`; `pressed`: what the held left button went down on,
    // nullopt while it is not held.
    virtual void move(QPoint at, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers) = 0;
    // The left button let go at `at`, over `hit`.
    virtual void release(QPoint at, CanvasHit hit) = 0;
    // Wheel notches, positive away from the user.
    virtual void wheel(int notches) { (void)notches; }
    // Escape: a gesture in progress ends without a step.
    virtual void cancel() {}
};

// Selects, moves, resizes and turns items (CanvasManipulation's gestures).
class SelectTool : public CanvasTool
{
public:
    explicit SelectTool(CanvasManipulation &manipulation)
        : m_manipulation(manipulation)
    {
    }

    QString name() const override { return QStringLiteral("select"); }
    void press(QPoint at, CanvasHit hit, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint at, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers) override;
    void release(QPoint at, CanvasHit hit) override;
    void wheel(int notches) override;
    void cancel() override;

private:
    CanvasManipulation &m_manipulation;
};
