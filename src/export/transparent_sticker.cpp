#include "export/transparent_sticker.h"

#include "export/caption_window.h"
#include "export/clipboard_copy.h"
#include "export/encoder.h"
#include "export/save_and_copy.h"
#include "kit/animation_box.h"
#include "kit/animation_scene.h"
#include "runtime/new_file.h"
#include "runtime/run_directory.h"
#include "runtime/window_snapshot.h"

#include <QDir>
#include <QPainter>

namespace {

const QString kSavedMessage = QStringLiteral("亲~ 透明贴纸已经保存好啦~");
// The failures read as save-and-copy's do.
const QString kNotWrittenMessage = QStringLiteral("保存失败了，图片已复制到剪贴板");
const QString kNotMadeMessage = QStringLiteral("保存失败了：输出像素大小太大，请改小一点再试");

}  // namespace

TransparentSticker::TransparentSticker(const QString &runFolder, CaptionWindow *captions, AnimationBox *box,
                                       QList<int> handleIds)
    : m_runFolder(runFolder)
    , m_captions(captions)
    , m_box(box)
    , m_handleIds(std::move(handleIds))
{
}

QString TransparentSticker::pictureFolder() const
{
    return RunDirectory::join(m_runFolder, QStringLiteral("/cache/My picture"));
}

QString TransparentSticker::saveAndCopy()
{
    QImage sticker;
    if (m_box != nullptr && m_box->parentWidget() != nullptr) {
        const QImage canvas =
            renderCanvas(m_box->scene(), m_box->geometry(), m_box->parentWidget()->size(), m_handleIds);
        const QString widthText = m_captions != nullptr ? m_captions->widthText() : QString();
        const QString heightText = m_captions != nullptr ? m_captions->heightText() : QString();
        sticker = sizedSticker(canvas, widthText, heightText);
    }
    if (sticker.isNull()) {
        toast(kFailureToastMs, kNotMadeMessage);
        return {};
    }

    const QByteArray png = encodePng(sticker);
    ClipboardCopy::copyTransparentPicture(png, flattenedOnWhite(sticker));

    const QString folder = pictureFolder();
    QDir().mkpath(folder);
    const QString path = png.isEmpty() ? QString() : writeNextSticker(folder, png);
    if (path.isEmpty()) {
        toast(kFailureToastMs, kNotWrittenMessage);
        return {};
    }
    toast(kSavedToastMs, kSavedMessage);
    return path;
}

QImage TransparentSticker::renderCanvas(AnimationScene &scene, const QRect &boxGeometry, const QSize &canvasSize,
                                        const QList<int> &hiddenIds)
{
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);

    QList<int> shown;
    for (const int id : hiddenIds) {
        if (scene.objectVisible(id)) {
            shown.append(id);
            scene.setObjectVisible(id, false);
        }
    }
    QPainter painter(&canvas);
    painter.setClipRect(boxGeometry);
    painter.translate(boxGeometry.topLeft());
    scene.paint(painter, QRect(QPoint(0, 0), boxGeometry.size()));
    painter.end();
    for (const int id : std::as_const(shown))
        scene.setObjectVisible(id, true);
    return canvas;
}

QRect TransparentSticker::contentBounds(const QImage &picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture.rect();
    const QImage argb =
        picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = argb.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage TransparentSticker::sizedSticker(const QImage &canvas, const QString &widthText, const QString &heightText)
{
    if (canvas.isNull())
        return {};
    if (widthText.isEmpty() && heightText.isEmpty()) {
        const QRect content = contentBounds(canvas);
        if (content.isEmpty())
            return canvas;
        // The cut may reach past the canvas's edge: the margin is transparent all round.
        const QRect cut = content.adjusted(-kMargin, -kMargin, kMargin, kMargin);
        return canvas.copy(cut);
    }
    if (widthText.isEmpty() || heightText.isEmpty())
        return canvas;

    const QSize target = WindowSnapshot::targetSize(canvas.size(), SaveAndCopy::leadingInteger(widthText),
                                                    SaveAndCopy::leadingInteger(heightText));
    if (target.isEmpty())
        return {};
    return WindowSnapshot::stretched(canvas, target);
}

QImage TransparentSticker::flattenedOnWhite(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QImage flat(picture.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    return flat;
}

QByteArray TransparentSticker::encodePng(const QImage &picture)
{
    return Encoder::encode(Encoder::Format::Png, {AnimationFrame{picture, 0}});
}

int TransparentSticker::nextStickerNumber(const QString &folder)
{
    return NewFile::nextNumber(folder, QStringLiteral(".png"));
}

QString TransparentSticker::writeNextSticker(const QString &folder, const QByteArray &bytes)
{
    return NewFile::writeNumbered(folder, bytes, QStringLiteral(".png"));
}

void TransparentSticker::toast(int timeout, const QString &message) const
{
    if (m_toast)
        m_toast(timeout, QString(), QString(), message);
}
