// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a picture's data runs to its end, for every format the check knows,
// over any bytes: it walks lengths and offsets the data gives about itself.

#include "fuzz/fuzz_support.h"
#include "runtime/picture_completeness.h"

#include <QByteArrayView>

namespace {

using Check = bool (*)(QByteArrayView);

struct Format
{
    const char *name;
    Check check;
};

const Format kFormats[] = {
    {"jpeg", PictureCompleteness::jpegEndsEarly}, {"png", PictureCompleteness::pngEndsEarly},
    {"gif", PictureCompleteness::gifEndsEarly},   {"webp", PictureCompleteness::webpEndsEarly},
    {"bmp", PictureCompleteness::bmpEndsEarly},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    // Bytes after the end are allowed, so what is whole stays whole with a trailer.
    QByteArray trailed(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    trailed.append("trailer\0\xff\xd8\x89PNG", 14);
    for (const Format &format : kFormats) {
        const bool early = format.check(bytes);
        fuzz::promise(PictureCompleteness::endsEarly(bytes, format.name) == early,
                      "endsEarly agrees with the format's own check");
        if (!early)
            fuzz::promise(!format.check(trailed), "whole data stays whole with bytes after its end");
    }
    fuzz::promise(!PictureCompleteness::endsEarly(bytes, "tiff"), "a format not listed is taken as complete");
    return 0;
}
