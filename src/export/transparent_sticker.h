#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class AnimationBox;
class AnimationScene;
class CaptionWindow;

// The transparent sticker: what is drawn on the canvas (pictures with their
// own transparency, the notice card, the captions), without the white ground
// and without the selection handles, becomes the next numbered PNG in the
// picture folder and the picture on the clipboard, where programs that cannot
// take transparency find a version flattened on white beside it.
//
// Size: with both size boxes empty the picture is cut to the drawn content
// plus kMargin transparent pixels on every side (a canvas with nothing drawn
// stays whole); with both filled the whole canvas is scaled as save-and-copy
// scales it; with one filled the canvas keeps its own size, as in save-and-copy.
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
    // captions: the size boxes. box: the canvas's animation box; its parent is
    // the canvas, whose size the picture has, with the box at its place in it.
    // handleIds: the box's objects that are left out (the selection handles).
    // Captions and box are held weakly.
    TransparentSticker(const QString &runFolder, CaptionWindow *captions, AnimationBox *box, QList<int> handleIds);

    void setToastCallback(ToastCallback callback) { m_toast = std::move(callback); }

    // Saves and copies; returns the path of the file written, or empty text when
    // no file could be written. The picture folder is created when missing and an
    // existing file is never overwritten. When the file cannot be written the
    // clipboard still gets the sticker; when no picture can be made (an output
    // size beyond the limits, no canvas) the clipboard is left as it was.
    QString saveAndCopy();

    QString pictureFolder() const;

    // The canvas as drawn, on a transparent ground: canvasSize pixels with the
    // box's content at boxGeometry (clipped to it). The hidden objects are made
    // invisible for the drawing and shown again as they were.
    static QImage renderCanvas(AnimationScene &scene, const QRect &boxGeometry, const QSize &canvasSize,
                               const QList<int> &hiddenIds);
    // The smallest rectangle holding every pixel that is not fully transparent;
    // empty when there is none.
    static QRect contentBounds(const QImage &picture);
    // The picture the size texts ask for (the texts of the two size boxes); a
    // null picture when the size breaks the limits.
    static QImage sizedSticker(const QImage &canvas, const QString &widthText, const QString &heightText);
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
    QPointer<CaptionWindow> m_captions;
    QPointer<AnimationBox> m_box;
    QList<int> m_handleIds;
    ToastCallback m_toast;
};
