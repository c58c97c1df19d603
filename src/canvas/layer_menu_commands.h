#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class AnimationScene;
class CanvasManipulation;
struct AppState;

// The canvas's right-click menu: raise or lower the selection one layer,
// delete it, delete every placed picture, save and copy; last, after a
// separator, save the transparent sticker. The menu object is
// the program-wide LayerMenu; the commands act on the selection made by the
// left button, never on the object under the right click.
class LayerMenuCommands
{
public:
    enum Entry {
        Raise = 1,
        Lower = 2,
        Separator = 3,
        Delete = 4,
        DeleteAll = 5,
        SaveAndCopy = 6,
    };
    static constexpr const char16_t *kTransparentStickerText = u"保存透明贴纸并复制";

    static constexpr quint32 kFirstColour = 0xFF000000;
    static constexpr quint32 kSecondColour = 0xFF606060;
    static constexpr int kEntryHeight = 25;

    LayerMenuCommands(AppState &state, AnimationScene &scene, CanvasManipulation &manipulation);
    ~LayerMenuCommands();
    LayerMenuCommands(const LayerMenuCommands &) = delete;
    LayerMenuCommands &operator=(const LayerMenuCommands &) = delete;

    // Styles LayerMenu with this routine as its click callback and fills it
    // with its entries (the entries only when it has none yet).
    void setUpMenu();
    // Pops LayerMenu up at a screen point.
    void popUp(const QPoint &screenPoint);
    // The command of entry number k; numbers without a command do nothing.
    void run(int entry);

    // Save-and-copy lives above the canvas; the composition root supplies it.
    void setSaveAndCopy(std::function<void()> saveAndCopy) { m_saveAndCopy = std::move(saveAndCopy); }
    void setSaveTransparentSticker(std::function<void()> save) { m_saveTransparentSticker = std::move(save); }
    // The number of the transparent sticker's entry: the last one. Found by its
    // text, so entries added before it never change what it runs.
    int transparentStickerEntry() const;

private:
    AppState &m_state;
    AnimationScene &m_scene;
    CanvasManipulation &m_manipulation;
    std::function<void()> m_saveAndCopy;
    std::function<void()> m_saveTransparentSticker;
    bool m_menuBound = false;
};
