// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/transparent_sticker.h"

#include "core/program_folders.h"
#include "document/composition_model.h"
#include "export/clipboard_copy.h"
#include "runtime/new_file.h"

#include <QDir>

namespace {

// Saves the composition as a transparent PNG under the next free number and puts it on the
// clipboard as well. saveAndCopy() draws the picture, encodes it once, and uses those same bytes
// for both the clipboard and the file. Each way out shows one toast, and an empty path returned
// means no file was saved.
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
    // Without a model the picture stays null and takes the same way out as one that could not be
    // made, before clipboard or folder is touched.
    const QImage sticker = m_model != nullptr ? picture(m_model->composition()) : QImage();
    if (sticker.isNull()) {
        toast(kFailureToastMs, kNotMadeMessage);
        return {};
    }

    const QByteArray png = encodePng(sticker);
    // Done before the file is written, because the message for a failed write says the picture is
    // already on the clipboard.
    ClipboardCopy::copyTransparentPicture(png, flattenedOnWhite(sticker));

    const QString folder = pictureFolder();
    QDir().mkpath(folder);
    // An empty encoding is never written; it ends as a failed save.
    const QString path = png.isEmpty() ? QString() : writeNextSticker(folder, png);
    if (path.isEmpty()) {
        toast(kFailureToastMs, kNotWrittenMessage);
        return {};
    }
    toast(kSavedToastMs, kSavedMessage);
    return path;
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
    // The toast callback is optional; saving works the same without one.
    if (m_toast)
        m_toast(timeout, QString(), QString(), message);
}
