// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/layer_menu_commands.h"

#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "document/composition_model.h"
#include "kit/popup_menu.h"

#include <algorithm>

QList<LayerMenuCommands::MenuEntry> LayerMenuCommands::menuEntries()
{
    return {
        {Raise, QStringLiteral("上移一层"), QStringLiteral("PgUp")},
        {Lower, QStringLiteral("下移一层"), QStringLiteral("PgDn")},
        {Separator, QStringLiteral("分割线"), QString(), true},
        {Delete, QStringLiteral("删除"), QStringLiteral("Del")},
        {DeleteAll, QStringLiteral("全部删除"), QString()},
        {SaveAndCopy, QStringLiteral("保存并复制"), QStringLiteral("Ctrl+S")},
        {EditSeparator, QStringLiteral("分割线"), QString(), true},
        {FlipHorizontal, QStringLiteral("水平翻转"), QStringLiteral("H")},
        {FlipVertical, QStringLiteral("垂直翻转"), QStringLiteral("V")},
        {Duplicate, QStringLiteral("复制一份"), QStringLiteral("Ctrl+D")},
        {HistorySeparator, QStringLiteral("分割线"), QString(), true},
        {Undo, QStringLiteral("撤销"), QStringLiteral("Ctrl+Z")},
        {Redo, QStringLiteral("重做"), QStringLiteral("Ctrl+Y")},
        {StickerSeparator, QStringLiteral("分割线"), QString(), true},
        {SaveTransparentSticker, QStringLiteral("保存透明贴纸并复制"), QStringLiteral("Ctrl+Shift+S")},
    };
}

LayerMenuCommands::LayerMenuCommands(CanvasState &state, CompositionModel &model, CanvasManipulation &manipulation,
                                     CanvasHistory &history)
    : m_state(state)
    , m_model(model)
    , m_manipulation(manipulation)
    , m_history(history)
    , m_menu(std::make_unique<PopupMenu>())
{
}

LayerMenuCommands::~LayerMenuCommands() = default;

void LayerMenuCommands::setUpMenu()
{
    PopupMenu::Style style;
    style.onClick = [this](int entry, int, int, int) { run(entry); };
    style.firstColour = kFirstColour;
    style.secondColour = kSecondColour;
    style.entryHeight = kEntryHeight;
    m_menu->setStyle(style);
    if (!m_menu->entries().isEmpty())
        return;
    for (const MenuEntry &entry : menuEntries()) {
        Q_ASSERT(entry.number == m_menu->entries().size() + 1);
        m_menu->addItem(entry.text, entry.separator, entry.keys);
    }
}

void LayerMenuCommands::popUp(const QPoint &screenPoint)
{
    m_menu->setEntryEnabled(Undo, m_history.canUndo());
    m_menu->setEntryEnabled(Redo, m_history.canRedo());
    m_menu->popup(screenPoint);
}

void LayerMenuCommands::run(int entry)
{
    const int selected = m_state.selection.selectedId;
    switch (entry) {
    case Raise:
    case Lower: {
        if (!m_model.contains(selected))
            break;  // a missing item's layer reads 0 and the model ignores it
        const CanvasCommand::Side before = m_history.capture(selected);
        m_model.setItemLayer(selected, m_model.itemLayer(selected) + (entry == Raise ? 1 : -1));
        m_history.record(entry == Raise ? CanvasCommand::Raise : CanvasCommand::Lower, before);
        break;
    }
    case Delete: {
        m_manipulation.hideHandles();
        if (selected == CanvasIds::kFirstCaption || selected == CanvasIds::kSecondCaption)
            break;
        if (!m_model.contains(selected))
            break;  // before any selection the id is 0: nothing
        const CanvasCommand::Side before = m_history.capture(selected);
        m_model.removeItem(selected);
        m_history.record(CanvasCommand::Delete, before);
        break;
    }
    case DeleteAll: {
        m_manipulation.hideHandles();
        // Every item from id 12 up: the captions and the first placement (the
        // notice card, as a rule) stay.
        QList<int> ids;
        for (const int id : m_model.drawingOrder())
            if (id >= CanvasIds::kFirstPicture)
                ids << id;
        std::sort(ids.begin(), ids.end());
        if (ids.isEmpty())
            break;
        const CanvasCommand::Side before = m_history.capture(ids);
        for (const int id : std::as_const(ids))
            m_model.removeItem(id);
        m_history.record(CanvasCommand::DeleteAll, before);
        break;
    }
    case SaveAndCopy:
        if (m_saveAndCopy)
            m_saveAndCopy();
        break;
    case SaveTransparentSticker:
        if (m_saveTransparentSticker)
            m_saveTransparentSticker();
        break;
    case FlipHorizontal:
        flip(true);
        break;
    case FlipVertical:
        flip(false);
        break;
    case Duplicate:
        duplicate();
        break;
    case Undo:
        m_manipulation.settleGestures();
        m_history.undo();
        break;
    case Redo:
        m_manipulation.settleGestures();
        m_history.redo();
        break;
    default:
        break;
    }
}

void LayerMenuCommands::copyToClipboard()
{
    if (m_copyToClipboard)
        m_copyToClipboard();
}

void LayerMenuCommands::flip(bool horizontal)
{
    const int id = m_manipulation.selectedObject();
    if (id == 0)
        return;
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemFlip(id, m_model.itemFlippedH(id) ^ horizontal, m_model.itemFlippedV(id) ^ !horizontal);
    m_history.record(CanvasCommand::Flip, before);
}

void LayerMenuCommands::duplicate()
{
    const int original = m_manipulation.selectedObject();
    const Composition::Item *source = m_model.item(original);
    if (original < CanvasIds::kNoticeCard || source == nullptr || !source->isPicture() || source->picture.isNull())
        return;  // only placed pictures are duplicated; captions are not

    Composition::Item copy = *source;
    copy.kind = Composition::ItemKind::Picture;
    // On top of every item: above the highest layer in use.
    copy.layer = std::max(source->layer, CanvasPlacement::topLayer(m_model));
    copy.left = source->left + kDuplicateOffset;
    copy.top = source->top + kDuplicateOffset;
    const int id = m_model.addItem(copy);

    // A duplicate is a placement: it counts.
    ++m_state.placedCount;

    m_manipulation.select(id);
    m_history.record(CanvasCommand::Duplicate, CanvasCommand::Side{{{id, std::nullopt, 0}}, std::nullopt});
}
