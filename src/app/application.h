#pragma once

#include "app/app_state.h"
#include "app/settings_file.h"

#include <QObject>
#include <QPointer>

class MainWindow;
class QWidget;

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
    // The exit routine: destroys the windows and the two kit objects and releases
    // every program-wide list. Runs once; later calls do nothing.
    void exitRoutine();

    AppState &state() { return m_state; }
    MainWindow *mainWindow() const { return m_mainWindow; }

private:
    void saveComboTexts();
    void openSettings();
    static void openWebSite(const QString &address);

    QString m_runDirectory;
    AppState m_state;
    SettingsFile m_settings;
    QPointer<MainWindow> m_mainWindow;
    QPointer<QWidget> m_settingsWindow;
    bool m_exited = false;
};
