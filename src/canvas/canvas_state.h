// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// What the editor remembers between events (the composition itself lives in
// the document): the pick and placement counters, the selection, the last
// press and the drag in progress. The canvas is its one
// owner; the windows above it only ask the canvas to act.
struct CanvasState
{
    struct Selection
    {
        // The item last selected; with several selected, one of them.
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

    int pickCount = 0;
    // Placements made, the notice card and duplicates included. It never
    // decreases, not by deleting and not by undoing, so every placed picture
    // keeps an id from 12 up to 10 + placedCount and no id is handed out twice.
    int placedCount = 0;
    QByteArray selectedBodyBytes;
    QByteArray selectedFaceBytes;
    Selection selection;
    // Every selected item while there are several (Shift+click, a rubber
    // band, a group), in the order they were taken, selection.selectedId
    // among them; otherwise empty.
    QList<int> severalSelected;
    PressPoint pressPoint;
    DragState dragState;
};
