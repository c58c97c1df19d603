// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_editor.h"

#include "canvas/canvas_view.h"

// Passes the pointer's events to the current tool; the select tool, used unless another is set,
// turns them into calls on the manipulation. For a press or release the editor first looks up what
// lies under the point, while a move carries the pressed hit its caller gives. The parts share one
// state and one model, wired together in the constructor.
void SelectTool::press(QPoint at, CanvasHit hit, Qt::KeyboardModifiers modifiers)
{
    m_manipulation.press(at.x(), at.y());
    m_manipulation.objectPress(hit, modifiers);
}

void SelectTool::move(QPoint at, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers)
{
    m_manipulation.mouseMove(at.x(), at.y(), pressed, modifiers);
}

void SelectTool::release(QPoint, CanvasHit hit)
{
    m_manipulation.objectRelease(hit);
}

void SelectTool::wheel(int notches)
{
    m_manipulation.wheel(notches);
}

void SelectTool::cancel()
{
    m_manipulation.escape();
}

// Members are built in the order the class declares them, so state and model must stay declared
// before the parts that receive them.
CanvasEditor::CanvasEditor(const CanvasPictures &pictures, const QFont &font)
    : handles(pictures.rotateHandle, font)
    , history(state, model)
    , placement(state, model, history, pictures, font)
    , manipulation(state, model, handles, history)
    , commands(state, model, manipulation, history)
    , keyboard(manipulation, commands)
    , m_tool(std::make_unique<SelectTool>(manipulation))
{
    history.setOnApplied([this] { manipulation.followSelection(); });
    placement.setUp();
    commands.setUpMenu();
}

CanvasEditor::~CanvasEditor() = default;

CanvasHit CanvasEditor::hitAt(QPoint point) const
{
    return CanvasView::hitAt(model, handles, point);
}

void CanvasEditor::press(QPoint at, Qt::KeyboardModifiers modifiers)
{
    m_tool->press(at, hitAt(at), modifiers);
}

void CanvasEditor::move(QPoint at, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers)
{
    m_tool->move(at, pressed, modifiers);
}

void CanvasEditor::release(QPoint at)
{
    m_tool->release(at, hitAt(at));
}

void CanvasEditor::wheel(int notches)
{
    m_tool->wheel(notches);
}

void CanvasEditor::setTool(std::unique_ptr<CanvasTool> tool)
{
    // Must come before the tool is replaced, so that no gesture is left half done under the new
    // one.
    manipulation.settleGestures();
    // m_tool is never null, which tool() and the event methods rely on.
    m_tool = tool ? std::move(tool) : std::make_unique<SelectTool>(manipulation);
}

QTransform CanvasEditor::itemTransform(int id) const
{
    // Checked first, so that a shape is asked for only when the item exists.
    const Composition::Item *item = model.item(id);
    if (item == nullptr)
        return {};
    return model.shape(id).ownToArea();
}
