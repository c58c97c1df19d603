#include "canvas/canvas_window.h"

#include "kit/animation_box.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CanvasWindow::CanvasWindow(QWidget *owner, const CanvasPictures &pictures)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
    , m_box(new AnimationBox(this))
    , m_history(m_state, m_box->scene())
    , m_placement(m_state, m_box->scene(), m_history, pictures)
    , m_manipulation(m_state, m_box->scene(), m_history)
    , m_layerMenu(m_state, m_box->scene(), m_manipulation, m_history)
    , m_keyboard(m_manipulation, m_layerMenu)
{
    setObjectName(QStringLiteral("CanvasWindow"));
    setWindowTitle(QStringLiteral("Pelmora 画板"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_box->setObjectName(QStringLiteral("动画框1"));
    m_box->setGeometry(kBoxLeft, kBoxTop, kBoxSize, kBoxSize);
    m_box->setFocusPolicy(Qt::NoFocus);

    connect(m_box, &AnimationBox::leftPressed, this, [this](int x, int y) {
        activate();
        m_manipulation.press(x, y);
    });
    connect(m_box, &AnimationBox::objectLeftPressed, this, [this](int id) { m_manipulation.objectPress(id); });
    connect(m_box, &AnimationBox::mousePositionChanged, this,
            [this](int x, int y, int pressed) { m_manipulation.mouseMove(x, y, pressed); });
    connect(m_box, &AnimationBox::objectLeftReleased, this, [this](int id) { m_manipulation.objectRelease(id); });
    connect(m_box, &AnimationBox::wheelTurned, this, [this](int notches) { m_manipulation.wheel(notches); });
    connect(m_box, &AnimationBox::objectRightReleased, this, [this](int) { m_layerMenu.popUp(QCursor::pos()); });
    m_history.setOnApplied([this] { m_manipulation.followSelection(); });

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

void CanvasWindow::setCopyToClipboard(std::function<void()> copy)
{
    m_layerMenu.setCopyToClipboard(std::move(copy));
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
    if (m_keyboard.press(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void CanvasWindow::activate()
{
    // A tool window is not made active by the window manager on every desktop.
    if (!isActiveWindow())
        activateWindow();
    setFocus(Qt::MouseFocusReason);
}
