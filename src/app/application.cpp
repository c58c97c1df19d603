#include "app/application.h"

#include "app/main_window.h"
#include "canvas/canvas_window.h"
#include "export/caption_window.h"
#include "export/save_and_copy.h"
#include "kit/animation_box.h"
#include "kit/image_list_object.h"
#include "kit/skin_combo_box.h"
#include "material/pickers.h"
#include "online/update_check.h"
#include "runtime/event_pump.h"
#include "windows/settings_window.h"
#include "windows/toast_window.h"
#include "windows/update_notice_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

Application::Application(const QString &runDirectory)
    : m_runDirectory(runDirectory)
    , m_settings(runDirectory)
{
}

Application::~Application()
{
    exitRoutine();
}

void Application::start()
{
    m_updateCheck = std::make_unique<UpdateCheck>(m_state, m_settings,
                                                  UpdateNoticeWindow::updateCheckHooks(m_settings));

    // A quit asked for while a start-up step pumps events (a termination signal
    // during the folder scan) skips the steps that are still to come.
    const auto unlessQuitting = [](std::function<void()> step) {
        return [step = std::move(step)] {
            if (!EventPump::quitRequested())
                step();
        };
    };
    MainWindow::Steps steps;
    steps.initialiseImageList = unlessQuitting([this] { m_state.imageList->initialise(); });
    steps.setUpBodyPictureListAndVariant = unlessQuitting([this] { m_pickers->setUpBodyPictureListAndVariant(); });
    steps.setUpFacePictureList = unlessQuitting([this] { m_pickers->setUpFacePictureList(); });
    steps.setUpBodyCategories = unlessQuitting([this] { m_pickers->setUpBodyCategories(); });
    steps.setUpFaceCategories = unlessQuitting([this] { m_pickers->setUpFaceCategories(); });
    steps.loadCanvasWindow = [this](MainWindow *owner) {
        return EventPump::quitRequested() ? nullptr : loadCanvasWindow(owner);
    };
    steps.loadCaptionWindow = [this](MainWindow *owner) {
        return EventPump::quitRequested() ? nullptr : loadCaptionWindow(owner);
    };
    steps.startupCheck = unlessQuitting([this] { m_updateCheck->timerTick(); });
    steps.hideHandles = [this] {
        if (m_canvasWindow)
            m_canvasWindow->hideHandles();
    };
    steps.openSettings = [this] { openSettings(); };
    steps.saveComboTexts = [this] { saveComboTexts(); };
    steps.openWebSite = &Application::openWebSite;

    m_mainWindow = new MainWindow(m_settings, std::move(steps));
    ToastWindow::setAnchor(m_mainWindow);
    connect(m_mainWindow, &MainWindow::exitRequested, this, [] { EventPump::requestQuit(0); });
    // Closed by the system, MainWindow (with its owned canvas and caption
    // windows) is destroyed; the program goes on while another window is open.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(m_mainWindow, &QObject::destroyed, this, [this] {
        if (m_watchingWindows || m_exited)
            return;
        m_watchingWindows = true;
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(0, this, &Application::quitWhenNoWindowIsLeft);
    });

    Pickers::Controls controls;
    controls.bodyCategories = m_mainWindow->bodyCategoryList();
    controls.bodyPictures = m_mainWindow->bodyPictureList();
    controls.facePictures = m_mainWindow->facePictureList();
    controls.faceCategories = m_mainWindow->faceCategoryList();
    controls.bodyVariant = m_mainWindow->bodyCombo();
    m_pickers = std::make_unique<Pickers>(m_state, m_runDirectory, m_settings, controls);
    connect(m_pickers.get(), &Pickers::bodyPictureClicked, this, [this](int item) {
        if (m_canvasWindow)
            m_canvasWindow->bodyPick(item);
    });
    connect(m_pickers.get(), &Pickers::facePictureClicked, this, [this](int item) {
        if (m_canvasWindow)
            m_canvasWindow->facePick(item);
    });

    // The window shows first, so that it paints while the material is read.
    m_mainWindow->show();
    m_mainWindow->created();
    m_mainWindow->followMainWindow();
}

QWidget *Application::loadCanvasWindow(MainWindow *owner)
{
    m_canvasWindow = new CanvasWindow(m_state, owner);
    m_canvasWindow->setSaveAndCopy([this] { runSaveAndCopy(); });
    m_canvasWindow->show();
    return m_canvasWindow;
}

QWidget *Application::loadCaptionWindow(MainWindow *owner)
{
    m_captionWindow = new CaptionWindow(owner);
    m_captionWindow->setCaptionSink(
        [this](int objectId, const QString &text, const QFont &font, quint32 colorref) {
            if (m_canvasWindow)
                m_canvasWindow->box()->setObjectText(objectId, text, font, colorref);
        });
    m_saveAndCopy = std::make_unique<SaveAndCopy>(m_runDirectory, m_captionWindow, m_canvasWindow);
    m_saveAndCopy->setToastCallback(&ToastWindow::showToast);
    connect(m_captionWindow, &CaptionWindow::saveRequested, this, &Application::runSaveAndCopy);
    connect(m_captionWindow, &CaptionWindow::openFolderRequested, this, [this] {
        if (m_saveAndCopy)
            m_saveAndCopy->openPictureFolder();
    });
    m_captionWindow->show();
    return m_captionWindow;
}

void Application::runSaveAndCopy()
{
    if (m_saveAndCopy)
        m_saveAndCopy->saveAndCopy();
}

void Application::saveComboTexts()
{
    if (!m_mainWindow)
        return;
    m_settings.write(SettingsFile::kComboSection, SettingsFile::kBodyKey, m_mainWindow->bodyCombo()->text());
    m_settings.write(SettingsFile::kComboSection, SettingsFile::kFaceKey, m_mainWindow->faceCombo()->text());
}

void Application::openSettings()
{
    SettingsWindow::openOrRaise(m_state, m_settings, *m_updateCheck);
}

void Application::openWebSite(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")))
        QDesktopServices::openUrl(url);
}

MainWindow *Application::mainWindow() const
{
    return m_mainWindow.data();
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    // Windows close by hiding (and are then deleted); any window hiding may have been the last.
    if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
        QTimer::singleShot(0, this, &Application::quitWhenNoWindowIsLeft);
    return QObject::eventFilter(watched, event);
}

void Application::quitWhenNoWindowIsLeft()
{
    if (m_mainWindow || m_exited)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window->isVisible())
            return;
    }
    EventPump::requestQuit(0);
}

void Application::exitRoutine()
{
    if (m_exited)
        return;
    m_exited = true;
    if (m_watchingWindows && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    // Windows first: they hold pointers into the state and the pickers. The
    // owned canvas and caption windows go with MainWindow.
    QList<QPointer<QWidget>> others;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->parent() == nullptr && window != m_mainWindow.data())
            others.append(window);
    }
    delete m_mainWindow.data();
    m_pickers.reset();
    m_saveAndCopy.reset();
    // Destroys ImageListObject and LayerMenu (with the menu's own window).
    m_state.release();
    for (const QPointer<QWidget> &window : others)
        delete window.data();
}
