#pragma once

#include "canvas/canvas_history.h"
#include "canvas/canvas_keyboard.h"
#include "canvas/canvas_manipulation.h"
#include "canvas/canvas_pictures.h"
#include "canvas/canvas_placement.h"
#include "canvas/canvas_state.h"
#include "canvas/layer_menu_commands.h"

#include <QWidget>

#include <functional>

class AnimationBox;
class QMimeData;

// CanvasWindow: the 400 x 400 square on which a sticker is composed, a
// frameless tool window owned by the window passed in. The animation box
// 动画框1 fills it from (-1, -1) at 397 x 397, leaving a strip at the right and
// bottom on which a left release hides the handles. The canvas is set up when
// the window is made; it owns the canvas's state, its history and the layer
// menu. A click makes
// the window active, and the active window takes the canvas's keys.
class CanvasWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 400;
    static constexpr int kBoxLeft = -1;
    static constexpr int kBoxTop = -1;
    static constexpr int kBoxSize = 397;

    explicit CanvasWindow(QWidget *owner, const CanvasPictures &pictures = CanvasPictures::stored());
    ~CanvasWindow() override;

    // What the caption window writes into (objects 9 and 10) and the snapshot shows.
    AnimationBox *box() const { return m_box; }

    // A picture picked in the body or face picker, as its file's bytes.
    void bodyPick(const QByteArray &bytes);
    void facePick(const QByteArray &bytes);
    void hideHandles();
    // Run by the layer menu's 保存并复制 and Ctrl+S.
    void setSaveAndCopy(std::function<void()> saveAndCopy);
    // Run by Ctrl+C: the picture 保存并复制 would copy, and no file.
    void setCopyToClipboard(std::function<void()> copy);

    // Shows a toast: time in ms, the two button texts, the message.
    using Toast = std::function<void(int, const QString &, const QString &, const QString &)>;
    void setToast(Toast toast);
    static constexpr int kRefusalToastMs = 1500;
    static constexpr int kOwnPictureStep = 20;

    // Ctrl+V: places the clipboard's picture, or each picture file it names, as
    // pictures of the user's own centred on the canvas (each further one
    // kOwnPictureStep px right and down). What cannot be placed is explained in a toast.
    void paste();
    // The same for a clipboard or drop's data, the first picture centred on
    // `centre` (box coordinates). Returns how many were placed.
    int placeOwnPictures(const QMimeData &offered, QPoint centre);
    // What a drop on the canvas does with its data, `centre` in box coordinates:
    // the canvas becomes active and takes what is offered. Files handed in from
    // outside (the command line, a later start) come this way too.
    void openDropped(const QMimeData &offered, QPoint centre);

    CanvasState &state() { return m_state; }
    CanvasHistory &history() { return m_history; }
    CanvasManipulation &manipulation() { return m_manipulation; }
    LayerMenuCommands &layerMenuCommands() { return m_layerMenu; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void activate();
    // Shows the toast (with 确认, for kRefusalToastMs); nothing for empty text. Always a caller's last step.
    void toast(const QString &message);

    CanvasState m_state;
    AnimationBox *m_box;
    CanvasHistory m_history;
    CanvasPlacement m_placement;
    CanvasManipulation m_manipulation;
    LayerMenuCommands m_layerMenu;
    CanvasKeyboard m_keyboard;
    Toast m_toast;
};
