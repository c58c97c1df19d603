// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_placement.h"

#include "canvas/canvas_history.h"
#include "canvas/canvas_ids.h"
#include "canvas/canvas_state.h"
#include "document/composition_model.h"
#include "document/text_layout.h"

#include <QBuffer>

#include <algorithm>

namespace {

// Both captions share one top, so they differ in id, left edge and words. The id is set here
// because a caption's id is fixed, whereas the other items in this file take the id that addItem
// returns.
Composition::Item caption(int id, int left, const QFont &font, const QString &text)
{
    Composition::Item item;
    item.id = id;
    item.kind = Composition::ItemKind::Caption;
    item.left = left;
    item.top = CanvasPlacement::kCaptionTop;
    item.text = text;
    item.font = font;
    item.colour = Qt::black;
    return item;
}

// Encodes in memory: the buffer writes straight into the byte array. A null picture cannot be
// saved and gives empty bytes.
QByteArray pngBytes(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

QString CanvasPlacement::captionPlaceholder()
{
    return QStringLiteral("请输入文字");
}

// Keeps references to the state, model and history, which must outlive this object, and its own
// copies of the pictures and font. Nothing is laid until setUp runs.
CanvasPlacement::CanvasPlacement(CanvasState &state, CompositionModel &model, CanvasHistory &history,
                                 const CanvasPictures &pictures, const QFont &font)
    : m_state(state)
    , m_model(model)
    , m_history(history)
    , m_pictures(pictures)
    , m_font(font)
{
}

// Adds the captions straight to the model, not through recordPlacement, so they are no step in the
// history and do not raise placedCount.
void CanvasPlacement::setUp()
{
    const Composition blank = blankComposition(captionPlaceholder(), captionPlaceholder());
    for (const Composition::Item &item : blank.items)
        m_model.addItem(item);
}

// Builds a separate composition and leaves the model alone. Without a font the captions take the
// one given to the constructor.
Composition CanvasPlacement::blankComposition(const QString &firstCaption, const QString &secondCaption,
                                              const std::optional<QFont> &font) const
{
    Composition composition;
    const QFont shown = font.value_or(m_font);
    composition.items << caption(CanvasIds::kFirstCaption, kFirstCaptionLeft, shown, firstCaption)
                      << caption(CanvasIds::kSecondCaption, kSecondCaptionLeft, shown, secondCaption);
    return composition;
}

// Both pickers share pickCount, and it is raised before the test, so only the first pick of either
// kind sees 1. If that is a body pick, the count goes from 0 to 1 and the card is laid in place of
// the chosen picture; a face pick after it sees 2 and places its own picture.
void CanvasPlacement::bodyPick(const QByteArray &bytes, const QString &source)
{
    ++m_state.pickCount;
    m_state.selectedBodyBytes = bytes;
    m_bodySource = source;
    // The swap must come before placePicture, which knows the card by its bytes alone.
    if (m_state.pickCount == 1)
        m_state.selectedBodyBytes = m_pictures.noticeCard;
    placePicture(PictureKind::Body);
}

void CanvasPlacement::facePick(const QByteArray &bytes, const QString &source)
{
    ++m_state.pickCount;
    m_state.selectedFaceBytes = bytes;
    m_faceSource = source;
    if (m_state.pickCount == 1)
        m_state.selectedFaceBytes = m_pictures.noticeCard;
    placePicture(PictureKind::Face);
}

// The item must already be in the model under this id. The recorded side holds no item, which is
// how things stood before the placement.
void CanvasPlacement::recordPlacement(int id)
{
    ++m_state.placedCount;
    // Undoing a placement takes the item away; redoing brings it back under
    // the same id. The counters stay as they are either way.
    m_history.record(CanvasCommand::Place, CanvasCommand::Side{{{id, std::nullopt, 0}}});
}

void CanvasPlacement::placePicture(PictureKind kind)
{
    Composition::Item item;
    item.kind = Composition::ItemKind::Picture;
    // Both selections are tested whatever the kind, so the card in either one lays the card.
    if (isNoticeCard(m_state.selectedBodyBytes) || isNoticeCard(m_state.selectedFaceBytes)) {
        item.kind = Composition::ItemKind::NoticeCard;
        item.left = kCardLeft;
        item.top = kCardTop;
        item.zoomH = item.zoomV = kCardZoom;
        item.bytes = m_pictures.noticeCard;
        item.picture = Composition::decodePicture(item.bytes);
        // Both are emptied because a pick overwrites only its own kind. If the first pick was a
        // face and the card stayed in the face bytes, the next body pick would lay the card again.
        m_state.selectedBodyBytes.clear();
        m_state.selectedFaceBytes.clear();
        recordPlacement(m_model.addItem(item));
        return;
    }

    item.left = kPictureLeft;
    item.top = kPictureTop;
    if (kind == PictureKind::Body) {
        item.bytes = m_state.selectedBodyBytes;
        item.source = m_bodySource;
        item.zoomH = item.zoomV = kBodyZoom;
    } else {
        item.bytes = m_state.selectedFaceBytes;
        item.source = m_faceSource;
        item.zoomH = item.zoomV = kFaceZoom;
    }
    item.picture = Composition::decodePicture(item.bytes);
    recordPlacement(m_model.addItem(item));
}

int CanvasPlacement::placeOwnPicture(const QImage &picture, QPoint centre, const QByteArray &bytes,
                                     const QString &source)
{
    QImage shown = picture;
    // One side over the limit is enough to shrink, and the aspect is kept: 520 x 130 becomes 260 x
    // 65. Centred on (200, 200), that goes at left 70 and top 168.
    if (shown.width() > kOwnPictureFit || shown.height() > kOwnPictureFit)
        shown = shown.scaled(kOwnPictureFit, kOwnPictureFit, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    Composition::Item item;
    item.kind = Composition::ItemKind::Picture;
    item.picture = shown;
    // Without the original bytes the picture as placed is kept, losslessly.
    item.bytes = bytes.isEmpty() ? pngBytes(shown) : bytes;
    item.source = source;
    item.layer = topLayer(m_model);
    item.left = centre.x() - shown.width() / 2;
    item.top = centre.y() - shown.height() / 2;
    const int id = m_model.addItem(item);
    recordPlacement(id);
    return id;
}

QString CanvasPlacement::textPlaceholder()
{
    return QStringLiteral("双击编辑文字");
}

// Id, place and layer are left for the caller to set; placeText shows the order.
Composition::Item CanvasPlacement::newText(const QString &words)
{
    Composition::Item item;
    item.kind = Composition::ItemKind::Text;
    item.text = words;
    item.font = TextLayout::textFont(QStringLiteral("Noto Sans CJK SC"), 36, true, false);
    item.colour = Qt::black;
    item.outline = Composition::Outline{Qt::white, 3};
    return item;
}

int CanvasPlacement::placeText(const QString &words, QPoint centre)
{
    Composition::Item item = newText(words);
    item.layer = topLayer(m_model);
    // The size depends on the words and font, so the item is measured once it is filled in and
    // before it is placed.
    const QSize size = ItemShape(item).drawn();
    item.left = centre.x() - size.width() / 2;
    item.top = centre.y() - size.height() / 2;
    const int id = m_model.addItem(item);
    recordPlacement(id);
    return id;
}

// Returns the highest layer in use, not one above it, and never less than 0: layers -1, 2 and 1
// give 2, and an empty composition gives 0.
int CanvasPlacement::topLayer(const CompositionModel &model)
{
    int layer = 0;
    for (const Composition::Item &item : model.composition().items)
        layer = std::max(layer, item.layer);
    return layer;
}

// Compares content, so a picked file with exactly the card's bytes counts as the card too.
bool CanvasPlacement::isNoticeCard(const QByteArray &bytes) const
{
    // Without a stored card nothing is one; empty selections must not match it.
    return !m_pictures.noticeCard.isEmpty() && bytes == m_pictures.noticeCard;
}
