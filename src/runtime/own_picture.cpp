// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/own_picture.h"

#include "runtime/animated_picture.h"
#include "runtime/picture_completeness.h"
#include "runtime/picture_file.h"
#include "runtime/still_picture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>
#include <QtEndian>

#include <optional>
#include <utility>

static_assert(OwnPicture::kMaxBytes == PictureFile::kMaxBytes, "one size limit for every picture file");
static_assert(OwnPicture::kMaxSide == StillPicture::kMaxSide, "one side limit for every picture decoded");

namespace {

const QString kClipboardName = QStringLiteral("剪贴板里的图片");

// What detached() makes: the bytes it kept, and the picture type whose bytes
// were over the limit and were not kept (empty when none was).
class DetachedMimeData : public QMimeData
{
public:
    QString oversizedType;
};

bool takenFormat(const QByteArray &format)
{
    return format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp"
        || format == "webp";
}

QSize fitted(const QSize &size, const QSize &fit)
{
    if (!fit.isValid() || (size.width() <= fit.width() && size.height() <= fit.height()))
        return size;
    QSize scaled = size.scaled(fit, Qt::KeepAspectRatio);
    return scaled.expandedTo(QSize(1, 1));
}

// Whether the container says the picture has frames after its first, read
// from its structure alone (nothing is decoded): a GIF of more than one image,
// a WebP flagged as an animation, a PNG with an animation control before its
// image data. The bytes are whole (PictureCompleteness passed).
bool mayMove(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "gif") {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "gif");
        return reader.imageCount() > 1;
    }
    if (format == "webp") {
        // RIFF, size, WEBP, then the extended header "VP8X" whose flags have the animation bit.
        return bytes.size() >= 21 && bytes.mid(12, 4) == "VP8X" && (static_cast<uchar>(bytes.at(20)) & 0x02) != 0;
    }
    if (format == "png") {
        const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
        qsizetype at = 8;
        while (at + 8 <= bytes.size()) {
            const quint32 length = qFromBigEndian<quint32>(data + at);
            const QByteArrayView type(bytes.constData() + at + 4, 4);
            if (type == "acTL")
                return true;
            if (type == "IDAT" || type == "IEND" || length > quint32(bytes.size()))
                return false;
            at += 12 + qsizetype(length);
        }
    }
    return false;
}

OwnPicture refused(const QString &name, const QString &path, OwnPicture::Refusal why)
{
    OwnPicture result;
    result.name = name;
    result.path = path;
    result.refusal = why;
    return result;
}

}  // namespace

QString OwnPicture::baseName() const
{
    if (path.isEmpty())
        return QStringLiteral("图片");
    const QString base = QFileInfo(name).completeBaseName();
    // A name that is all suffix (".png") keeps itself, without its dot.
    return base.isEmpty() ? QFileInfo(name).suffix() : base;
}

QString OwnPicture::refusalText() const
{
    // A toast has room for about twenty characters a line: long names are
    // shortened in the middle, keeping their end (where the suffix is).
    QString shown = name;
    if (shown.size() > kShownNameLength)
        shown = shown.left(kShownNameLength / 2 - 1) + QChar(0x2026) + shown.right(kShownNameLength / 2);
    const QString quoted = QStringLiteral("「%1」").arg(shown);
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::NotAPicture:
        return quoted + QStringLiteral("不是能用的图片");
    case Refusal::TooManyBytes:
        return quoted + QStringLiteral("超过 64 MB");
    case Refusal::TooLarge:
        return quoted + QStringLiteral("边长超过 16384");
    case Refusal::Unreadable:
        return quoted + QStringLiteral("读不出来");
    case Refusal::NotLocal:
        return quoted + QStringLiteral("不是本机文件");
    case Refusal::Incomplete:
        return quoted + QStringLiteral("数据不完整");
    case Refusal::TooLargeToMove:
        return quoted + QStringLiteral("是动图，画面超过 8192 × 8192");
    }
    return {};
}

OwnPicture OwnPicture::fromFile(const QString &path, const QSize &fit, Frames frames)
{
    const QString name = QFileInfo(path).fileName();
    QFile file;
    if (!PictureFile::open(path, file)) {
        // A folder, FIFO or device is no picture; a file that cannot be opened is unreadable.
        const QFileInfo info(path);
        return refused(name, path, info.exists() && !info.isFile() ? Refusal::NotAPicture : Refusal::Unreadable);
    }
    if (file.size() > kMaxBytes)
        return refused(name, path, Refusal::TooManyBytes);
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(name, path, Refusal::Unreadable);
    OwnPicture result = fromBytes(bytes, name, fit, frames);
    result.path = path;
    return result;
}

OwnPicture OwnPicture::fromBytes(const QByteArray &bytes, const QString &name, const QSize &fit, Frames frames)
{
    if (bytes.size() > kMaxBytes)
        return refused(name, QString(), Refusal::TooManyBytes);
    // Qt's readers take a GIF's or WebP's whole canvas, however little its
    // frames draw, and the WebP reader takes it as soon as it is asked what
    // the bytes are: the canvas is checked first.
    switch (AnimatedPicture::canvasProblem(bytes)) {
    case AnimatedPicture::Problem::TooLarge:
        return refused(name, QString(), Refusal::TooLarge);
    case AnimatedPicture::Problem::None:
        break;
    default:
        return refused(name, QString(), Refusal::Unreadable);
    }
    // The header alone first: a picture cut short or too large is refused before its pixels are decoded.
    const StillPicture::Header header = StillPicture::probe(bytes);
    const QByteArray format = header.format;
    if (!takenFormat(format))
        return refused(name, QString(), Refusal::NotAPicture);
    // Some readers take a picture cut short without a word, filling the rest
    // with grey; the others refuse it as no picture. Either way the data ends early.
    if (PictureCompleteness::endsEarly(bytes, format))
        return refused(name, QString(), Refusal::Incomplete);
    if (header.problem == StillPicture::Problem::TooLarge)
        return refused(name, QString(), Refusal::TooLarge);
    if (header.problem != StillPicture::Problem::None)
        return refused(name, QString(), Refusal::NotAPicture);
    // An animation too large to play is refused before its first frame is
    // decoded as a still, which alone would take the whole canvas.
    const bool moving = frames != Frames::First && mayMove(bytes, format);
    if (moving && qint64(header.size.width()) * header.size.height() > AnimatedPicture::kMaxMovingPixels)
        return refused(name, QString(), Refusal::TooLargeToMove);
    StillPicture::Header decodedHeader;
    QImage picture = StillPicture::decode(bytes, fitted(header.size, fit), &decodedHeader);
    if (picture.isNull())
        return refused(name, QString(),
                       decodedHeader.problem == StillPicture::Problem::TooLarge ? Refusal::TooLarge
                                                                                : Refusal::NotAPicture);
    if (const QSize drawn = fitted(picture.size(), fit); drawn != picture.size())
        picture = picture.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    OwnPicture result;
    result.name = name;
    result.format = format;
    if (format == "png" && !fit.isValid())
        result.pngBytes = bytes;
    if (frames != Frames::First) {
        result.bytes = bytes;
        if (moving) {
            // No frame is held: each is decoded when asked for.
            AnimatedPicture::Problem problem = AnimatedPicture::Problem::None;
            const std::unique_ptr<AnimatedPicture> animation = AnimatedPicture::fromBytes(bytes, 0, &problem);
            if (animation == nullptr)
                return refused(name, QString(),
                               problem == AnimatedPicture::Problem::TooLarge             ? Refusal::TooLarge
                                   : problem == AnimatedPicture::Problem::TooLargeToMove ? Refusal::TooLargeToMove
                                                                                         : Refusal::Unreadable);
            if (animation->isAnimated()) {
                // The first frame as the animation shows it (an APNG may hold a
                // still of its own that Qt's reader would give instead).
                const QImage first = animation->frame(0);
                // Checked, a frame that does not decode (which would show as the
                // one before it) refuses the picture.
                const int checked = frames == Frames::Checked ? animation->frameCount() : 1;
                for (int index = 1; index < checked && !first.isNull(); ++index)
                    animation->frame(index);
                if (first.isNull() || animation->brokenSoFar())
                    return refused(name, QString(), Refusal::Unreadable);
                const QSize drawn = fitted(first.size(), fit);
                picture = drawn == first.size() ? first
                                                : first.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                result.animated = true;
            }
        }
    }
    // Transparency kept; pictures without it stay opaque.
    result.picture = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                               : picture.convertToFormat(QImage::Format_RGB32);
    return result;
}

QList<QString> OwnPicture::pictureMimeTypes()
{
    return {QStringLiteral("image/png"), QStringLiteral("image/webp"), QStringLiteral("image/jpeg"),
            QStringLiteral("image/gif"), QStringLiteral("image/bmp")};
}

bool OwnPicture::offersPictures(const QMimeData &data)
{
    if (data.hasUrls())
        return true;
    for (const QString &type : pictureMimeTypes())
        if (data.hasFormat(type))
            return true;
    return false;
}

void OwnPicture::forEachInMimeData(const QMimeData &data, const QSize &fit,
                                   const std::function<void(OwnPicture &&)> &take, Frames frames)
{
    // Qt hands over a clipboard's or drop's bytes only whole (QMimeData::data
    // is the one way in), so a size is known once the copy is made. The first
    // type over the limit ends the search: the other types are the same picture
    // and as large, and each would be copied in whole again.
    const auto *detachedCopy = dynamic_cast<const DetachedMimeData *>(&data);
    const QString oversized = detachedCopy != nullptr ? detachedCopy->oversizedType : QString();
    // PNG bytes read while looking for an animation, kept for the search below
    // (where PNG comes first) so that they are not copied over again.
    const QString png = QStringLiteral("image/png");
    std::optional<QByteArray> pngRead;
    if (frames != Frames::First) {
        // An animation offered beside stills of itself is taken first; a type
        // that is no animation is left to the search below, in its order.
        for (const QString &type : {QStringLiteral("image/gif"), QStringLiteral("image/webp"), png}) {
            if (type == oversized)
                break;
            if (!data.hasFormat(type))
                continue;
            const QByteArray bytes = data.data(type);
            if (type == png)
                pngRead = bytes;
            if (bytes.size() > kMaxBytes)
                break;
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            if (!mayMove(bytes, QImageReader::imageFormat(&buffer)))
                continue;
            OwnPicture picture = fromBytes(bytes, kClipboardName, fit, frames);
            if (picture.accepted() && picture.animated) {
                take(std::move(picture));
                return;
            }
        }
    }
    std::optional<OwnPicture> bytesRefused;
    for (const QString &type : pictureMimeTypes()) {
        if (type == oversized) {
            if (!bytesRefused)
                bytesRefused = refused(kClipboardName, QString(), Refusal::TooManyBytes);
            break;
        }
        if (!data.hasFormat(type))
            continue;
        OwnPicture picture;
        bool overLimit = false;
        {
            const QByteArray bytes = type == png && pngRead ? *std::exchange(pngRead, std::nullopt) : data.data(type);
            overLimit = bytes.size() > kMaxBytes;
            picture = overLimit ? refused(kClipboardName, QString(), Refusal::TooManyBytes)
                                : fromBytes(bytes, kClipboardName, fit, frames);
        }  // the copy goes before anything else is read
        if (picture.accepted()) {
            take(std::move(picture));
            return;
        }
        if (!bytesRefused)
            bytesRefused = std::move(picture);
        if (overLimit)
            break;
    }
    bool any = false;
    if (data.hasUrls()) {
        for (const QUrl &url : data.urls()) {
            any = true;
            if (url.isLocalFile())
                take(fromFile(url.toLocalFile(), fit, frames));
            else
                take(refused(url.toDisplayString(), QString(), Refusal::NotLocal));
        }
    }
    if (!any && bytesRefused)
        take(std::move(*bytesRefused));
}

QList<OwnPicture> OwnPicture::fromMimeData(const QMimeData &data, const QSize &fit, Frames frames)
{
    QList<OwnPicture> pictures;
    forEachInMimeData(
        data, fit, [&pictures](OwnPicture &&taken) { pictures.append(std::move(taken)); }, frames);
    return pictures;
}

std::unique_ptr<QMimeData> OwnPicture::detached(const QMimeData &data)
{
    auto copy = std::make_unique<DetachedMimeData>();
    for (const QString &type : pictureMimeTypes()) {
        if (!data.hasFormat(type))
            continue;
        QByteArray bytes = data.data(type);
        if (bytes.size() > kMaxBytes) {
            // Not kept: forEachInMimeData refuses it by its type, and reads no
            // type after it, as it would with the bytes.
            bytes.clear();
            copy->oversizedType = type;
            break;
        }
        copy->setData(type, bytes);
    }
    const QString files = QStringLiteral("text/uri-list");
    if (data.hasFormat(files))
        copy->setData(files, data.data(files));
    return copy;
}

QString OwnPicture::refusalsMessage(const QString &headline, const QList<OwnPicture> &pictures)
{
    QStringList lines;
    int refusedCount = 0;
    for (const OwnPicture &picture : pictures) {
        if (picture.accepted())
            continue;
        if (++refusedCount <= kListedRefusals)
            lines.append(picture.refusalText());
    }
    if (refusedCount == 0)
        return {};
    if (refusedCount > kListedRefusals)
        lines.append(QStringLiteral("……还有 %1 个也没成功").arg(refusedCount - kListedRefusals));
    return headline + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}
