// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of the user's own from any bytes, as a paste or a drop offers it:
// at its own size with every frame checked, and fitted into a small box with
// the animation kept.

#include "fuzz/fuzz_support.h"
#include "runtime/own_picture.h"

#include <QList>

namespace {

// A valid size, so the fit check in checkPromises runs for it. The QSize() passed by the other
// call is invalid, which skips that check.
const QSize kFit(96, 64);

// Takes the same bytes, fit and frames that fromBytes was given, because what is promised depends
// on them.
void checkPromises(const OwnPicture &own, const QByteArray &bytes, const QSize &fit, OwnPicture::Frames frames)
{
    // A refused picture is done with here. The checks further down read its size, format and
    // bytes, which are promised for an accepted one alone.
    if (!own.accepted()) {
        fuzz::promise(own.picture.isNull(), "a refused picture holds no picture");
        fuzz::promise(!own.refusalText().isEmpty(), "a refusal says why");
        return;
    }
    fuzz::promise(own.refusalText().isEmpty(), "an accepted picture has no refusal text");
    fuzz::promise(!own.picture.isNull(), "an accepted picture is there");
    fuzz::promise(own.picture.width() <= OwnPicture::kMaxSide && own.picture.height() <= OwnPicture::kMaxSide,
                  "an accepted picture is within the side limit");
    // Static, so the list is built once and not again for each input.
    static const QList<QByteArray> taken{"png", "jpeg", "gif", "bmp", "webp"};
    fuzz::promise(taken.contains(own.format), "an accepted picture is in a format that is taken");
    if (fit.isValid())
        fuzz::promise(own.picture.width() <= fit.width() && own.picture.height() <= fit.height(),
                      "a fitted picture fits");
    if (frames == OwnPicture::Frames::First)
        fuzz::promise(own.bytes.isEmpty() && !own.animated, "only the first frame keeps no bytes");
    else
        fuzz::promise(own.bytes == bytes, "a kept picture keeps its own bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The bytes still belong to the caller, so both pictures are made and checked before this
    // function returns.
    const QByteArray bytes = fuzz::view(data, size);
    // The name is the same for each input, so runs differ by their bytes alone.
    const QString name = QStringLiteral("粘贴的图片.png");
    checkPromises(OwnPicture::fromBytes(bytes, name, QSize(), OwnPicture::Frames::Checked), bytes, QSize(),
                  OwnPicture::Frames::Checked);
    checkPromises(OwnPicture::fromBytes(bytes, name, kFit, OwnPicture::Frames::Kept), bytes, kFit,
                  OwnPicture::Frames::Kept);
    return 0;
}
