#include "app/application.h"

#include "app/main_window.h"
#include "canvas/canvas_window.h"
#include "export/caption_window.h"
#include "export/save_and_copy.h"
#include "kit/animation_box.h"
#include "kit/skin_combo_box.h"
#include "material/material_library.h"
#include "material/pickers.h"
#include "online/update_check.h"
#include "windows/settings_window.h"
#include "windows/toast_window.h"
#include "windows/update_notice_window.h"

#include <QApplication>
#include <QDesktopServices>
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
    connect(m_mainWindow, &MainWindow::exitRequested, this, [] { QCoreApplication::exit(0); });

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
    // Destroys LayerMenu (with the menu's own window).
    m_state.release();
    for (const QPointer<QWidget> &window : others)
        delete window.data();
}
