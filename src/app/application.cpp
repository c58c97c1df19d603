#include "app/application.h"

#include "app/main_window.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_window.h"
#include "export/caption_window.h"
#include "export/color_swatch_button.h"
#include "export/save_and_copy.h"
#include "export/transparent_sticker.h"
#include "kit/animation_box.h"
#include "kit/skin_combo_box.h"
#include "material/material_library.h"
#include "material/pickers.h"
#include "online/update_check.h"
#include "runtime/curl_transfer.h"
#include "runtime/event_pump.h"
#include "runtime/web_address.h"
#include "windows/settings_controller.h"
#include "windows/settings_window.h"
#include "windows/toast_window.h"
#include "windows/update_notice_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QShortcut>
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
    m_updateCheck = std::make_unique<UpdateCheck>(m_settings, UpdateNoticeWindow::updateCheckNotice(m_settings));
    // However the loop is asked to end, a transfer in progress must not hold it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [] { CurlTransfer::abortAll(); });
    m_settingsController = std::make_unique<SettingsController>(m_settings, *m_updateCheck);

    m_mainWindow = new MainWindow(m_settings, *this);
    ToastWindow::setAnchor(m_mainWindow);
    connect(m_mainWindow, &MainWindow::exitRequested, this, [] { requestQuit(0); });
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
    m_material = std::make_unique<MaterialLibrary>(m_runDirectory);
    m_pickers = std::make_unique<Pickers>(*m_material, m_settings, controls);
    m_pickers->setToast(&ToastWindow::showToast);
    connect(m_pickers.get(), &Pickers::bodyPicturePicked, this, [this](int, const QByteArray &bytes) {
        if (m_canvasWindow)
            m_canvasWindow->bodyPick(bytes);
    });
    connect(m_pickers.get(), &Pickers::facePicturePicked, this, [this](int, const QByteArray &bytes) {
        if (m_canvasWindow)
            m_canvasWindow->facePick(bytes);
    });

    // The window shows first, so that it paints while the material is read.
    m_mainWindow->show();
    m_mainWindow->created();
    m_mainWindow->followMainWindow();
}

void Application::setUpBodyPictureListAndVariant()
{
    if (EventPump::quitRequested())
        return;
    m_pickers->setUpBodyPictureListAndVariant();
}

void Application::setUpFacePictureList()
{
    if (EventPump::quitRequested())
        return;
    m_pickers->setUpFacePictureList();
}

void Application::setUpBodyCategories()
{
    if (EventPump::quitRequested())
        return;
    m_pickers->setUpBodyCategories();
}

void Application::setUpFaceCategories()
{
    if (EventPump::quitRequested())
        return;
    m_pickers->setUpFaceCategories();
}

void Application::startupCheck()
{
    if (EventPump::quitRequested())
        return;
    m_updateCheck->timerTick();
}

void Application::paste()
{
    if (m_canvasWindow)
        m_canvasWindow->paste();
}

void Application::hideHandles()
{
    if (m_canvasWindow)
        m_canvasWindow->hideHandles();
}

QWidget *Application::loadCanvasWindow(MainWindow *owner)
{
    if (EventPump::quitRequested())
        return nullptr;
    m_canvasWindow = new CanvasWindow(owner);
    m_canvasWindow->setToast(&ToastWindow::showToast);
    m_canvasWindow->setSaveAndCopy([this] { runSaveAndCopy(); });
    m_canvasWindow->layerMenuCommands().setSaveTransparentSticker([this] { runSaveTransparentSticker(); });
    auto *transparentShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), m_canvasWindow);
    transparentShortcut->setContext(Qt::WindowShortcut);
    connect(transparentShortcut, &QShortcut::activated, this, &Application::runSaveTransparentSticker);
    m_canvasWindow->setCopyToClipboard([this] {
        if (m_saveAndCopy)
            m_saveAndCopy->copyToClipboard();
    });
    return m_canvasWindow;
}

QWidget *Application::loadCaptionWindow(MainWindow *owner)
{
    if (EventPump::quitRequested())
        return nullptr;
    m_captionWindow = new CaptionWindow(owner);
    m_captionWindow->setCaptionSink([this](int objectId, const CaptionWindow::Caption &caption) {
        if (!m_canvasWindow)
            return;
        AnimationBox *box = m_canvasWindow->box();
        box->setObjectText(objectId, caption.text, caption.font, caption.colour);
        std::optional<AnimationScene::TextOutline> outline;
        if (caption.outline)
            outline = AnimationScene::TextOutline{*caption.outline, CaptionWindow::kOutlineWidth};
        box->scene().setObjectOutline(objectId, outline);
    });
    m_saveAndCopy = std::make_unique<SaveAndCopy>(m_runDirectory, m_captionWindow, m_canvasWindow);
    m_saveAndCopy->setToastCallback(&ToastWindow::showToast);
    QList<int> handles;
    for (int id = CanvasIds::kFirstHandle; id <= CanvasIds::kLastHandle; ++id)
        handles.append(id);
    m_transparentSticker = std::make_unique<TransparentSticker>(
        m_runDirectory, m_captionWindow, m_canvasWindow ? m_canvasWindow->box() : nullptr, handles);
    m_transparentSticker->setToastCallback(&ToastWindow::showToast);
    connect(m_captionWindow, &CaptionWindow::saveRequested, this, &Application::runSaveAndCopy);
    connect(m_captionWindow, &CaptionWindow::openFolderRequested, this, [this] {
        if (m_saveAndCopy)
            m_saveAndCopy->openPictureFolder();
    });
    return m_captionWindow;
}

void Application::runSaveAndCopy()
{
    if (m_saveAndCopy)
        m_saveAndCopy->saveAndCopy();
}

void Application::runSaveTransparentSticker()
{
    if (m_transparentSticker)
        m_transparentSticker->saveAndCopy();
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
    SettingsWindow::openOrRaise(*m_settingsController);
}

void Application::openWebSite(const QString &address)
{
    if (const std::optional<QUrl> url = WebAddress::parseHttp(address))
        QDesktopServices::openUrl(*url);
}

void Application::requestQuit(int exitCode)
{
    CurlTransfer::abortAll();
    EventPump::requestQuit(exitCode);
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
    m_material.reset();
    m_saveAndCopy.reset();
    m_transparentSticker.reset();
    for (const QPointer<QWidget> &window : others)
        delete window.data();
}
