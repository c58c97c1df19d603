// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/transparent_sticker.h"

#include "core/program_folders.h"
#include "document/composition_model.h"
#include "export/clipboard_copy.h"
#include "export/encoder.h"
#include "export/pixel_bounds.h"
#include "export/sticker_export.h"
#include "runtime/new_file.h"
#include "runtime/picture_stretch.h"

#include <QDir>
#include <QPainter>

namespace {

const QString kSavedMessage = QStringLiteral("亲~ 透明贴纸已经保存好啦~");
// The failures read as save-and-copy's do.
const QString kNotWrittenMessage = QStringLiteral("保存失败了，图片已复制到剪贴板");
const QString kNotMadeMessage = QStringLiteral("保存失败了：输出像素大小太大，请改小一点再试");

}  // namespace

TransparentSticker::TransparentSticker(const QString &runFolder, CompositionModel *model)
    : m_runFolder(runFolder)
    , m_model(model)
{
}

QString TransparentSticker::pictureFolder() const
{
    return ProgramFolders::path(ProgramFolders::Folder::Pictures, m_runFolder);
}

QString TransparentSticker::saveAndCopy()
{
    const QImage sticker = m_model != nullptr ? picture(m_model->composition()) : QImage();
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

QImage TransparentSticker::picture(const Composition &composition, qint64 timeMs)
{
    return StickerExport::picture(composition, StickerProfile::transparentSticker(), timeMs);
}

QRect TransparentSticker::contentBounds(const QImage &picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture.rect();
    const QImage argb =
        picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return PixelBounds::of(argb.width(), argb.height(), [&argb](int x, int y) {
        return qAlpha(reinterpret_cast<const QRgb *>(argb.constScanLine(y))[x]) != 0;
    });
}

QImage TransparentSticker::sizedSticker(const QImage &canvas, const Composition::OutputSize &size)
{
    if (canvas.isNull())
        return {};
    const bool cut = !size.width && !size.height;
    return sizedSticker(canvas, size, cut ? contentBounds(canvas) : QRect());
}

QImage TransparentSticker::sizedSticker(const QImage &canvas, const Composition::OutputSize &size, const QRect &content)
{
    if (canvas.isNull())
        return {};
    if (!size.width && !size.height) {
        if (content.isEmpty())
            return canvas;
        // The cut may reach past the canvas's edge: the margin is transparent all round.
        const QRect cut = content.adjusted(-kMargin, -kMargin, kMargin, kMargin);
        return canvas.copy(cut);
    }
    if (!size.width || !size.height)
        return canvas;

    const QSize target = PictureStretch::targetSize(canvas.size(), *size.width, *size.height);
    if (target.isEmpty())
        return {};
    return PictureStretch::stretched(canvas, target);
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
