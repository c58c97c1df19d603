// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/canvas_pictures.h"
#include "document/composition.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

class CanvasHistory;
class CompositionModel;
struct CanvasState;

// Sets the composition up and places the pictures picked in the body and face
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
    static constexpr int kFirstCaptionLeft = 170;
    static constexpr int kSecondCaptionLeft = 80;
    static constexpr int kCaptionTop = 350;
    // A picture of the user's own (pasted or dropped) is fitted into this square.
    static constexpr int kOwnPictureFit = 260;
    static constexpr QPoint kCanvasCentre{200, 200};

    static QString captionPlaceholder();
    // The words a new text item comes with, ready to be typed over.
    static QString textPlaceholder();
    // A new text item's look: Noto Sans CJK SC, bold, 36 px, black with a white edge.
    static Composition::Item newText(const QString &words);

    // font: what the captions are drawn in until the caption window sends its own.
    CanvasPlacement(CanvasState &state, CompositionModel &model, CanvasHistory &history, const CanvasPictures &pictures,
                    const QFont &font);

    // Adds the two captions (ids 9 and 10), black "请输入文字". Run once, on an
    // empty composition.
    void setUp();
    // The composition as setUp leaves it, with the captions' words (and font) given.
    Composition blankComposition(const QString &firstCaption, const QString &secondCaption,
                                 const std::optional<QFont> &font = std::nullopt) const;
    // A picture picked in the body or face picker: `bytes` are its file's bytes as
    // read at the pick (bytes that do not decode place an empty item), `source`
    // the file they were read from.
    void bodyPick(const QByteArray &bytes, const QString &source = QString());
    void facePick(const QByteArray &bytes, const QString &source = QString());
    enum class PictureKind { Body, Face };
    // Places the selected picture of that kind (the body or the face picture).
    void placePicture(PictureKind kind);
    // Places a picture of the user's own: shrunk to fit kOwnPictureFit square
    // (never enlarged), centred on `centre`, at full zoom, on top of everything.
    // It is a placement (it counts and takes the next id) but not a pick: the
    // notice card never comes with it. `bytes` and `source` are the picture's
    // original bytes and where they came from. Returns the new item's id.
    int placeOwnPicture(const QImage &picture, QPoint centre, const QByteArray &bytes = QByteArray(),
                        const QString &source = QString());

    // Places a text item of `words` (newText) centred on `centre`, on top of
    // everything: a placement like a picture of the user's own (it counts,
    // takes the next id and is one step). Returns its id.
    int placeText(const QString &words, QPoint centre = kCanvasCentre);

    // The layer that puts an item above every item in the composition.
    static int topLayer(const CompositionModel &model);

    const CanvasPictures &pictures() const { return m_pictures; }

private:
    void recordPlacement(int id);
    bool isNoticeCard(const QByteArray &bytes) const;

    CanvasState &m_state;
    CompositionModel &m_model;
    CanvasHistory &m_history;
    CanvasPictures m_pictures;
    QFont m_font;
    QString m_bodySource;
    QString m_faceSource;
};
