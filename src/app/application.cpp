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
#include "runtime/web_address.h"
#include "windows/settings_window.h"
#include "windows/toast_window.h"
#include "windows/update_notice_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QShortcut>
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

    MainWindow::Steps steps;
    steps.setUpBodyPictureListAndVariant = [this] { m_pickers->setUpBodyPictureListAndVariant(); };
    steps.setUpFacePictureList = [this] { m_pickers->setUpFacePictureList(); };
    steps.setUpBodyCategories = [this] { m_pickers->setUpBodyCategories(); };
    steps.setUpFaceCategories = [this] { m_pickers->setUpFaceCategories(); };
    steps.loadCanvasWindow = [this](MainWindow *owner) { return loadCanvasWindow(owner); };
    steps.loadCaptionWindow = [this](MainWindow *owner) { return loadCaptionWindow(owner); };
    steps.startupCheck = [this] { m_updateCheck->timerTick(); };
    steps.hideHandles = [this] {
        if (m_canvasWindow)
            m_canvasWindow->hideHandles();
    };
    steps.openSettings = [this] { openSettings(); };
    steps.saveComboTexts = [this] { saveComboTexts(); };
    steps.openWebSite = &Application::openWebSite;

    m_mainWindow = new MainWindow(m_settings, std::move(steps));
    ToastWindow::setAnchor(m_mainWindow);
    connect(m_mainWindow, &MainWindow::exitRequested, this, [] { requestQuit(0); });

    Pickers::Controls controls;
    controls.bodyCategories = m_mainWindow->bodyCategoryList();
    controls.bodyPictures = m_mainWindow->bodyPictureList();
    controls.facePictures = m_mainWindow->facePictureList();
    controls.faceCategories = m_mainWindow->faceCategoryList();
    controls.bodyVariant = m_mainWindow->bodyCombo();
    m_material = std::make_unique<MaterialLibrary>(m_runDirectory);
    m_pickers = std::make_unique<Pickers>(*m_material, m_settings, controls);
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

QWidget *Application::loadCanvasWindow(MainWindow *owner)
{
    m_canvasWindow = new CanvasWindow(m_state, owner);
    m_canvasWindow->setSaveAndCopy([this] { runSaveAndCopy(); });
    m_canvasWindow->layerMenuCommands().setSaveTransparentSticker([this] { runSaveTransparentSticker(); });
    auto *transparentShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), m_canvasWindow);
    transparentShortcut->setContext(Qt::WindowShortcut);
    connect(transparentShortcut, &QShortcut::activated, this, &Application::runSaveTransparentSticker);
    m_canvasWindow->show();
    return m_canvasWindow;
}

QWidget *Application::loadCaptionWindow(MainWindow *owner)
{
    m_captionWindow = new CaptionWindow(owner);
    m_captionWindow->setCaptionSink([this](int objectId, const CaptionWindow::Caption &caption) {
        if (!m_canvasWindow)
            return;
        AnimationBox *box = m_canvasWindow->box();
        box->setObjectText(objectId, caption.text, caption.font, ColorSwatchButton::toColorref(caption.colour));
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
    m_captionWindow->show();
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
    SettingsWindow::openOrRaise(m_state, m_settings, *m_updateCheck);
}

void Application::openWebSite(const QString &address)
{
    if (const std::optional<QUrl> url = WebAddress::parseHttp(address))
        QDesktopServices::openUrl(*url);
}

void Application::requestQuit(int exitCode)
{
    CurlTransfer::abortAll();
    QCoreApplication::exit(exitCode);
}

MainWindow *Application::mainWindow() const
{
    return m_mainWindow.data();
}

void Application::exitRoutine()
{
    if (m_exited)
        return;
    m_exited = true;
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
    // Destroys LayerMenu (with the menu's own window).
    m_state.release();
    for (const QPointer<QWidget> &window : others)
        delete window.data();
}
