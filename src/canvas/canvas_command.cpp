// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_command.h"

#include "canvas/aggregate_fields.h"
#include "document/composition_model.h"

#include <algorithm>

namespace {

// Carries out undo and redo by putting recorded item states into the model. capture makes the
// records, with each item's state and the item above it; undo and redo both go through apply, with
// the two sides swapped, and restore then removes, merges or puts back each item. Merging joins a
// run of steps by replacing the after side only. The step's name shown in the history comes from
// its kind.
QString stepName(CanvasCommand::Kind kind)
{
    switch (kind) {
    case CanvasCommand::Place:
        return QStringLiteral("放置");
    case CanvasCommand::Drag:
        return QStringLiteral("移动");
    case CanvasCommand::Rotate:
        return QStringLiteral("旋转");
    case CanvasCommand::Zoom:
        return QStringLiteral("缩放");
    case CanvasCommand::Nudge:
        return QStringLiteral("微移");
    case CanvasCommand::Raise:
        return QStringLiteral("上移一层");
    case CanvasCommand::Lower:
        return QStringLiteral("下移一层");
    case CanvasCommand::Delete:
        return QStringLiteral("删除");
    case CanvasCommand::DeleteAll:
        return QStringLiteral("全部删除");
    case CanvasCommand::Flip:
        return QStringLiteral("翻转");
    case CanvasCommand::Duplicate:
        return QStringLiteral("复制一份");
    case CanvasCommand::Motion:
        return QStringLiteral("动作");
    case CanvasCommand::Resize:
        return QStringLiteral("改变大小");
    case CanvasCommand::CutOut:
        return QStringLiteral("抠图");
    case CanvasCommand::Crop:
        return QStringLiteral("裁剪");
    case CanvasCommand::Outline:
        return QStringLiteral("描边");
    case CanvasCommand::Slot:
        return QStringLiteral("模板槽");
    case CanvasCommand::Group:
        return QStringLiteral("组合");
    case CanvasCommand::Ungroup:
        return QStringLiteral("取消组合");
    case CanvasCommand::Words:
        return QStringLiteral("改文字");
    case CanvasCommand::TextLook:
        return QStringLiteral("文字样式");
    case CanvasCommand::Shadow:
        return QStringLiteral("阴影");
    }
    return QString();
}

}  // namespace

// Only stores the two sides; the model is held by reference and must outlive the command.
CanvasCommand::CanvasCommand(Kind kind, CompositionModel &model, Side before, Side after, qint64 time,
                             std::function<void()> applied)
    : QUndoCommand(stepName(kind))
    , m_kind(kind)
    , m_model(model)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_time(time)
    , m_applied(std::move(applied))
{
}

int CanvasCommand::id() const
{
    // QUndoStack offers a command for merging only when both ids are equal and not -1, so the
    // other kinds always stay separate steps.
    return m_kind == Zoom || m_kind == Nudge ? static_cast<int>(m_kind) : -1;
}

bool CanvasCommand::mergeWith(const QUndoCommand *other)
{
    // The cast relies on the id: no other command class on the same stack may use the values of
    // Zoom and Nudge.
    const auto *next = static_cast<const CanvasCommand *>(other);
    if (next->m_kind != m_kind || m_after.records.size() != 1 || next->m_after.records.size() != 1
        || next->m_after.records.first().id != m_after.records.first().id)
        return false;
    // Steps at 0, 900 and 1800 ms become one, while a gap of exactly 1000 ms starts a new one. A
    // time that runs backwards is not merged either.
    if (next->m_time - m_time >= kMergeWindowMs || next->m_time < m_time)
        return false;
    // m_before stays, so one undo goes back to before the first of the merged steps.
    m_after = next->m_after;
    m_time = next->m_time;  // the window runs from the latest step
    return true;
}

void CanvasCommand::undo()
{
    apply(m_before, m_after);
}

void CanvasCommand::redo()
{
    apply(m_after, m_before);
}

CanvasCommand::Side CanvasCommand::capture(const CompositionModel &model, const QList<int> &ids)
{
    Side side;
    const QList<Composition::Item> &items = model.composition().items;
    int above = 0;
    // Walks from the top down so that above is the direct neighbour, asked for or not. With items
    // 5, 7, 9 from the bottom up and ids 9 and 5, the records are 5 beneath 7, then 9 beneath 0.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if (ids.contains(it->id))
            side.records.prepend({it->id, *it, above});
        above = it->id;
    }
    for (const int id : ids)
        if (!model.contains(id))
            side.records.append({id, std::nullopt, 0});
    return side;
}

void CanvasCommand::restore(CompositionModel &model, const Side &side)
{
    // With an empty other side no item has a state to compare with, so each is put back whole.
    restore(model, side, Side{});
}

void CanvasCommand::restore(CompositionModel &model, const Side &target, const Side &other)
{
    const auto otherState = [&other](int id) -> const Composition::Item * {
        for (const Record &record : other.records)
            if (record.id == id)
                return record.state ? &*record.state : nullptr;
        return nullptr;
    };
    for (const Record &record : target.records)
        if (!record.state)
            model.removeItem(record.id);
    // Top first, so that the object each one goes beneath is already back.
    for (auto it = target.records.crbegin(); it != target.records.crend(); ++it) {
        if (!it->state)
            continue;
        const Composition::Item *now = model.item(it->id);
        const Composition::Item *from = otherState(it->id);
        // Fields are merged only when the item is there now and the other side has a state for it;
        // otherwise the recorded state goes in whole.
        model.putItem(now && from ? changed(*now, *from, *it->state) : *it->state, it->beneath);
    }
}

Composition::Item CanvasCommand::changed(const Composition::Item &now, const Composition::Item &from,
                                         const Composition::Item &to)
{
    Composition::Item item = now;
    AggregateFields::forEach(item, from, to, [](auto &field, const auto &was, const auto &becomes) {
        // A field that is 10 in from and 15 in to becomes 15 even if it is 12 now; one equal in
        // both keeps its present value.
        if (!(was == becomes))
            field = becomes;
    });
    return item;
}

void CanvasCommand::apply(const Side &target, const Side &other)
{
    restore(m_model, target, other);
    // Called last, so that the callback sees the model already changed; it may be empty.
    if (m_applied)
        m_applied();
}
