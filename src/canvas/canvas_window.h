#pragma once

#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_pictures.h"
#include "canvas/canvas_placement.h"
#include "canvas/layer_menu_commands.h"

#include <QWidget>

#include <functional>

class AnimationBox;
struct AppState;

// CanvasWindow: the 400 x 400 square on which a sticker is composed, a
// frameless tool window owned by the window passed in. The animation box
// 动画框1 fills it from (-1, -1) at 397 x 397, leaving a strip at the right and
// bottom on which a left release hides the handles. The canvas is set up when
// the window is made. The AppState must outlive the window.
class CanvasWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 400;
    static constexpr int kBoxLeft = -1;
    static constexpr int kBoxTop = -1;
    static constexpr int kBoxSize = 397;

    CanvasWindow(AppState &state, QWidget *owner, const CanvasPictures &pictures = CanvasPictures::stored());
    ~CanvasWindow() override;

    // What the caption window writes into (objects 9 and 10) and the snapshot shows.
    AnimationBox *box() const { return m_box; }

    // A picture picked in the body or face picker, as its file's bytes.
    void bodyPick(const QByteArray &bytes);
    void facePick(const QByteArray &bytes);
    void hideHandles();
    // Run by the layer menu's 保存并复制.
    void setSaveAndCopy(std::function<void()> saveAndCopy);

    CanvasManipulation &manipulation() { return m_manipulation; }
    LayerMenuCommands &layerMenuCommands() { return m_layerMenu; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AnimationBox *m_box;
    CanvasPlacement m_placement;
    CanvasManipulation m_manipulation;
    LayerMenuCommands m_layerMenu;
};
