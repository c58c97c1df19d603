// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/cutout_window.h"

#include "canvas/checkerboard.h"
#include "document/picture_mask.h"
#include "kit/skin_button.h"
#include "kit/skin_check_box.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// Cuts out a picture from painted strokes and previews the result. A stroke is gathered in window
// coordinates, converted on release and given to m_session. Whatever alters the cut-out goes
// through changed(), which shows the quick working mask at once and starts a pause; when it ends,
// refineNow() has the full-size mask made on a pool thread, and refined() takes it in on the
// interface thread. m_generation numbers the states of the cut-out, so a late result for an older
// one is dropped. finish() sends the mask, restoreWhole() a null image.
const QColor kKeepInk(0x2E, 0xC2, 0x5A, 150);
const QColor kDropInk(0xE5, 0x3B, 0x3B, 150);
constexpr int kColumnLeft = 612;
constexpr int kColumnWidth = 152;

}  // namespace

CutoutWindow::CutoutWindow(const QImage &picture, const QImage &mask, QWidget *parent)
    : SkinWindow(parent, Qt::Tool)
    , m_pictureSize(picture.size())
    , m_session(picture, mask)
{
    setObjectName(QStringLiteral("CutoutWindow"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);
    setMouseTracking(true);
    new WindowSkin(this, QStringLiteral("信息框皮肤"), QRect(8, 148, 28, 28));
    setTitle(QStringLiteral("抠图"));
    setAccessibleName(QStringLiteral("抠图"));
    setAccessibleDescription(
        QStringLiteral("在图上涂抹：保留的涂绿色，去掉的涂红色；Ctrl+Z 撤销一笔，Enter 完成，Escape 取消"));

    // m_fitted gets exactly this size, so the mask brought to it in updateShown() and the
    // checkerboard match it pixel by pixel.
    const QRectF shown = shownRect();
    // Only the picture at its shown size is kept here; the session keeps what it works on.
    if (!picture.isNull())
        m_fitted =
            picture
                .scaled(shown.size().toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const QFont font = Skin::uiFont(14, QStringLiteral("微软雅黑"));
    const auto label = [this, &font](const QString &name, int top, const QString &caption) {
        return SkinLabel::create(this, name, QRect(kColumnLeft, top, kColumnWidth, 24), caption, font, skin().text);
    };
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

    label(QStringLiteral("标签EX1"), 52, QStringLiteral("画笔"));
    m_keep = choice(QStringLiteral("选择框EX1"), QStringLiteral("保留（涂绿）"), 80);
    m_drop = choice(QStringLiteral("选择框EX2"), QStringLiteral("去掉（涂红）"), 110);
    // Brushes and edges have a group each, so that a choice in one leaves the other alone.
    auto *brushes = new QButtonGroup(this);
    brushes->addButton(m_keep);
    brushes->addButton(m_drop);
    m_keep->setChecked(true);
    connect(m_keep, &QAbstractButton::clicked, this, [this] { setBrush(CutoutSession::Brush::Keep); });
    connect(m_drop, &QAbstractButton::clicked, this, [this] { setBrush(CutoutSession::Brush::Drop); });

    m_sizeLabel = label(QStringLiteral("标签EX2"), 146, QString());
    m_smaller = button(QStringLiteral("按钮EX2"), QStringLiteral("细一点"), QRect(kColumnLeft, 174, 72, 30));
    m_larger = button(QStringLiteral("按钮EX3"), QStringLiteral("粗一点"), QRect(kColumnLeft + 80, 174, 72, 30));
    // Integer steps: 30 goes down to 20, and 20 goes up to 31, so the two buttons do not quite
    // undo one another.
    connect(m_smaller, &SkinButton::clicked, this, [this] { setBrushSize(m_brushSize * 2 / 3); });
    // The added 1 lets small sizes grow: 1 * 3 / 2 is 1 again in integers.
    connect(m_larger, &SkinButton::clicked, this, [this] { setBrushSize(m_brushSize * 3 / 2 + 1); });
    m_undo = button(QStringLiteral("按钮EX4"), QStringLiteral("撤销一笔"), QRect(kColumnLeft, 214, kColumnWidth, 30));
    connect(m_undo, &SkinButton::clicked, this, &CutoutWindow::undoStroke);

    label(QStringLiteral("标签EX3"), 262, QStringLiteral("边缘"));
    m_soft = choice(QStringLiteral("选择框EX3"), QStringLiteral("柔和"), 290);
    m_hard = choice(QStringLiteral("选择框EX4"), QStringLiteral("锐利"), 320);
    auto *edges = new QButtonGroup(this);
    edges->addButton(m_soft);
    edges->addButton(m_hard);
    m_soft->setChecked(true);
    connect(m_soft, &QAbstractButton::clicked, this, [this] { setEdge(CutoutSession::Edge::Soft); });
    connect(m_hard, &QAbstractButton::clicked, this, [this] { setEdge(CutoutSession::Edge::Hard); });

    m_hint = SkinLabel::create(this, QStringLiteral("标签EX4"), QRect(kColumnLeft, 360, kColumnWidth, 48),
                               QStringLiteral("在图上涂抹，松开就改好"), Skin::uiFont(12), skin().text);
    m_whole = button(QStringLiteral("按钮EX5"), QStringLiteral("还原"), QRect(kColumnLeft, 420, kColumnWidth, 30));
    connect(m_whole, &SkinButton::clicked, this, &CutoutWindow::restoreWhole);
    m_cancel = button(QStringLiteral("按钮EX6"), QStringLiteral("取消"), QRect(kColumnLeft, 510, 72, 32));
    m_done = button(QStringLiteral("按钮EX7"), QStringLiteral("完成"), QRect(kColumnLeft + 80, 510, 72, 32));
    connect(m_cancel, &SkinButton::clicked, this, &QWidget::close);
    connect(m_done, &SkinButton::clicked, this, &CutoutWindow::finish);
    m_close = SkinButton::headerButton(this, QStringLiteral("按钮EX1"), QRect(kWidth - 39, 11, 20, 20),
                                       SkinButton::Glyph::Close, QStringLiteral("关闭"), skin());
    connect(m_close, &SkinButton::clicked, this, &QWidget::close);

    // Single shot and restarted by changed(), so a run of quick changes leads to one refinement
    // after the last of them.
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &CutoutWindow::refineNow);
    // Builds the first preview and schedules its refinement, so a mask handed in is refined
    // without any stroke.
    changed();
    updateControls();
}

CutoutWindow::~CutoutWindow() = default;

void CutoutWindow::changed()
{
    // Makes a result still being computed out of date; refined() compares against this number.
    ++m_generation;
    // Dropped at once, or finish() could hand over a mask that lacks the latest change.
    m_refinedMask = QImage();
    m_showsRefined = false;
    updateShown();
    // Starting a running timer begins the pause anew.
    if (!m_session.isNull())
        m_pause.start();
}

void CutoutWindow::refineNow()
{
    m_pause.stop();
    // One refinement at a time: one of an older cut-out running, this one follows it.
    if (m_session.isNull() || m_showsRefined || m_refining != 0)
        return;
    // Asks again after another pause. The stroke will change the cut-out on release, so work begun
    // now would most likely be thrown away.
    if (m_painting) {
        m_pause.start();  // not while a stroke is being drawn
        return;
    }
    // Taken on the interface thread and copied into the job, so the worker does not reach into
    // m_session while the user paints on.
    const CutoutSession::Refinement refinement = m_session.refinement();
    if (refinement.isNull())
        return;
    // Set before the job starts and cleared in refined(); zero means that none is running. Every
    // job must therefore report back, even with a null mask, or no further refinement would start.
    m_refining = m_generation;
    const quint64 generation = m_generation;
    const CutoutSession::Edge edge = m_edge;
    // Only carried along by the worker and tested on the interface thread. The window is deleted
    // on that thread too, so it cannot vanish between the test and the call.
    QPointer<CutoutWindow> window(this);
    // The full-size work runs beside the interface; its mask comes back to
    // the interface thread, where a window closed meanwhile takes nothing.
    QThreadPool::globalInstance()->start([refinement, generation, edge, window] {
        const QImage mask = refinement.mask(edge);
        // The application object is the receiver because it outlasts the window; without one, at
        // exit, the mask is dropped.
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [window, generation, edge, mask] {
                    if (window)
                        window->refined(generation, edge, mask);
                },
                Qt::QueuedConnection);
    });
}

void CutoutWindow::refined(quint64 generation, CutoutSession::Edge edge, const QImage &mask)
{
    // Done before the result is judged, so that an outdated one also frees the way for the next.
    if (m_refining == generation)
        m_refining = 0;
    // Say generation 5 is being refined when a stroke makes it 6. If the pause for 6 ends first,
    // refineNow() returns because of the running job; when 5 arrives it is dropped here and the
    // pause starts again for 6. A pause already running is left alone. A null mask for the current
    // generation is not tried again, and the working mask stays in view.
    if (generation != m_generation || edge != m_edge || mask.isNull()) {
        // The cut-out changed meanwhile: its own refinement follows, after a pause.
        if (generation != m_generation && !m_pause.isActive())
            m_pause.start();
        return;
    }
    // This may happen while a stroke is being drawn: the generation changes only on release, and
    // paintEvent() draws the ink over the new preview.
    m_refinedMask = mask;
    m_showsRefined = true;
    updateShown();
}

void CutoutWindow::open(QWidget *over)
{
    centreOver(over);
    setTopmost(true);
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void CutoutWindow::setBrush(CutoutSession::Brush brush)
{
    // The brush is read on release, so the whole stroke gets the one set then.
    m_brush = brush;
    (brush == CutoutSession::Brush::Keep ? m_keep : m_drop)->setChecked(true);
}

void CutoutWindow::setEdge(CutoutSession::Edge edge)
{
    m_edge = edge;
    (edge == CutoutSession::Edge::Soft ? m_soft : m_hard)->setChecked(true);
    // The mask depends on the edge, so the refined one no longer fits; the strokes stay as they
    // are.
    changed();
}

void CutoutWindow::setBrushSize(int size)
{
    // Callers pass the bare result of their step and rely on this clamp; updateControls() then
    // disables the button whose limit is reached.
    m_brushSize = std::clamp(size, kSmallestBrush, kLargestBrush);
    updateControls();
}

QRectF CutoutWindow::shownRect() const
{
    // Gives an empty picture a rectangle of some size, so that the checkerboard can still be
    // drawn.
    if (m_pictureSize.isEmpty())
        return QRectF(kViewRect);
    const QSizeF fitted = QSizeF(m_pictureSize).scaled(QSizeF(kViewRect.size()), Qt::KeepAspectRatio);
    // At least one pixel either way, as toPicture() divides by these sides.
    const QSizeF whole(std::max<qreal>(1, std::round(fitted.width())), std::max<qreal>(1, std::round(fitted.height())));
    return QRectF(QPointF(kViewRect.left() + std::floor((kViewRect.width() - whole.width()) / 2),
                          kViewRect.top() + std::floor((kViewRect.height() - whole.height()) / 2)),
                  whole);
}

QPointF CutoutWindow::toPicture(QPointF windowPoint) const
{
    // Width and height are scaled apart, since rounding the shown size changes the proportions a
    // little.
    const QRectF shown = shownRect();
    return QPointF((windowPoint.x() - shown.left()) * m_pictureSize.width() / shown.width(),
                   (windowPoint.y() - shown.top()) * m_pictureSize.height() / shown.height());
}

void CutoutWindow::undoStroke()
{
    // When the session has nothing to take back, the refined mask is kept and no new work starts.
    if (m_session.undoStroke()) {
        changed();
        updateControls();
    }
}

// Does not wait for a refinement under way: without a current refined mask it has the session make
// one here, on the interface thread. The mask is fetched before close().
void CutoutWindow::finish()
{
    // The mask the view shows, when it was made for the cut-out as it stands.
    const QImage mask = m_showsRefined ? m_refinedMask : m_session.mask(m_edge);
    // Closed first: a handler may open another window at once.
    close();
    // No mask could be made (no memory): the picture stays as it was.
    if (!mask.isNull())
        Q_EMIT finished(mask);
}

// The null image stands for no mask. finish() holds a null mask back, so the receiver gets one
// only from here.
void CutoutWindow::restoreWhole()
{
    close();
    Q_EMIT finished(QImage());
}

void CutoutWindow::updateShown()
{
    const QRectF shown = shownRect();
    // Starts from a fresh checkerboard each time, because the last preview has the old cut-out
    // painted into it.
    QImage board = Checkerboard::make(shown.size().toSize().expandedTo(QSize(1, 1)));
    if (!m_fitted.isNull()) {
        // The full-size mask brought to the shown size as every sticker draws
        // it (PictureMask); until it is known, the working mask enlarged.
        const QImage mask = m_showsRefined
            ? m_refinedMask
            : m_session.workingMask().scaled(m_fitted.size(), Qt::IgnoreAspectRatio,
                                             m_edge == CutoutSession::Edge::Soft ? Qt::SmoothTransformation
                                                                                 : Qt::FastTransformation);
        // For the sharp edge the working mask is enlarged without smoothing, which would put
        // half-transparent values along it.
        QPainter painter(&board);
        painter.drawImage(0, 0, PictureMask::apply(m_fitted, mask));
    }
    // Kept as a finished image, so that moving the brush repaints without applying the mask again.
    m_shown = board;
    update();
}

void CutoutWindow::updateControls()
{
    // The number shown is the radius in window pixels, not the width of the stroke.
    m_sizeLabel->setCaption(QStringLiteral("笔刷大小：%1").arg(m_brushSize));
    m_undo->setEnabled(m_session.strokeCount() > 0);
    m_smaller->setEnabled(m_brushSize > kSmallestBrush);
    m_larger->setEnabled(m_brushSize < kLargestBrush);
}

void CutoutWindow::paintEvent(QPaintEvent *event)
{
    SkinWindow::paintEvent(event);
    QPainter painter(this);
    const QRectF shown = shownRect();
    painter.drawImage(shown.topLeft(), m_shown);
    painter.setPen(QPen(skin().panelBorder, 1));
    painter.drawRect(shown.adjusted(-0.5, -0.5, 0.5, 0.5));
    // The stroke is not part of m_shown; it exists as ink until it is released.
    if (!m_stroke.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The pointer may leave the picture during a stroke, but its ink stays within.
        painter.setClipRect(shown);
        const QColor ink = m_brush == CutoutSession::Brush::Keep ? kKeepInk : kDropInk;
        // One path for the whole stroke, so the translucent ink does not grow darker where its
        // segments overlap.
        QPainterPath path(m_stroke.constFirst());
        for (const QPointF &point : std::as_const(m_stroke))
            path.lineTo(point);
        // The pen takes a width, hence twice the radius; round caps and joins match a round brush.
        painter.setPen(QPen(ink, 2.0 * m_brushSize, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
}

void CutoutWindow::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is removed so that it cannot spoil the exact comparison below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish();
        return;
    case Qt::Key_Z:
        // An exact match: Ctrl+Shift+Z goes on to the base class.
        if (modifiers == Qt::ControlModifier) {
            undoStroke();
            return;
        }
        break;
    case Qt::Key_BracketLeft:
        setBrushSize(m_brushSize * 2 / 3);
        return;
    case Qt::Key_BracketRight:
        setBrushSize(m_brushSize * 3 / 2 + 1);
        return;
    default:
        break;
    }
    SkinWindow::keyPressEvent(event);
}

void CutoutWindow::mousePressEvent(QMouseEvent *event)
{
    // A stroke must begin on the picture; other presses go to the base class. With a null session
    // there is nothing to paint on.
    if (event->button() == Qt::LeftButton && shownRect().contains(event->position()) && !m_session.isNull()) {
        m_painting = true;
        // Points stay in window coordinates until release, so paintEvent() can draw them as they
        // are.
        m_stroke = {event->position()};
        update();
        return;
    }
    SkinWindow::mousePressEvent(event);
}

void CutoutWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_painting) {
        m_stroke.append(event->position());
        update();
        return;
    }
    SkinWindow::mouseMoveEvent(event);
}

void CutoutWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Another button released during a stroke does not end it.
    if (!m_painting || event->button() != Qt::LeftButton) {
        SkinWindow::mouseReleaseEvent(event);
        return;
    }
    // Cleared first, so the refinement that changed() schedules is not put off by this stroke.
    m_painting = false;
    CutoutSession::Stroke stroke;
    stroke.brush = m_brush;
    // The radius goes over to picture pixels like the points: 12 on a picture 1160 wide, shown 580
    // wide, becomes 24.
    stroke.radius = m_brushSize * m_pictureSize.width() / shownRect().width();
    for (const QPointF &point : std::as_const(m_stroke))
        stroke.points.append(toPicture(point));
    // Cleared whether or not the session accepts the stroke, so a refused one leaves no ink
    // behind.
    m_stroke.clear();
    if (m_session.addStroke(stroke))
        changed();
    // The number of strokes may have changed, and with it whether there is one to undo.
    updateControls();
    // Needed for a refused stroke, where changed() has not asked for a repaint.
    update();
}
