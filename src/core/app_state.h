#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class PopupMenu;

// Every variable that lives for the whole run, created with its start value before
// the first window exists. The lists are numbered from 1 in the program's terms:
// element i is at index i - 1 here.
struct AppState
{
    AppState();
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    struct Selection
    {
        int selectedId = 0;
        int centreY = 0;
        int centreX = 0;
    };
    struct PressPoint
    {
        int x = 0;
        int y = 0;
    };
    struct DragState
    {
        int rotateMode = 0;  // 1 on, 2 off (every left press), 0 before any press
        int dragging = 0;
        int grabX = 0;
        int grabY = 0;
    };

    static constexpr int kPictureSlots = 100;
    static constexpr int kCaptionSlots = 2;

    std::unique_ptr<PopupMenu> layerMenu;  // LayerMenu

    QList<int> pictureObjectIds;
    QList<int> captionObjectIds;
    int pickCount = 0;
    int placedCount = 0;
    QByteArray selectedBodyBytes;
    QByteArray selectedFaceBytes;
    Selection selection;
    PressPoint pressPoint;
    DragState dragState;
    int zoomSize = 0;
    int checkClickCount = 0;

    // Destroys the layer menu and releases every list. Runs once; later calls do nothing.
    void release();
    bool released() const { return m_released; }

private:
    bool m_released = false;
};
