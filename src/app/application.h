// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/main_window.h"
#include "app/single_instance.h"
#include "core/settings_file.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class CanvasWindow;
class CaptionWindow;
class MaterialLibrary;
class Pickers;
class ProjectMenu;
class Recovery;
class QEvent;
class QWidget;
class AnimatedSticker;
class SaveAndCopy;
class TransparentSticker;
class SettingsController;
class UpdateCheck;

// The composition root: owns the program-wide state and wires every subsystem's
// windows and operations together. Created before the first window exists.
// MainWindow's steps are its own, so they live as long as the window.
class Application : public QObject, private MainWindow::Steps
{
    Q_OBJECT
public:
    explicit Application(const QString &runDirectory);
    ~Application() override;

    // Loads MainWindow (running its created event) and shows it, then opens the
    // files given before.
    void start();
    // Files from outside (the command line, a later start): each goes onto the
    // canvas as a file dropped there does. Before start() they wait for the canvas.
    void openFiles(const QStringList &paths);
    // A later start handed over its files: the windows come to the front, with
    // what its launcher gave it to allow that, then the files are opened.
    void takeHandedOver(const QStringList &paths, const SingleInstance::Activation &activation = {});
    // The exit routine: destroys the windows, the material library and the layer menu and releases
    // every program-wide list. Runs once; later calls do nothing.
    void exitRoutine();

    // The program's quit request, from the exit button or a termination signal:
    // every running network transfer is aborted (so that a handler waiting in
    // one returns within a second) and the main loop ends with exitCode.
    static void requestQuit(int exitCode = 0);

    MainWindow *mainWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // MainWindow::Steps
    void setUpBodyPictureListAndVariant() override;
    void setUpFacePictureList() override;
    void setUpBodyCategories() override;
    void setUpFaceCategories() override;
    QWidget *loadCanvasWindow(MainWindow *owner) override;
    QWidget *loadCaptionWindow(MainWindow *owner) override;
    void startupCheck() override;
    void hideHandles() override;
    void openSettings() override;
    void saveComboTexts() override;
    void openWebSite(const QString &address) override;
    void paste() override;
    void openProjectMenu(const QPoint &screenPoint) override;

    // Ctrl+N, Ctrl+O and Ctrl+Alt+S on a window. On MainWindow they also work
    // while one of its tool windows (the canvas) is active; set there too they
    // would be ambiguous and do nothing.
    void addProjectKeys(QWidget *window);
    // Gives back the canvas a run that ended without the exit routine left behind.
    void restoreLeftBehind();

    // The message loop runs while at least one window of the program is open:
    // once MainWindow is gone, the last of the settings, release-notes,
    // update-notice and toast windows to close ends the program.
    void quitWhenNoWindowIsLeft();
    // Removes the staging files that runs now gone left in the picture folders, on a worker thread.
    void removeStaleStaging();

    void runSaveAndCopy();
    void runSaveTransparentSticker();
    void runCopyToClipboard();
    void runSaveAnimation(bool transparent);
    // Ctrl+G and Ctrl+Shift+G on a window (on MainWindow they also work while
    // one of its tool windows is active).
    void addAnimationKeys(QWidget *window);
    // An output calls `finished` once when it is done: at once, or later from
    // the event loop (an animation is encoded meanwhile).
    using Output = std::function<void(std::function<void()> finished)>;
    // The outputs (save and copy, the transparent sticker, copy to clipboard,
    // the animations) run one at a time and in the order asked for: one asked
    // for while another runs (its folder count dispatches events, an animation
    // is being made) runs right after it, never inside it.
    void runOutput(Output output);
    void runWaitingOutputs();

    void raiseWindows();

    QString m_runDirectory;
    QStringList m_filesBeforeStart;
    bool m_started = false;
    SettingsFile m_settings;
    QPointer<MainWindow> m_mainWindow;
    QPointer<CanvasWindow> m_canvasWindow;
    QPointer<CaptionWindow> m_captionWindow;
    std::unique_ptr<MaterialLibrary> m_material;
    std::unique_ptr<Pickers> m_pickers;
    std::unique_ptr<SaveAndCopy> m_saveAndCopy;
    std::unique_ptr<TransparentSticker> m_transparentSticker;
    std::unique_ptr<AnimatedSticker> m_animatedSticker;
    std::unique_ptr<UpdateCheck> m_updateCheck;
    std::unique_ptr<SettingsController> m_settingsController;
    std::unique_ptr<ProjectMenu> m_projectMenu;
    std::unique_ptr<Recovery> m_recovery;
    bool m_exited = false;
    bool m_watchingWindows = false;
    bool m_outputRunning = false;
    std::deque<Output> m_waitingOutputs;
};
