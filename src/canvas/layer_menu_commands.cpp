#include "canvas/layer_menu_commands.h"

#include "core/app_state.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_manipulation.h"
#include "kit/animation_scene.h"
#include "kit/popup_menu.h"

LayerMenuCommands::LayerMenuCommands(AppState &state, AnimationScene &scene, CanvasManipulation &manipulation)
    : m_state(state)
    , m_scene(scene)
    , m_manipulation(manipulation)
{
}

LayerMenuCommands::~LayerMenuCommands()
{
    // The menu outlives the canvas; it must not call back into a routine that is gone.
    if (m_menuBound && m_state.layerMenu) {
        PopupMenu::Style style = m_state.layerMenu->style();
        style.onClick = nullptr;
        m_state.layerMenu->setStyle(style);
    }
}

void LayerMenuCommands::setUpMenu()
{
    PopupMenu *menu = m_state.layerMenu.get();
    if (!menu)
        return;
    PopupMenu::Style style;
    style.onClick = [this](int entry, int, int, int) { run(entry); };
    style.firstColour = kFirstColour;
    style.secondColour = kSecondColour;
    style.entryHeight = kEntryHeight;
    menu->setStyle(style);
    m_menuBound = true;
    if (!menu->entries().isEmpty())
        return;
    menu->addItem(QStringLiteral("上移一层"));
    menu->addItem(QStringLiteral("下移一层"));
    menu->addItem(QStringLiteral("分割线"), true);
    menu->addItem(QStringLiteral("删除"));
    menu->addItem(QStringLiteral("全部删除"));
    menu->addItem(QStringLiteral("保存并复制"));
    // Keep these two the menu's last entries.
    menu->addItem(QStringLiteral("分割线"), true);
    menu->addItem(QString::fromUtf16(kTransparentStickerText));
}

void LayerMenuCommands::popUp(const QPoint &screenPoint)
{
    if (PopupMenu *menu = m_state.layerMenu.get())
        menu->popup(screenPoint);
}

int LayerMenuCommands::transparentStickerEntry() const
{
    const PopupMenu *menu = m_state.layerMenu.get();
    if (!menu)
        return 0;
    const QString text = QString::fromUtf16(kTransparentStickerText);
    for (qsizetype i = menu->entries().size() - 1; i >= 0; --i) {
        if (!menu->entries().at(i).separator && menu->entries().at(i).text == text)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void LayerMenuCommands::run(int entry)
{
    if (entry > SaveAndCopy && entry == transparentStickerEntry()) {
        if (m_saveTransparentSticker)
            m_saveTransparentSticker();
        return;
    }
    const int selected = m_state.selection.selectedId;
    switch (entry) {
    case Raise:
        m_scene.setObjectLayer(selected, m_scene.objectLayer(selected) + 1);
        break;
    case Lower:
        m_scene.setObjectLayer(selected, m_scene.objectLayer(selected) - 1);
        break;
    case Delete:
        m_manipulation.hideHandles();
        if (selected == CanvasIds::kFirstCaption || selected == CanvasIds::kSecondCaption)
            break;
        m_scene.destroyObject(selected); // before any selection the id is 0: nothing
        break;
    case DeleteAll: {
        m_manipulation.hideHandles();
        // Every placed picture has an id from 12 up to 10 + placedCount.
        const int last = m_scene.objectCount() + m_state.placedCount;
        for (int id = CanvasIds::kFirstPicture; id <= last; ++id)
            m_scene.destroyObject(id);
        break;
    }
    case SaveAndCopy:
        if (m_saveAndCopy)
            m_saveAndCopy();
        break;
    default:
        break;
    }
}
