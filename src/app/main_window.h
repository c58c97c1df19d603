// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin_window.h"

#include <QPointer>
#include <QTimer>

class IconListBox;
class SettingsFile;
class SkinButton;
class SkinComboBox;
class SkinLabel;
class WindowTabCycle;

// The start window: body pickers on the left, face pickers on the right, the
// project, settings, minimise and exit buttons at the top right and two link areas at the
// bottom. It owns the canvas and caption windows and keeps them docked at fixed
// offsets: as separate windows it moves along where the program places its
// windows (X11), as child widgets where only the compositor places windows
// (Wayland), so that they stay in place there too. Tab and Shift+Tab go round the
// controls of all three as one (this window's, then the canvas, then the caption
// window's). What its created event runs comes from the subsystems through Steps,
// which the composition root implements.
class MainWindow : public SkinWindow
{
    Q_OBJECT
public:
    static constexpr QPoint kDesignPlace{50, 50};
    static constexpr QSize kSize{1000, 667};
    static constexpr QPoint kCanvasOffset{297, 112};
    static constexpr QPoint kCaptionOffset{288, 520};
    static constexpr int kCanvasSide = 400;
    static constexpr int kStartupTimerPeriodMs = 5000;
    static constexpr QColor kLinkHighlight{0x2E, 0xFE, 0x1A};

    // How the canvas and caption windows are docked.
    enum class Docking {
        SeparateWindows,  // frameless tool windows, moved along with this window
        ChildWidgets,     // widgets inside this window at the same offsets
    };
    // The docking this platform needs: separate windows where the program places
    // its windows, child widgets where it cannot.
    static Docking platformDocking();

    // What the created event and the window's controls run from the subsystems
    // below; the composition root implements it. A step that is not overridden
    // does nothing, and a load step that is not overridden gives no window.
    class Steps
    {
    public:
        virtual ~Steps() = default;
        virtual void setUpBodyPictureListAndVariant() {}  // 2
        virtual void setUpFacePictureList() {}            // 3
        virtual void setUpBodyCategories() {}             // 4
        virtual void setUpFaceCategories() {}             // 5

        // The windows come back hidden; the created event docks and shows them.
        virtual QWidget *loadCanvasWindow(MainWindow * /*owner*/) { return nullptr; }   // 8
        virtual QWidget *loadCaptionWindow(MainWindow * /*owner*/) { return nullptr; }  // 9
        virtual void startupCheck() {}    // the update check's part of the timer tick
        virtual void hideHandles() {}     // left release on the window
        virtual void openSettings() {}    // the settings button
        virtual void saveComboTexts() {}  // the exit button, before the program ends
        virtual void openWebSite(const QString & /*address*/) {}
        virtual void paste() {}  // Ctrl+V: the clipboard's picture onto the canvas
        // The 工程 button: the project menu, its top left corner at the screen point.
        virtual void openProjectMenu(const QPoint & /*screenPoint*/) {}
    };

    // steps must outlive the window.
    MainWindow(const SettingsFile &settings, Steps &steps, Docking docking = platformDocking());
    ~MainWindow() override;

    // Runs the created event (steps 1-13) once; called by the composition root before showing.
    void created();
    // Moves the two owned windows to their offsets from this window.
    void followMainWindow();
    Docking docking() const { return m_docking; }

    IconListBox *bodyCategoryList() const { return m_bodyCategories; }
    IconListBox *bodyPictureList() const { return m_bodyPictures; }
    IconListBox *facePictureList() const { return m_facePictures; }
    IconListBox *faceCategoryList() const { return m_faceCategories; }
    SkinComboBox *bodyCombo() const { return m_bodyCombo; }
    SkinComboBox *faceCombo() const { return m_faceCombo; }
    QWidget *canvasWindow() const { return m_canvasWindow; }
    QWidget *captionWindow() const { return m_captionWindow; }
    QTimer *startupTimer() const { return m_timer; }
    SkinButton *settingsButton() const { return m_settingsButton; }
    SkinButton *minimiseButton() const { return m_minimiseButton; }
    SkinButton *exitButton() const { return m_exitButton; }
    WindowTabCycle *tabCycle() const { return m_tabCycle; }
    SkinButton *projectButton() const { return m_projectButton; }

Q_SIGNALS:
    void exitRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Keys no control took: Ctrl+V pastes onto the canvas.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void timerTick();
    void setUpLinkArea(SkinLabel *label);
    // The canvas's frame shows the focus mark while the canvas has the focus.
    void focusMoved(QWidget *before, QWidget *now);
    QRect canvasFrame() const;
    // Makes an owned window a child widget when docking asks for it, and shows it.
    void dock(QWidget *owned);

    const SettingsFile &m_settings;
    Steps &m_steps;
    const Docking m_docking;
    bool m_created = false;

    SkinButton *m_projectButton = nullptr;
    SkinButton *m_settingsButton = nullptr;
    SkinButton *m_minimiseButton = nullptr;
    SkinButton *m_exitButton = nullptr;
    SkinComboBox *m_bodyCombo = nullptr;
    SkinComboBox *m_faceCombo = nullptr;
    IconListBox *m_bodyCategories = nullptr;
    IconListBox *m_bodyPictures = nullptr;
    IconListBox *m_facePictures = nullptr;
    IconListBox *m_faceCategories = nullptr;
    SkinLabel *m_leftLink = nullptr;
    SkinLabel *m_rightLink = nullptr;
    QTimer *m_timer = nullptr;
    WindowTabCycle *m_tabCycle = nullptr;
    QPointer<QWidget> m_canvasWindow;
    QPointer<QWidget> m_captionWindow;
};
