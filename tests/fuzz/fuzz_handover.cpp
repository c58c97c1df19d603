// SPDX-License-Identifier: GPL-3.0-or-later
// The message a later start hands the running one, as a local socket may
// deliver anything: the input as a whole message (its own length header or
// not), and framed with a header that fits it, so that the fuzzer reaches the
// payload too.

#include "app/single_instance.h"
#include "fuzz/fuzz_support.h"

#include <QtEndian>

namespace {

void decodeOne(const QByteArray &message)
{
    const QStringList untouchedFiles{QStringLiteral("/untouched")};
    const SingleInstance::Activation untouched{QStringLiteral("untouched"), QStringLiteral("untouched")};
    QStringList files = untouchedFiles;
    SingleInstance::Activation activation = untouched;
    if (!SingleInstance::decode(message, &files, &activation)) {
        fuzz::promise(files == untouchedFiles && activation == untouched, "a refused message changes nothing");
        return;
    }
    // What was read goes out and comes back the same.
    QStringList again;
    SingleInstance::Activation activationAgain;
    fuzz::promise(SingleInstance::decode(SingleInstance::encode(files, activation), &again, &activationAgain),
                  "a message made from a read one reads");
    fuzz::promise(again == files && activationAgain == activation, "a message made from a read one reads the same");
    // Without an activation asked for, the files alone.
    QStringList filesOnly;
    fuzz::promise(SingleInstance::decode(message, &filesOnly) && filesOnly == files,
                  "the files read alike without an activation");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload = fuzz::view(data, size);
    decodeOne(payload);
    QByteArray framed(4, '\0');
    qToBigEndian(quint32(payload.size()), framed.data());
    decodeOne(framed + payload);
    return 0;
}
