#pragma once

#include "canvas/canvas_pictures.h"
#include "kit/animation_scene.h"

#include <QString>

class CanvasHistory;
struct CanvasState;

// Sets the canvas up and places the pictures picked in the body and face
// pickers. The very first pick of a run lays the notice card instead. Each
// placement is one step in the history.
class CanvasPlacement
{
public:
    static constexpr int kCardLeft = 20;
    static constexpr int kCardTop = 20;
    static constexpr int kCardZoom = 900;
    static constexpr int kPictureLeft = 150;
    static constexpr int kPictureTop = 150;
    static constexpr int kBodyZoom = 650;
    static constexpr int kFaceZoom = 300;
    static constexpr QRgb kHandleColour = 0xFF0000FF;  // blue
    // A picture of the user's own (pasted or dropped) is fitted into this square.
    static constexpr int kOwnPictureFit = 260;
    static constexpr QPoint kCanvasCentre{200, 200};

    // The canvas's three object prototypes.
    static AnimationScene::Prototype handlePrototype();
    static AnimationScene::Prototype picturePrototype();
    static AnimationScene::Prototype textPrototype();
    static QString captionPlaceholder();

    CanvasPlacement(CanvasState &state, AnimationScene &scene, CanvasHistory &history, const CanvasPictures &pictures);

    // Creates the eight hidden handles (ids 1-8, the rotate icon on 2) and the
    // two captions (ids 9 and 10). Run once, on an empty scene.
    void setUp();
    // A picture picked in the body or face picker: `bytes` are its file's bytes as
    // read at the pick (bytes that do not decode place an empty object).
    void bodyPick(const QByteArray &bytes);
    void facePick(const QByteArray &bytes);
    enum class PictureKind { Body, Face };
    // Places the selected picture of that kind (the body or the face picture).
    void placePicture(PictureKind kind);
    // Places a picture of the user's own: shrunk to fit kOwnPictureFit square
    // (never enlarged), centred on `centre`, at full zoom, on top of everything.
    // It is a placement (it counts and takes the next id) but not a pick: the
    // notice card never comes with it. Returns the new object's id.
    int placeOwnPicture(const QImage &picture, QPoint centre);

    // The layer that puts an object above every object the user placed.
    static int topLayer(const AnimationScene &scene);

    const CanvasPictures &pictures() const { return m_pictures; }

private:
    void recordPlacement(int id);
    bool isNoticeCard(const QByteArray &bytes) const;

    CanvasState &m_state;
    AnimationScene &m_scene;
    CanvasHistory &m_history;
    CanvasPictures m_pictures;
};
