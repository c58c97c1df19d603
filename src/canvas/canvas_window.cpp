// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_window.h"

#include "canvas/canvas_view.h"
#include "canvas/crop_window.h"
#include "canvas/cutout_window.h"
#include "canvas/outline_window.h"
#include "canvas/slot_window.h"
#include "canvas/text_editor.h"
#include "canvas/text_panel.h"
#include "document/picture_mask.h"
#include "kit/skin.h"
#include "runtime/own_picture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Shows the sticker editor in a window and passes pointer, key, menu, clipboard and drop input to
// its parts. The constructor joins the view's signals to the editor's tool and the layer menu's
// commands to the methods here that open child windows. A child window reports its result by
// signal, and the result goes back by item id through the layer menu commands. Typing works on
// shared state: editText sets m_editedText and m_textBefore, typeWords changes the model, and
// endTextEdit settles both. Methods that start an edit settle running gestures before they touch
// the model.
const QString kNotPlacedHeadline = QStringLiteral("亲~ 有图片没能放上画板：");
const QString kNothingToPasteMessage = QStringLiteral("亲~ 剪贴板里没有图片哦，先复制一张图片或图片文件吧~");
const QString kConfirm = QStringLiteral("确认");

}  // namespace

// The references are bound to parts of m_editor, so m_editor has to stay declared ahead of them in
// the class, and m_model and m_handles ahead of m_view, which is built from them. The view, the
// text editor and the panel are raw pointers because they are children of this window, which
// deletes them.
CanvasWindow::CanvasWindow(QWidget *owner, const CanvasPictures &pictures)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
    , m_editor(pictures, Skin::uiFont(12))
    , m_state(m_editor.state)
    , m_model(m_editor.model)
    , m_handles(m_editor.handles)
    , m_view(new CanvasView(m_model, m_handles, this))
    , m_history(m_editor.history)
    , m_placement(m_editor.placement)
    , m_manipulation(m_editor.manipulation)
    , m_layerMenu(m_editor.commands)
    , m_keyboard(m_editor.keyboard)
    , m_textEditor(new TextEditor(this))
    , m_textPanel(new TextPanel(this))
{
    setObjectName(QStringLiteral("CanvasWindow"));
    setWindowTitle(QStringLiteral("Pelmora 画板"));
    setFixedSize(kSize, kSize);
    // Qt then clears nothing behind the window before a paint, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("画板"));
    setAccessibleDescription(QStringLiteral("方向键移动所选图片，Delete 删除，Ctrl+Z 撤销，Ctrl+S 保存并复制"));
    // Pictures dropped on the box come here: the box itself takes no drops.
    setAcceptDrops(true);
    m_view->setObjectName(QStringLiteral("动画框1"));
    m_view->setGeometry(kBoxLeft, kBoxTop, kBoxSize, kBoxSize);
    // A click on the box must not take the keyboard focus from the window, whose keyPressEvent
    // handles the canvas's keys.
    m_view->setFocusPolicy(Qt::NoFocus);

    // The pointer's events go to the editor's tool, with what they hit as the
    // press found it.
    connect(m_view, &CanvasView::leftPressed, this, [this](int, int) { activate(); });
    connect(m_view, &CanvasView::hitLeftPressed, this,
            [this](QPoint at, CanvasHit hit, Qt::KeyboardModifiers modifiers) {
                m_editor.tool().press(at, hit, modifiers);
            });
    connect(m_view, &CanvasView::hitMoved, this,
            [this](int x, int y, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers modifiers) {
                m_editor.tool().move(QPoint(x, y), pressed, modifiers);
            });
    connect(m_view, &CanvasView::hitLeftReleased, this,
            [this](QPoint at, CanvasHit hit) { m_editor.tool().release(at, hit); });
    connect(m_view, &CanvasView::wheelTurned, this, [this](int notches) { m_editor.wheel(notches); });
    connect(m_view, &CanvasView::hitRightPressed, this, [this](CanvasHit hit) { m_manipulation.rightPress(hit); });
    // The menu waits for the release, so rightPress has already dealt with what was hit by the
    // time it opens. The signal's id is not used.
    connect(m_view, &CanvasView::objectRightReleased, this, [this](int) { m_layerMenu.popUp(QCursor::pos()); });
    m_keyboard.setOpenMenu([this] { openLayerMenuAtSelection(); });

    connect(&m_model, &CompositionModel::edited, this, &CanvasWindow::compositionChanged);

    m_layerMenu.setOpenCutOut([this](int id) { openCutOut(id); });
    m_layerMenu.setOpenSlotWindow([this](int id) { openSlotWindow(id); });
    m_layerMenu.setAddText([this] { addText(); });
    m_layerMenu.setEditText([this](int id) { editText(id); });
    connect(m_view, &CanvasView::objectDoubleClicked, this, [this](int id) {
        const Composition::Item *item = m_model.item(id);
        if (item != nullptr && item->isTextItem())
            editText(id);
    });
    connect(m_textEditor, &TextEditor::wordsEdited, this, &CanvasWindow::typeWords);
    connect(m_textEditor, &TextEditor::committed, this, [this] { endTextEdit(true); });
    connect(m_textEditor, &TextEditor::cancelled, this, [this] { endTextEdit(false); });
    connect(m_textPanel, &TextPanel::lookChosen, this, &CanvasWindow::applyTextLook);
    // Both signals are needed: an edit can change or remove the item shown, while a change of
    // handles can alter which item is selected or whether its handles show.
    connect(&m_model, &CompositionModel::edited, this, &CanvasWindow::updateTextPanel);
    connect(&m_handles, &CanvasHandles::changed, this, &CanvasWindow::updateTextPanel);
    m_layerMenu.setOpenCrop([this](int id) { openCrop(id); });
    m_layerMenu.setOpenOutline([this](int id) { openOutlineWindow(id); });
}

OutlineWindow *CanvasWindow::outlineWindow() const
{
    return m_outlineWindow.data();
}

// A window still open is closed first, even when the new id turns out to name no item, because
// m_outlineWindow tracks just one.
void CanvasWindow::openOutlineWindow(int id)
{
    if (m_outlineWindow)
        m_outlineWindow->close();
    if (m_model.item(id) == nullptr)
        return;
    m_outlineWindow = new OutlineWindow(OutlineLook::of(m_model.itemOutline(id), m_model.itemShadow(id)), this);
    // The id is captured rather than the item, so the answer is applied by lookup, whatever edits
    // were made while the window stood open.
    connect(m_outlineWindow, &OutlineWindow::accepted, this, [this, id](const OutlineLook &look) {
        m_layerMenu.applyOutlineAndShadow(id, look.chosenOutline(), look.chosenShadow());
        activate();
    });
    m_outlineWindow->ask(this);
}

SlotWindow *CanvasWindow::slotWindow() const
{
    return m_slotWindow.data();
}

// Closes the naming window already open, then goes on only for an item that may be a slot. An item
// that is a slot already opens with its own values, another with a proposed name and its text as
// the words.
void CanvasWindow::openSlotWindow(int id)
{
    if (m_slotWindow)
        m_slotWindow->close();
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !TemplateSlot::canBeSlot(m_model.composition(), id))
        return;
    const bool text = item->can().text;
    TemplateSlot proposed = item->slot.value_or(TemplateSlot{});
    if (!item->slot) {
        // The first free of 文字1, 文字2 … or 图片1 …
        const QString stem = text ? QStringLiteral("文字") : QStringLiteral("图片");
        // The loop stops once a name is set, and named() returning 0 means that nobody holds it.
        // With 文字1 and 文字2 in use, n = 3 is the first to give 0, so 文字3 is proposed.
        for (int n = 1; proposed.name.isEmpty(); ++n)
            if (TemplateSlot::named(m_model.composition(), stem + QString::number(n)) == 0)
                proposed.name = stem + QString::number(n);
        proposed.words = item->text;
    }
    // The item's own present name does not count as taken, so the window can be confirmed with the
    // name unchanged.
    const auto taken = [this, id](const QString &name) {
        const int holder = TemplateSlot::named(m_model.composition(), name);
        return holder != 0 && holder != id;
    };
    m_slotWindow = new SlotWindow(text, proposed, taken, this);
    connect(m_slotWindow, &SlotWindow::accepted, this, [this, id](const TemplateSlot &slot) {
        m_layerMenu.applySlot(id, slot);
        activate();
    });
    m_slotWindow->ask(this);
}

// An id that is gone or is not a text item is ignored. Otherwise the order matters: gestures are
// settled, the old state is captured, the model is changed, and the step is then recorded against
// that old state.
void CanvasWindow::applyTextLook(const Composition::Item &look)
{
    const Composition::Item *item = m_model.item(look.id);
    if (item == nullptr || !item->isTextItem())
        return;
    m_manipulation.settleGestures();
    const CanvasCommand::Side before = m_history.capture(look.id);
    m_model.setTextItem(look.id, look);
    m_history.record(CanvasCommand::TextLook, before);
    // Done just for an item already selected with its handles shown, so a change of look never
    // selects something new.
    if (m_manipulation.selectedObject() == look.id && m_manipulation.handlesShown())
        m_manipulation.select(look.id);
    // New words or a new font can change the item's rectangle, so an editor open on it is moved
    // along. The rectangle is in box coordinates and the editor is a child of the window, hence
    // the shift by the box's corner.
    if (m_editedText == look.id)
        m_textEditor->follow(m_model.itemRect(look.id).translated(kBoxLeft, kBoxTop));
}

void CanvasWindow::updateTextPanel()
{
    const int selected = m_manipulation.handlesShown() ? m_manipulation.selectedObject() : 0;
    // The item being typed into goes before the selected one, so the panel stays with it even
    // while no handles are shown. With neither, the id is 0.
    const int id = m_editedText != 0 ? m_editedText : selected;
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !item->isTextItem() || !isVisible()) {
        m_textPanel->hide();
        return;
    }
    m_textPanel->showItem(*item, m_model.shape(id).unturned());
    // The place is worked out only when the panel goes from hidden to shown. Later updates refresh
    // its contents and leave it where it is.
    if (!m_textPanel->isVisible()) {
        // Beside the canvas, on the right, or on the left where the screen ends.
        const QRect canvas = frameGeometry();
        QPoint at = canvas.topRight() + QPoint(8, 0);
        // For example, with the canvas from x = 1301 to 1700, a panel 240 wide and a screen ending
        // at 1919, the right side would need 1708 + 240 = 1948, so the panel goes to 1301 - 248 =
        // 1053.
        if (const QScreen *shown = screen();
            shown && at.x() + m_textPanel->width() > shown->availableGeometry().right())
            at = canvas.topLeft() - QPoint(8 + m_textPanel->width(), 0);
        m_textPanel->move(at);
        m_textPanel->show();
    }
}

void CanvasWindow::addText()
{
    if (m_editedText != 0)
        m_textEditor->clearFocus();  // the words being typed are kept first
    m_manipulation.settleGestures();
    const int id = m_placement.placeText(CanvasPlacement::textPlaceholder());
    m_manipulation.select(id);
    editText(id);
}

void CanvasWindow::editText(int id)
{
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !item->isTextItem())
        return;
    // Words open on another item are committed as a step of their own first, since m_editedText
    // and m_textBefore hold one edit at a time.
    if (m_editedText != 0 && m_editedText != id)
        endTextEdit(true);
    m_manipulation.settleGestures();
    m_editedText = id;
    // Captured before the first keystroke: endTextEdit compares the words with this state, then
    // records it for undo or restores it.
    m_textBefore = m_history.capture(id);
    const QRect over = m_model.itemRect(id).translated(kBoxLeft, kBoxTop);
    m_textEditor->open(item->text, over, item->font.family());
}

// Changes the model on each keystroke without recording anything; the history gets its single step
// in endTextEdit. The item is copied whole, so that setTextItem receives its other properties
// unchanged.
void CanvasWindow::typeWords(const QString &words)
{
    const Composition::Item *item = m_model.item(m_editedText);
    if (item == nullptr)
        return;
    Composition::Item look = *item;
    look.text = words;
    m_model.setTextItem(m_editedText, look);
    if (m_manipulation.selectedObject() == m_editedText && m_manipulation.handlesShown())
        m_manipulation.select(m_editedText);
    m_textEditor->follow(m_model.itemRect(m_editedText).translated(kBoxLeft, kBoxTop));
}

// Ends the typing, keeping the words as one step or putting the old ones back. It can be called
// when nothing is open and then does nothing.
void CanvasWindow::endTextEdit(bool commit)
{
    const int id = m_editedText;
    if (id == 0)
        return;
    // Cleared before the editor closes, so that a commit or cancel signalled during the closing
    // comes back in here, finds 0 and returns.
    m_editedText = 0;
    m_textEditor->close();
    const Composition::Item *now = m_model.item(id);
    // The conditional makes a temporary copy whose life the reference extends, so it stays valid
    // after the model changes. With no captured record it is empty, and nothing is recorded or
    // restored.
    const std::optional<Composition::Item> &was =
        m_textBefore.records.isEmpty() ? std::nullopt : m_textBefore.records.first().state;
    // Typing a letter and deleting it again leaves the words equal, so no empty step enters the
    // history.
    if (now != nullptr && was && now->text != was->text) {
        if (commit)
            m_history.record(CanvasCommand::Words, m_textBefore);
        else
            CanvasCommand::restore(m_model, m_textBefore);
    }
    if (m_model.contains(id) && m_manipulation.selectedObject() == id)
        m_manipulation.select(id);
    m_textBefore = {};
    // Gives the keyboard back to the canvas once the editor has closed.
    activate();
}

CropWindow *CanvasWindow::cropWindow() const
{
    return m_crop.data();
}

void CanvasWindow::openCrop(int id)
{
    // An open window is brought back whichever id is asked for, and its result still goes to the
    // picture it was opened on.
    if (m_crop) {
        m_crop->restoreAndRaise();
        return;
    }
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !item->isPicture() || item->picture.isNull())
        return;
    // Decoded no larger than it is shown, its cut-out applied.
    const QSize size = item->picture.size();
    // The lower bound of 1 x 1 matters for very thin pictures: 4000 x 2 fitted into a view 400
    // wide would get a height of 0.
    const QSize shown = size.scaled(CropWindow::kViewRect.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage picture = Composition::decodePicture(item->bytes, shown);
    // Bytes that cannot be decoded do not stop the crop: the picture the item already holds is
    // shown instead.
    if (picture.isNull())
        picture = item->picture.image();
    picture = PictureMask::apply(picture, item->mask);
    m_crop = new CropWindow(picture, size, item->crop, this);
    connect(m_crop, &CropWindow::finished, this, [this, id](const std::optional<PictureCrop> &crop) {
        m_layerMenu.applyCrop(id, crop);
        activate();
    });
    m_crop->open(this);
}

CutoutWindow *CanvasWindow::cutOutWindow() const
{
    return m_cutOut.data();
}

void CanvasWindow::openCutOut(int id)
{
    if (m_cutOut) {
        m_cutOut->restoreAndRaise();
        return;
    }
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !item->isPicture())
        return;
    // No size is passed, unlike in openCrop, so the cut-out is made on the whole picture and not
    // on a copy reduced for viewing. There is no fallback either: if decoding fails, no window
    // opens.
    const QImage picture = Composition::decodePicture(item->bytes);
    if (picture.isNull())
        return;
    m_cutOut = new CutoutWindow(picture, item->mask, this);
    connect(m_cutOut, &CutoutWindow::finished, this, [this, id](const QImage &mask) {
        m_layerMenu.applyCutOut(id, mask);
        // The keys go on to the canvas, as before the window opened.
        activate();
    });
    m_cutOut->open(this);
}

// The text editor is a child and is deleted by QWidget's destructor, which runs after m_editor and
// the other members are destroyed. It is therefore cut off and closed here, while they still
// exist.
CanvasWindow::~CanvasWindow()
{
    // The editor losing the keyboard as the window goes must not reach the members already gone.
    disconnect(m_textEditor, nullptr, this, nullptr);
    m_textEditor->close();
}

void CanvasWindow::bodyPick(const QByteArray &bytes, const QString &source)
{
    m_placement.bodyPick(bytes, source);
}

void CanvasWindow::facePick(const QByteArray &bytes, const QString &source)
{
    m_placement.facePick(bytes, source);
}

void CanvasWindow::replaceComposition(const Composition &composition)
{
    // Gestures and handles refer to objects of the composition about to go, so both are ended
    // before the swap.
    m_manipulation.settleGestures();
    m_manipulation.hideHandles();
    m_history.replaceAll(composition, QStringLiteral("打开工程"));
}

void CanvasWindow::setBlankCaptions(const QString &text, const QFont &font)
{
    // Only stored here; captions already on the canvas stay as they are until the next
    // clearComposition.
    m_blankCaptionText = text;
    m_blankCaptionFont = font;
}

void CanvasWindow::clearComposition()
{
    m_manipulation.settleGestures();
    m_manipulation.hideHandles();
    Composition blank = m_placement.blankComposition(m_blankCaptionText, m_blankCaptionText, m_blankCaptionFont);
    blank.outputSize = m_model.composition().outputSize;
    m_history.replaceAll(blank, QStringLiteral("新建画板"));
}

void CanvasWindow::hideHandles()
{
    m_manipulation.hideHandles();
}

void CanvasWindow::setSaveAndCopy(std::function<void()> saveAndCopy)
{
    m_layerMenu.setSaveAndCopy(std::move(saveAndCopy));
}

void CanvasWindow::setCopyToClipboard(std::function<void()> copy)
{
    m_layerMenu.setCopyToClipboard(std::move(copy));
}

void CanvasWindow::setToast(Toast toast)
{
    m_toast = std::move(toast);
}

void CanvasWindow::paste()
{
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    if (clipboard == nullptr || !OwnPicture::offersPictures(*clipboard)) {
        toast(kNothingToPasteMessage);
        return;
    }
    placeOwnPictures(*clipboard, CanvasPlacement::kCanvasCentre);
}

// Collects the pictures offered, places the accepted ones one after another and leaves the last of
// them selected. Refused ones stay in the list, because the toast at the end is built from it.
int CanvasWindow::placeOwnPictures(const QMimeData &offered, QPoint centre)
{
    // An animation keeps its own bytes (drawn at the fitted size); a still is
    // kept as placed, so its bytes are let go at once.
    QList<OwnPicture> pictures;
    OwnPicture::forEachInMimeData(
        offered, QSize(CanvasPlacement::kOwnPictureFit, CanvasPlacement::kOwnPictureFit),
        [&pictures](OwnPicture &&picture) {
            if (!picture.animated)
                picture.bytes.clear();
            pictures.append(std::move(picture));
        },
        OwnPicture::Frames::Kept);
    m_manipulation.settleGestures();
    int placed = 0;
    for (const OwnPicture &picture : pictures) {
        if (!picture.accepted())
            continue;
        // The count covers accepted pictures only, so a refused one leaves no gap: with the second
        // of three refused, the first lands on the centre and the third 20 px right and down of
        // it.
        const QPoint at = centre + QPoint(placed, placed) * kOwnPictureStep;
        m_manipulation.select(m_placement.placeOwnPicture(
            picture.picture, at, picture.animated ? picture.bytes : picture.pngBytes, picture.path));
        ++placed;
    }
    // An empty list means that nothing in the data gave a picture at all, which has a message of
    // its own. Otherwise the refusals are told, and toast drops an empty text.
    if (pictures.isEmpty())
        toast(kNothingToPasteMessage);
    else
        toast(OwnPicture::refusalsMessage(kNotPlacedHeadline, pictures));
    return placed;
}

void CanvasWindow::toast(const QString &message)
{
    // Until setToast has supplied a function, messages are dropped silently.
    if (message.isEmpty() || !m_toast)
        return;
    m_toast(kRefusalToastMs, kConfirm, QString(), message);
}

// Qt sends the later move and drop events only to a widget that accepted the enter, so data
// without pictures is turned away here.
void CanvasWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() != nullptr && OwnPicture::offersPictures(*event->mimeData()))
        event->acceptProposedAction();
}

void CanvasWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData() != nullptr && OwnPicture::offersPictures(*event->mimeData()))
        event->acceptProposedAction();
}

void CanvasWindow::dropEvent(QDropEvent *event)
{
    if (event->mimeData() == nullptr || !OwnPicture::offersPictures(*event->mimeData()))
        return;
    // The box's corner is at (-1, -1), so a drop at window point (100, 50) is at (101, 51) in the
    // box.
    event->acceptProposedAction();
    // Window to box coordinates.
    openDropped(*event->mimeData(), event->position().toPoint() - QPoint(kBoxLeft, kBoxTop));
}

void CanvasWindow::openDropped(const QMimeData &offered, QPoint centre)
{
    activate();
    placeOwnPictures(offered, centre);
}

void CanvasWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void CanvasWindow::mousePressEvent(QMouseEvent *event)
{
    activate();
    QWidget::mousePressEvent(event);
}

void CanvasWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the strip the box leaves uncovered reaches the window itself.
    if (event->button() == Qt::LeftButton)
        hideHandles();
    QWidget::mouseReleaseEvent(event);
}

void CanvasWindow::keyPressEvent(QKeyEvent *event)
{
    // Paste is taken before m_keyboard sees the key, and matches() also covers the platform's
    // other paste shortcuts.
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    if (m_keyboard.press(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void CanvasWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The right button opens the menu on its release (objectRightReleased);
    // the Menu key arrives here when a platform sends it this way.
    if (event->reason() == QContextMenuEvent::Keyboard)
        openLayerMenuAtSelection();
    event->accept();
}

QPoint CanvasWindow::layerMenuPoint() const
{
    const QRect box(QPoint(0, 0), QSize(kBoxSize, kBoxSize));
    const int id = m_manipulation.selectedObject();
    // Cutting the item to the box keeps the menu on the visible part. An item 200 wide at x = 300
    // shows from 300 to 396, which gives x = 348. One wholly outside leaves an empty rectangle,
    // and the box's centre (198, 198) is used.
    const QRect visible = id != 0 ? m_model.itemRect(id).intersected(box) : QRect();
    return visible.isEmpty() ? box.center() : visible.center();
}

void CanvasWindow::openLayerMenuAtSelection()
{
    // Mapped through the view, not the window, because the point is in box coordinates.
    m_layerMenu.popUp(m_view->mapToGlobal(layerMenuPoint()));
}

void CanvasWindow::activate()
{
    // A tool window is not made active by the window manager on every desktop.
    if (!isActiveWindow())
        activateWindow();
    // Activation alone can leave the focus with the child that last had it, such as the text
    // editor, so the window takes it explicitly.
    setFocus(Qt::MouseFocusReason);
}
