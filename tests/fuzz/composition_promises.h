// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a composition file read from outside bytes promises, shared by the
// targets that feed the reader: a refusal says why; what opens renders at its
// output size (or not at all, never at another size), thumbnails, and saves
// into a file that opens again.

#include "document/composition_file.h"
#include "document/renderer.h"
#include "document/template_slot.h"
#include "fuzz/fuzz_support.h"

#include <QColor>
#include <QImage>

namespace fuzz {

inline void openAndDraw(const QByteArray &bytes)
{
    const CompositionFile::Loaded loaded = CompositionFile::fromBytes(bytes, QStringLiteral("贴纸.pelmora"));
    if (!loaded.ok()) {
        promise(!loaded.reason.isEmpty(), "a refused composition file says why");
        return;
    }
    const Composition &composition = loaded.composition;
    const QSize size = Renderer::outputPixels(composition);
    if (!size.isEmpty()) {
        const QImage still = Renderer::render(composition, size, composition.ground);
        promise(still.isNull() || still.size() == size, "a composition renders at its output size");
        if (Renderer::moves(composition)) {
            const QImage moving =
                Renderer::render(composition, size, Qt::transparent, Renderer::loopMs(composition) / 2);
            promise(moving.isNull() || moving.size() == size, "a moving composition renders at its output size");
        }
    }
    const QImage thumbnail = CompositionFile::thumbnail(composition);
    promise(!thumbnail.isNull() && std::max(thumbnail.width(), thumbnail.height()) == CompositionFile::kThumbnailSide,
            "an opened composition has its thumbnail");
    const QByteArray saved = CompositionFile::toBytes(composition);
    if (!saved.isEmpty()) {
        const CompositionFile::Loaded again = CompositionFile::fromBytes(saved, QStringLiteral("贴纸.pelmora"));
        promise(again.ok(), "a composition saved after opening opens again");
        promise(again.composition.items.size() == composition.items.size(), "a saved composition keeps its items");
        for (qsizetype i = 0; again.ok() && i < composition.items.size(); ++i)
            promise(again.composition.items.at(i).slot == composition.items.at(i).slot,
                    "a saved composition keeps its template slots");
    }
    // A picture put into each picture slot draws at the output size too.
    Composition filled = composition;
    QImage avatar(12, 9, QImage::Format_ARGB32_Premultiplied);
    avatar.fill(Qt::magenta);
    for (const int id : TemplateSlot::pictureSlots(filled))
        promise(TemplateSlot::fillPicture(filled, id, avatar, QByteArray()), "a picture slot takes a picture");
    if (!size.isEmpty() && !TemplateSlot::pictureSlots(filled).isEmpty()) {
        const QImage still = Renderer::render(filled, size, filled.ground);
        promise(still.isNull() || still.size() == size, "a filled template renders at its output size");
    }
}

}  // namespace fuzz
