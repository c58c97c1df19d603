#include "canvas/canvas_placement.h"

#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_state.h"

#include <algorithm>

AnimationScene::Prototype CanvasPlacement::handlePrototype()
{
    AnimationScene::Prototype prototype;
    prototype.text = QStringLiteral("■");
    prototype.font = AnimationScene::defaultFont();
    prototype.textColour = QColor::fromRgb(kHandleColour);
    // The marks sit 8 px outside the selection and are drawn over its edge; they
    // do nothing when pressed, so a press on them goes to what lies beneath and
    // the selection can be dragged from its very edge. The rotate handle takes
    // presses again once it has its icon.
    prototype.hittable = false;
    return prototype;
}

AnimationScene::Prototype CanvasPlacement::picturePrototype()
{
    AnimationScene::Prototype prototype;
    prototype.font = AnimationScene::defaultFont();
    prototype.zoomH = kBodyZoom;
    prototype.zoomV = kBodyZoom;
    prototype.rotateFollow = true;
    return prototype;
}

AnimationScene::Prototype CanvasPlacement::textPrototype()
{
    AnimationScene::Prototype prototype;
    prototype.font = AnimationScene::defaultFont();
    return prototype;
}

QString CanvasPlacement::captionPlaceholder()
{
    return QStringLiteral("请输入文字");
}

CanvasPlacement::CanvasPlacement(CanvasState &state, AnimationScene &scene, CanvasHistory &history,
                                 const CanvasPictures &pictures)
    : m_state(state)
    , m_scene(scene)
    , m_history(history)
    , m_pictures(pictures)
{
}

void CanvasPlacement::setUp()
{
    const AnimationScene::Prototype handle = handlePrototype();
    for (int i = CanvasIds::kFirstHandle; i <= CanvasIds::kLastHandle; ++i)
        m_scene.createObject(handle, 0, 0, false);
    m_scene.setObjectPicture(CanvasIds::kRotateHandle, m_pictures.rotateHandle);
    m_scene.setObjectHittable(CanvasIds::kRotateHandle, true);

    const AnimationScene::Prototype text = textPrototype();
    m_state.captionObjectIds[0] = m_scene.createObject(text, 170, 350, true);
    m_state.captionObjectIds[1] = m_scene.createObject(text, 80, 350, true);
    for (const int id : std::as_const(m_state.captionObjectIds))
        m_scene.setObjectText(id, captionPlaceholder(), std::nullopt, QColor(Qt::black));
}

void CanvasPlacement::bodyPick(const QByteArray &bytes)
{
    ++m_state.pickCount;
    m_state.selectedBodyBytes = bytes;
    if (m_state.pickCount == 1)
        m_state.selectedBodyBytes = m_pictures.noticeCard;
    placePicture(PictureKind::Body);
}

void CanvasPlacement::facePick(const QByteArray &bytes)
{
    ++m_state.pickCount;
    m_state.selectedFaceBytes = bytes;
    if (m_state.pickCount == 1)
        m_state.selectedFaceBytes = m_pictures.noticeCard;
    placePicture(PictureKind::Face);
}

void CanvasPlacement::recordPlacement(int id)
{
    ++m_state.placedCount;
    // The table has a slot for each of the first 100 placements; later ones are
    // placed all the same and simply not recorded.
    if (m_state.placedCount <= m_state.pictureObjectIds.size())
        m_state.pictureObjectIds[m_state.placedCount - 1] = id;
    // Undoing a placement takes the object away; redoing brings it back under
    // the same id. The counters stay as they are either way.
    m_history.record(CanvasCommand::Place, CanvasCommand::Side{{{id, std::nullopt, 0}}, std::nullopt});
}

void CanvasPlacement::placePicture(PictureKind kind)
{
    if (isNoticeCard(m_state.selectedBodyBytes) || isNoticeCard(m_state.selectedFaceBytes)) {
        const int id = m_scene.createObject(picturePrototype(), kCardLeft, kCardTop, true);
        m_scene.setObjectPicture(id, m_pictures.noticeCard);
        m_scene.setObjectZoom(id, kCardZoom, kCardZoom);
        m_state.selectedBodyBytes.clear();
        m_state.selectedFaceBytes.clear();
        recordPlacement(id);
        return;
    }

    const int id = m_scene.createObject(picturePrototype(), kPictureLeft, kPictureTop, true);
    if (kind == PictureKind::Body) {
        m_scene.setObjectPicture(id, m_state.selectedBodyBytes);
    } else {
        m_scene.setObjectPicture(id, m_state.selectedFaceBytes);
        m_scene.setObjectZoom(id, kFaceZoom, kFaceZoom);
    }
    recordPlacement(id);
}

int CanvasPlacement::placeOwnPicture(const QImage &picture, QPoint centre)
{
    QImage shown = picture;
    if (shown.width() > kOwnPictureFit || shown.height() > kOwnPictureFit)
        shown = shown.scaled(kOwnPictureFit, kOwnPictureFit, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    AnimationScene::Prototype prototype = picturePrototype();
    prototype.picture = shown;
    prototype.zoomH = 1000;
    prototype.zoomV = 1000;
    prototype.layer = topLayer(m_scene);
    const int id =
        m_scene.createObject(prototype, centre.x() - shown.width() / 2, centre.y() - shown.height() / 2, true);
    recordPlacement(id);
    return id;
}

int CanvasPlacement::topLayer(const AnimationScene &scene)
{
    int layer = 0;
    for (const int id : scene.drawingOrder())
        if (id > CanvasIds::kLastUnselectable)
            layer = std::max(layer, scene.objectLayer(id));
    return layer;
}

bool CanvasPlacement::isNoticeCard(const QByteArray &bytes) const
{
    // Without a stored card nothing is one; empty selections must not match it.
    return !m_pictures.noticeCard.isEmpty() && bytes == m_pictures.noticeCard;
}
