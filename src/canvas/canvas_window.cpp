#include "canvas/canvas_window.h"

#include "kit/animation_box.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

CanvasWindow::CanvasWindow(AppState &state, QWidget *owner, const CanvasPictures &pictures)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
    , m_box(new AnimationBox(this))
    , m_placement(state, m_box->scene(), pictures)
    , m_manipulation(state, m_box->scene())
    , m_layerMenu(state, m_box->scene(), m_manipulation)
{
    setObjectName(QStringLiteral("CanvasWindow"));
    setWindowTitle(QStringLiteral("Pelmora 画板"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_box->setObjectName(QStringLiteral("动画框1"));
    m_box->setGeometry(kBoxLeft, kBoxTop, kBoxSize, kBoxSize);

    connect(m_box, &AnimationBox::leftPressed, this, [this](int x, int y) { m_manipulation.press(x, y); });
    connect(m_box, &AnimationBox::objectLeftPressed, this, [this](int id) { m_manipulation.objectPress(id); });
    connect(m_box, &AnimationBox::mousePositionChanged, this,
            [this](int x, int y, int pressed) { m_manipulation.mouseMove(x, y, pressed); });
    connect(m_box, &AnimationBox::objectLeftReleased, this, [this](int id) { m_manipulation.objectRelease(id); });
    connect(m_box, &AnimationBox::wheelTurned, this, [this](int notches) { m_manipulation.wheel(notches); });
    connect(m_box, &AnimationBox::objectRightReleased, this, [this](int) { m_layerMenu.popUp(QCursor::pos()); });

    m_placement.setUp();
    m_layerMenu.setUpMenu();
}

CanvasWindow::~CanvasWindow() = default;

void CanvasWindow::bodyPick(const QByteArray &bytes)
{
    m_placement.bodyPick(bytes);
}

void CanvasWindow::facePick(const QByteArray &bytes)
{
    m_placement.facePick(bytes);
}

void CanvasWindow::hideHandles()
{
    m_manipulation.hideHandles();
}

void CanvasWindow::setSaveAndCopy(std::function<void()> saveAndCopy)
{
    m_layerMenu.setSaveAndCopy(std::move(saveAndCopy));
}

void CanvasWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void CanvasWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the strip the box leaves uncovered reaches the window itself.
    if (event->button() == Qt::LeftButton)
        hideHandles();
    QWidget::mouseReleaseEvent(event);
}
