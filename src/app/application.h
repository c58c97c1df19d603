#pragma once

#include "core/app_state.h"
#include "core/settings_file.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CanvasWindow;
class CaptionWindow;
class MainWindow;
class MaterialLibrary;
class Pickers;
class QWidget;
class SaveAndCopy;
class TransparentSticker;
class UpdateCheck;

// The composition root: owns the program-wide state and wires every subsystem's
// windows and operations together. Created before the first window exists.
class Application : public QObject
{
    Q_OBJECT
public:
    explicit Application(const QString &runDirectory);
    ~Application() override;

    // Loads MainWindow (running its created event) and shows it.
    void start();
    // The exit routine: destroys the windows, the material library and the layer menu and releases
    // every program-wide list. Runs once; later calls do nothing.
    void exitRoutine();

    // The program's quit request, from the exit button or a termination signal:
    // every running network transfer is aborted (so that a handler waiting in
    // one returns within a second) and the main loop ends with exitCode.
    static void requestQuit(int exitCode = 0);

    AppState &state() { return m_state; }
    MainWindow *mainWindow() const;

private:
    QWidget *loadCanvasWindow(MainWindow *owner);
    QWidget *loadCaptionWindow(MainWindow *owner);
    void saveComboTexts();
    void openSettings();
    void runSaveAndCopy();
    void runSaveTransparentSticker();
    static void openWebSite(const QString &address);

    QString m_runDirectory;
    AppState m_state;
    SettingsFile m_settings;
    QPointer<MainWindow> m_mainWindow;
    QPointer<CanvasWindow> m_canvasWindow;
    QPointer<CaptionWindow> m_captionWindow;
    std::unique_ptr<MaterialLibrary> m_material;
    std::unique_ptr<Pickers> m_pickers;
    std::unique_ptr<SaveAndCopy> m_saveAndCopy;
    std::unique_ptr<TransparentSticker> m_transparentSticker;
    std::unique_ptr<UpdateCheck> m_updateCheck;
    bool m_exited = false;
};
