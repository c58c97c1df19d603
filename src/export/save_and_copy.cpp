// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/save_and_copy.h"

#include "core/program_folders.h"
#include "document/composition_model.h"
#include "export/clipboard_copy.h"
#include "export/picture_encoder.h"
#include "runtime/new_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include <limits>

namespace {

// Draws the model's composition as one picture, encodes it as a JPEG, and delivers that to the
// numbered picture folder, the clipboard or both, with the outcome told through the toast
// callback. Saving and copying begin with the same snapshot and the same encoder call, so they
// yield the same bytes. A null snapshot ends either path before the clipboard is touched. The
// encoded bytes are then shared by the file and the clipboard, and the snapshot itself takes their
// place on the clipboard when encoding fails.
const QString kSavedMessage = QStringLiteral("亲~ 已经保存好啦~");
const QString kNotWrittenMessage = QStringLiteral("保存失败了，图片已复制到剪贴板");
const QString kNotMadeMessage = QStringLiteral("保存失败了：输出像素大小太大，请改小一点再试");
const QString kCopiedMessage = QStringLiteral("已复制到剪贴板");
const QString kNoFolderOpenerMessage =
    QStringLiteral("亲~ 这台电脑上没有能打开文件夹的程序，\n图片都在 cache 里的「My picture」文件夹哦");

}  // namespace

SaveAndCopy::SaveAndCopy(const QString &runFolder, CompositionModel *model)
    : m_runFolder(runFolder)
    , m_model(model)
{
}

QString SaveAndCopy::pictureFolder() const
{
    return pictureFolderOf(m_runFolder);
}

QString SaveAndCopy::pictureFolderOf(const QString &runFolder)
{
    return ProgramFolders::path(ProgramFolders::Folder::Pictures, runFolder);
}

int SaveAndCopy::nextPictureNumber(const QString &folder)
{
    return NewFile::nextNumber(folder, QStringLiteral(".jpg"));
}

QString SaveAndCopy::writeNewPicture(const QString &folder, const QByteArray &bytes)
{
    return NewFile::writeNumbered(folder, bytes, QStringLiteral(".jpg"));
}

int SaveAndCopy::leadingInteger(const QString &text)
{
    // Besides the space, the range from tab to carriage return takes in line feed, vertical tab
    // and form feed.
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || (text.at(i) >= u'\t' && text.at(i) <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    // One past the largest int, so that the digits of the smallest int still fit before the sign
    // is applied. Holding the value here at each digit keeps the multiplication within 64 bits for
    // a text of any length: "-2147483648" comes out exact, while "99999999999" stops at 2147483648
    // and is clamped to 2147483647 below.
    constexpr qint64 kLimit = qint64(std::numeric_limits<int>::max()) + 1;
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') {
        value = qMin(kLimit, value * 10 + (text.at(i).unicode() - u'0'));
        ++i;
    }
    if (negative)
        value = -value;
    constexpr qint64 kMin = std::numeric_limits<int>::min();
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    return static_cast<int>(value < kMin ? kMin : value > kMax ? kMax : value);
}

QImage SaveAndCopy::snapshot() const
{
    // The weak pointer reads null once the model is destroyed, and the result is then a null
    // picture.
    return m_model != nullptr ? picture(m_model->composition()) : QImage();
}

bool SaveAndCopy::copyToClipboard()
{
    const QImage picture = snapshot();
    if (picture.isNull()) {
        toast(kFailureToastMs, kNotMadeMessage);
        return false;
    }
    // The bytes saveAndCopy would write, kept in memory only.
    QByteArray jpeg;
    if (PictureEncoder::encodePicture(picture, PictureEncoder::Jpeg, QString(), jpeg, false))
        ClipboardCopy::copyPictureToClipboard(jpeg);
    else
        ClipboardCopy::copyImageToClipboard(picture);
    toast(kSavedToastMs, kCopiedMessage);
    return true;
}

QString SaveAndCopy::saveAndCopy()
{
    const QString folder = pictureFolder();
    // The result is not looked at here: a folder that cannot be made shows up below as an empty
    // path from writeNewPicture.
    QDir().mkpath(folder);

    const QImage snapshot = this->snapshot();
    if (snapshot.isNull()) {
        toast(kFailureToastMs, kNotMadeMessage);
        return {};
    }

    QByteArray jpeg;
    QString path;
    // The clipboard gets the picture exactly as saved (JPEG compression and
    // all), or the snapshot itself when no JPEG could be made.
    if (PictureEncoder::encodePicture(snapshot, PictureEncoder::Jpeg, QString(), jpeg, false)) {
        // A failed write leaves the path empty and does not stop the copy on the next line.
        path = writeNewPicture(folder, jpeg);
        ClipboardCopy::copyPictureToClipboard(jpeg);
    } else {
        ClipboardCopy::copyImageToClipboard(snapshot);
    }

    // The path is empty both when encoding failed and when writing failed, so the two share one
    // message; the clipboard has been handed the picture in either case.
    if (!path.isEmpty()) {
        toast(kSavedToastMs, kSavedMessage);
        return path;
    }
    toast(kFailureToastMs, kNotWrittenMessage);
    return {};
}

bool SaveAndCopy::openPictureFolder()
{
    const QString folder = pictureFolder();
    QDir().mkpath(folder);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    toast(kFailureToastMs, kNoFolderOpenerMessage);
    return false;
}

void SaveAndCopy::toast(int timeout, const QString &message) const
{
    // The callback is optional; without one the message is dropped and the operation goes on.
    if (m_toast)
        m_toast(timeout, QString(), QString(), message);
}
