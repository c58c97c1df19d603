#include "canvas/layer_menu_commands.h"

#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "kit/animation_scene.h"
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

LayerMenuCommands::LayerMenuCommands(CanvasState &state, AnimationScene &scene, CanvasManipulation &manipulation,
                                     CanvasHistory &history)
    : m_state(state)
    , m_scene(scene)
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
        if (!m_scene.contains(selected))
            break;  // a missing object's layer reads 0 and the box ignores it
        const CanvasCommand::Side before = m_history.capture(selected);
        m_scene.setObjectLayer(selected, m_scene.objectLayer(selected) + (entry == Raise ? 1 : -1));
        m_history.record(entry == Raise ? CanvasCommand::Raise : CanvasCommand::Lower, before);
        break;
    }
    case Delete: {
        m_manipulation.hideHandles();
        if (selected == CanvasIds::kFirstCaption || selected == CanvasIds::kSecondCaption)
            break;
        if (!m_scene.contains(selected))
            break;  // before any selection the id is 0: nothing
        const CanvasCommand::Side before = m_history.capture(selected);
        m_scene.destroyObject(selected);
        m_history.record(CanvasCommand::Delete, before);
        break;
    }
    case DeleteAll: {
        m_manipulation.hideHandles();
        // Every placed picture has an id from 12 up to 10 + placedCount.
        const int last = m_scene.objectCount() + m_state.placedCount;
        QList<int> ids;
        for (int id = CanvasIds::kFirstPicture; id <= last; ++id)
            if (m_scene.contains(id))
                ids << id;
        if (ids.isEmpty())
            break;
        const CanvasCommand::Side before = m_history.capture(ids);
        for (const int id : std::as_const(ids))
            m_scene.destroyObject(id);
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
    m_scene.setObjectFlip(id, m_scene.objectFlippedH(id) ^ horizontal, m_scene.objectFlippedV(id) ^ !horizontal);
    m_history.record(CanvasCommand::Flip, before);
}

void LayerMenuCommands::duplicate()
{
    const int original = m_manipulation.selectedObject();
    if (original < CanvasIds::kNoticeCard || !m_scene.objectHasPicture(original))
        return;  // only placed pictures are duplicated; captions are not
    const std::optional<AnimationScene::ObjectState> source = m_scene.objectState(original);

    // On top of every object the user placed: above the highest layer in use.
    const int layer = std::max(source->layer, CanvasPlacement::topLayer(m_scene));

    AnimationScene::Prototype prototype;
    prototype.picture = source->picture;
    prototype.font = source->font;
    prototype.zoomH = source->zoomH;
    prototype.zoomV = source->zoomV;
    prototype.layer = layer;
    prototype.angle = source->angle;
    prototype.rotateFollow = source->rotateFollow;
    const int id = m_scene.createObject(prototype, source->left + kDuplicateOffset, source->top + kDuplicateOffset,
                                        source->visible);
    m_scene.setObjectFlip(id, source->flipH, source->flipV);

    // A duplicate is a placement: it counts, and its id goes in the table.
    ++m_state.placedCount;
    if (m_state.placedCount <= m_state.pictureObjectIds.size())
        m_state.pictureObjectIds[m_state.placedCount - 1] = id;

    m_manipulation.select(id);
    m_history.record(CanvasCommand::Duplicate, CanvasCommand::Side{{{id, std::nullopt, 0}}, std::nullopt});
}
