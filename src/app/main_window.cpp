// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include "core/settings_file.h"
#include "kit/icon_list_box.h"
#include "kit/skin_button.h"
#include "kit/skin_combo_box.h"
#include "kit/skin_label.h"
#include "kit/window_placement.h"
#include "kit/window_skin.h"
#include "kit/window_tab_cycle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <iterator>

MainWindow::Docking MainWindow::platformDocking()
{
    return WindowPlacement::programPlacesWindows() ? Docking::SeparateWindows : Docking::ChildWidgets;
}

MainWindow::MainWindow(const SettingsFile &settings, Steps &steps, Docking docking)
    : SkinWindow(nullptr)
    , m_settings(settings)
    , m_steps(steps)
    , m_docking(docking)
{
    setObjectName(QStringLiteral("MainWindow"));
    setTitle(QStringLiteral("Pelmora"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kSize);
    move(kDesignPlace);
    buildControls();
    connect(this, &SkinWindow::positionChanged, this, &MainWindow::followMainWindow);
    connect(this, &SkinWindow::leftButtonReleased, this, [this] { m_steps.hideHandles(); });
}

MainWindow::~MainWindow()
{
    // The owned windows go with their owner.
    delete m_canvasWindow.data();
    delete m_captionWindow.data();
}

void MainWindow::buildControls()
{
    new WindowSkin(this, QStringLiteral("主窗口"), QRect(0, 1, 48, 48));

    m_bodyCombo = new SkinComboBox(this);
    m_bodyCombo->setObjectName(QStringLiteral("组合框EX1_身体"));
    m_bodyCombo->setGeometry(81, 75, 203, 34);
    m_faceCombo = new SkinComboBox(this);
    m_faceCombo->setObjectName(QStringLiteral("组合框EX1_脸型"));
    m_faceCombo->setGeometry(711, 76, 203, 34);

    const auto list = [this](const char *name, const QRect &place, const Skin &look) {
        auto *box = new IconListBox(this);
        box->setObjectName(QString::fromUtf8(name));
        box->setGeometry(place);
        box->setSkin(look);
        return box;
    };
    // The category lists share one look and the picture lists another; the created
    // event hands each look on by copying the skin property from one list to its twin.
    m_bodyCategories = list("图标列表框EX1_body类", QRect(22, 111, 56, 513), Skin::named(QStringLiteral("类别")));
    m_bodyPictures = list("图标列表框EX1_身体", QRect(87, 117, 190, 500), Skin());
    m_facePictures = list("图标列表框EX1_脸型", QRect(719, 117, 190, 500), Skin());
    m_faceCategories = list("图标列表框EX1_face类", QRect(918, 113, 56, 513), Skin());

    m_leftLink = new SkinLabel(this);
    m_leftLink->setObjectName(QStringLiteral("标签EX1"));
    m_leftLink->setGeometry(10, 632, 150, 25);
    m_rightLink = new SkinLabel(this);
    m_rightLink->setObjectName(QStringLiteral("标签EX2"));
    m_rightLink->setGeometry(912, 632, 78, 25);
    setUpLinkArea(m_leftLink);
    setUpLinkArea(m_rightLink);

    // Made after the pickers, so that they come after them in the tab order.
    // Glyph and caption: the header band here is tall enough for both.
    const auto headerButton = [this](const char *name, const QString &caption, SkinButton::Glyph glyph, int left) {
        auto *button =
            SkinButton::headerButton(this, QString::fromUtf8(name), QRect(left, 10, 66, 55), glyph, caption, skin());
        button->setText(caption);
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    m_projectButton = headerButton("按钮EX4_工程", QStringLiteral("工程"), SkinButton::Glyph::Project, 726);
    m_settingsButton = headerButton("按钮EX2_设置", QStringLiteral("设置"), SkinButton::Glyph::Settings, 792);
    m_minimiseButton = headerButton("按钮EX3_最小化", QStringLiteral("最小化"), SkinButton::Glyph::Minimise, 858);
    m_exitButton = headerButton("按钮EX1_退出", QStringLiteral("退出"), SkinButton::Glyph::Exit, 924);

    m_bodyCategories->setAccessibleName(QStringLiteral("身体分类"));
    m_bodyPictures->setAccessibleName(QStringLiteral("身体图片"));
    m_facePictures->setAccessibleName(QStringLiteral("表情图片"));
    m_faceCategories->setAccessibleName(QStringLiteral("表情分类"));
    m_bodyCategories->setAccessibleDescription(QStringLiteral("选一个身体分类，它的图片列在身体图片里"));
    m_bodyPictures->setAccessibleDescription(QStringLiteral("选一张身体图片放到画板上"));
    m_facePictures->setAccessibleDescription(QStringLiteral("选一张表情图片放到画板上"));
    m_faceCategories->setAccessibleDescription(QStringLiteral("选一个表情分类，它的图片列在表情图片里"));
    m_leftLink->setAccessibleName(QStringLiteral("Pelmora 表情工坊"));
    m_rightLink->setAccessibleName(QStringLiteral("官网"));
    m_bodyCombo->setAccessibleName(QStringLiteral("身体样式"));
    m_faceCombo->setAccessibleName(QStringLiteral("表情样式"));

    // Tab goes down the body column, then down the face column, then along the
    // header, then to the two links at the bottom.
    QWidget *order[] = {m_bodyCategories, m_bodyCombo,      m_bodyPictures,  m_faceCombo,
                        m_facePictures,   m_faceCategories, m_projectButton, m_settingsButton,
                        m_minimiseButton, m_exitButton,     m_leftLink,      m_rightLink};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_tabCycle = new WindowTabCycle(this);
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::focusMoved);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("时钟1"));
    connect(m_timer, &QTimer::timeout, this, &MainWindow::timerTick);

    connect(m_projectButton, &SkinButton::clicked, this,
            [this] { m_steps.openProjectMenu(m_projectButton->mapToGlobal(QPoint(0, m_projectButton->height()))); });
    connect(m_settingsButton, &SkinButton::clicked, this, [this] { m_steps.openSettings(); });
    connect(m_minimiseButton, &SkinButton::clicked, this, &QWidget::showMinimized);
    connect(m_exitButton, &SkinButton::clicked, this, [this] {
        m_steps.saveComboTexts();
        Q_EMIT exitRequested();
    });
}

void MainWindow::setUpLinkArea(SkinLabel *label)
{
    label->setCursor(Qt::PointingHandCursor);
    // Reached by Tab, opened by Enter or Space as by a click.
    label->setFocusPolicy(Qt::TabFocus);
    connect(label, &SkinLabel::activated, this,
            [this] { m_steps.openWebSite(m_settings.webAddress(SettingsFile::Web::Site)); });
    connect(label, &SkinLabel::pointerEntered, label, [label] { label->setHighlightColour(kLinkHighlight); });
    connect(label, &SkinLabel::pointerLeft, label, [label] { label->setHighlightColour(std::nullopt); });
    connect(label, &SkinLabel::leftPressed, this,
            [this] { m_steps.openWebSite(m_settings.webAddress(SettingsFile::Web::Site)); });
}

void MainWindow::created()
{
    if (m_created)
        return;
    m_created = true;
    m_steps.setUpBodyPictureListAndVariant();
    m_steps.setUpFacePictureList();
    m_steps.setUpBodyCategories();
    m_steps.setUpFaceCategories();
    m_bodyPictures->setSkin(m_facePictures->skin());
    m_faceCategories->setSkin(m_bodyCategories->skin());
    m_canvasWindow = m_steps.loadCanvasWindow(this);
    dock(m_canvasWindow);
    m_captionWindow = m_steps.loadCaptionWindow(this);
    dock(m_captionWindow);
    followMainWindow();
    m_tabCycle->setWindows({this, m_canvasWindow.data(), m_captionWindow.data()});
    m_faceCombo->setSkin(m_bodyCombo->skin());
    m_settings.createIfMissing();
    m_timer->start(kStartupTimerPeriodMs);
}

void MainWindow::dock(QWidget *owned)
{
    if (owned == nullptr)
        return;
    // Reparented before it is first shown, so that no separate window ever appears.
    if (m_docking == Docking::ChildWidgets && owned->parentWidget() == this && owned->isWindow())
        owned->setParent(this, Qt::Widget);
    owned->show();
}

void MainWindow::followMainWindow()
{
    // A child widget's place is relative to this window already.
    const QPoint origin = m_docking == Docking::ChildWidgets ? QPoint(0, 0) : pos();
    if (m_canvasWindow)
        m_canvasWindow->move(origin + kCanvasOffset);
    if (m_captionWindow)
        m_captionWindow->move(origin + kCaptionOffset);
}

QRect MainWindow::canvasFrame() const
{
    // The band between the canvas and the caption window, outside the canvas's own square.
    return QRect(kCanvasOffset - QPoint(9, 9), QSize(kCanvasSide + 18, kCanvasSide + 17));
}

void MainWindow::focusMoved(QWidget *before, QWidget *now)
{
    const auto onCanvas = [this](const QWidget *widget) {
        return widget != nullptr && m_canvasWindow && widget->window() == m_canvasWindow.data();
    };
    if (onCanvas(before) || onCanvas(now))
        update(canvasFrame());
}

void MainWindow::timerTick()
{
    // Stopped before the check runs: the check pumps events while it waits for the
    // network, and a second tick must not start a second check inside the first.
    m_timer->stop();
    m_steps.startupCheck();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        m_steps.paste();
        event->accept();
        return;
    }
    SkinWindow::keyPressEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    SkinWindow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Skin look = skin();

    // Captions over the two picker columns.
    painter.setPen(look.mutedText);
    painter.setFont(Skin::uiFont(12));
    painter.drawText(QRect(22, 80, 56, 24), Qt::AlignCenter, QStringLiteral("身体"));
    painter.drawText(QRect(918, 80, 56, 24), Qt::AlignCenter, QStringLiteral("表情"));

    // Frame the docked canvas so it reads as the centre of one window.
    painter.setPen(QPen(look.panelBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(kCanvasOffset.x() - 5.5, kCanvasOffset.y() - 5.5, 411, 411), 6, 6);
    // The canvas is a window of its own: its focus mark is the frame around it.
    const QWidget *focus = QApplication::focusWidget();
    if (m_canvasWindow && focus != nullptr && focus->window() == m_canvasWindow.data()
        && m_canvasWindow->isActiveWindow())
        look.paintFocusMark(painter, QRectF(canvasFrame()), 9);

    // What the two link areas lead to.
    painter.setFont(Skin::uiFont(12));
    painter.setPen(look.mutedText);
    painter.drawText(QRect(18, 632, 150, 25), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("♥ Pelmora 表情工坊"));
    painter.drawText(QRect(912, 632, 70, 25), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("官网 ›"));
}
