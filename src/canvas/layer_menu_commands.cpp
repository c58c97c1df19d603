// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/layer_menu_commands.h"

#include "canvas/canvas_history.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_selection.h"
#include "canvas/canvas_state.h"
#include "document/composition_model.h"
#include "document/renderer.h"
#include "kit/popup_menu.h"

#include <algorithm>
#include <map>

// Builds the layers' context menu and carries out its rows and their shortcuts on the composition
// model. Static tables fix each row's number, text and shown keys; the constructor binds them to
// actions with a test and a function, and setting up the menu turns them into popup rows. Just
// before the menu shows, what is enabled and checked is read anew from the selection and the
// model. Changes to existing items capture the affected items first, then alter the model, then
// record the captured side, so each makes one undo step; the order must hold. Saving, text editing
// and the separate windows are reached through callbacks that may be unset.
QList<LayerMenuCommands::MenuEntry> LayerMenuCommands::menuEntries()
{
    // A row's number is its place in this list, counted from 1 with the separators included.
    // setUpMenu asserts it, and entryKeys and addActions index the list by number - 1, so a row is
    // moved or inserted here and in Entry together.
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
        {Outline, QStringLiteral("描边"), QString(), false, true},
        {AddText, QStringLiteral("添加文字"), QStringLiteral("T")},
        {Group, QStringLiteral("组合"), QStringLiteral("Ctrl+Alt+G")},
        {Ungroup, QStringLiteral("取消组合"), QStringLiteral("Ctrl+Alt+Shift+G")},
        {MarkSlot, QStringLiteral("设为模板槽…"), QString()},
        {UnmarkSlot, QStringLiteral("取消模板槽"), QString()},
    };
}

// Rows of the 裁剪 submenu. Numbers start at 1 again in each submenu, so they mean nothing outside
// runCrop and the submenu's own checks.
QList<LayerMenuCommands::MenuEntry> LayerMenuCommands::cropEntries()
{
    return {
        {CropCircle, QStringLiteral("圆形"), QString()},
        {CropRounded, QStringLiteral("圆角"), QString()},
        {CropSeparator, QStringLiteral("分割线"), QString(), true},
        {CropWhole, QStringLiteral("还原"), QString()},
        {CropCustom, QStringLiteral("自定义裁剪…"), QString()},
    };
}

// Rows of the 描边 submenu. The three widths and the two colours must each stay an unbroken run in
// the order of kOutlineWidths and kOutlineColours, because the row minus the run's first row is
// the array index.
QList<LayerMenuCommands::MenuEntry> LayerMenuCommands::outlineEntries()
{
    return {
        {OutlineThin, QStringLiteral("细"), QString()},
        {OutlineMedium, QStringLiteral("中"), QString()},
        {OutlineThick, QStringLiteral("粗"), QString()},
        {OutlineWidthSeparator, QStringLiteral("分割线"), QString(), true},
        {OutlineWhite, QStringLiteral("白色"), QString()},
        {OutlineBlack, QStringLiteral("黑色"), QString()},
        {OutlineColourSeparator, QStringLiteral("分割线"), QString(), true},
        {OutlineNone, QStringLiteral("去掉"), QString()},
        {OutlineShadowSeparator, QStringLiteral("分割线"), QString(), true},
        {OutlineShadow, QStringLiteral("阴影"), QString()},
        {OutlineCustom, QStringLiteral("自定义…"), QString()},
    };
}

// Rows of the 动作 submenu: kinds are rows 1 to 7, the separator is 8, periods are 9 to 11. Both
// runs are turned into indexes of kKinds and kPeriods by subtraction, so a new kind needs its row
// and its array element at the same place.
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
// The widths of 细, 中 and 粗 and the colours of 白色 and 黑色, in row order.
constexpr int kOutlineWidths[] = {LayerMenuCommands::kThinOutline, LayerMenuCommands::kMediumOutline,
                                  LayerMenuCommands::kThickOutline};
const QColor kOutlineColours[] = {QColor(Qt::white), QColor(Qt::black)};

// The periods of 慢, 中 and 快.
constexpr int kPeriods[] = {Composition::Motion::kSlowMs, Composition::Motion::kMediumMs, Composition::Motion::kFastMs};

}  // namespace

// The actions exist from construction on, while the menu stays without rows until setUpMenu. The
// actions' functions capture this, so the object must stay at its address as long as they can run.
LayerMenuCommands::LayerMenuCommands(CanvasState &state, CompositionModel &model, CanvasManipulation &manipulation,
                                     CanvasHistory &history)
    : m_state(state)
    , m_model(model)
    , m_manipulation(manipulation)
    , m_history(history)
    , m_menu(std::make_unique<PopupMenu>())
{
    addActions();
}

// Defined here, where PopupMenu is a complete type, as the unique_ptr needs that to delete the
// menu.
LayerMenuCommands::~LayerMenuCommands() = default;

// May be called again: the main menu's style is then set anew, but the rows and submenus are built
// just once, or they would appear twice.
void LayerMenuCommands::setUpMenu()
{
    PopupMenu::Style style;
    // Only the row number matters to the handler; the other three values of the click are ignored.
    style.onClick = [this](int entry, int, int, int) { run(entry); };
    style.firstColour = kFirstColour;
    style.secondColour = kSecondColour;
    style.entryHeight = kEntryHeight;
    m_menu->setStyle(style);
    if (!m_menu->entries().isEmpty())
        return;
    for (const MenuEntry &entry : menuEntries()) {
        Q_ASSERT(entry.number == m_menu->entries().size() + 1);
        // Submenu rows are tested first because they have no action. Rows with an action take
        // their text and keys from it, and what is left for the last branch is the separators.
        if (entry.submenu)
            m_menu->addSubmenu(entry.text);
        else if (const CanvasActions::Action *action = m_actions.atEntry(entry.number))
            m_menu->addItem(action->text, false, action->keysText);
        else
            m_menu->addItem(entry.text, entry.separator, entry.keys);
    }
    // The submenus exist only after the loop above has added their rows, so they cannot be fetched
    // earlier. Each copies the main style and replaces the click handler, since the same number
    // means different things: row 2 is 下移一层 in the main menu but 抖动 here.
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
    PopupMenu &outlines = *m_menu->submenu(Outline);
    PopupMenu::Style outlineStyle = style;
    outlineStyle.onClick = [this](int entry, int, int, int) { runOutline(entry); };
    outlines.setStyle(outlineStyle);
    for (const MenuEntry &entry : outlineEntries()) {
        Q_ASSERT(entry.number == outlines.entries().size() + 1);
        outlines.addItem(entry.text, entry.separator, entry.keys);
    }
    updateMotionEntries();
}

// The states are refreshed at each showing, because the selection, the history and the items may
// have changed since the last one.
void LayerMenuCommands::popUp(const QPoint &screenPoint)
{
    updateEntryStates();
    m_menu->popup(screenPoint);
}

// Reads every state from the model and the selection and keeps none of its own. Actions with entry
// 0 have only keys and no row, so they are passed over.
void LayerMenuCommands::updateEntryStates()
{
    for (const CanvasActions::Action &action : m_actions.actions())
        if (action.entry != 0)
            m_menu->setEntryEnabled(action.entry, action.canAct());
    const int id = m_manipulation.selectedObject();
    // A crop needs the same kind of item as a cut-out, so both rows share one test.
    m_menu->setEntryEnabled(Crop, canCutOut());
    if (PopupMenu *crops = m_menu->submenu(Crop)) {
        // Only the shape is compared, so a circle or rounded crop is checked whatever its place
        // and size. 还原 is enabled by any crop at all.
        const std::optional<PictureCrop> crop = m_model.itemCrop(id);
        crops->setEntryChecked(CropCircle, crop && crop->shape == PictureCrop::Shape::Circle);
        crops->setEntryChecked(CropRounded, crop && crop->shape == PictureCrop::Shape::Rounded);
        crops->setEntryEnabled(CropWhole, crop.has_value());
    }
    m_menu->setEntryEnabled(Outline, canOutline());
    if (PopupMenu *outlines = m_menu->submenu(Outline)) {
        const std::optional<Composition::ItemOutline> outline = m_model.itemOutline(id);
        // OutlineMedium is row 2 and OutlineThin row 1, so it is compared with kOutlineWidths[1].
        // A width that equals none of the three leaves all of them unchecked, as does having no
        // outline.
        for (int row = OutlineThin; row <= OutlineThick; ++row)
            outlines->setEntryChecked(row, outline && outline->width == kOutlineWidths[row - OutlineThin]);
        for (int row = OutlineWhite; row <= OutlineBlack; ++row)
            outlines->setEntryChecked(row, outline && outline->colour == kOutlineColours[row - OutlineWhite]);
        outlines->setEntryEnabled(OutlineNone, outline.has_value());
        // The shadow is a property apart from the outline: it can be checked while 去掉 is disabled.
        outlines->setEntryChecked(OutlineShadow, m_model.itemShadow(id).has_value());
    }
    updateMotionEntries();
}

// Called when the menu is set up, when it is shown and after a motion is chosen. With several
// items selected, the checks show the motion of selectedObject() alone.
void LayerMenuCommands::updateMotionEntries()
{
    PopupMenu *motions = m_menu->submenu(Motion);
    if (motions == nullptr)
        return;  // the menu is not set up yet
    const int id = m_manipulation.selectedObject();
    m_menu->setEntryEnabled(Motion, id != 0);
    const Composition::Motion motion = m_model.itemMotion(id);
    // Without a selection the id is 0 and nothing is checked, not even 不动.
    for (int row = Still; row <= Blink; ++row)
        motions->setEntryChecked(row, id != 0 && kKinds[row - Still] == motion.kind);
    for (int row = Slow; row <= Fast; ++row)
        motions->setEntryChecked(row, id != 0 && kPeriods[row - Slow] == motion.periodMs);
}

// Handles a row of the 动作 submenu. A row sets either the kind or the period and keeps the other
// half.
void LayerMenuCommands::runMotion(int entry)
{
    const int id = m_manipulation.selectedObject();
    if (id == 0)
        return;
    // Starts from the motion of selectedObject(), so choosing 快 for a shaking item keeps it
    // shaking. With several selected, the others receive this whole motion, including the half
    // that was not chosen: a spinning one beside it would shake too.
    Composition::Motion motion = m_model.itemMotion(id);
    if (entry >= Still && entry <= Blink)
        motion.kind = kKinds[entry - Still];
    else if (entry >= Slow && entry <= Fast)
        motion.periodMs = kPeriods[entry - Slow];
    else
        return;  // the separator and numbers outside the submenu
    // Several selected (a group among them) move alike: each takes the motion.
    const QList<int> ids = m_manipulation.selectedItems();
    // All are compared, not just the main one: it may have this motion already while another
    // selected item has not.
    if (std::all_of(ids.cbegin(), ids.cend(), [&](int item) { return m_model.itemMotion(item) == motion; }))
        return;  // no change, no step
    const CanvasCommand::Side before = m_history.capture(ids);
    for (const int item : ids)
        m_model.setItemMotion(item, motion);
    m_history.record(CanvasCommand::Motion, before);
    updateMotionEntries();
}

// Runs a row of the main menu by its number. The submenus' rows do not come here; their numbers
// would collide with these.
void LayerMenuCommands::run(int entry)
{
    m_actions.runEntry(entry);
}

// Moves the selection by a number of layers, 1 up or -1 down as called here, and records it under
// the given kind. It branches on whether several items are selected, because their order among
// themselves must survive the move.
void LayerMenuCommands::changeLayer(int by, CanvasCommand::Kind kind)
{
    if (m_manipulation.severalSelected()) {
        // Every selected item (a group's members with it) one layer, as one
        // step. Taken bottom first: each enters its new layer above the items
        // already there, so the ones that meet in a layer keep their order.
        const QList<int> selected = m_manipulation.selectedItems();
        // The ids are gathered in the order of the composition's items, not in that of the
        // selection, which may follow the user's clicks.
        QList<int> ids;
        for (const Composition::Item &item : m_model.composition().items)
            if (selected.contains(item.id))
                ids << item.id;
        const CanvasCommand::Side before = m_history.capture(ids);
        for (const int id : std::as_const(ids))
            m_model.setItemLayer(id, m_model.itemLayer(id) + by);
        m_history.record(kind, before);
        return;
    }
    const int selected = m_state.selection.selectedId;
    if (!m_model.contains(selected))
        return;  // a missing item's layer reads 0 and the model ignores it
    const CanvasCommand::Side before = m_history.capture(selected);
    m_model.setItemLayer(selected, m_model.itemLayer(selected) + by);
    m_history.record(kind, before);
}

// Deletes what is selected as one undo step. The handles are hidden first, even when nothing turns
// out to be deletable.
void LayerMenuCommands::remove()
{
    m_manipulation.hideHandles();
    if (m_manipulation.severalSelected()) {
        // What may be deleted goes; a caption or the card stays.
        QList<int> ids;
        // The item is used without a null test: this relies on each selected id being in the
        // model.
        for (const int id : m_manipulation.selectedItems())
            if (m_model.item(id)->can().deletable)
                ids << id;
        // Without this, a selection of captions alone would record a step that undoes nothing.
        if (ids.isEmpty())
            return;
        const CanvasCommand::Side before = m_history.capture(ids);
        for (const int id : std::as_const(ids))
            m_model.removeItem(id);
        m_history.record(CanvasCommand::Delete, before);
        return;
    }
    // Before any selection the id is 0: nothing. The captions stay.
    const int selected = m_state.selection.selectedId;
    const Composition::Item *item = m_model.item(selected);
    if (item == nullptr || !item->can().deletable)
        return;
    const CanvasCommand::Side before = m_history.capture(selected);
    m_model.removeItem(selected);
    m_history.record(CanvasCommand::Delete, before);
}

// Works on the whole composition whatever is selected, and tests can().placed where remove() tests
// can().deletable.
void LayerMenuCommands::removeAll()
{
    m_manipulation.hideHandles();
    // Every placed picture: the captions and the notice card stay.
    QList<int> ids;
    // The ids are gathered first and removed afterwards, since removing an item while walking the
    // list would change the list under the loop.
    for (const Composition::Item &item : m_model.composition().items)
        if (item.can().placed)
            ids << item.id;
    std::sort(ids.begin(), ids.end());
    if (ids.isEmpty())
        return;
    const CanvasCommand::Side before = m_history.capture(ids);
    for (const int id : std::as_const(ids))
        m_model.removeItem(id);
    m_history.record(CanvasCommand::DeleteAll, before);
}

// Fills m_actions from one table. The text and the shown keys come from menuEntries(), while the
// keys that trigger a command stand here, so changing a shortcut means changing both. The two may
// differ on purpose: 重做 shows Ctrl+Y but also takes Ctrl+Shift+Z.
void LayerMenuCommands::addActions()
{
    using Keys = QList<QKeyCombination>;
    // Calling an empty std::function throws, so an unset callback is passed over. The commands
    // capture this and read the member when they run, which lets a callback be set after
    // construction.
    const auto call = [](const std::function<void()> &output) {
        if (output)
            output();
    };
    const auto selection = [this] { return m_manipulation.selectedObject() != 0; };
    // Asks about the whole composition, not the selection: the animation rows are enabled once
    // something in it moves, even with nothing selected.
    const auto moving = [this] { return Renderer::moves(m_model.composition()); };
    struct Command
    {
        int entry;
        const char *name;
        Keys keys;
        // Left empty for commands without a condition of their own, such as 全部删除 and 添加文字.
        std::function<bool()> enabled;
        std::function<void()> run;
    };
    const QList<Command> commands{
        {Raise,
         "raise",
         {Qt::Key_PageUp, Qt::ShiftModifier | Qt::Key_PageUp},
         selection,
         [this] { changeLayer(1, CanvasCommand::Raise); }},
        {Lower,
         "lower",
         {Qt::Key_PageDown, Qt::ShiftModifier | Qt::Key_PageDown},
         selection,
         [this] { changeLayer(-1, CanvasCommand::Lower); }},
        {Delete,
         "delete",
         {Qt::Key_Delete, Qt::ShiftModifier | Qt::Key_Delete, Qt::Key_Backspace, Qt::ShiftModifier | Qt::Key_Backspace},
         [this] {
             // One deletable item is enough, as remove() leaves the rest: with a picture and a
             // caption selected the row is enabled, and only the picture goes.
             const QList<int> ids = m_manipulation.selectedItems();
             return std::any_of(ids.cbegin(), ids.cend(), [this](int id) { return m_model.item(id)->can().deletable; });
         },
         [this] { remove(); }},
        {DeleteAll, "delete-all", {}, {}, [this] { removeAll(); }},
        {SaveAndCopy, "save-and-copy", {Qt::ControlModifier | Qt::Key_S}, {}, [this, call] { call(m_saveAndCopy); }},
        {FlipHorizontal, "flip-horizontally", {Qt::Key_H}, selection, [this] { flip(true); }},
        {FlipVertical, "flip-vertically", {Qt::Key_V}, selection, [this] { flip(false); }},
        {Duplicate,
         "duplicate",
         {Qt::ControlModifier | Qt::Key_D},
         [this] {
             // As with deleting, one item that can be copied enables the row, and
             // duplicateSeveral() skips the others.
             const QList<int> ids = m_manipulation.selectedItems();
             return std::any_of(ids.cbegin(), ids.cend(), [this](int id) { return canDuplicate(id); });
         },
         [this] { duplicate(); }},
        {Undo,
         "undo",
         {Qt::ControlModifier | Qt::Key_Z},
         [this] { return m_history.canUndo(); },
         [this] {
             // Gestures are settled before the history moves, so that a step is not undone in the
             // middle of one.
             m_manipulation.settleGestures();
             m_history.undo();
         }},
        {Redo,
         "redo",
         {Qt::ControlModifier | Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z},
         [this] { return m_history.canRedo(); },
         [this] {
             m_manipulation.settleGestures();
             m_history.redo();
         }},
        // Their keys belong to the windows above the canvas (entryKeys).
        {SaveTransparentSticker, "save-transparent-sticker", {}, {}, [this, call] { call(m_saveTransparentSticker); }},
        {SaveAnimation, "save-animation", {}, moving, [this, call] { call(m_saveAnimation); }},
        {SaveTransparentAnimation,
         "save-transparent-animation",
         {},
         moving,
         [this, call] { call(m_saveTransparentAnimation); }},
        {CutOut,
         "cut-out",
         {Qt::Key_K},
         [this] { return canCutOut(); },
         [this] {
             // Tested again at the run itself, which therefore does not depend on the enabled test
             // having been asked. The callback is checked here as well, before any gesture is
             // settled for nothing.
             if (!canCutOut() || !m_openCutOut)
                 return;
             m_manipulation.settleGestures();
             m_openCutOut(m_manipulation.selectedObject());
         }},
        {AddText,
         "add-text",
         {Qt::Key_T},
         {},
         [this, call] {
             m_manipulation.settleGestures();
             call(m_addText);
         }},
        {Group,
         "group",
         {Qt::ControlModifier | Qt::AltModifier | Qt::Key_G},
         [this] { return canGroup(); },
         [this] { group(); }},
        {Ungroup,
         "ungroup",
         {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::Key_G},
         [this] { return canUngroup(); },
         [this] { ungroup(); }},
        {MarkSlot,
         "mark-slot",
         {},
         [this] { return canMarkSlot(); },
         [this] {
             if (!canMarkSlot() || !m_openSlotWindow)
                 return;
             m_manipulation.settleGestures();
             m_openSlotWindow(m_manipulation.selectedObject());
         }},
        {UnmarkSlot,
         "unmark-slot",
         {},
         [this] { return canUnmarkSlot(); },
         [this] { applySlot(m_manipulation.selectedObject(), std::nullopt); }},
    };
    const QList<MenuEntry> entries = menuEntries();
    for (const Command &command : commands) {
        // Entry numbers count from 1 and the list from 0: 删除 is entry 4 and stands at index 3.
        const MenuEntry &entry = entries.at(command.entry - 1);
        m_actions.add({QString::fromLatin1(command.name), command.entry, entry.text, entry.keys, command.keys,
                       command.enabled, command.run});
    }
    // Entry 0 marks an action without a menu row, which updateEntryStates skips. Qt reports the
    // main Enter key as Key_Return and the keypad's as Key_Enter, so both are bound.
    m_actions.add({QStringLiteral("edit-text"),
                   0,
                   QString(),
                   QStringLiteral("Enter"),
                   {Qt::Key_Return, Qt::Key_Enter},
                   [this] { return textSelected(); },
                   [this] {
                       if (!textSelected() || !m_editText)
                           return;
                       m_manipulation.settleGestures();
                       m_editText(m_manipulation.selectedObject());
                   }});
    m_actions.add(
        {QStringLiteral("copy"), 0, QString(), QStringLiteral("Ctrl+C"), {Qt::ControlModifier | Qt::Key_C}, {}, [this] {
             copyToClipboard();
         }});
}

// The keys shown for a row, for callers that have no menu at hand. Undo is entry 12 and reads
// index 11, giving Ctrl+Z. Separators, rows without keys and numbers outside the list give an
// empty string.
QString LayerMenuCommands::entryKeys(Entry entry)
{
    const QList<MenuEntry> entries = menuEntries();
    return entry >= 1 && entry <= entries.size() ? entries.at(entry - 1).keys : QString();
}

void LayerMenuCommands::copyToClipboard()
{
    if (m_copyToClipboard)
        m_copyToClipboard();
}

// With nothing selected the model has no item to return, so the null test covers that case too.
bool LayerMenuCommands::textSelected() const
{
    const Composition::Item *item = m_model.item(m_manipulation.selectedObject());
    return item != nullptr && item->isTextItem();
}

// Also gates the crop. It asks for the kind Picture itself, which is narrower than isPicture(),
// and for both the encoded bytes and the decoded picture.
bool LayerMenuCommands::canCutOut() const
{
    const Composition::Item *item = m_model.item(m_manipulation.selectedObject());
    return item != nullptr && item->kind == Composition::ItemKind::Picture && !item->bytes.isEmpty()
        && !item->picture.isNull();
}

// Puts a mask on an item, or takes it off when the mask is null. The item comes by id because the
// selection may have changed by the time a cut-out is finished. Null over null is no change and
// records nothing; two real masks are not compared, so a new one makes a step even if it is equal.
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
    // No null test is needed: canCutOut() has just found this same selected item.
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
    case CropCustom:
        if (m_openCrop) {
            // Opening the window changes no item, so no step is recorded here; the gestures are
            // settled so that the window starts from a finished state.
            m_manipulation.settleGestures();
            m_openCrop(id);
        }
        break;
    default:
        break;  // the separator and numbers outside the submenu
    }
}

// Sets a crop, or removes it when null. An equal or invalid crop is refused before anything is
// touched, so it neither settles a gesture nor leaves an empty undo step.
void LayerMenuCommands::applyCrop(int id, const std::optional<PictureCrop> &crop)
{
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !item->isPicture() || item->crop == crop || (crop && !crop->valid()))
        return;
    // Settled before the capture, so that whatever settling changes belongs to the state before
    // this step and not to the step.
    m_manipulation.settleGestures();
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemCrop(id, crop);
    m_history.record(CanvasCommand::Crop, before);
}

// Wider than canCutOut(): an item that can hold text needs no picture, and a picture needs no
// encoded bytes, only its pixels.
bool LayerMenuCommands::canOutline() const
{
    const Composition::Item *item = m_model.item(m_manipulation.selectedObject());
    if (item == nullptr)
        return false;
    if (item->can().text)
        return true;
    return item->kind == Composition::ItemKind::Picture && !item->picture.isNull();
}

// Handles a row of the 描边 submenu. 去掉, 阴影 and 自定义 leave from their own branches; only a width or a
// colour reaches the last line.
void LayerMenuCommands::runOutline(int entry)
{
    const int id = m_manipulation.selectedObject();
    if (!canOutline())
        return;
    const std::optional<Composition::ItemOutline> now = m_model.itemOutline(id);
    // A row changes one property and keeps the rest. On an item without an outline the rest is the
    // default one, so 黑色 alone gives a black outline of the default width.
    Composition::ItemOutline outline = now.value_or(Composition::ItemOutline{});
    if (entry >= OutlineThin && entry <= OutlineThick)
        outline.width = kOutlineWidths[entry - OutlineThin];
    else if (entry >= OutlineWhite && entry <= OutlineBlack)
        outline.colour = kOutlineColours[entry - OutlineWhite];
    else if (entry == OutlineNone)
        return applyOutline(id, std::nullopt);
    else if (entry == OutlineShadow)
        return applyShadow(id,
                           m_model.itemShadow(id) ? std::nullopt
                                                  : std::optional<Composition::ItemShadow>(Composition::ItemShadow{}));
    else if (entry == OutlineCustom) {
        if (m_openOutline) {
            m_manipulation.settleGestures();
            m_openOutline(id);
        }
        return;
    } else
        return;  // the separators and numbers outside the submenu
    applyOutline(id, outline);
}

// Null removes the outline. Widths from 0 to kMaxWidth are accepted, both ends included; one
// outside is refused, not clamped.
void LayerMenuCommands::applyOutline(int id, const std::optional<Composition::ItemOutline> &outline)
{
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || (!item->isPicture() && !item->can().text) || item->shapeOutline == outline
        || (outline && (outline->width < 0 || outline->width > Composition::ItemOutline::kMaxWidth)))
        return;
    m_manipulation.settleGestures();
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemOutline(id, outline);
    m_history.record(CanvasCommand::Outline, before);
}

// Sets both in a single undo step, which calling applyOutline and applyShadow in turn would split
// in two. One difference is enough to go on, but one invalid value refuses both, so nothing is
// half applied.
void LayerMenuCommands::applyOutlineAndShadow(int id, const std::optional<Composition::ItemOutline> &outline,
                                              const std::optional<Composition::ItemShadow> &shadow)
{
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || (!item->isPicture() && !item->can().text)
        || (item->shapeOutline == outline && item->shadow == shadow)
        || (outline && (outline->width < 0 || outline->width > Composition::ItemOutline::kMaxWidth))
        || (shadow && !shadow->valid()))
        return;
    m_manipulation.settleGestures();
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemOutline(id, outline);
    m_model.setItemShadow(id, shadow);
    m_history.record(CanvasCommand::Outline, before);
}

// A slot is one item: with several selected there is no telling which is meant.
bool LayerMenuCommands::canMarkSlot() const
{
    return m_manipulation.selectedItems().size() == 1
        && TemplateSlot::canBeSlot(m_model.composition(), m_manipulation.selectedObject());
}

// Counts the selection for the same reason as canMarkSlot(): the slot must belong to the one item
// meant.
bool LayerMenuCommands::canUnmarkSlot() const
{
    return m_manipulation.selectedItems().size() == 1 && m_model.itemSlot(m_manipulation.selectedObject()).has_value();
}

// Makes the item a slot, or ends that when null; the name tests concern only the first case.
void LayerMenuCommands::applySlot(int id, const std::optional<TemplateSlot> &slot)
{
    if (m_model.item(id) == nullptr || m_model.itemSlot(id) == slot)
        return;
    if (slot) {
        // Slot names are unique in a composition, and 0 means that no item holds the name. An item
        // may hold its own: if item 5 has the name, applying it to 5 goes on, so its other
        // properties can change, while applying it to 7 is refused.
        const int holder = TemplateSlot::named(m_model.composition(), slot->name);
        if ((holder != 0 && holder != id) || TemplateSlot::nameProblem(slot->name) != TemplateSlot::NameProblem::None
            || !TemplateSlot::canBeSlot(m_model.composition(), id))
            return;
    }
    m_manipulation.settleGestures();
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemSlot(id, slot);
    m_history.record(CanvasCommand::Slot, before);
}

// Null removes the shadow. It has its own kind of step, unlike a shadow set together with an
// outline.
void LayerMenuCommands::applyShadow(int id, const std::optional<Composition::ItemShadow> &shadow)
{
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || (!item->isPicture() && !item->can().text) || item->shadow == shadow
        || (shadow && !shadow->valid()))
        return;
    m_manipulation.settleGestures();
    const CanvasCommand::Side before = m_history.capture(id);
    m_model.setItemShadow(id, shadow);
    m_history.record(CanvasCommand::Shadow, before);
}

// Mirrors the selection left to right, or top to bottom when horizontal is false. One item toggles
// its own flag; several also have to change places, which CanvasSelection works out.
void LayerMenuCommands::flip(bool horizontal)
{
    const int id = m_manipulation.selectedObject();
    if (id == 0)
        return;
    if (m_manipulation.severalSelected()) {
        // Mirrored as a whole, about the selection's centre.
        const QList<int> ids = m_manipulation.selectedItems();
        const CanvasCommand::Side before = m_history.capture(ids);
        CanvasSelection::Start(m_model, ids).flip(m_model, horizontal);
        // The same items are selected again after the model has changed, with the same one as the
        // main item.
        m_manipulation.selectItems(ids, id);
        m_history.record(CanvasCommand::Flip, before);
        return;
    }
    const CanvasCommand::Side before = m_history.capture(id);
    // The exclusive or toggles one axis and keeps the other. With horizontal true, H ^ true turns
    // over and V ^ false stays as it was; with false it is the other way round.
    m_model.setItemFlip(id, m_model.itemFlippedH(id) ^ horizontal, m_model.itemFlippedV(id) ^ !horizontal);
    m_history.record(CanvasCommand::Flip, before);
}

bool LayerMenuCommands::canDuplicate(int id) const
{
    const Composition::Item *source = m_model.item(id);
    // Pictures and the card are copied as pictures, text items as text items; captions are not.
    return source != nullptr && source->can().duplicable && (source->isTextItem() || !source->picture.isNull());
}

// Copies the selected item a little to the right and down, on top, and selects the copy.
void LayerMenuCommands::duplicate()
{
    const int original = m_manipulation.selectedObject();
    if (m_manipulation.severalSelected()) {
        duplicateSeveral();
        return;
    }
    if (!canDuplicate(original))
        return;
    const Composition::Item *source = m_model.item(original);

    // A copy by value, and source is read only until addItem: adding to the model may move its
    // items and leave the pointer dangling.
    Composition::Item copy = *source;
    if (copy.isPicture())
        copy.kind = Composition::ItemKind::Picture;
    // On top of every item: above the highest layer in use.
    copy.layer = std::max(source->layer, CanvasPlacement::topLayer(m_model));
    // Group 0 is no group: the copy of a single member does not join the original's group.
    copy.group = 0;
    copy.left = source->left + kDuplicateOffset;
    copy.top = source->top + kDuplicateOffset;
    // A slot's name is its own: the copy is a picture like any other.
    copy.slot.reset();
    const int id = m_model.addItem(copy);

    // A duplicate is a placement: it counts.
    ++m_state.placedCount;

    m_manipulation.select(id);
    // The before side holds the new id without an item, which says that it did not exist, so
    // undoing takes the copy away.
    m_history.record(CanvasCommand::Duplicate, CanvasCommand::Side{{{id, std::nullopt, 0}}});
}

void LayerMenuCommands::duplicateSeveral()
{
    const QList<int> selected = m_manipulation.selectedItems();
    // Copies on top of every item, in the originals' order; copies of a
    // group's items make a group of their own.
    int layer = CanvasPlacement::topLayer(m_model);
    // From an original's group to the group of its copies.
    std::map<int, int> groups;
    int nextGroup = m_model.composition().unusedGroup();
    QList<int> copies;
    // Walked in drawing order so that copies landing in the same layer are added, and stacked, as
    // their originals are. Items that cannot be copied are skipped.
    for (const int id : m_model.drawingOrder()) {
        if (!selected.contains(id) || !canDuplicate(id))
            continue;
        Composition::Item copy = *m_model.item(id);
        copy.kind = Composition::ItemKind::Picture;
        copy.layer = std::max(copy.layer, layer);
        copy.left += kDuplicateOffset;
        copy.top += kDuplicateOffset;
        if (copy.group != 0) {
            const auto found = groups.find(copy.group);
            // The number advances only when a group is met for the first time. If nextGroup starts
            // at 5, the copies from the first group met all get 5 and those from the second get 6.
            copy.group = found != groups.end() ? found->second : groups.emplace(copy.group, nextGroup++).first->second;
        }
        copies << m_model.addItem(copy);
        ++m_state.placedCount;
    }
    // Nothing could be copied: the selection stays and no step is recorded.
    if (copies.isEmpty())
        return;
    m_manipulation.selectItems(copies, copies.last());
    // One side with a record for each copy makes the whole duplication a single undo step.
    CanvasCommand::Side side;
    for (const int id : std::as_const(copies))
        side.records.append({id, std::nullopt, 0});
    m_history.record(CanvasCommand::Duplicate, side);
}

// Two items at least, unless they already are exactly one group.
bool LayerMenuCommands::canGroup() const
{
    const QList<int> ids = m_manipulation.selectedItems();
    if (ids.size() < 2)
        return false;
    // Not when they are one whole group already.
    const int first = m_model.itemGroup(ids.first());
    // Both lists are sorted, as they may name the same items in different orders. For a group of
    // 4, 7 and 9, selecting 9, 4, 7 compares equal and gives false; with 12 selected too, or 9
    // left out, they differ and a new group can be made.
    QList<int> members = m_model.composition().groupMembers(first);
    QList<int> selected = ids;
    std::sort(members.begin(), members.end());
    std::sort(selected.begin(), selected.end());
    return first == 0 || members != selected;
}

bool LayerMenuCommands::canUngroup() const
{
    const QList<int> ids = m_manipulation.selectedItems();
    return std::any_of(ids.cbegin(), ids.cend(), [this](int id) { return m_model.itemGroup(id) != 0; });
}

// Puts the selected items in a new group as one step; those that were in other groups leave them.
// If their motions agree, the whole group takes that motion.
void LayerMenuCommands::group()
{
    if (!canGroup())
        return;
    m_manipulation.settleGestures();
    const QList<int> ids = m_manipulation.selectedItems();
    const CanvasCommand::Side before = m_history.capture(ids);
    const int group = m_model.composition().unusedGroup();
    std::optional<Composition::Motion> only;
    bool several = false;
    for (const int id : ids) {
        const Composition::Motion motion = m_model.itemMotion(id);
        // Still items have no say in the shared motion but do receive it.
        if (!motion.moves())
            continue;
        // Once two moving items differ, several stays true. Shaking, still and equally shaking
        // give one motion, so the still one shakes as well; shaking and spinning leave each item
        // with its own.
        several = several || (only && !(*only == motion));
        only = motion;
    }
    for (const int id : ids) {
        m_model.setItemGroup(id, group);
        if (only && !several)
            m_model.setItemMotion(id, *only);
    }
    m_history.record(CanvasCommand::Group, before);
}

// Takes every selected item out of its group, in one step even if they come from several groups.
// Their motions stay, including one they received on grouping.
void LayerMenuCommands::ungroup()
{
    if (!canUngroup())
        return;
    m_manipulation.settleGestures();
    QList<int> ids;
    // Only items that are in a group are captured, so the step does not carry items it leaves
    // unchanged.
    for (const int id : m_manipulation.selectedItems())
        if (m_model.itemGroup(id) != 0)
            ids << id;
    const CanvasCommand::Side before = m_history.capture(ids);
    for (const int id : std::as_const(ids))
        m_model.setItemGroup(id, 0);
    m_history.record(CanvasCommand::Ungroup, before);
}
