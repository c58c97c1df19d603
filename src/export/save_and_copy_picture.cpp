// SPDX-License-Identifier: GPL-3.0-or-later
// SaveAndCopy::picture in a file of its own: the headless commands draw the
// saved picture through it, and linking it does not bring in the clipboard,
// the toast and the windows that the rest of SaveAndCopy uses.
#include "export/save_and_copy.h"

#include "export/sticker_export.h"

QImage SaveAndCopy::picture(const Composition &composition, qint64 timeMs)
{
    return StickerExport::picture(composition, StickerProfile::saveAndCopy(), timeMs);
}
