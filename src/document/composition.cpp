// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition.h"

#include "runtime/own_picture.h"

#include <algorithm>

// Looks up the items of a composition, tells what each kind may do, and decodes picture bytes into
// drawable images. The lookups walk the item list and hand out pointers into it, so a pointer
// holds only until the list changes. The caption lookups build on the id lookup and then check the
// kind as well. The highest id and a free group number are worked out from the list on each call,
// with no counter stored.
const Composition::Item *Composition::item(int id) const
{
    const auto it = std::find_if(items.cbegin(), items.cend(), [id](const Item &item) { return item.id == id; });
    return it == items.cend() ? nullptr : &*it;
}

Composition::Item *Composition::item(int id)
{
    const auto it = std::find_if(items.begin(), items.end(), [id](const Item &item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

Composition::Capabilities Composition::capabilities(ItemKind kind)
{
    Capabilities can;
    switch (kind) {
    case ItemKind::Picture:
        can.deletable = can.duplicable = can.turns = can.picture = can.placed = true;
        break;
    case ItemKind::NoticeCard:
        // The card of the first pick: deleted on its own, copied as a picture,
        // kept by 全部删除.
        can.deletable = can.duplicable = can.turns = can.picture = true;
        break;
    case ItemKind::Caption:
        can.turns = can.text = true;
        break;
    case ItemKind::Text:
        can.deletable = can.duplicable = can.turns = can.text = true;
        break;
    }
    return can;
}

bool Composition::idFitsKind(ItemKind kind, int id)
{
    if (kind == ItemKind::Caption)
        return id == kFirstCaptionId || id == kSecondCaptionId;
    return id >= kFirstPlacementId;
}

const Composition::Item *Composition::caption(int number) const
{
    if (number != 1 && number != 2)
        return nullptr;
    // Number 1 looks for id 9 and number 2 for id 10.
    const Item *found = item(kFirstCaptionId + number - 1);
    return found != nullptr && found->kind == ItemKind::Caption ? found : nullptr;
}

Composition::Item *Composition::caption(int number)
{
    if (number != 1 && number != 2)
        return nullptr;
    Item *found = item(kFirstCaptionId + number - 1);
    return found != nullptr && found->kind == ItemKind::Caption ? found : nullptr;
}

int Composition::lastId() const
{
    int last = kFirstCaptionId - 1;
    for (const Item &item : items)
        last = std::max(last, item.id);
    return last;
}

QList<int> Composition::groupMembers(int group) const
{
    QList<int> members;
    // Group 0 means ungrouped, so it must not gather all the loose items.
    if (group == 0)
        return members;
    for (const Item &item : items)
        if (item.group == group)
            members << item.id;
    return members;
}

int Composition::unusedGroup() const
{
    int last = 0;
    for (const Item &item : items)
        last = std::max(last, item.group);
    // Groups 0, 2 and 5 give 6: gaps are not filled. Without items the answer is 1, as 0 is no
    // group.
    return last + 1;
}

QImage Composition::decodePicture(const QByteArray &bytes, const QSize &size)
{
    if (bytes.isEmpty())
        return {};
    QImage picture;
    {
        // Every picture decodes as the user's own does: upright, its transparency kept.
        const OwnPicture own = OwnPicture::fromBytes(bytes, QString(), size);
        picture = own.picture;
    }
    if (picture.isNull())
        return {};
    // The decoder was only given the size as a request; this makes the result match it exactly,
    // since a document's picture size is part of its content.
    if (size.isValid() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
