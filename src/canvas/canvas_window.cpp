// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_window.h"

#include "canvas/canvas_view.h"
#include "canvas/crop_window.h"
#include "canvas/cutout_window.h"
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

namespace {

const QString kNotPlacedHeadline = QStringLiteral("亲~ 有图片没能放上画板：");
const QString kNothingToPasteMessage = QStringLiteral("亲~ 剪贴板里没有图片哦，先复制一张图片或图片文件吧~");
const QString kConfirm = QStringLiteral("确认");

}  // namespace

CanvasWindow::CanvasWindow(QWidget *owner, const CanvasPictures &pictures)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
    , m_handles(pictures.rotateHandle, Skin::uiFont(12))
    , m_view(new CanvasView(m_model, m_handles, this))
    , m_history(m_state, m_model)
    , m_placement(m_state, m_model, m_history, pictures, Skin::uiFont(12))
    , m_manipulation(m_state, m_model, m_handles, m_history)
    , m_layerMenu(m_state, m_model, m_manipulation, m_history)
    , m_keyboard(m_manipulation, m_layerMenu)
{
    setObjectName(QStringLiteral("CanvasWindow"));
    setWindowTitle(QStringLiteral("Pelmora 画板"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("画板"));
    setAccessibleDescription(QStringLiteral("方向键移动所选图片，Delete 删除，Ctrl+Z 撤销，Ctrl+S 保存并复制"));
    // Pictures dropped on the box come here: the box itself takes no drops.
    setAcceptDrops(true);
    m_view->setObjectName(QStringLiteral("动画框1"));
    m_view->setGeometry(kBoxLeft, kBoxTop, kBoxSize, kBoxSize);
    m_view->setFocusPolicy(Qt::NoFocus);

    connect(m_view, &CanvasView::leftPressed, this, [this](int x, int y) {
        activate();
        m_manipulation.press(x, y);
    });
    connect(m_view, &CanvasView::objectLeftPressed, this, [this](int id) { m_manipulation.objectPress(id); });
    connect(m_view, &CanvasView::mousePositionChanged, this,
            [this](int x, int y, int pressed, Qt::KeyboardModifiers modifiers) {
                m_manipulation.mouseMove(x, y, pressed, modifiers);
            });
    connect(m_view, &CanvasView::objectLeftReleased, this, [this](int id) { m_manipulation.objectRelease(id); });
    connect(m_view, &CanvasView::wheelTurned, this, [this](int notches) { m_manipulation.wheel(notches); });
    connect(m_view, &CanvasView::objectRightPressed, this, [this](int id) { m_manipulation.rightPress(id); });
    connect(m_view, &CanvasView::objectRightReleased, this, [this](int) { m_layerMenu.popUp(QCursor::pos()); });
    m_history.setOnApplied([this] { m_manipulation.followSelection(); });
    m_keyboard.setOpenMenu([this] { openLayerMenuAtSelection(); });

    connect(&m_model, &CompositionModel::edited, this, &CanvasWindow::compositionChanged);

    m_placement.setUp();
    m_layerMenu.setUpMenu();
    m_layerMenu.setOpenCutOut([this](int id) { openCutOut(id); });
    m_layerMenu.setOpenCrop([this](int id) { openCrop(id); });
}

CropWindow *CanvasWindow::cropWindow() const
{
    return m_crop.data();
}

void CanvasWindow::openCrop(int id)
{
    if (m_crop) {
        m_crop->restoreAndRaise();
        return;
    }
    const Composition::Item *item = m_model.item(id);
    if (item == nullptr || !item->isPicture() || item->picture.isNull())
        return;
    // Decoded no larger than it is shown, its cut-out applied.
    const QSize size = item->picture.size();
    const QSize shown = size.scaled(CropWindow::kViewRect.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage picture = Composition::decodePicture(item->bytes, shown);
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

CanvasWindow::~CanvasWindow() = default;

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
    m_manipulation.settleGestures();
    m_manipulation.hideHandles();
    m_history.replaceAll(composition, QStringLiteral("打开工程"));
}

void CanvasWindow::setBlankCaptions(const QString &text, const QFont &font)
{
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
        const QPoint at = centre + QPoint(placed, placed) * kOwnPictureStep;
        m_manipulation.select(m_placement.placeOwnPicture(
            picture.picture, at, picture.animated ? picture.bytes : picture.pngBytes, picture.path));
        ++placed;
    }
    if (pictures.isEmpty())
        toast(kNothingToPasteMessage);
    else
        toast(OwnPicture::refusalsMessage(kNotPlacedHeadline, pictures));
    return placed;
}

void CanvasWindow::toast(const QString &message)
{
    if (message.isEmpty() || !m_toast)
        return;
    m_toast(kRefusalToastMs, kConfirm, QString(), message);
}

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
    const QRect visible = id != 0 ? m_model.itemRect(id).intersected(box) : QRect();
    return visible.isEmpty() ? box.center() : visible.center();
}

void CanvasWindow::openLayerMenuAtSelection()
{
    m_layerMenu.popUp(m_view->mapToGlobal(layerMenuPoint()));
}

void CanvasWindow::activate()
{
    // A tool window is not made active by the window manager on every desktop.
    if (!isActiveWindow())
        activateWindow();
    setFocus(Qt::MouseFocusReason);
}
