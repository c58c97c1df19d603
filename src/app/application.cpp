#include "app/application.h"

#include "app/main_window.h"
#include "kit/image_list_object.h"
#include "kit/skin_combo_box.h"
#include "kit/skin_window.h"
#include "kit/window_skin.h"

#include <QCoreApplication>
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
    MainWindow::Steps steps;
    steps.initialiseImageList = [this] { m_state.imageList->initialise(); };
    steps.loadCanvasWindow = [](MainWindow *owner) -> QWidget * {
        auto *canvas = new QWidget(owner, Qt::Tool | Qt::FramelessWindowHint);
        canvas->setObjectName(QStringLiteral("CanvasWindow"));
        canvas->setWindowTitle(QStringLiteral("Pelmora 画板"));
        canvas->setFixedSize(400, 400);
        canvas->setStyleSheet(QStringLiteral("background: white;"));
        canvas->show();
        return canvas;
    };
    steps.loadCaptionWindow = [](MainWindow *owner) -> QWidget * {
        auto *caption = new QWidget(owner, Qt::Tool | Qt::FramelessWindowHint);
        caption->setObjectName(QStringLiteral("CaptionWindow"));
        caption->setWindowTitle(QStringLiteral("Pelmora 文字"));
        caption->setFixedSize(417, 102);
        caption->show();
        return caption;
    };
    steps.openSettings = [this] { openSettings(); };
    steps.saveComboTexts = [this] { saveComboTexts(); };
    steps.openWebSite = &Application::openWebSite;

    m_mainWindow = new MainWindow(m_settings, std::move(steps));
    connect(m_mainWindow, &MainWindow::exitRequested, this, [] { QCoreApplication::exit(0); });
    m_mainWindow->created();
    m_mainWindow->show();
    m_mainWindow->followMainWindow();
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
    if (m_settingsWindow) {
        m_settingsWindow->showNormal();
        m_settingsWindow->raise();
        m_settingsWindow->activateWindow();
        return;
    }
    auto *window = new SkinWindow(nullptr);
    window->setObjectName(QStringLiteral("SettingsWindow"));
    window->setTitle(QStringLiteral("设置"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFixedSize(560, 368);
    new WindowSkin(window, QStringLiteral("背景"), QRect(0, 0, 48, 48));
    window->show();
    window->setTopmost(true);
    m_settingsWindow = window;
}

void Application::openWebSite(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")))
        QDesktopServices::openUrl(url);
}

void Application::exitRoutine()
{
    if (m_exited)
        return;
    m_exited = true;
    delete m_settingsWindow.data();
    delete m_mainWindow.data();
    m_state.release();
}
