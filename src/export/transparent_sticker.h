// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class CompositionModel;

// The transparent sticker: the composition (pictures with their own
// transparency, the notice card, the captions) drawn by the renderer without
// the white ground (and, as every picture made of it, without the editor's
// handles) becomes the next numbered PNG in the
// picture folder and the picture on the clipboard, where programs that cannot
// take transparency find a version flattened on white beside it.
//
// Size (the composition's output size, typed in the two size boxes): with
// both boxes empty the picture is cut to the drawn content plus kMargin
// transparent pixels on every side (a canvas with nothing drawn stays whole);
// with both filled the whole canvas is scaled as save-and-copy scales it; with
// one filled the canvas keeps its own size, as in save-and-copy.
class TransparentSticker
{
public:
    // showToast(timeout ms, first button text, second button text, message).
    using ToastCallback = std::function<void(int timeout, const QString &firstButtonText,
                                             const QString &secondButtonText, const QString &message)>;

    static constexpr int kMargin = 4;
    static constexpr int kSavedToastMs = 500;
    static constexpr int kFailureToastMs = 2500;

    // runFolder: the folder pictures are saved under (cache/My picture).
    // model: the composition that is saved, held weakly.
    TransparentSticker(const QString &runFolder, CompositionModel *model);

    void setToastCallback(ToastCallback callback) { m_toast = std::move(callback); }

    // Saves and copies; returns the path of the file written, or empty text when
    // no file could be written. The picture folder is created when missing and an
    // existing file is never overwritten. When the file cannot be written the
    // clipboard still gets the sticker; when no picture can be made (an output
    // size beyond the limits, no composition) the clipboard is left as it was.
    QString saveAndCopy();

    // The sticker saveAndCopy writes: the composition on a transparent ground,
    // sized by its output size, at the moment timeMs of its animation. Null
    // when it breaks the picture limits.
    static QImage picture(const Composition &composition, qint64 timeMs = 0);

    QString pictureFolder() const;

    // The smallest rectangle holding every pixel that is not fully transparent;
    // empty when there is none.
    static QRect contentBounds(const QImage &picture);
    // The picture an output size asks for, made of the whole transparent
    // canvas; a null picture when the size breaks the limits.
    static QImage sizedSticker(const QImage &canvas, const Composition::OutputSize &size);
    // The same with the content given: with both boxes empty the cut is made
    // around `content` (canvas pixels) instead of the canvas's own content, so
    // that every frame of an animation is cut alike; an empty `content` keeps
    // the canvas whole.
    static QImage sizedSticker(const QImage &canvas, const Composition::OutputSize &size, const QRect &content);
    // The picture composed over white, opaque.
    static QImage flattenedOnWhite(const QImage &picture);
    // The PNG bytes of a picture, alpha kept; empty when it cannot be encoded.
    static QByteArray encodePng(const QImage &picture);

    // The first number n, from the count of *.png files in folder plus 1 upward,
    // for which n.png does not exist in any letter case.
    static int nextStickerNumber(const QString &folder);
    // Writes the bytes as the next free n.png, claiming the name exclusively so
    // that a file that appears meanwhile is never overwritten (the next number is
    // tried then). Returns the path, or empty text when nothing could be written;
    // a partly written file is removed.
    static QString writeNextSticker(const QString &folder, const QByteArray &bytes);

private:
    void toast(int timeout, const QString &message) const;

    QString m_runFolder;
    QPointer<CompositionModel> m_model;
    ToastCallback m_toast;
};
