// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/template_slot.h"

#include "document/caption_layout.h"
#include "document/composition.h"
#include "runtime/png_writer.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

TemplateSlot::NameProblem TemplateSlot::nameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return NameProblem::Empty;
    if (name.size() > kMaxNameLength)
        return NameProblem::TooLong;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(name).hasMatch())
        return NameProblem::Number;
    if (std::any_of(name.cbegin(), name.cend(),
                    [](QChar c) { return c == u'=' || c.category() == QChar::Other_Control; }))
        return NameProblem::BadCharacter;
    return NameProblem::None;
}

QString TemplateSlot::nameProblemText(NameProblem problem)
{
    switch (problem) {
    case NameProblem::None:
        return {};
    case NameProblem::Empty:
        return QStringLiteral("模板槽要有个名字");
    case NameProblem::TooLong:
        return QStringLiteral("名字太长了，最多 %1 个字").arg(kMaxNameLength);
    case NameProblem::Number:
        return QStringLiteral("名字不能只是数字，数字留给按顺序填的时候用");
    case NameProblem::BadCharacter:
        return QStringLiteral("名字里不能有“=”和换行");
    }
    return {};
}

QList<int> TemplateSlot::textItems(const Composition &composition)
{
    QList<int> ids;
    for (const Composition::Item &item : composition.items)
        if (item.can().text)
            ids << item.id;
    return ids;
}

QList<int> TemplateSlot::textSlots(const Composition &composition)
{
    QList<int> ids;
    for (const Composition::Item &item : composition.items)
        if (item.can().text && item.slot)
            ids << item.id;
    return ids;
}

QList<int> TemplateSlot::pictureSlots(const Composition &composition)
{
    QList<int> ids;
    for (const Composition::Item &item : composition.items)
        if (item.can().picture && !item.can().text && item.slot)
            ids << item.id;
    return ids;
}

int TemplateSlot::named(const Composition &composition, const QString &name)
{
    for (const Composition::Item &item : composition.items)
        if (item.slot && item.slot->name == name)
            return item.id;
    return 0;
}

namespace {

// The id a key names among `ids`: a slot's name, or a 1-based place in them.
int keyed(const Composition &composition, const QList<int> &ids, const QString &key)
{
    bool number = false;
    const int place = key.toInt(&number);
    if (number && key.at(0).isDigit())
        return place >= 1 && place <= ids.size() ? ids.at(place - 1) : 0;
    const int id = TemplateSlot::named(composition, key);
    return ids.contains(id) ? id : 0;
}

}  // namespace

int TemplateSlot::textKey(const Composition &composition, const QString &key)
{
    if (key.isEmpty())
        return 0;
    // A name is a slot's, and a slot's item is among them all.
    return keyed(composition, textItems(composition), key);
}

int TemplateSlot::pictureKey(const Composition &composition, const QString &key)
{
    if (key.isEmpty())
        return 0;
    return keyed(composition, pictureSlots(composition), key);
}

bool TemplateSlot::any(const Composition &composition)
{
    return std::any_of(composition.items.cbegin(), composition.items.cend(),
                       [](const Composition::Item &item) { return item.slot.has_value(); });
}

bool TemplateSlot::canBeSlot(const Composition &composition, int id)
{
    const Composition::Item *item = composition.item(id);
    if (item == nullptr)
        return false;
    return item->can().text || (item->can().picture && item->can().placed && !item->picture.isNull());
}

namespace {

// The part of a picture of `own` size that covers a box of `box` size: the
// box's shape, as large as fits, centred.
QRect coverPart(QSize own, QSize box)
{
    const QSize part = box.scaled(own, Qt::KeepAspectRatio);
    return QRect(QPoint((own.width() - part.width()) / 2, (own.height() - part.height()) / 2), part);
}

}  // namespace

bool TemplateSlot::fillPicture(Composition &composition, int id, const QImage &picture, const QByteArray &bytes)
{
    Composition::Item *item = composition.item(id);
    if (item == nullptr || !item->can().picture || item->can().text || picture.isNull())
        return false;
    const QSize box = item->picture.size();
    if (box.isEmpty())
        return false;
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect part = coverPart(source.size(), box);
    // The whole picture has the box's shape (to a pixel): its bytes are kept as
    // they are, an animation with them. Otherwise the covering part is kept,
    // at the picture's own resolution, so that a sticker drawn larger still
    // draws from its pixels.
    const bool whole = std::abs(part.width() - source.width()) <= 1 && std::abs(part.height() - source.height()) <= 1;
    QImage kept = whole ? source : source.copy(part);
    QByteArray keptBytes = whole && !bytes.isEmpty() ? bytes : PngWriter::encode(kept, PngWriter::kQuickDeflateLevel);
    if (keptBytes.isEmpty())
        return false;
    // The picture is drawn at the box's size, or at its own when smaller (a
    // picture is never drawn larger than its own size: the zoom enlarges it,
    // so the item's drawn size stays the box's).
    QSize drawn = box;
    if (kept.width() < box.width() || kept.height() < box.height())
        drawn = box.scaled(kept.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (drawn != box) {
        item->zoomH = std::max(1, int(std::lround(double(item->zoomH) * box.width() / drawn.width())));
        item->zoomV = std::max(1, int(std::lround(double(item->zoomV) * box.height() / drawn.height())));
    }
    item->bytes = keptBytes;
    item->picture = kept.size() == drawn ? kept : kept.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    item->mask = QImage();  // the slot's own picture's cut-out is no cut-out of this one
    switch (item->slot ? item->slot->crop : Crop::None) {
    case Crop::None:
        break;
    case Crop::Circle:
        item->crop = PictureCrop::centred(PictureCrop::Shape::Circle, drawn);
        break;
    case Crop::Rounded:
        item->crop = PictureCrop::centred(PictureCrop::Shape::Rounded, drawn);
        break;
    }
    return true;
}

void TemplateSlot::fillDefaults(Composition &composition)
{
    for (Composition::Item &item : composition.items)
        if (item.can().text && item.slot)
            item.text = item.slot->words;
}

bool TemplateSlot::textFits(const Composition &composition, int id)
{
    const Composition::Item *item = composition.item(id);
    if (item == nullptr || !item->can().text)
        return false;
    for (const Composition::Item &fitted : CaptionLayout::fitted(composition)) {
        if (fitted.id != id)
            continue;
        return fitted.zoomH >= item->zoomH * kLeastTextScale && fitted.zoomV >= item->zoomV * kLeastTextScale;
    }
    return true;
}
