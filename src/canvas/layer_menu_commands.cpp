// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/layer_menu_commands.h"

#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "document/composition_model.h"
#include "document/renderer.h"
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
        {AnimationSeparator, QStringLiteral("分割线"), QString(), true},
        {SaveAnimation, QStringLiteral("保存动图并复制"), QStringLiteral("Ctrl+G")},
        {SaveTransparentAnimation, QStringLiteral("保存透明动图并复制"), QStringLiteral("Ctrl+Shift+G")},
        {Motion, QStringLiteral("动作"), QString(), false, true},
        {CutOut, QStringLiteral("抠图"), QStringLiteral("K")},
        {Crop, QStringLiteral("裁剪"), QString(), false, true},
    };
}

QList<LayerMenuCommands::MenuEntry> LayerMenuCommands::cropEntries()
{
    return {
        {CropCircle, QStringLiteral("圆形"), QString()},
        {CropRounded, QStringLiteral("圆角"), QString()},
        {CropSeparator, QStringLiteral("分割线"), QString(), true},
        {CropWhole, QStringLiteral("还原"), QString()},
    };
}

QList<LayerMenuCommands::MenuEntry> LayerMenuCommands::motionEntries()
{
    return {
        {Still, QStringLiteral("不动"), QString()},   {Shake, QStringLiteral("抖动"), QString()},
        {Spin, QStringLiteral("旋转"), QString()},    {Bounce, QStringLiteral("弹跳"), QString()},
        {Breathe, QStringLiteral("呼吸"), QString()}, {Sway, QStringLiteral("摇摆"), QString()},
        {Blink, QStringLiteral("闪烁"), QString()},   {SpeedSeparator, QStringLiteral("分割线"), QString(), true},
        {Slow, QStringLiteral("慢"), QString()},      {Medium, QStringLiteral("中"), QString()},
        {Fast, QStringLiteral("快"), QString()},
    };
}

namespace {

using MotionKind = Composition::Motion::Kind;

// The motion a submenu row gives (kinds), in row order from 不动.
constexpr MotionKind kKinds[] = {MotionKind::None,    MotionKind::Shake, MotionKind::Spin, MotionKind::Bounce,
                                 MotionKind::Breathe, MotionKind::Sway,  MotionKind::Blink};
// The periods of 慢, 中 and 快.
constexpr int kPeriods[] = {Composition::Motion::kSlowMs, Composition::Motion::kMediumMs, Composition::Motion::kFastMs};

}  // namespace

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
        if (entry.submenu)
            m_menu->addSubmenu(entry.text);
        else
            m_menu->addItem(entry.text, entry.separator, entry.keys);
    }
    PopupMenu &motions = *m_menu->submenu(Motion);
    PopupMenu::Style motionStyle = style;
    motionStyle.onClick = [this](int entry, int, int, int) { runMotion(entry); };
    motions.setStyle(motionStyle);
    for (const MenuEntry &entry : motionEntries()) {
        Q_ASSERT(entry.number == motions.entries().size() + 1);
        motions.addItem(entry.text, entry.separator, entry.keys);
    }
    PopupMenu &crops = *m_menu->submenu(Crop);
    PopupMenu::Style cropStyle = style;
    cropStyle.onClick = [this](int entry, int, int, int) { runCrop(entry); };
    crops.setStyle(cropStyle);
    for (const MenuEntry &entry : cropEntries()) {
        Q_ASSERT(entry.number == crops.entries().size() + 1);
        crops.addItem(entry.text, entry.separator, entry.keys);
    }
    updateMotionEntries();
}

void LayerMenuCommands::popUp(const QPoint &screenPoint)
{
    updateEntryStates();
    m_menu->popup(screenPoint);
}

void LayerMenuCommands::updateEntryStates()
{
    m_menu->setEntryEnabled(Undo, m_history.canUndo());
    m_menu->setEntryEnabled(Redo, m_history.canRedo());
    const int id = m_manipulation.selectedObject();
    const Composition::Item *selected = m_model.item(id);
    const bool caption = selected != nullptr && !selected->isPicture();
    for (const int entry : {Raise, Lower, FlipHorizontal, FlipVertical})
        m_menu->setEntryEnabled(entry, id != 0);
    m_menu->setEntryEnabled(Delete, id != 0 && !caption);
    m_menu->setEntryEnabled(Duplicate, canDuplicate(id));
    const bool moving = Renderer::moves(m_model.composition());
    m_menu->setEntryEnabled(SaveAnimation, moving);
    m_menu->setEntryEnabled(SaveTransparentAnimation, moving);
    m_menu->setEntryEnabled(CutOut, canCutOut());
    m_menu->setEntryEnabled(Crop, canCutOut());
    if (PopupMenu *crops = m_menu->submenu(Crop)) {
        const std::optional<PictureCrop> crop = m_model.itemCrop(id);
        crops->setEntryChecked(CropCircle, crop && crop->shape == PictureCrop::Shape::Circle);
        crops->setEntryChecked(CropRounded, crop && crop->shape == PictureCrop::Shape::Rounded);
        crops->setEntryEnabled(CropWhole, crop.has_value());
    }
    updateMotionEntries();
}

void LayerMenuCommands::updateMotionEntries()
{
    PopupMenu *motions = m_menu->submenu(Motion);
    if (motions == nullptr)
        return;  // the menu is not set up yet
    const int id = m_manipulation.selectedObject();
    m_menu->setEntryEnabled(Motion, id != 0);
    const Composition::Motion motion = m_model.itemMotion(id);
    for (int row = Still; row <= Blink; ++row)
        motions->setEntryChecked(row, id != 0 && kKinds[row - Still] == motion.kind);
    for (int row = Slow; row <= Fast; ++row)
        motions->setEntryChecked(row, id != 0 && kPeriods[row - Slow] == motion.periodMs);
}

void LayerMenuCommands::runMotion(int entry)
{
    const int id = m_manipulation.selectedObject();
    if (id == 0)
        return;
    Composition::Motion motion = m_model.itemMotion(id);
    if (entry >= Still && entry <= Blink)
        motion.kind = kKinds[entry - Still];
    else if (entry >= Slow && entry <= Fast)
        motion.periodMs = kPeriods[entry - Slow];
    else
        return;  // the separator and numbers outside the submenu
    if (motion == m_model.itemMotion(id))
        return;  // no change, no step
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemMotion(id, motion);
    m_history.record(CanvasCommand::Motion, before);
    updateMotionEntries();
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
    case SaveAnimation:
        if (m_saveAnimation)
            m_saveAnimation();
        break;
    case SaveTransparentAnimation:
        if (m_saveTransparentAnimation)
            m_saveTransparentAnimation();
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
    case CutOut:
        if (canCutOut() && m_openCutOut) {
            m_manipulation.settleGestures();
            m_openCutOut(m_manipulation.selectedObject());
        }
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

bool LayerMenuCommands::canCutOut() const
{
    const Composition::Item *item = m_model.item(m_manipulation.selectedObject());
    return item != nullptr && item->kind == Composition::ItemKind::Picture && !item->bytes.isEmpty()
        && !item->picture.isNull();
}

void LayerMenuCommands::applyCutOut(int id, const QImage &mask)
{
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !item->isPicture() || (item->mask.isNull() && mask.isNull()))
        return;
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemMask(id, mask);
    m_history.record(CanvasCommand::CutOut, before);
}

void LayerMenuCommands::runCrop(int entry)
{
    const int id = m_manipulation.selectedObject();
    if (!canCutOut())
        return;
    const QSize own = m_model.item(id)->picture.size();
    switch (entry) {
    case CropCircle:
        applyCrop(id, PictureCrop::centred(PictureCrop::Shape::Circle, own));
        break;
    case CropRounded:
        applyCrop(id, PictureCrop::centred(PictureCrop::Shape::Rounded, own));
        break;
    case CropWhole:
        applyCrop(id, std::nullopt);
        break;
    default:
        break;  // the separator and numbers outside the submenu
    }
}

void LayerMenuCommands::applyCrop(int id, const std::optional<PictureCrop> &crop)
{
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !item->isPicture() || item->crop == crop || (crop && !crop->valid()))
        return;
    m_manipulation.settleGestures();
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemCrop(id, crop);
    m_history.record(CanvasCommand::Crop, before);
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

bool LayerMenuCommands::canDuplicate(int id) const
{
    const Composition::Item *source = m_model.item(id);
    // Only placed pictures are duplicated; captions are not.
    return id >= CanvasIds::kNoticeCard && source != nullptr && source->isPicture() && !source->picture.isNull();
}

void LayerMenuCommands::duplicate()
{
    const int original = m_manipulation.selectedObject();
    if (!canDuplicate(original))
        return;
    const Composition::Item *source = m_model.item(original);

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
    m_history.record(CanvasCommand::Duplicate, CanvasCommand::Side{{{id, std::nullopt, 0}}});
}
