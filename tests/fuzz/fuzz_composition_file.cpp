// SPDX-License-Identifier: GPL-3.0-or-later
// A .pelmora file from any bytes (the ZIP archive, its composition.json and
// its pictures), opened as 打开工程… opens it, then drawn and saved again.

#include "fuzz/composition_promises.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::openAndDraw(fuzz::view(data, size));
    return 0;
}
