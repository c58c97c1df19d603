// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/crop_window.h"

#include "canvas/checkerboard.h"
#include "kit/skin_button.h"
#include "kit/skin_check_box.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Shows a picture fitted into a view and lets the user choose which part of it to keep. Mouse
// positions go from window coordinates through toPicture() into picture pixels and drive m_frame,
// which holds the rectangle, the shape and the square lock. Painting goes the other way, from
// m_frame through shownFrame() back to the window. Both ways start from shownRect(), so a press
// meets what was drawn. The check boxes follow m_frame: a click changes it first, then
// updateControls() sets the checks. finish() reads the crop, closes the window and emits it;
// closing otherwise emits nothing.
constexpr int kColumnLeft = 612;
// The column spans 612 to 764, which leaves 16 pixels to the edge of the 780 wide window, as much
// as lies between it and the view, which ends at 596.
constexpr int kColumnWidth = 152;
// Alpha 120 of 255 leaves the dropped part at a little over half its brightness, so it can still
// be made out.
const QColor kShade(0, 0, 0, 120);
// Only the drawn side of a handle, in window pixels; how near a press must come is set by
// kGripReach.
constexpr int kGripSide = 8;

// The path a crop keeps of `area`.
QPainterPath keptPath(PictureCrop::Shape shape, const QRectF &area)
{
    QPainterPath kept;
    switch (shape) {
    case PictureCrop::Shape::Rectangle:
        kept.addRect(area);
        break;
    case PictureCrop::Shape::Circle:
        kept.addEllipse(area);
        break;
    case PictureCrop::Shape::Rounded: {
        // Taken from the shorter side, so the corners keep their radius while only the longer side
        // is dragged.
        const qreal radius = std::min(area.width(), area.height()) * PictureCrop::kRoundedShare;
        kept.addRoundedRect(area, radius, radius);
        break;
    }
    }
    return kept;
}

// Opposite grips share a cursor, since they move along the same line.
Qt::CursorShape cursorFor(CropFrame::Grip grip)
{
    using Grip = CropFrame::Grip;
    switch (grip) {
    case Grip::Move:
        return Qt::SizeAllCursor;
    case Grip::Left:
    case Grip::Right:
        return Qt::SizeHorCursor;
    case Grip::Top:
    case Grip::Bottom:
        return Qt::SizeVerCursor;
    case Grip::TopLeft:
    case Grip::BottomRight:
        return Qt::SizeFDiagCursor;
    case Grip::TopRight:
    case Grip::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Grip::None:
        // There is no default label, so a compiler can warn when a new Grip is not handled here.
        break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

// m_frame is built before the body runs, because shownRect() needs its picture size. The frame is
// measured by `size`, not by picture.size(), so the image may come in another resolution than the
// crop refers to.
CropWindow::CropWindow(const QImage &picture, QSize size, const std::optional<PictureCrop> &crop, QWidget *parent)
    : SkinWindow(parent, Qt::Tool)
    , m_frame(size, crop)
{
    setObjectName(QStringLiteral("CropWindow"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Closing this window does not count as closing the application's last one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);
    // Brings move events with no button held, which mouseMoveEvent() needs to change the cursor
    // over the grips.
    setMouseTracking(true);
    new WindowSkin(this, QStringLiteral("信息框皮肤"), QRect(8, 148, 28, 28));
    setTitle(QStringLiteral("自定义裁剪"));
    setAccessibleName(QStringLiteral("自定义裁剪"));
    setAccessibleDescription(QStringLiteral("拖动框或它的边角选出要留下的部分；Enter 完成，Escape 取消"));

    // Scaled once here, as neither the picture size nor the view changes later; paintEvent() just
    // draws the result. The scaling ignores the aspect ratio because shownRect() has kept it
    // already, up to rounding, and keeping it twice could leave a row or column uncovered.
    const QSize shown = shownRect().size().toSize().expandedTo(QSize(1, 1));
    m_shown = Checkerboard::make(shown);
    // With a null picture the bare checkerboard stays.
    if (!picture.isNull()) {
        QPainter painter(&m_shown);
        painter.drawImage(QRect(QPoint(0, 0), shown),
                          picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    const QFont font = Skin::uiFont(14, QStringLiteral("微软雅黑"));
    const auto button = [this](const QString &name, const QString &text, const QRect &geometry) {
        auto *made = new SkinButton(this);
        made->setObjectName(name);
        made->setGeometry(geometry);
        made->setSkin(skin());
        made->setText(text);
        return made;
    };
    const auto choice = [this, &font](const QString &name, const QString &text, int top) {
        auto *made = new SkinCheckBox(this);
        made->setObjectName(name);
        made->setGeometry(kColumnLeft, top, kColumnWidth, 26);
        made->setFont(font);
        made->setText(text);
        return made;
    };

    SkinLabel::create(this, QStringLiteral("标签EX1"), QRect(kColumnLeft, 52, kColumnWidth, 24), QStringLiteral("形状"),
                      font, skin().text);
    m_rectangle = choice(QStringLiteral("选择框EX1"), QStringLiteral("矩形"), 80);
    m_circle = choice(QStringLiteral("选择框EX2"), QStringLiteral("圆形"), 110);
    m_rounded = choice(QStringLiteral("选择框EX3"), QStringLiteral("圆角"), 140);
    // The group is exclusive, so checking one shape unchecks the others, and updateControls() need
    // only check the right one.
    auto *shapes = new QButtonGroup(this);
    shapes->addButton(m_rectangle);
    shapes->addButton(m_circle);
    shapes->addButton(m_rounded);
    // Connected to clicked(), which setChecked() does not emit, so updateControls() cannot call
    // back into setShape().
    connect(m_rectangle, &QAbstractButton::clicked, this, [this] { setShape(PictureCrop::Shape::Rectangle); });
    connect(m_circle, &QAbstractButton::clicked, this, [this] { setShape(PictureCrop::Shape::Circle); });
    connect(m_rounded, &QAbstractButton::clicked, this, [this] { setShape(PictureCrop::Shape::Rounded); });

    m_square = choice(QStringLiteral("选择框EX4"), QStringLiteral("锁定正方形"), 186);
    connect(m_square, &QAbstractButton::clicked, this, [this](bool checked) { setSquareLocked(checked); });

    SkinLabel::create(this, QStringLiteral("标签EX2"), QRect(kColumnLeft, 230, kColumnWidth, 72),
                      QStringLiteral("拖动框移动它，拖动边和角改大小"), Skin::uiFont(12), skin().text);
    m_cancel = button(QStringLiteral("按钮EX2"), QStringLiteral("取消"), QRect(kColumnLeft, 510, 72, 32));
    m_done = button(QStringLiteral("按钮EX3"), QStringLiteral("完成"), QRect(kColumnLeft + 80, 510, 72, 32));
    connect(m_cancel, &SkinButton::clicked, this, &QWidget::close);
    connect(m_done, &SkinButton::clicked, this, &CropWindow::finish);
    m_close = SkinButton::headerButton(this, QStringLiteral("按钮EX1"), QRect(kWidth - 39, 11, 20, 20),
                                       SkinButton::Glyph::Close, QStringLiteral("关闭"), skin());
    connect(m_close, &SkinButton::clicked, this, &QWidget::close);

    // A round or rounded crop that is square (圆形 and 圆角 make one) keeps its sides equal.
    const QRectF frame = m_frame.rect();
    // The frame was worked out from shares of the picture, so its sides may differ by a fraction:
    // 300 by 300.2 still counts as square, 300 by 301 does not.
    if (crop && crop->shape != PictureCrop::Shape::Rectangle && std::abs(frame.width() - frame.height()) < 0.5)
        m_frame.setSquareLocked(true);
    // Comes last, since it needs all four check boxes and the final state of m_frame.
    updateControls();
}

CropWindow::~CropWindow() = default;

void CropWindow::open(QWidget *over)
{
    centreOver(over);
    setTopmost(true);
    show();
    raise();
    activateWindow();
    // The window itself takes the focus, so Enter and Escape come to keyPressEvent() and not first
    // to a button.
    setFocus(Qt::OtherFocusReason);
}

void CropWindow::setShape(PictureCrop::Shape shape)
{
    m_frame.setShape(shape);
    updateControls();
    update();
}

void CropWindow::setSquareLocked(bool locked)
{
    // Locking can change the rectangle at once, so the view is repainted as well as the check box
    // set.
    m_frame.setSquareLocked(locked);
    updateControls();
    update();
}

QRectF CropWindow::shownRect() const
{
    const QSize picture = m_frame.pictureSize();
    // Small pictures are enlarged too: 58 by 40 grows tenfold to 580 by 400.
    const QSizeF fitted = QSizeF(picture).scaled(QSizeF(kViewRect.size()), Qt::KeepAspectRatio);
    // Whole pixels, and at least one: a 5000 by 2 picture fits as 580 by 0.23, which would round
    // to no height at all and make toPicture() divide by zero.
    const QSizeF whole(std::max<qreal>(1, std::round(fitted.width())), std::max<qreal>(1, std::round(fitted.height())));
    // Rounding down keeps the corner on a whole pixel. A 1200 by 800 picture fits as 580 by 387,
    // and 48 + floor(109 / 2) puts its top at 102.
    return QRectF(QPointF(kViewRect.left() + std::floor((kViewRect.width() - whole.width()) / 2),
                          kViewRect.top() + std::floor((kViewRect.height() - whole.height()) / 2)),
                  whole);
}

QRectF CropWindow::shownFrame() const
{
    const QRectF shown = shownRect();
    // The two scales are kept apart because rounding makes them differ slightly: 580 / 1200 is
    // 0.4833, 387 / 800 is 0.48375.
    const qreal sx = shown.width() / m_frame.pictureSize().width();
    const qreal sy = shown.height() / m_frame.pictureSize().height();
    const QRectF r = m_frame.rect();
    return QRectF(shown.left() + r.left() * sx, shown.top() + r.top() * sy, r.width() * sx, r.height() * sy);
}

QPointF CropWindow::toPicture(QPointF windowPoint) const
{
    // The inverse of the mapping in shownFrame(). With 1200 by 800 shown from (16, 102), the
    // window point (306, 102) gives (600, 0). Points beside the picture give values outside it,
    // which are passed on unclamped.
    const QRectF shown = shownRect();
    return QPointF((windowPoint.x() - shown.left()) * m_frame.pictureSize().width() / shown.width(),
                   (windowPoint.y() - shown.top()) * m_frame.pictureSize().height() / shown.height());
}

void CropWindow::finish()
{
    // Read while the window is still open; an empty value is a valid result and is emitted as
    // well.
    const std::optional<PictureCrop> crop = m_frame.crop();
    // Closed first: a handler may open another window at once.
    close();
    // Still valid after close(), because WA_DeleteOnClose deletes the window later, from the event
    // loop.
    Q_EMIT finished(crop);
}

void CropWindow::updateControls()
{
    switch (m_frame.shape()) {
    case PictureCrop::Shape::Rectangle:
        m_rectangle->setChecked(true);
        break;
    case PictureCrop::Shape::Circle:
        m_circle->setChecked(true);
        break;
    case PictureCrop::Shape::Rounded:
        m_rounded->setChecked(true);
        break;
    }
    m_square->setChecked(m_frame.squareLocked());
}

void CropWindow::paintEvent(QPaintEvent *event)
{
    SkinWindow::paintEvent(event);
    QPainter painter(this);
    const QRectF shown = shownRect();
    painter.drawImage(shown.topLeft(), m_shown);
    painter.setPen(QPen(skin().panelBorder, 1));
    // Half a pixel outwards, so the one pixel line runs around the picture and does not cover its
    // outer row.
    painter.drawRect(shown.adjusted(-0.5, -0.5, 0.5, 0.5));

    const QRectF frame = shownFrame();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dropped;
    dropped.addRect(shown);
    // Cut out by shape, not by frame: for a circle the corners inside the frame are shaded too.
    dropped = dropped.subtracted(keptPath(m_frame.shape(), frame));
    painter.fillPath(dropped, kShade);
    painter.setBrush(Qt::NoBrush);
    if (m_frame.shape() != PictureCrop::Shape::Rectangle) {
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
        painter.drawPath(keptPath(m_frame.shape(), frame));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Half a pixel inwards, so the line lies within the frame's own pixels.
    const QRectF box = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(box);
    // White dashes over the solid black line leave black in the gaps, which keeps the frame
    // visible on light and on dark pictures.
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(box);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    const QPointF grips[] = {frame.topLeft(),
                             frame.topRight(),
                             frame.bottomLeft(),
                             frame.bottomRight(),
                             QPointF(frame.center().x(), frame.top()),
                             QPointF(frame.center().x(), frame.bottom()),
                             QPointF(frame.left(), frame.center().y()),
                             QPointF(frame.right(), frame.center().y())};
    // An 8 pixel square about the point, drawn as a 7 pixel rectangle because the pen adds half a
    // pixel on either side.
    for (const QPointF &grip : grips)
        painter.drawRect(QRectF(grip - QPointF(kGripSide / 2.0, kGripSide / 2.0), QSizeF(kGripSide, kGripSide))
                             .adjusted(0.5, 0.5, -0.5, -0.5));
}

void CropWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish();
        return;
    default:
        break;
    }
    SkinWindow::keyPressEvent(event);
}

void CropWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The reach is fixed in window pixels and converted for gripAt(): with 1200 pixels shown
        // in 580, 8 becomes about 16.6, so grips are as easy to hit at any scale.
        const qreal reach = kGripReach * m_frame.pictureSize().width() / shownRect().width();
        const QPointF at = toPicture(event->position());
        const CropFrame::Grip grip = m_frame.gripAt(at, reach);
        // Asked before the test for the picture, so a press just outside it can still take an edge
        // that lies on its border.
        if (grip != CropFrame::Grip::None) {
            m_frame.beginDrag(grip, at);
            update();
            return;
        }
        // The picture beside the frame is no handle of the window.
        if (shownRect().contains(event->position()))
            return;
    }
    SkinWindow::mousePressEvent(event);
}

void CropWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Returns before the cursor is chosen again, so it keeps the grip's form even when the pointer
    // gets ahead of a frame that has stopped.
    if (m_frame.dragging() != CropFrame::Grip::None) {
        m_frame.dragTo(toPicture(event->position()));
        update();
        return;
    }
    const qreal reach = kGripReach * m_frame.pictureSize().width() / shownRect().width();
    setCursor(cursorFor(m_frame.gripAt(toPicture(event->position()), reach)));
    SkinWindow::mouseMoveEvent(event);
}

void CropWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button does not end the drag.
    if (m_frame.dragging() != CropFrame::Grip::None && event->button() == Qt::LeftButton) {
        // The release point counts too, in case no move event came for it.
        m_frame.dragTo(toPicture(event->position()));
        m_frame.endDrag();
        update();
        return;
    }
    SkinWindow::mouseReleaseEvent(event);
}
