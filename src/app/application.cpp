// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include "app/main_window.h"
#include "app/pack_window.h"
#include "app/project_menu.h"
#include "app/window_activation.h"
#include "canvas/canvas_window.h"
#include "core/program_folders.h"
#include "core/recent_compositions.h"
#include "document/composition_file.h"
#include "document/recovery.h"
#include "export/animated_sticker.h"
#include "export/caption_window.h"
#include "export/color_swatch_button.h"
#include "export/save_and_copy.h"
#include "export/sticker_pack.h"
#include "export/transparent_sticker.h"
#include "kit/input_window.h"
#include "kit/skin_combo_box.h"
#include "material/material_library.h"
#include "material/pickers.h"
#include "online/update_check.h"
#include "runtime/curl_transfer.h"
#include "runtime/event_pump.h"
#include "runtime/new_file.h"
#include "runtime/web_address.h"
#include "windows/settings_controller.h"
#include "windows/settings_window.h"
#include "windows/toast_window.h"
#include "windows/update_notice_window.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

// The three windows to a screen reader: plain widgets would be read as fillers.
// MainWindow and the caption window are windows; the canvas, a window of its own
// that takes the focus itself, is a canvas.
QAccessibleInterface *windowAccessible(const QString &, QObject *object)
{
    if (auto *canvas = qobject_cast<CanvasWindow *>(object))
        return new QAccessibleWidget(canvas, QAccessible::Canvas);
    if (auto *main = qobject_cast<MainWindow *>(object))
        return new QAccessibleWidget(main, QAccessible::Window);
    if (auto *caption = qobject_cast<CaptionWindow *>(object))
        return new QAccessibleWidget(caption, QAccessible::Window);
    return nullptr;
}

}  // namespace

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
    static const bool accessibleWindows = [] {
        QAccessible::installFactory(&windowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleWindows);
    m_updateCheck = std::make_unique<UpdateCheck>(m_settings, UpdateNoticeWindow::updateCheckNotice(m_settings));
    // However the loop is asked to end, a transfer in progress must not hold it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [] { CurlTransfer::abortAll(); });
    m_settingsController = std::make_unique<SettingsController>(m_settings, *m_updateCheck);

    m_recovery = std::make_unique<Recovery>(ProgramFolders::path(ProgramFolders::Folder::Recovery, m_runDirectory));
    ProjectMenu::Canvas canvas;
    canvas.current = [this] { return m_canvasWindow ? m_canvasWindow->composition() : Composition(); };
    canvas.replace = [this](const Composition &composition) {
        if (m_canvasWindow)
            m_canvasWindow->replaceComposition(composition);
    };
    canvas.clear = [this] {
        if (m_canvasWindow)
            m_canvasWindow->clearComposition();
    };
    m_projectMenu = std::make_unique<ProjectMenu>(m_runDirectory, canvas);
    m_projectMenu->setToast(&ToastWindow::showToast);

    m_mainWindow = new MainWindow(m_settings, *this);
    ToastWindow::setAnchor(m_mainWindow);
    m_projectMenu->setAskSavePath(ProjectMenu::saveDialog(m_mainWindow));
    m_projectMenu->setAskOpenPath(ProjectMenu::openDialog(m_mainWindow));
    m_projectMenu->setOpenPacks([this] {
        PackWindow::openOrRaise(m_runDirectory,
                                [this] { return m_canvasWindow ? m_canvasWindow->composition() : Composition(); });
    });
    m_projectMenu->setAskTemplateName([this](const QString &proposed, std::function<void(const QString &)> named) {
        auto *window = new InputWindow(QStringLiteral("保存为模板"), QStringLiteral("模板的名字："), m_mainWindow);
        window->setObjectName(QStringLiteral("TemplateNameWindow"));
        window->line()->setMaxLength(TemplateSlot::kMaxNameLength);
        window->line()->setText(proposed);
        connect(window, &InputWindow::accepted, this, [named = std::move(named)](const QString &name) { named(name); });
        window->ask(m_mainWindow);
    });
    addProjectKeys(m_mainWindow);
    addAnimationKeys(m_mainWindow);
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
    removeStaleStaging();
    m_pickers = std::make_unique<Pickers>(*m_material, m_settings, controls);
    m_pickers->setToast(&ToastWindow::showToast);
    // The composition keeps where a picked picture came from beside its bytes.
    connect(m_pickers.get(), &Pickers::bodyPicturePicked, this, [this](int item, const QByteArray &bytes) {
        if (m_canvasWindow)
            m_canvasWindow->bodyPick(bytes, m_material->pictures(MaterialLibrary::Side::Body).value(item - 1));
    });
    connect(m_pickers.get(), &Pickers::facePicturePicked, this, [this](int item, const QByteArray &bytes) {
        if (m_canvasWindow)
            m_canvasWindow->facePick(bytes, m_material->pictures(MaterialLibrary::Side::Face).value(item - 1));
    });

    // The window shows first, so that it paints while the material is read.
    m_mainWindow->show();
    m_mainWindow->created();
    m_mainWindow->followMainWindow();
    restoreLeftBehind();
    m_started = true;
    openFiles(std::exchange(m_filesBeforeStart, {}));
}

void Application::openFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (!m_started) {
        m_filesBeforeStart += paths;
        return;
    }
    if (!m_canvasWindow || m_exited)
        return;
    // Compositions open as a drop of one on the canvas does; everything else is
    // placed as dropped pictures are.
    QList<QUrl> urls;
    for (const QString &path : paths) {
        if (path.endsWith(CompositionFile::kSuffix, Qt::CaseInsensitive) && m_projectMenu)
            m_projectMenu->openFile(path);
        else
            urls.append(QUrl::fromLocalFile(path));
    }
    if (urls.isEmpty())
        return;
    QMimeData offered;
    offered.setUrls(urls);
    m_canvasWindow->openDropped(offered, CanvasPlacement::kCanvasCentre);
}

void Application::takeHandedOver(const QStringList &paths, const SingleInstance::Activation &activation)
{
    if (m_exited)
        return;
    WindowActivation::prepare(activation, m_mainWindow);
    raiseWindows();
    openFiles(paths);
}

void Application::raiseWindows()
{
    if (!m_mainWindow)
        return;
    m_mainWindow->restoreAndRaise();
    for (QWidget *docked :
         {static_cast<QWidget *>(m_canvasWindow.data()), static_cast<QWidget *>(m_captionWindow.data())}) {
        if (docked != nullptr)
            docked->raise();
    }
    m_mainWindow->activateWindow();
}

void Application::removeStaleStaging()
{
    // Half-made copies of a run that was killed or lost its power. A library
    // of thousands of pictures takes a while to go through, so it is done on a
    // worker while the window comes up; the sweep never takes a file this run
    // is writing meanwhile.
    QStringList folders = ProgramFolders::all(m_runDirectory);
    folders += m_material->pictureFolders();
    // Each sticker pack keeps its manifest in a folder of its own.
    folders += StickerPack::folders(m_runDirectory);
    // Compositions are saved wherever the user chose: the folders the recent ones lie in.
    for (const QString &recent : RecentCompositions(m_runDirectory).paths())
        folders.append(QFileInfo(recent).absolutePath());
    folders.removeDuplicates();
    QThreadPool::globalInstance()->start([folders = std::move(folders)] {
        for (const QString &folder : folders)
            NewFile::removeStaleStaging(folder);
    });
}

void Application::restoreLeftBehind()
{
    if (!m_canvasWindow || EventPump::quitRequested())
        return;
    const std::optional<Composition> left = m_recovery->takeLeftBehind();
    if (!left)
        return;
    // One undo step from the empty canvas: Ctrl+Z empties it again.
    m_canvasWindow->replaceComposition(*left);
    // Told once the main loop runs: a toast waits, and start-up does not.
    QTimer::singleShot(0, this, [] {
        ToastWindow::showToast(1500, QStringLiteral("确认"), QString(), QStringLiteral("已恢复上次未保存的画板"));
    });
}

void Application::addProjectKeys(QWidget *window)
{
    const auto key = [this, window](const char *keys, void (ProjectMenu::*command)()) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            if (m_projectMenu)
                (m_projectMenu.get()->*command)();
        });
    };
    key("Ctrl+N", &ProjectMenu::newCanvas);
    key("Ctrl+O", &ProjectMenu::open);
    key("Ctrl+Alt+S", &ProjectMenu::save);
}

void Application::addAnimationKeys(QWidget *window)
{
    for (const bool transparent : {false, true}) {
        auto *shortcut = new QShortcut(
            QKeySequence(LayerMenuCommands::entryKeys(transparent ? LayerMenuCommands::SaveTransparentAnimation
                                                                  : LayerMenuCommands::SaveAnimation)),
            window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, transparent] { runSaveAnimation(transparent); });
    }
}

void Application::openProjectMenu(const QPoint &screenPoint)
{
    if (m_projectMenu)
        m_projectMenu->popup(screenPoint);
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
    auto *transparentShortcut = new QShortcut(
        QKeySequence(LayerMenuCommands::entryKeys(LayerMenuCommands::SaveTransparentSticker)), m_canvasWindow);
    transparentShortcut->setContext(Qt::WindowShortcut);
    connect(transparentShortcut, &QShortcut::activated, this, &Application::runSaveTransparentSticker);
    m_canvasWindow->setCopyToClipboard([this] { runCopyToClipboard(); });
    // Ctrl+G and Ctrl+Shift+G reach the canvas through MainWindow's keys
    // (addAnimationKeys); the layer menu's entries run the same outputs.
    m_canvasWindow->layerMenuCommands().setSaveAnimation([this] { runSaveAnimation(false); });
    m_canvasWindow->layerMenuCommands().setSaveTransparentAnimation([this] { runSaveAnimation(true); });
    // Composition files dropped on the canvas open; pictures go on to the canvas.
    m_canvasWindow->installEventFilter(this);
    connect(m_canvasWindow, &CanvasWindow::compositionChanged, this, [this] {
        if (m_canvasWindow && m_recovery)
            m_recovery->changed(m_canvasWindow->composition());
    });
    return m_canvasWindow;
}

QWidget *Application::loadCaptionWindow(MainWindow *owner)
{
    if (EventPump::quitRequested())
        return nullptr;
    m_captionWindow = new CaptionWindow(owner);
    // The boxes and the composition's captions and output size follow each
    // other: what is typed goes into the composition, and a composition changed
    // otherwise (an undo, a file opened) shows in the boxes.
    m_captionWindow->setCaptionSink([this](int objectId, const CaptionWindow::Caption &caption) {
        if (!m_canvasWindow)
            return;
        std::optional<Composition::Outline> outline;
        if (caption.outline)
            outline = Composition::Outline{*caption.outline, CaptionWindow::kOutlineWidth};
        m_canvasWindow->model().setCaption(objectId, caption.text, caption.font, caption.colour, outline);
    });
    m_captionWindow->setOutputSizeSink([this](const Composition::OutputSize &size) {
        if (m_canvasWindow)
            m_canvasWindow->model().setOutputSize(size);
    });
    CompositionModel *model = nullptr;
    if (m_canvasWindow) {
        model = &m_canvasWindow->model();
        m_canvasWindow->setBlankCaptions(CaptionWindow::initialCaption(), CaptionWindow::captionFont());
        connect(m_canvasWindow, &CanvasWindow::compositionChanged, m_captionWindow, [this] {
            if (m_canvasWindow && m_captionWindow)
                m_captionWindow->showComposition(m_canvasWindow->composition());
        });
    }
    m_saveAndCopy = std::make_unique<SaveAndCopy>(m_runDirectory, model);
    m_saveAndCopy->setToastCallback(&ToastWindow::showToast);
    m_transparentSticker = std::make_unique<TransparentSticker>(m_runDirectory, model);
    m_transparentSticker->setToastCallback(&ToastWindow::showToast);
    m_animatedSticker = std::make_unique<AnimatedSticker>(m_runDirectory, model);
    m_animatedSticker->setToastCallback(&ToastWindow::showToast);
    connect(m_captionWindow, &CaptionWindow::saveRequested, this, &Application::runSaveAndCopy);
    connect(m_captionWindow, &CaptionWindow::openFolderRequested, this, [this] {
        if (m_saveAndCopy)
            m_saveAndCopy->openPictureFolder();
    });
    return m_captionWindow;
}

void Application::runSaveAndCopy()
{
    runOutput([this](const std::function<void()> &finished) {
        if (m_saveAndCopy)
            m_saveAndCopy->saveAndCopy();
        finished();
    });
}

void Application::runSaveTransparentSticker()
{
    runOutput([this](const std::function<void()> &finished) {
        if (m_transparentSticker)
            m_transparentSticker->saveAndCopy();
        finished();
    });
}

void Application::runCopyToClipboard()
{
    runOutput([this](const std::function<void()> &finished) {
        if (m_saveAndCopy)
            m_saveAndCopy->copyToClipboard();
        finished();
    });
}

void Application::runSaveAnimation(bool transparent)
{
    runOutput([this, transparent](const std::function<void()> &finished) {
        if (!m_animatedSticker) {
            finished();
            return;
        }
        m_animatedSticker->saveAndCopy(transparent ? AnimatedSticker::Ground::Transparent
                                                   : AnimatedSticker::Ground::Own,
                                       [finished](const QString &) { finished(); });
    });
}

void Application::runOutput(Output output)
{
    m_waitingOutputs.push_back(std::move(output));
    if (!m_outputRunning)
        runWaitingOutputs();
}

void Application::runWaitingOutputs()
{
    m_outputRunning = true;
    while (!m_waitingOutputs.empty()) {
        // A closing program makes no further pictures.
        if (EventPump::quitRequested() || m_exited) {
            m_waitingOutputs.clear();
            break;
        }
        const Output next = std::move(m_waitingOutputs.front());
        m_waitingOutputs.pop_front();
        // `finished` runs once: inside `next`, and the loop goes on here, or
        // later from the event loop, and then it takes up the waiting ones.
        enum class Stage { Running, Finished, Waiting };
        auto stage = std::make_shared<Stage>(Stage::Running);
        next([self = QPointer<Application>(this), stage] {
            if (std::exchange(*stage, Stage::Finished) == Stage::Waiting && self)
                self->runWaitingOutputs();
        });
        if (*stage == Stage::Running) {
            *stage = Stage::Waiting;
            return;
        }
    }
    m_outputRunning = false;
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
    if (watched == m_canvasWindow.data() && m_projectMenu && m_projectMenu->filterDropEvent(event))
        return true;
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
    // First: what the closing windows change is no longer kept, and this run's file goes.
    if (m_recovery)
        m_recovery->finish();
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
    m_animatedSticker.reset();
    m_projectMenu.reset();
    for (const QPointer<QWidget> &window : others)
        delete window.data();
}
