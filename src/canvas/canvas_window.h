// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_editor.h"
#include "document/composition.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class CanvasView;
class CropWindow;
class CutoutWindow;
class SlotWindow;
class OutlineWindow;
class TextEditor;
class TextPanel;
class QMimeData;

// CanvasWindow: the 400 x 400 square on which a sticker is composed, a
// frameless tool window owned by the window passed in. It owns the document
// being edited (the composition), the editor's state, the history and the
// layer menu. The drawing surface 动画框1 (the composition's area) fills it
// from (-1, -1) at 397 x 397, leaving a strip at the right and bottom on which
// a left release hides the handles. The composition is set up when the window
// is made. A click makes the window active, and the active window takes the
// canvas's keys.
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

    // The drawing surface.
    CanvasView *view() const { return m_view; }

    // The document being edited. Every change of it (an edit, an undo or redo,
    // a caption typed, the output size) raises compositionChanged.
    const Composition &composition() const { return m_editor.model.composition(); }
    CompositionModel &model() { return m_editor.model; }
    // The editor the window shows.
    CanvasEditor &editor() { return m_editor; }
    // Puts another composition in place as one step in the history (undoing it
    // brings back the canvas that was there). It lays no notice card and leaves
    // the first-pick rule as it is; the handles go.
    void replaceComposition(const Composition &composition);
    // Empties the canvas as one step: no pictures, the captions back at their
    // starting places, black, without outlines, with the starting words and
    // font (see setBlankCaptions), the output size kept.
    void clearComposition();
    // The words and font the captions get from clearComposition (at first
    // "请输入文字" in the interface font).
    void setBlankCaptions(const QString &text, const QFont &font);

    // A picture picked in the body or face picker, as its file's bytes.
    void bodyPick(const QByteArray &bytes, const QString &source = QString());
    void facePick(const QByteArray &bytes, const QString &source = QString());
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

    CanvasState &state() { return m_editor.state; }
    CanvasHandles &handles() { return m_editor.handles; }
    CanvasHistory &history() { return m_editor.history; }
    CanvasManipulation &manipulation() { return m_editor.manipulation; }
    LayerMenuCommands &layerMenuCommands() { return m_editor.commands; }
    // Opens the layer menu from the keyboard: at the selected object's centre
    // (its visible part's), or at the canvas's centre when nothing is selected.
    void openLayerMenuAtSelection();
    // Where openLayerMenuAtSelection opens the menu, in box coordinates.
    QPoint layerMenuPoint() const;
    // Opens the 抠图 window on the picture `id` (its bytes decoded whole, the
    // mask it has); at most one is open, brought back when asked again. Its
    // 完成 or 还原 is one step in the history.
    void openCutOut(int id);
    CutoutWindow *cutOutWindow() const;
    // The 设为模板槽 naming window for the item `id` (its name proposed from
    // the item's kind, a caption's words as the default words).
    void openSlotWindow(int id);
    SlotWindow *slotWindow() const;
    // 描边 › 自定义…: the 自定义描边 window for the item `id`, opened with its
    // outline and shadow; 完成 gives it both as one step.
    void openOutlineWindow(int id);
    OutlineWindow *outlineWindow() const;
    // 添加文字 and T: a text item in the middle of the canvas, on top,
    // selected, its words open for typing (one step for the placing, one for
    // the words typed).
    void addText();
    // Opens the words of the text item `id` for typing where it stands (a
    // double click, Enter): each keystroke lays it out and draws it anew;
    // Ctrl+Enter or a click elsewhere makes the words one step, Escape puts
    // back the words it had.
    void editText(int id);
    TextEditor *textEditor() const { return m_textEditor; }
    // The 文字 panel: shown beside the canvas while a text item is selected
    // (its handles shown) or typed into, hidden otherwise; each choice in it
    // is one step.
    TextPanel *textPanel() const { return m_textPanel; }
    // Gives the text item `look.id` the look (words, font, colour, outline,
    // style) as one step; nothing when it has that look already.
    void applyTextLook(const Composition::Item &look);
    // The text item whose words are open for typing; 0 when none is.
    int editedText() const { return m_editedText; }
    // Opens 自定义裁剪 on the picture `id` (or brings back the one open).
    void openCrop(int id);
    CropWindow *cropWindow() const;

Q_SIGNALS:
    void compositionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void activate();
    // Shows the toast (with 确认, for kRefusalToastMs); nothing for empty text. Always a caller's last step.
    void toast(const QString &message);
    void typeWords(const QString &words);
    void endTextEdit(bool commit);
    void updateTextPanel();

    CanvasEditor m_editor;
    CanvasState &m_state;
    CompositionModel &m_model;
    CanvasHandles &m_handles;
    CanvasView *m_view;
    CanvasHistory &m_history;
    CanvasPlacement &m_placement;
    CanvasManipulation &m_manipulation;
    LayerMenuCommands &m_layerMenu;
    CanvasKeyboard &m_keyboard;
    Toast m_toast;
    QString m_blankCaptionText = CanvasPlacement::captionPlaceholder();
    std::optional<QFont> m_blankCaptionFont;
    QPointer<CutoutWindow> m_cutOut;
    QPointer<SlotWindow> m_slotWindow;
    QPointer<OutlineWindow> m_outlineWindow;
    TextEditor *m_textEditor;
    TextPanel *m_textPanel;
    int m_editedText = 0;
    CanvasCommand::Side m_textBefore;
    QPointer<CropWindow> m_crop;
};
